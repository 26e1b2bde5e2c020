#include "match/match_manager.h"

#include "ai/arena_director.h"
#include "config/game_config.h"
#include "gfx/graphics.h"
#include "gfx/scene.h"
#include "gfx/text.h"
#include "input/input_manager.h"
#include "net/network.h"
#include "sim/match/arena.h"
#include "sim/match/current_match.h"
#include "sim/match/scores.h"
#include "sim/match/seats.h"
#include "sim/match/world.h"
#include "sim/physics/physics_world.h"
#include "sim/registry/registry.h"
#include "sound/sound_manager.h"

namespace QUILO {

void MatchClockText(uint32_t ms, char out[6]) {
  // The sum wraps on purpose: a time left just below 2^32 (a clock read a
  // moment past the end, in unsigned arithmetic) shows as 0:00.
  const uint32_t s = (ms + 999u) / 1000u;
  const uint32_t m = s / 60, r = s % 60;
  const uint32_t tens = (m / 10) % 10;
  out[0] = tens == 0 ? ' ' : static_cast<char>('0' + tens);
  out[1] = static_cast<char>('0' + m % 10);
  out[2] = ':';
  out[3] = static_cast<char>('0' + r / 10);
  out[4] = static_cast<char>('0' + r % 10);
  out[5] = '\0';
}

float LocalViewAngle(int32_t n, int32_t player) {
  const SeatAngles* seat = Seat(n, player);
  return seat ? seat->view : 0.0f;
}

namespace {
void InitialisePhysics() {
  const FloatPair gd = GetGravityAndDrag();
  GetPhysicsWorld().Initialise(gd.first, gd.second);
}
}  // namespace

uint8_t MatchManager::PlayerCount() const { return CurrentMatch().arena; }

void MatchManager::StartUp() {
  if (started) return;
  started = true;
  LoadSettings();
  GraphicsOptions options;
  options.fullScreen = GetFullScreen();
  options.device = graphicsDevice;
  InitGraphics(options);
  NetworkInit();
  InitSound();
  InitialisePhysics();
}

void MatchManager::SetUpMatch() {
  const MatchSettings settings = CurrentMatch();
  ResetMatchScores();
  lastPlacing = 1;
  endCode = kEndNone;
  matchOver = 0;
  leaveRequested = false;
  setUp = true;
  ResetScores();
  countdown = 5;

  const int32_t n = settings.arena;
  if (n != 4 && n != 6 && n != 8) return;
  const int32_t local = GetLocalSlot();
  if (local < n) {
    SetViewAngle(LocalViewAngle(n, local));
    FadeBackgroundToPlayer(local);
  }
  SetMatchPlayers(static_cast<uint8_t>(n));
  BuildArena(ActiveWorld(), settings, ArenaTuningFromSettings());
  waiting = 1;
  // A Begin that arrived while the arena was being built is handled now.
  OnMatchSetUp();
}

void MatchManager::BeginMatch() {
  waiting = 0;
  InitialisePhysics();
  physicsStarted = 0;
}

void MatchManager::AddController(uint8_t player) { AddController(player, GetControllerSettings().first); }

void MatchManager::AddController(uint8_t player, int32_t kind) {
  Vec2 home;
  if (!BotHome(player, PlayerCount(), home)) return;
  controllers.emplace_back();
  controllers.back().Setup(home.x, home.y, player, kind);
  ShareForecasts(controllers);
}

void MatchManager::RemoveController(uint8_t player) {
  for (auto it = controllers.begin(); it != controllers.end();) {
    if (it->player != player) {
      ++it;
      continue;
    }
    if (!it->leftReleased) SendFlipperInput(kReleaseLeft, player);
    if (!it->rightReleased) SendFlipperInput(kReleaseRight, player);
    it = controllers.erase(it);
  }
}

void MatchManager::SetScore(uint8_t player, int32_t points) {
  if (player >= 8) return;
  AddScore(player, points - QUILO::GetScore(player));
  const uint8_t p = LocalPlacing();
  if (p != lastPlacing) {
    SetPlacing(p);
    lastPlacing = p;
  }
}

void MatchManager::EndMatch(uint8_t code) {
  endCode = code;
  matchOver = 1;
}

int32_t MatchManager::GetScore(uint8_t player) const { return QUILO::GetScore(player); }

uint8_t MatchManager::BestOpponent(uint8_t player) const { return QUILO::BestOpponent(player); }

uint8_t MatchManager::LocalPlacing() const {
  const int32_t n = PlayerCount();
  const uint8_t local = GetLocalSlot();
  const int32_t mine = QUILO::GetScore(local);
  uint8_t placing = 1;
  for (int32_t k = 0; k < n && k < 8; ++k) {
    if (QUILO::GetScore(static_cast<uint8_t>(k)) > mine) ++placing;
  }
  return placing;
}

bool MatchManager::AwardPoints(uint8_t player, Vec2 place, int32_t points) {
  if (player >= 8) return false;
  AddScore(player, points);
  ShowScorePopup(points, place, player);
  const uint8_t p = LocalPlacing();
  if (p != lastPlacing) {
    SetPlacing(p);
    lastPlacing = p;
  }
  const int32_t limit = CurrentMatch().pointLimit;
  if (limit == 0) return false;
  return QUILO::GetScore(player) >= limit;
}

MatchPhase MatchManager::Update() {
  char clock[6];
  MatchClockText(GetTimeLeft(), clock);
  QueueText(-448, -339, clock, 0, 0xFFFFFFFF, 26);
  if (RejoiningHost()) {
    // The font has no ellipsis: three full stops stand for it.
    static constexpr char kRejoining[] = "Connection lost, rejoining...";
    constexpr int32_t kSize = 20;
    QueueText(-(static_cast<int32_t>(sizeof kRejoining) - 1) * kSize / 2, -kSize / 2, kRejoining, 0, 0xFFFFFFFF, kSize);
  }

  if (waiting) return MatchPhase::Waiting;
  if (matchOver) return MatchPhase::Over;

  WorldDirector(ActiveWorld()).Step();
  GetPhysicsWorld().Tick();
  for (BotController& c : controllers) c.Update(ActiveWorld().registry);
  const PlayerControls controls = GetPlayerControls();
  SendPlayerControls(controls);
  leaveRequested = controls.controlState == ControlState::kLeaveRequested;
  return MatchPhase::Running;
}

void MatchManager::AfterFrame() {
  const uint32_t secondsLeft = GetTimeLeft() / 1000;
  if (secondsLeft < countdown) {
    PlayCountdown(countdown);
    countdown -= 1;
  }
  if (leaveRequested) LeaveLobby();
  leaveRequested = false;
}

MatchEnd MatchManager::Finish() {
  EntityRegistry::Instance().Clear();
  ResetInputState();
  for (BotController& c : controllers) c.Finish();
  controllers.clear();
  SetMatchPlayers(0);
  setUp = false;

  MatchEnd end;
  end.code = endCode;
  end.players = PlayerCount();
  end.placing = LocalPlacing();
  end.localPlayer = GetLocalSlot();
  const int32_t n = end.players < kMaxPlayers ? end.players : kMaxPlayers;
  int32_t best = 0;
  for (int32_t k = 0; k < n; ++k) {
    end.scores[k] = QUILO::GetScore(static_cast<uint8_t>(k));
    if (k == 0 || end.scores[k] > best) best = end.scores[k];
  }
  if (endCode == kEndTimeUp || endCode == kEndNoPinball) {
    for (int32_t k = 0; k < n; ++k) {
      if (end.scores[k] == best) end.leaders.push_back(static_cast<uint8_t>(k));
    }
  }
  return end;
}

}  // namespace QUILO
