#include "match/match_replay.h"

#include <algorithm>
#include <string>

#include "ai/arena_director.h"
#include "core/codes.h"
#include "gfx/graphics.h"
#include "gfx/scene.h"
#include "gfx/text.h"
#include "match/match_manager.h"
#include "platform/input.h"
#include "sim/match/world.h"
#include "sim/match/events.h"
#include "sim/physics/physics_world.h"

namespace QUILO {

namespace {

constexpr uint32_t kSeekMs = 5000;
// The control strip across the top of the screen, between the HUD's panels.
constexpr int32_t kStripY = 361;  // the buttons' middle (a text's y is its lower edge)
constexpr int32_t kBarLeft = -230, kBarRight = 230, kBarY = 340;
constexpr ARGB kWhite = 0xFFFFFFFF;
constexpr ARGB kLit = 0xFFFFD040;

struct StripButton {
  const char* label;
  int32_t x;
};
constexpr StripButton kButtons[] = {{"PAUSE", -195}, {"1X", -120}, {"2X", -80}, {"4X", -40},
                                    {"STEP", 25},    {"SEAT", 100}, {"BACK", 185}};

bool Over(const MouseState& m, int32_t x, int32_t y, int32_t halfW, int32_t halfH) {
  return m.cursorX >= x - halfW && m.cursorX <= x + halfW && m.cursorY >= y - halfH && m.cursorY <= y + halfH;
}

void Bar(float x, float y, float w, float h, int32_t colour) {
  RenderInfo info;
  info.texture = -1;  // no texture: a flat rectangle in the colour
  info.x = x;
  info.y = y;
  info.width = w;
  info.height = h;
  info.colourFrom = colour;
  info.colourTo = colour;
  QueueSprite(info);
}

std::string Clock(uint64_t ms) {
  const uint64_t s = ms / 1000;
  std::string text = std::to_string(s / 60) + ":";
  if (s % 60 < 10) text += "0";
  return text + std::to_string(s % 60);
}

}  // namespace

void MatchReplay::ReadControls(InputManager& in) {
  const MenuKeys keys = in.MenuKeysNow();
  mouse = in.MouseStateNow();
  const uint8_t seats = recording.header.settings.arena;
  auto seek = [this](int64_t deltaMs) {
    const int64_t steps = recording.steps ? static_cast<int64_t>(recording.steps) : 1;
    const int64_t perStep = std::max<int64_t>(1, static_cast<int64_t>(recording.totalMs) / steps);
    // Never past the last step: a seek keeps the viewer in the match.
    seekTo = std::clamp<int64_t>(static_cast<int64_t>(cursor.Step()) + deltaMs / perStep, 0, steps - 1);
  };
  auto nextSeat = [this, seats](int32_t by) {
    viewSeat = static_cast<uint8_t>((viewSeat + seats + by) % seats);
    viewChanged = true;
  };
  if (keys.back) leave = true;
  if (keys.select || in.KeyPressed(platform::key::kSpace)) paused = !paused;
  if (in.KeyPressed(2)) speed = 1;                    // 1
  if (in.KeyPressed(3)) speed = 2;                    // 2
  if (in.KeyPressed(5)) speed = 4;                    // 4
  if (in.KeyPressed(13) && speed < 4) speed *= 2;     // =, +
  if (in.KeyPressed(12) && speed > 1) speed /= 2;     // -
  if (in.KeyPressed(49)) {                            // N
    paused = true;
    stepOnce = true;
  }
  if (in.KeyPressed(15) || keys.down) nextSeat(1);  // Tab
  if (keys.up) nextSeat(-1);
  if (keys.left) seek(-static_cast<int64_t>(kSeekMs));
  if (keys.right) seek(kSeekMs);
  if (in.KeyPressed(199)) seekTo = 0;  // Home

  if (!mouse.leftReleased) return;
  for (const StripButton& b : kButtons) {
    if (!Over(mouse, b.x, kStripY, 18 + 5 * static_cast<int32_t>(std::string(b.label).size()), 12)) continue;
    const std::string l = b.label;
    if (l == "PAUSE") paused = !paused;
    if (l == "1X") speed = 1;
    if (l == "2X") speed = 2;
    if (l == "4X") speed = 4;
    if (l == "STEP") paused = stepOnce = true;
    if (l == "SEAT") nextSeat(1);
    if (l == "BACK") leave = true;
  }
  if (Over(mouse, (kBarLeft + kBarRight) / 2, kBarY, (kBarRight - kBarLeft) / 2, 10)) {
    const double at = static_cast<double>(mouse.cursorX - kBarLeft) / (kBarRight - kBarLeft);
    const double last = recording.steps ? static_cast<double>(recording.steps - 1) : 0.0;
    seekTo = static_cast<int64_t>(std::clamp(at, 0.0, 1.0) * last);
  }
}

uint32_t MatchReplay::StepsThisFrame() {
  if (stepOnce) {
    stepOnce = false;
    return 1;
  }
  return paused ? 0 : speed;
}

uint32_t MatchReplay::TimeLeftMs() const {
  const uint64_t limit = static_cast<uint64_t>(recording.header.settings.timeLimit) * 1000u;
  return cursor.Ms() >= limit ? 0u : static_cast<uint32_t>(limit - cursor.Ms());
}

void MatchReplay::DrawControls() const {
  const uint8_t seats = recording.header.settings.arena;
  // A dark plate under the strip, so it reads over the arena's top side.
  QueuePlate(SpriteRect{kBarLeft - 20, kBarY - 30, kBarRight + 20, kStripY + 16}, 0xA0000000);
  for (const StripButton& b : kButtons) {
    const std::string l = b.label;
    bool lit = Over(mouse, b.x, kStripY, 18 + 5 * static_cast<int32_t>(l.size()), 12);
    if (l == "PAUSE") lit = lit || paused;
    if (l == "1X" || l == "2X" || l == "4X") lit = lit || (!paused && std::to_string(speed) + "X" == l);
    QueueReadableText(b.x - 7 * static_cast<int32_t>(l.size()) / 2, kStripY - 7, b.label, lit ? kLit : kWhite, 14);
  }
  const std::string seat = "SEAT " + std::to_string(viewSeat % seats + 1);
  QueueReadableText(kBarRight - 80, kBarY - 24, seat.c_str(), PlayerColour(viewSeat % seats), 14);
  // The seek bar: the whole match, the part played, where it is now.
  const float width = static_cast<float>(kBarRight - kBarLeft);
  const double done = recording.steps ? static_cast<double>(cursor.Step()) / static_cast<double>(recording.steps) : 0;
  constexpr int32_t kGrey = 10, kWhiteIndex = 8;
  Bar((kBarLeft + kBarRight) / 2.0f, kBarY, width, 6, kGrey);
  Bar(static_cast<float>(kBarLeft + width * done / 2), kBarY, static_cast<float>(width * done), 6, kWhiteIndex);
  Bar(static_cast<float>(kBarLeft + width * done), kBarY, 6, 18, viewSeat % seats);
  const std::string time = Clock(cursor.Ms()) + " of " + Clock(recording.totalMs);
  QueueReadableText(kBarLeft, kBarY - 24, time.c_str(), kWhite, 14);
  if (paused) QueueCentredText(0, 300, "PAUSED", 30, kLit, 0);
  // The pointer, as on the menu's screens.
  RenderInfo pointer;
  pointer.texture = 37;
  pointer.x = static_cast<float>(mouse.cursorX);
  pointer.y = static_cast<float>(mouse.cursorY);
  pointer.width = pointer.height = 64.0f;
  pointer.colourFrom = pointer.colourTo = 8;
  pointer.sheetWidth = pointer.sheetHeight = pointer.cellWidth = pointer.cellHeight = 64;
  QueueSprite(pointer);
}

// --- the match's side -----------------------------------------------------

void MatchManager::StartReplay(Recording recording, bool interactive) {
  EndReplay();
  const RecordingHeader header = recording.header;
  replay_ = std::make_unique<MatchReplay>(std::move(recording), interactive);
  replay_->host = header.host != 0;
  replay_->viewSeat = header.localSeat;
  // Like the network's Start, the settings are the world's before it is built.
  world_.settings = header.settings;
  SetUpMatch();
  BeginMatch();
}

void MatchManager::EndReplay() {
  if (!replay_) return;
  replay_.reset();
}

bool MatchManager::ReplayStep(bool quiet) {
  MatchReplay& r = *replay_;
  // The step starts from the generator's state the recording names, or
  // else from the one the last step left: whatever drew in between here
  // (particles, sounds) does not reach the arena.
  bool namedState = false;
  auto apply = [this, &r, &namedState](const RecordedEvent* events, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i) {
      const RecordedEvent& e = events[i];
      switch (e.kind) {
        case RecordedEvent::Flipper:
          world_.registry.FlipperCommand(e.player, e.value >> 1, (e.value & 1) != 0);
          break;
        case RecordedEvent::Award:
          if (!r.host) AwardPoints(e.player, e.place, e.points);
          break;
        case RecordedEvent::SetScore: SetScore(e.player, e.points); break;
        case RecordedEvent::Random:
          world_.random.Seed(static_cast<uint32_t>(e.points));
          namedState = true;
          break;
        // Who sits where, and when a client took the match over, are for the
        // viewer: a computer player's set-up drew from the generator, but the
        // recorded state before the next step stands for that.
        case RecordedEvent::Seat:
        case RecordedEvent::TakeOver: break;
      }
    }
  };
  uint32_t ms = 0, n = 0;
  const RecordedEvent* events = nullptr;
  if (r.finished || !r.cursor.Next(ms, events, n)) return false;
  apply(events, n);
  if (!namedState) world_.random.Seed(randomAfterStep_);
  // On a host's recording the arena's own awards count, as they did; once
  // the match is over nothing does.
  world_.referee = r.host && !matchOver ? Referee::Host : Referee::None;
  WorldDirector(world_).Step();
  PhysicsWorld& physics = world_.physics;
  physics.started = 1;
  physics.Step(static_cast<float>(Stopwatch::ToSeconds(ms)));
  randomAfterStep_ = world_.random.State();
  HandOnEvents(quiet);
  world_.referee = Referee::None;
  if (r.cursor.Step() >= r.recording.steps && !matchOver) {
    // What arrived after the last step, then the end as it was recorded.
    r.finished = true;
    const std::vector<RecordedRun>& runs = r.recording.runs;
    if (!runs.empty() && runs.back().count == 0)
      apply(&r.recording.events[runs.back().firstEvent], runs.back().eventCount);
    if (!matchOver) EndMatch(r.recording.ended ? r.recording.end.code : static_cast<uint8_t>(kEndLocalLeft));
  }
  return true;
}

void MatchManager::RestartReplay() {
  MatchReplay& r = *replay_;
  r.cursor = RecordingCursor(r.recording);
  r.host = r.recording.header.host != 0;
  r.finished = false;
  SetUpMatch();
  BeginMatch();
}

void MatchManager::ReplayFrame() {
  MatchReplay& r = *replay_;
  if (r.interactive) r.ReadControls(input_);
  if (r.leave) {
    EndMatch(kEndLocalLeft);
    return;
  }
  if (r.viewChanged) {
    r.viewChanged = false;
    SetViewAngle(LocalViewAngle(PlayerCount(), r.viewSeat));
    FadeBackgroundToPlayer(r.viewSeat);
    lastPlacing = LocalPlacing();
    SetPlacing(lastPlacing);
  }
  if (r.seekTo >= 0) {
    const uint64_t target = static_cast<uint64_t>(r.seekTo);
    r.seekTo = -1;
    if (target < r.cursor.Step()) RestartReplay();
    while (r.cursor.Step() < target && !matchOver && ReplayStep(true)) {
    }
  }
  const uint32_t steps = r.StepsThisFrame();
  for (uint32_t i = 0; i < steps && !matchOver; ++i)
    if (!ReplayStep(false)) break;
  if (r.interactive) r.DrawControls();
}

}  // namespace QUILO
