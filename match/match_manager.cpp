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

MatchManager::MatchManager() : MatchManager(ActiveWorld()) {}
MatchManager::MatchManager(MatchWorld& world) : world_(world) {}

void MatchManager::InitialisePhysics() {
  const FloatPair gd = GetGravityAndDrag();
  world_.physics.Initialise(gd.first, gd.second);
}

uint8_t MatchManager::PlayerCount() const { return world_.settings.arena; }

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
  const MatchSettings settings = world_.settings;
  for (int32_t& points : world_.scores) points = 0;
  lastPlacing = 1;
  endCode = kEndNone;
  matchOver = 0;
  leaveRequested = false;
  setUp = true;
  ResetScores();
  // The panel shows the world's scores themselves: an award, a catch-up's
  // scores or a new host's all show on the next frame.
  ShowScoreTable(world_.scores);
  ShowArena(&world_.registry);
  countdown = 5;

  const int32_t n = settings.arena;
  if (n != 4 && n != 6 && n != 8) return;
  const int32_t local = GetLocalSlot();
  if (local < n) {
    SetViewAngle(LocalViewAngle(n, local));
    FadeBackgroundToPlayer(local);
  }
  SetMatchPlayers(static_cast<uint8_t>(n));
  BuildArena(world_, settings, ArenaTuningFromSettings());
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
  AddController(player, kind, GetComputerLevel());
}

void MatchManager::AddController(uint8_t player, int32_t kind, uint8_t level) {
  Vec2 home;
  if (!BotHome(player, PlayerCount(), home)) return;
  controllers.emplace_back();
  controllers.back().Setup(home.x, home.y, player, kind, nullptr, level);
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
  if (player >= kMaxPlayers) return;
  world_.scores[player] = points;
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

int32_t MatchManager::GetScore(uint8_t player) const { return player < kMaxPlayers ? world_.scores[player] : 0; }

uint8_t MatchManager::BestOpponent(uint8_t player) const { return QUILO::BestOpponent(world_, player); }

uint8_t MatchManager::LocalPlacing() const {
  const int32_t n = PlayerCount();
  const uint8_t local = GetLocalSlot();
  const int32_t mine = GetScore(local);
  uint8_t placing = 1;
  for (int32_t k = 0; k < n && k < kMaxPlayers; ++k) {
    if (world_.scores[k] > mine) ++placing;
  }
  return placing;
}

bool MatchManager::AwardPoints(uint8_t player, Vec2 place, int32_t points) {
  if (player >= kMaxPlayers) return false;
  world_.scores[player] += points;
  ShowScorePopup(points, place, player);
  const uint8_t p = LocalPlacing();
  if (p != lastPlacing) {
    SetPlacing(p);
    lastPlacing = p;
  }
  const int32_t limit = world_.settings.pointLimit;
  if (limit == 0) return false;
  return world_.scores[player] >= limit;
}

MatchPhase MatchManager::Update() {
  char clock[6];
  MatchClockText(GetTimeLeft(), clock);
  const HudText at = MatchClockPlace();
  QueueText(at.x, at.y, clock, 0, 0xFFFFFFFF, at.size);

  if (waiting) return MatchPhase::Waiting;
  if (matchOver) return MatchPhase::Over;

  {
    // The entities' rules still find their world as the active one.
    const ActiveWorldScope active(world_);
    WorldDirector(world_).Step();
    world_.physics.Tick();
    for (BotController& c : controllers) c.Update(world_.registry);
  }
  const PlayerControls controls = GetPlayerControls();
  SendPlayerControls(controls);
  leaveRequested = controls.controlState == ControlState::kLeaveRequested;
  if (controls.controlState == ControlState::kLeaveAsked) QueueLeaveQuestion();
  return MatchPhase::Running;
}

void MatchManager::QueueLeaveQuestion() {
  // Over the arena's middle, on a dark plate: the match runs on beneath it.
  QueuePlate(SpriteRect{-290, -45, 290, 85}, 0xD0000000);
  QueueCentredText(0, 40, "Leave the match?", 32, 0xFFFFFFFF, 0);
  QueueCentredText(0, -15, "Escape or Return leaves, any other key plays on", 12, 0xFFFFE040, 0);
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
  world_.registry.Clear();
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
    end.scores[k] = world_.scores[k];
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
