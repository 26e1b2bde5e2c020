// match: hosts one match on this machine with every slot played by the
// computer, offline, and plays it to its end on the virtual clock. Prints
// the settings, the end code, every player's score and the frames simulated,
// and per player the score, the points charged by penalties (the drains,
// plus bomb gremlins where the match has them) and the controller kind, and
// the state the simulation's generator ended in.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/frames.h"
#include "app/wiring.h"
#include "config/computer_level.h"
#include "config/game_config.h"
#include "config/match_types.h"
#include "net/network.h"
#include "net/network_manager.h"
#include "platform/audio.h"
#include "platform/clock.h"
#include "platform/udp.h"
#include "input/input_manager.h"
#include "match/match_manager.h"
#include "menu/menu_manager.h"
#include "sim/match/world.h"
#include "sim/match/events.h"
#include "tools/headless/capture.h"
#include "tools/headless/command.h"
#include "tools/headless/match_json.h"

namespace {

using namespace QUILO;

std::string Hex64(uint64_t v) {
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(v));
  return text;
}

// Lets the mixer catch up with the virtual clock (the match ran far faster
// than real time), then lists every sound start in mixer frames from the
// start of the capture file.
void WriteCapture(tools::Json& j, const std::string& path) {
  j.Key("capture");
  if (!platform::AudioDeviceOpen()) {
    j.Null();
    return;
  }
  const int64_t openedMs = platform::AudioOpenedAtMs();
  const int64_t nowMs = platform::PerformanceCounter() / (platform::PerformanceFrequency() / 1000);
  headless::WaitForMixer((nowMs - openedMs) * platform::kMixRate / 1000 - 1024, 60);
  const auto plays = platform::RecordedPlays();
  const headless::CaptureEnd end = headless::CloseCapture(path);
  j.Object().Field("mixedFrames", end.produced).Field("leadFrames", end.lead).Key("starts").Array();
  for (const auto& play : plays)
    j.Array().Value(play.tag).Value(end.lead + (play.ms - openedMs) * platform::kMixRate / 1000).End();
  j.End().End();
}

// --controllers K[:LEVEL],...: the kinds of the computer seats, in seat
// order, each with its level (kind 4 only; the lobby's level when left
// out); seats beyond the list get the settings file's controllerKind.
std::vector<int32_t> g_seatKinds;
std::vector<int32_t> g_seatLevels;  // -1: the lobby's
uint8_t g_firstComputerSeat = 0;

bool ParseKinds(const std::string& text, std::vector<int32_t>& kinds, std::vector<int32_t>& levels) {
  size_t at = 0;
  while (at <= text.size()) {
    const size_t comma = std::min(text.find(',', at), text.size());
    std::string item = text.substr(at, comma - at);
    int32_t level = -1;
    const size_t colon = item.find(':');
    if (colon != std::string::npos) {
      uint8_t l = 0;
      if (!QUILO::ParseComputerLevel(item.substr(colon + 1), l)) return false;
      level = l;
      item.resize(colon);
    }
    char* end = nullptr;
    const long k = std::strtol(item.c_str(), &end, 10);
    if (item.empty() || *end != '\0' || k < 0 || k > 255) return false;
    if (level >= 0 && k != 4) return false;  // only the look-ahead player has levels
    kinds.push_back(static_cast<int32_t>(k));
    levels.push_back(level);
    at = comma + 1;
  }
  return true;
}

MatchManager* g_match = nullptr;

void AddSeatController(uint8_t seat) {
  const size_t i = static_cast<size_t>(seat - g_firstComputerSeat);
  if (seat >= g_firstComputerSeat && i < g_seatKinds.size() && g_seatLevels[i] >= 0)
    g_match->AddController(seat, g_seatKinds[i], static_cast<uint8_t>(g_seatLevels[i]));
  else if (seat >= g_firstComputerSeat && i < g_seatKinds.size())
    g_match->AddController(seat, g_seatKinds[i]);
  else
    g_match->AddController(seat);
}

// --presses: every flipper code a computer player sends, counted per
// player, with the shortest time a blade stayed pressed and released.
struct Presses {
  int64_t presses = 0;
  int64_t shortestPress = -1, shortestRelease = -1;  // frames; -1: none seen
  std::array<int64_t, 2> changedAt{-1, -1};
  std::array<bool, 2> pressed{};
};
std::array<Presses, 8> g_presses{};
void CountFlipper(uint8_t bits, uint8_t player, int64_t frame) {
  if (player < g_presses.size()) {
    Presses& p = g_presses[player];
    const size_t side = (bits & 0x20) ? 1 : 0;
    const bool press = (bits & 0x10) != 0;
    if (press != p.pressed[side]) {
      if (p.changedAt[side] >= 0) {
        int64_t& shortest = p.pressed[side] ? p.shortestPress : p.shortestRelease;
        const int64_t held = frame - p.changedAt[side];
        if (shortest < 0 || held < shortest) shortest = held;
      }
      p.changedAt[side] = frame;
      p.pressed[side] = press;
      if (press) ++p.presses;
    }
  }
}

// What each player was charged: the penalties the match counted (none once
// it is over).
std::array<int64_t, 8> g_charged{};
void CountPenalties(const MatchManager::FrameReport& frame) {
  for (const MatchEvent& e : frame.events)
    if (e.kind == MatchEvent::Kind::Award && e.penalty && e.counted && e.player < g_charged.size())
      g_charged[e.player] -= e.points;
}

int Match(const headless::Args& args) {
  headless::EnterHeadless();
  platform::UdpSetDisabled(true);
  // --capture: the mixed sound of the whole match into a raw file (SDL's
  // disk driver: 16-bit stereo at the mixer's rate), with every sound start.
  const std::string capture = args.Get("--capture", "");
  if (!capture.empty()) {
    headless::StartCapture(capture);
    platform::KeepRecordedPlays(true);
  }
  MatchWorld world;
  NetworkManager net;
  InputManager input;
  MenuManager menu{world, net, input};
  MatchManager mm{world, net, input};
  g_match = &mm;
  mm.graphicsDevice = platform::RenderDeviceKind::None;
  WireSubsystems(menu, mm);
  mm.StartUp();
  mm.recordFile = args.Get("--record", "");
  if (args.Has("--controllers") && !ParseKinds(args.Get("--controllers"), g_seatKinds, g_seatLevels)) {
    std::fprintf(stderr,
                 "match: --controllers wants kinds 0-255 separated by commas, kind 4 with a level if wanted "
                 "(easy, normal, hard, expert), as 0,1,4:expert,4\n");
    return 2;
  }
  if (args.Has("--level")) {
    uint8_t l = 0;
    if (!QUILO::ParseComputerLevel(args.Get("--level"), l)) {
      std::fprintf(stderr, "match: --level wants easy, normal, hard or expert\n");
      return 2;
    }
    net.SetComputerLevel(l);
  }
  const bool presses = args.Has("--presses");

  const uint8_t type = static_cast<uint8_t>(args.GetInt("--match-type", 0));
  const uint8_t arena = static_cast<uint8_t>(args.GetInt("--players", 4));
  const uint32_t timeLimit = static_cast<uint32_t>(args.GetInt("--time", 180));
  const uint32_t seed = static_cast<uint32_t>(args.GetInt("--seed", 12345));
  const bool idleLocal = args.Has("--idle-local");
  g_firstComputerSeat = idleLocal ? 1 : 0;
  const int64_t maxFrames = args.GetInt("--max-frames", 0);
  MatchSettings s = GetMatchSettings(type, arena, timeLimit, seed);
  headless::ApplyMatchOptions(args, s);

  bool starting = false;
  net.Hooks().onMatchStarting = [&starting] { starting = true; };
  // As a host does: the seats without a person get their controllers (and
  // their networks' draws) from the start message, before the arena is built.
  net.Hooks().addController = AddSeatController;
  net.SendStart(s);

  bool setUp = false;
  std::array<int32_t, 8> kinds;
  kinds.fill(-1);  // no controller: a person's seat
  std::array<int32_t, 8> levels;
  levels.fill(-1);
  int64_t frames = 0;
  int32_t mode = 1;
  // Far beyond any time limit: a match that cannot end is reported, not waited on.
  const int64_t limit = maxFrames > 0 ? maxFrames : (static_cast<int64_t>(s.timeLimit) + 60) * 70;
  while (frames < limit) {
    if (!setUp) {
      net.Receive();
      if (starting) {
        if (!idleLocal) AddSeatController(net.GetLocalSlot());
        mm.SetUpMatch();
        for (const BotController& c : mm.controllers)
          if (c.player < kinds.size()) {
            kinds[c.player] = c.kind;
            if (c.kind == 4) levels[c.player] = c.level;
          }
        setUp = true;
      }
      net.Update();
    } else {
      mode = MatchPass(menu, mm);
      CountPenalties(mm.LastFrame());
      if (presses)
        for (const MatchManager::SentFlipper& f : mm.LastFrame().flippers) CountFlipper(f.code, f.player, frames);
      if (mode == 0) break;
    }
    platform::AdvanceVirtualClock(16);
    ++frames;
  }

  tools::Json j;
  j.Object().Key("settings");
  headless::WriteMatchSettings(j, world.settings);
  j.Field("endCode", mode == 0 ? mm.EndCode() : -1).Field("finished", mode == 0).Field("frames", frames);
  j.Key("seconds").Fixed(frames * 0.016, 3).Key("scores").Array();
  for (int k = 0; k < s.arena && k < 8; ++k) j.Value(world.scores[k]);
  j.End().Key("players").Array();
  for (int k = 0; k < s.arena && k < 8; ++k) {
    const int32_t level = levels[static_cast<size_t>(k)];
    j.Object()
        .Field("score", world.scores[k])
        .Field("drained", g_charged[static_cast<size_t>(k)])
        .Field("kind", kinds[static_cast<size_t>(k)]);
    // Only the look-ahead player has a level.
    if (level >= 0) j.Field("level", QUILO::ComputerLevelName(static_cast<uint8_t>(level)));
    if (presses) {
      const Presses& p = g_presses[static_cast<size_t>(k)];
      j.Field("presses", p.presses).Field("shortestPress", p.shortestPress).Field("shortestRelease", p.shortestRelease);
    }
    j.End();
  }
  // Where the simulation's generator ended: any draw more or fewer, or in
  // another order, shows here even when the scores come out alike.
  j.End().Field("random", world.random.State());
  if (!mm.recordFile.empty()) j.Field("stateHash", Hex64(mm.LastStateHash()));
  if (!capture.empty()) WriteCapture(j, capture);
  j.End().Print();
  net.Shutdown();
  return mode == 0 ? 0 : 1;
}

}  // namespace

QUILO_HEADLESS_COMMAND("match",
                       "--match-type T --players N --time S --seed X [--idle-local] [--controllers K[:LEVEL],...] "
                       "[--level LEVEL] [--presses] [--record FILE] "
                       "[rule and count options]: a computer-only match to its end",
                       Match,
                       headless::Options{headless::MatchType("--match-type"), headless::Players("--players"),
                                         headless::Seconds("--time"), headless::Seed("--seed"),
                                         headless::Flag("--idle-local"), headless::Int("--max-frames", 0, INT32_MAX),
                                         headless::Text("--capture"), headless::Text("--controllers"), headless::Flag("--presses"),
                                         headless::Text("--level", {"easy", "normal", "hard", "expert"}),
                                         headless::Text("--record")} +
                           headless::MatchRuleOptions());
