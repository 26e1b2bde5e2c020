#include "match/match_manager.h"

#include <ctime>
#include <filesystem>
#include <system_error>

#include "ai/arena_director.h"
#include "config/game_config.h"
#include "core/bytes.h"
#include "gfx/graphics.h"
#include "gfx/particles.h"
#include "gfx/scene.h"
#include "gfx/text.h"
#include "input/input_manager.h"
#include "match/match_replay.h"
#include "net/network.h"
#include "net/replication.h"
#include "net/simulation_link.h"
#include "platform/input.h"
#include "sim/entities/interfaces.h"
#include "sim/match/arena.h"
#include "sim/match/events.h"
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

MatchManager::MatchManager(MatchWorld& world, NetworkManager& net, InputManager& input)
    : world_(world), net_(net), input_(input) {}
MatchManager::~MatchManager() = default;

void MatchManager::InitialisePhysics() {
  const FloatPair gd = GetGravityAndDrag();
  world_.physics.Initialise(gd.first, gd.second);
}

uint8_t MatchManager::PlayerCount() const { return world_.settings.arena; }

// A replay's "local" seat is the one whose side the viewer has at the bottom.
uint8_t MatchManager::LocalSeat() const {
  if (replay_) return replay_->viewSeat;
  return watching_ ? watchSeat_ : net_.GetLocalSlot();
}

uint32_t MatchManager::TimeLeft() const { return replay_ ? replay_->TimeLeftMs() : net_.GetTimeLeft(); }


void MatchManager::StartRecording() {
  writer_.Abandon();
  std::string path = recordFile;
  const int64_t now = static_cast<int64_t>(std::time(nullptr));
  if (path.empty() && !recordingsFolder.empty() && recordingsOn) {
    std::error_code ec;
    std::filesystem::create_directories(recordingsFolder, ec);
    // The new one makes the kept number whole.
    PruneRecordings(recordingsFolder, kKeptRecordings - 1);
    path = NewRecordingPath(recordingsFolder, now);
  }
  if (path.empty()) return;
  RecordingHeader h;
  h.gameVersion = kGameVersion;
  h.startedAt = now;
  h.settings = world_.settings;
  h.localSeat = net_.GetLocalSlot();
  h.host = net_.State() == HostStarting || net_.State() == HostPlaying ? 1 : 0;
  h.seats.resize(h.settings.arena);
  for (const BotController& c : controllers)
    if (c.player < h.seats.size()) h.seats[c.player].controller = static_cast<uint8_t>(c.kind);
  // The players' names, as far as this machine has heard them by now.
  for (size_t i = 0; i < h.seats.size(); ++i)
    if (h.seats[i].controller == kSeatPerson) h.seats[i].name = net_.SlotName(static_cast<int>(i));
  recordingAsHost_ = h.host != 0;
  tookOver_ = false;
  if (writer_.Open(path, h)) lastRecording_ = path;
}

void MatchManager::NoteFlipperCommand(uint8_t player, uint8_t side, bool pressed) {
  if (setUp && !replay_) writer_.Flipper(player, side, pressed);
}

uint64_t MatchManager::StateHash() const {
  // FNV-1a over every replicated entity's record, then the scores.
  uint64_t h = 1469598103934665603ull;
  auto mix = [&h](const uint8_t* p, size_t n) {
    for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
  };
  for (const ReplicatedEntity& e : RegistryReplicatedEntities(world_.registry)) {
    // A colour blend advances with the drawing's clock, not with the steps:
    // the hash takes every record as if no blend had begun.
    oGraphics* drawn = dynamic_cast<oGraphics*>(e.entity);
    const float blend = drawn ? drawn->blend : 0.0f;
    if (drawn) drawn->blend = 0.0f;
    uint8_t record[kMaxRecord];
    const int32_t n = WriteRecord(e.entity, record, sizeof record);
    if (drawn) drawn->blend = blend;
    if (n > 0) mix(record, static_cast<size_t>(n));
  }
  for (uint8_t k = 0; k < kMaxPlayers; ++k) {
    uint8_t b[4];
    PutI32(b, world_.scores[k]);
    mix(b, sizeof b);
  }
  return h;
}


void MatchManager::StartUp() {
  if (started) return;
  started = true;
  LoadSettings();
  GraphicsOptions options;
  options.fullScreen = GetFullScreen();
  options.device = graphicsDevice;
  InitGraphics(options);
  net_.Init();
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
  watching_ = !replay_ && net_.Watching();
  watchSeat_ = net_.HostSlot() < n ? net_.HostSlot() : 0;
  const int32_t local = LocalSeat();
  if (local < n) {
    SetViewAngle(LocalViewAngle(n, local));
    FadeBackgroundToPlayer(local);
  }
  SetMatchPlayers(static_cast<uint8_t>(n));
  BuildArena(world_, settings, ArenaTuningFromSettings());
  HandOnEvents();
  waiting = 1;
  randomAfterStep_ = world_.random.State();
  if (replay_) return;
  StartRecording();
  // A Begin that arrived while the arena was being built is handled now.
  net_.OnMatchSetUp();
}

void MatchManager::BeginMatch() {
  waiting = 0;
  InitialisePhysics();
}

void MatchManager::AddController(uint8_t player) { AddController(player, GetControllerSettings().first); }

void MatchManager::AddController(uint8_t player, int32_t kind) {
  AddController(player, kind, net_.ComputerLevel());
}

void MatchManager::AddController(uint8_t player, int32_t kind, uint8_t level) {
  Vec2 home;
  if (!BotHome(player, PlayerCount(), home)) return;
  // A network player's weights are drawn from the match's generator.
  controllers.emplace_back();
  controllers.back().Setup(world_, home.x, home.y, player, kind, nullptr, level);
  ShareForecasts(controllers);
  if (setUp) writer_.Seat(player, static_cast<uint8_t>(kind));
}

void MatchManager::RemoveController(uint8_t player) {
  for (auto it = controllers.begin(); it != controllers.end();) {
    if (it->player != player) {
      ++it;
      continue;
    }
    if (!it->leftReleased) net_.SendFlipperInput(kReleaseLeft, player);
    if (!it->rightReleased) net_.SendFlipperInput(kReleaseRight, player);
    it = controllers.erase(it);
  }
  if (setUp) writer_.Seat(player, kSeatPerson);
}

void MatchManager::SetScore(uint8_t player, int32_t points) {
  if (player >= kMaxPlayers) return;
  if (setUp && !replay_) writer_.SetScore(player, points);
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
  const uint8_t local = LocalSeat();
  const int32_t mine = GetScore(local);
  uint8_t placing = 1;
  for (int32_t k = 0; k < n && k < kMaxPlayers; ++k) {
    if (world_.scores[k] > mine) ++placing;
  }
  return placing;
}

void MatchManager::AwardPoints(uint8_t player, Vec2 place, int32_t points) {
  if (player >= kMaxPlayers) return;
  // The host's own awards follow from the steps; a client's come from the host.
  if (setUp && !replay_ && !recordingAsHost_) writer_.Award(player, points, place);
  world_.scores[player] += points;
  ShowAward(player, place, points);
}

void MatchManager::ShowAward(uint8_t player, Vec2 place, int32_t points) {
  ShowScorePopup(points, place, player);
  const uint8_t p = LocalPlacing();
  if (p != lastPlacing) {
    SetPlacing(p);
    lastPlacing = p;
  }
}

void MatchManager::HandOnEvents(bool quiet) {
  for (const MatchEvent& e : world_.events) {
    switch (e.kind) {
      case MatchEvent::Kind::Sound:
        if (!quiet) PlayEventSound(e.code, e.place);
        break;
      case MatchEvent::Kind::Chime:
        if (!quiet) PlayBumperChime(e.code, e.level, e.place);
        break;
      case MatchEvent::Kind::Effect: AddEffect(e.effect); break;
      case MatchEvent::Kind::Award:
        if (!e.counted) break;
        // A client that took the match over writes the awards it decides.
        if (setUp && !replay_ && !recordingAsHost_) writer_.Award(e.player, e.points, e.place);
        if (!replay_) net_.TellAward(e.player, e.place, e.points);
        ShowAward(e.player, e.place, e.points);
        break;
      case MatchEvent::Kind::End:
        if (!e.counted) break;
        if (!replay_) net_.TellEnd(static_cast<uint8_t>(e.code));
        EndMatch(static_cast<uint8_t>(e.code));
        break;
    }
  }
  lastFrame_.events.insert(lastFrame_.events.end(), world_.events.begin(), world_.events.end());
  world_.events.clear();
}

MatchPhase MatchManager::Update() {
  char clock[6];
  MatchClockText(TimeLeft(), clock);
  const HudText at = MatchClockPlace();
  QueueText(at.x, at.y, clock, 0, 0xFFFFFFFF, at.size);
  if (net_.Rejoining()) {
    // The font has no ellipsis: three full stops stand for it.
    static constexpr char kRejoining[] = "Connection lost, rejoining...";
    constexpr int32_t kSize = 20;
    QueueText(-(static_cast<int32_t>(sizeof kRejoining) - 1) * kSize / 2, -kSize / 2, kRejoining, 0, 0xFFFFFFFF, kSize);
  }

  lastFrame_.events.clear();
  lastFrame_.flippers.clear();
  // What the network's receive brought about (a flipper's press sounds).
  HandOnEvents();
  if (waiting) return MatchPhase::Waiting;
  if (matchOver) return MatchPhase::Over;
  if (replay_) {
    ReplayFrame();
    return MatchPhase::Running;
  }
  // A client that takes the match over goes on writing its awards: its
  // arena was the host's snapshots until now, which no replay can rebuild.
  if (!recordingAsHost_ && !tookOver_ && net_.State() == HostPlaying) {
    tookOver_ = true;
    writer_.TakeOver();
  }

  {
    // Whatever drew from the match's generator between two steps (a
    // computer player's set-up) is kept as the state the step starts from.
    if (world_.random.State() != randomAfterStep_) writer_.Random(world_.random.State());
    world_.referee = net_.State() == HostPlaying ? Referee::Host : Referee::None;
    WorldDirector(world_).Step();
    // The physics tick, with the step's length kept for the recording.
    PhysicsWorld& physics = world_.physics;
    if (!physics.started) {
      physics.started = 1;
      physics.frameClock.Restart(0);
    }
    const uint32_t stepMs = physics.frameClock.Elapsed();
    physics.frameClock.Restart();
    physics.Step(static_cast<float>(Stopwatch::ToSeconds(stepMs)));
    writer_.Step(stepMs);
    randomAfterStep_ = world_.random.State();
    HandOnEvents();
    world_.referee = Referee::None;
    for (BotController& c : controllers) {
      c.Update(world_.registry);
      for (const uint8_t code : c.sent) {
        net_.SendFlipperInput(code, c.player);
        lastFrame_.flippers.push_back({code, c.player});
      }
    }
  }
  const PlayerControls controls = input_.PlayerControlsNow();
  if (watching_) {
    WatcherFrame(controls.controlState == ControlState::kLeaveAsked ||
                 controls.controlState == ControlState::kLeaveRequested);
    return MatchPhase::Running;
  }
  for (uint8_t i = 0; i < controls.flipperCommandCount; ++i)
    net_.SendFlipperInput(controls.flipperCommands[i], kLocalPlayer);
  leaveRequested = controls.controlState == ControlState::kLeaveRequested;
  if (controls.controlState == ControlState::kLeaveAsked) QueueLeaveQuestion();
  return MatchPhase::Running;
}

void MatchManager::WatcherFrame(bool leave) {
  // Escape leaves at once: a watcher has no match of its own to lose.
  leaveRequested = leave;
  const int32_t n = PlayerCount();
  if (input_.KeyPressed(platform::key::kTab) && n > 0) {
    watchSeat_ = static_cast<uint8_t>((watchSeat_ + 1) % n);
    SetViewAngle(LocalViewAngle(n, watchSeat_));
    FadeBackgroundToPlayer(watchSeat_);
    lastPlacing = LocalPlacing();
    SetPlacing(lastPlacing);
  }
  QueueCentredText(0, 350, "Watching. Tab turns the arena to the next side, Escape leaves.", 12, 0xFFFFE040, 0);
}

void MatchManager::QueueLeaveQuestion() {
  // Over the arena's middle, on a dark plate: the match runs on beneath it.
  QueuePlate(SpriteRect{-290, -45, 290, 85}, 0xD0000000);
  QueueCentredText(0, 40, "Leave the match?", 32, 0xFFFFFFFF, 0);
  QueueCentredText(0, -15, "Escape or Return leaves, any other key plays on", 12, 0xFFFFE040, 0);
}

void MatchManager::AfterFrame() {
  const uint32_t secondsLeft = TimeLeft() / 1000;
  if (secondsLeft < countdown) {
    PlayCountdown(countdown);
    countdown -= 1;
  }
  if (leaveRequested && !replay_) net_.LeaveLobby();
  leaveRequested = false;
}

MatchEnd MatchManager::Finish() {
  const uint64_t hash = StateHash();
  lastHash_ = hash;
  if (writer_.IsOpen() && writer_.Steps() == 0) {
    // A match that never began leaves nothing worth watching.
    writer_.Abandon();
    std::error_code ec;
    std::filesystem::remove(lastRecording_, ec);
    lastRecording_.clear();
  }
  if (writer_.IsOpen()) {
    RecordingEnd e;
    e.code = endCode;
    for (uint8_t k = 0; k < kMaxPlayers; ++k) e.scores[k] = world_.scores[k];
    e.stateHash = hash;
    writer_.Finish(e);
  }
  HandOnEvents();
  world_.registry.Clear();
  input_.ResetState();
  for (BotController& c : controllers) c.Finish();
  controllers.clear();
  SetMatchPlayers(0);
  setUp = false;

  MatchEnd end;
  end.code = endCode;
  end.players = PlayerCount();
  end.placing = LocalPlacing();
  end.localPlayer = LocalSeat();
  end.stateHash = hash;
  end.replay = replay_ != nullptr;
  EndReplay();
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
