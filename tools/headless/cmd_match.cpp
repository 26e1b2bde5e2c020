// match: hosts one match on this machine with every slot played by the
// computer, offline, and plays it to its end on the virtual clock. Prints
// the settings, the end code, every player's score and the frames simulated,
// and per player the score, the points charged by penalties (the drains,
// plus bomb gremlins where the match has them) and the controller kind.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/frames.h"
#include "app/wiring.h"
#include "config/game_config.h"
#include "config/match_types.h"
#include "net/network.h"
#include "net/network_manager.h"
#include "platform/audio.h"
#include "platform/clock.h"
#include "platform/udp.h"
#include "match/match_manager.h"
#include "menu/menu_manager.h"
#include "sim/match/current_match.h"
#include "sim/match/scores.h"
#include "sim/outward.h"
#include "tools/headless/capture.h"
#include "tools/headless/command.h"
#include "tools/headless/match_json.h"

namespace {

using namespace QUILO;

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

// --controllers K,K,...: the kinds of the computer seats, in seat order;
// seats beyond the list get the settings file's controllerKind.
std::vector<int32_t> g_seatKinds;
uint8_t g_firstComputerSeat = 0;

bool ParseKinds(const std::string& text, std::vector<int32_t>& kinds) {
  size_t at = 0;
  while (at <= text.size()) {
    const size_t comma = std::min(text.find(',', at), text.size());
    const std::string item = text.substr(at, comma - at);
    char* end = nullptr;
    const long k = std::strtol(item.c_str(), &end, 10);
    if (item.empty() || *end != '\0' || k < 0 || k > 255) return false;
    kinds.push_back(static_cast<int32_t>(k));
    at = comma + 1;
  }
  return true;
}

MatchManager* g_match = nullptr;

void AddSeatController(uint8_t seat) {
  const size_t i = static_cast<size_t>(seat - g_firstComputerSeat);
  if (seat >= g_firstComputerSeat && i < g_seatKinds.size())
    g_match->AddController(seat, g_seatKinds[i]);
  else
    g_match->AddController(seat);
}

std::array<int64_t, 8> g_charged{};
void (*g_reportPenalty)(uint8_t, Vec2, int32_t) = nullptr;

// Counts what each player is charged, then hands the penalty on to the
// network layer as usual (which ignores it once the match is over).
void CountPenalty(uint8_t player, Vec2 place, int32_t points) {
  if (player < g_charged.size() && Network().State() == HostPlaying)
    g_charged[player] += points;
  if (g_reportPenalty) g_reportPenalty(player, place, points);
}

int Match(const headless::Args& args) {
  headless::EnterHeadless();
  platform::UdpSetDisabled(true);
  // --capture: the mixed sound of the whole match into a raw file (SDL's
  // disk driver: 16-bit stereo at the mixer's rate), with every sound start.
  const std::string capture = args.Get("--capture", "");
  if (!capture.empty()) headless::StartCapture(capture);
  MenuManager menu{};
  MatchManager mm{};
  g_match = &mm;
  mm.graphicsDevice = platform::RenderDeviceKind::None;
  WireSubsystems(menu, mm);
  mm.StartUp();
  if (args.Has("--controllers") && !ParseKinds(args.Get("--controllers"), g_seatKinds)) {
    std::fprintf(stderr, "match: --controllers wants kinds 0-255 separated by commas, as 0,1,4,0\n");
    return 2;
  }
  g_reportPenalty = Outward().reportPenalty;
  Outward().reportPenalty = CountPenalty;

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
  Network().Hooks().onMatchStarting = [&starting] { starting = true; };
  // As a host does: the seats without a person get their controllers (and
  // their networks' draws) from the start message, before the arena is built.
  Network().Hooks().addController = AddSeatController;
  SendStart(s);

  bool setUp = false;
  std::array<int32_t, 8> kinds;
  kinds.fill(-1);  // no controller: a person's seat
  int64_t frames = 0;
  int32_t mode = 1;
  // Far beyond any time limit: a match that cannot end is reported, not waited on.
  const int64_t limit = maxFrames > 0 ? maxFrames : (static_cast<int64_t>(s.timeLimit) + 60) * 70;
  while (frames < limit) {
    if (!setUp) {
      NetworkReceive();
      if (starting) {
        if (!idleLocal) AddSeatController(GetLocalSlot());
        mm.SetUpMatch();
        for (const BotController& c : mm.controllers)
          if (c.player < kinds.size()) kinds[c.player] = c.kind;
        setUp = true;
      }
      NetworkUpdate();
    } else {
      mode = MatchPass(menu, mm);
      if (mode == 0) break;
    }
    platform::AdvanceVirtualClock(16);
    ++frames;
  }

  tools::Json j;
  j.Object().Key("settings");
  headless::WriteMatchSettings(j, CurrentMatch());
  j.Field("endCode", mode == 0 ? mm.EndCode() : -1).Field("finished", mode == 0).Field("frames", frames);
  j.Key("seconds").Fixed(frames * 0.016, 3).Key("scores").Array();
  for (int k = 0; k < s.arena && k < 8; ++k) j.Value(GetScore(static_cast<uint8_t>(k)));
  j.End().Key("players").Array();
  for (int k = 0; k < s.arena && k < 8; ++k)
    j.Object()
        .Field("score", GetScore(static_cast<uint8_t>(k)))
        .Field("drained", g_charged[static_cast<size_t>(k)])
        .Field("kind", kinds[static_cast<size_t>(k)])
        .End();
  j.End();
  if (!capture.empty()) WriteCapture(j, capture);
  j.End().Print();
  NetworkShutdown();
  return mode == 0 ? 0 : 1;
}

}  // namespace

QUILO_HEADLESS_COMMAND("match",
                       "--match-type T --players N --time S --seed X [--idle-local] [--controllers K,K,...] "
                       "[rule and count options]: a computer-only match to its end",
                       Match,
                       headless::Options{headless::MatchType("--match-type"), headless::Players("--players"),
                                         headless::Seconds("--time"), headless::Seed("--seed"),
                                         headless::Flag("--idle-local"), headless::Int("--max-frames", 0, INT32_MAX),
                                         headless::Text("--capture"), headless::IntList("--controllers", 0, 255)} +
                           headless::MatchRuleOptions());
