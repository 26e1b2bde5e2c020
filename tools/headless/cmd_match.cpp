// match: hosts one match on this machine with every slot played by the
// computer, offline, and plays it to its end on the virtual clock. Prints
// the settings, the end code, every player's score and the frames simulated.
#include <cstdio>
#include <string>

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
#include "sim/match/current_match.h"
#include "sim/match/scores.h"
#include "tools/headless/capture.h"
#include "tools/headless/command.h"
#include "tools/headless/match_json.h"

namespace {

using namespace QUILO;

// Lets the mixer catch up with the virtual clock (the match ran far faster
// than real time), then lists every sound start in mixer frames from the
// start of the capture file.
void PrintCapture(const std::string& path) {
  if (!platform::AudioDeviceOpen()) {
    std::printf(", \"capture\": null");
    return;
  }
  const int64_t openedMs = platform::AudioOpenedAtMs();
  const int64_t nowMs = platform::PerformanceCounter() / (platform::PerformanceFrequency() / 1000);
  headless::WaitForMixer((nowMs - openedMs) * platform::kMixRate / 1000 - 1024, 60);
  const auto plays = platform::RecordedPlays();
  const headless::CaptureEnd end = headless::CloseCapture(path);
  std::printf(", \"capture\": {\"mixedFrames\": %lld, \"leadFrames\": %lld, \"starts\": [",
              static_cast<long long>(end.produced), end.lead);
  for (size_t i = 0; i < plays.size(); ++i) {
    const long long frame = end.lead + (plays[i].ms - openedMs) * platform::kMixRate / 1000;
    std::printf("%s[%d, %lld]", i ? ", " : "", plays[i].tag, frame);
  }
  std::printf("]}");
}

int Match(const headless::Args& args) {
  headless::EnterHeadless();
  platform::UdpSetDisabled(true);
  // --capture: the mixed sound of the whole match into a raw file (SDL's
  // disk driver: 16-bit stereo at the mixer's rate), with every sound start.
  const std::string capture = args.Get("--capture", "");
  if (!capture.empty()) headless::StartCapture(capture);
  MatchManager& mm = MatchManager::Get();
  mm.graphicsDevice = platform::RenderDeviceKind::None;
  WireSubsystems();
  mm.StartUp();

  const uint8_t type = static_cast<uint8_t>(args.GetInt("--match-type", 0));
  const uint8_t arena = static_cast<uint8_t>(args.GetInt("--players", 4));
  const uint32_t timeLimit = static_cast<uint32_t>(args.GetInt("--time", 180));
  const uint32_t seed = static_cast<uint32_t>(args.GetInt("--seed", 12345));
  const bool idleLocal = args.Has("--idle-local");
  const int64_t maxFrames = args.GetInt("--max-frames", 0);
  MatchSettings s = GetMatchSettings(type, arena, timeLimit, seed);
  headless::ApplyMatchOptions(args, s);

  bool starting = false;
  Network().Hooks().onMatchStarting = [&starting] { starting = true; };
  SendStart(s);

  bool setUp = false;
  int64_t frames = 0;
  int32_t mode = 1;
  // Far beyond any time limit: a match that cannot end is reported, not waited on.
  const int64_t limit = maxFrames > 0 ? maxFrames : (static_cast<int64_t>(s.timeLimit) + 60) * 70;
  while (frames < limit) {
    if (!setUp) {
      NetworkReceive();
      if (starting) {
        mm.SetUpMatch();
        if (!idleLocal) mm.AddController(GetLocalSlot());
        setUp = true;
      }
      NetworkUpdate();
    } else {
      mode = MatchPass();
      if (mode == 0) break;
    }
    platform::AdvanceVirtualClock(16);
    ++frames;
  }

  std::printf("{\"settings\": ");
  headless::PrintMatchSettings(CurrentMatch());
  std::printf(", \"endCode\": %d, \"finished\": %s, \"frames\": %lld, \"seconds\": %.3f, \"scores\": [",
              mode == 0 ? mm.EndCode() : -1, mode == 0 ? "true" : "false", static_cast<long long>(frames),
              frames * 0.016);
  for (int k = 0; k < s.arena && k < 8; ++k) std::printf("%s%d", k ? ", " : "", GetScore(static_cast<uint8_t>(k)));
  std::printf("]");
  if (!capture.empty()) PrintCapture(capture);
  std::printf("}\n");
  NetworkShutdown();
  return mode == 0 ? 0 : 1;
}

}  // namespace

QUILO_HEADLESS_COMMAND("match",
                       "--match-type T --players N --time S --seed X [--idle-local] [rule and count "
                       "options]: a computer-only match to its end",
                       Match,
                       headless::Options{headless::MatchType("--match-type"), headless::Players("--players"),
                                         headless::Seconds("--time"), headless::Seed("--seed"),
                                         headless::Flag("--idle-local"), headless::Int("--max-frames", 0, INT32_MAX),
                                         headless::Text("--capture")} +
                           headless::MatchRuleOptions());
