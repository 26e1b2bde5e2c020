/*
 * Runs a match as a small state machine stepped by Frame. SetUpMatch resets the scores and flags,
 * builds the arena and leaves the match waiting; BeginMatch lifts the wait, after which Frame
 * steps the director, the physics, the bots and the network and then draws. EndMatch only records
 * a code; the check in Frame then runs EndOfMatch, which empties the registry, drops the bots,
 * shows the result and sets nextMode to 0 for Frame's caller.
 */
#include "sim/match/match_manager.h"

#include "sim/match/match_calls.h"

namespace QUILO {

MatchManager& MatchManager::Get() {
  // Allocated on first use and not deleted, so no destructor runs at exit.
  static MatchManager* m = new MatchManager();
  return *m;
}

void MatchClockText(uint32_t ms, char out[6]) {
  // The sum wraps on purpose: a time left just below 2^32 (a clock read a
  // moment past the end, in unsigned arithmetic) shows as 0:00.
  const uint32_t s = (ms + 999u) / 1000u;
  // Seconds were rounded up, so 59001 ms gives s = 60 and shows as 1:00 after a leading space.
  const uint32_t m = s / 60, r = s % 60;
  const uint32_t tens = (m / 10) % 10;
  out[0] = tens == 0 ? ' ' : static_cast<char>('0' + tens);
  out[1] = static_cast<char>('0' + m % 10);
  out[2] = ':';
  out[3] = static_cast<char>('0' + r / 10);
  out[4] = static_cast<char>('0' + r % 10);
  out[5] = '\0';
}

// A negative player, or a size or index outside the tables, gets angle 0.
float LocalViewAngle(int32_t n, int32_t player) {
  static constexpr float k4[] = {0.0f, 3.14159f, 1.570795f, -1.570795f};
  static constexpr float k6[] = {0.0f, 3.14159f, -1.0471967f, 1.0471967f, -2.0943935f, 2.0943935f};
  static constexpr float k8[] = {0.0f,       3.14159f,   1.570795f,  -1.570795f,
                                 0.7853975f, -2.3561926f, 2.3561926f, -0.7853975f};
  if (player < 0) return 0.0f;
  if (n == 4 && player < 4) return k4[player];
  if (n == 6 && player < 6) return k6[player];
  if (n == 8 && player < 8) return k8[player];
  return 0.0f;
}

namespace {
void InitialisePhysics() {
  const FloatPair gd = GetGravityAndDrag();
  GetPhysicsWorld().Initialise(gd.first, gd.second);
}
}  // namespace

uint8_t MatchManager::PlayerCount() const { return GetCurrentMatchSettings().arena; }

void MatchManager::StartUp() {
  if (started) return;
  started = true;
  nextMode = 1;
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
  const MatchSettings settings = GetCurrentMatchSettings();
  ResetMatchScores();
  lastPlacing = 1;
  endCode = kEndNone;
  matchOver = 0;
  nextMode = 1;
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
  BuildArena(settings, CurrentArenaTuning());
  // Must come before the call below: setting it afterwards would undo a BeginMatch that had just
  // cleared it.
  waiting = 1;
  // A Begin that arrived while the arena was being built is handled now.
  OnMatchSetUp();
}

void MatchManager::BeginMatch() {
  waiting = 0;
  InitialisePhysics();
  physicsStarted = 0;
}

void MatchManager::AddController(uint8_t player) { AddController(player, GetControllerKind()); }

void MatchManager::AddController(uint8_t player, int32_t kind) {
  Vec2 home;
  // A player without a home in this arena size gets no controller.
  if (!BotHome(player, PlayerCount(), home)) return;
  controllers.emplace_back();
  controllers.back().Setup(home.x, home.y, player, kind);
}

void MatchManager::EndMatch(uint8_t code) {
  endCode = code;
  matchOver = 1;
}

int32_t MatchManager::GetScore(uint8_t player) const { return QUILO::GetScore(player); }

uint8_t MatchManager::BestOpponent(uint8_t player) const { return QUILO::BestOpponent(player); }

// One plus the number of strictly higher scores, so ties share a place: 30, 20, 20, 10 gives 1, 2,
// 2, 4.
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

// Returns true when the player's new score has reached a non-zero point limit; ending the match is
// left to the caller.
bool MatchManager::AwardPoints(uint8_t player, Vec2 place, int32_t points) {
  if (player >= 8) return false;
  AddScore(player, points);
  ShowScorePopup(points, place, player);
  const uint8_t p = LocalPlacing();
  if (p != lastPlacing) {
    SetPlacing(p);
    lastPlacing = p;
  }
  const int32_t limit = GetCurrentMatchSettings().pointLimit;
  if (limit == 0) return false;
  return QUILO::GetScore(player) >= limit;
}

int32_t MatchManager::Frame() {
  NetworkReceive();
  char clock[6];
  MatchClockText(GetTimeLeft(), clock);
  QueueText(-448, -339, clock, 0, 0xFFFFFFFF, 26);

  // The network is still served while waiting, but the simulation does not step.
  if (waiting) {
    NetworkUpdate();
    RenderFrame();
    return nextMode;
  }
  if (matchOver) {
    EndOfMatch();
    return nextMode;
  }

  GetArenaDirector().Step();
  GetPhysicsWorld().Tick();
  for (BotController& c : controllers) c.Update();
  const PlayerControls controls = GetPlayerControls();
  SendPlayerControls(controls);
  NetworkUpdate();
  RenderFrame();
  const uint32_t secondsLeft = GetTimeLeft() / 1000;
  // The clock rounds up while this division rounds down, so at 4999 ms secondsLeft is 4 and 5 is
  // played as the clock shows 0:05. The last number played here is 1; EndOfMatch plays 0 when time
  // runs out.
  if (secondsLeft < countdown) {
    PlayCountdown(countdown);
    countdown -= 1;
  }
  if (controls.controlState == ControlState::kLeaveRequested) LeaveLobby();
  return nextMode;
}

void MatchManager::EndOfMatch() {
  EntityRegistry::Instance().Clear();
  ResetInputState();
  // Finish has to reach every controller before the vector is cleared.
  for (BotController& c : controllers) c.Finish();
  controllers.clear();
  SetMatchPlayers(0);

  const int32_t n = PlayerCount();
  if (IsWinnerCode(endCode)) {
    ShowWinner(endCode, LocalPlacing());
    FadeBackgroundToPlayer(endCode);
  } else if (endCode == kEndTimeUp || endCode == kEndNoPinball) {
    int32_t best = 0;
    bool any = false;
    for (int32_t k = 0; k < n && k < 8; ++k) {
      const int32_t s = QUILO::GetScore(static_cast<uint8_t>(k));
      // The first score is taken whatever its value, so a match with only negative scores still
      // finds its best.
      if (!any || s > best) best = s;
      any = true;
    }
    std::vector<uint8_t> winners;
    for (int32_t k = 0; k < n && k < 8; ++k) {
      if (QUILO::GetScore(static_cast<uint8_t>(k)) == best) winners.push_back(static_cast<uint8_t>(k));
    }
    ShowWinners(winners, LocalPlacing());
    // A tie has no single winner to fade to, so it passes -1.
    FadeBackgroundToPlayer(winners.size() == 1 ? winners[0] : -1);
  } else {
    ShowMatchAborted(endCode);
    FadeBackgroundToPlayer(-1);
  }
  if (endCode == kEndTimeUp) PlayCountdown(0);
  nextMode = 0;
}

}  // namespace QUILO
