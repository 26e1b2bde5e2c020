// replay: plays a match recording to its end on the virtual clock, offline,
// and prints the report `match` prints (settings, end code, scores, per
// player the points charged and the controller kind; the frames are the
// steps played, the seconds their recorded lengths) with the hash of the
// final state and what the recording says they were. Exit status 0 when the
// replayed end is the recorded one, 1 when it differs, 2 for a file that is
// not a whole recording this game reads (one line on stderr says why).
// With --png-dir, frames of the replay as PNG pictures (every K steps with
// --png-every, or the listed steps with --png-at).
#include <array>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>

#include "app/frames.h"
#include "app/wiring.h"
#include "config/recording.h"
#include "input/input_manager.h"
#include "match/match_manager.h"
#include "match/match_replay.h"
#include "menu/menu_manager.h"
#include "net/network.h"
#include "platform/clock.h"
#include "platform/udp.h"
#include "sim/match/world.h"
#include "sim/match/events.h"
#include "tools/headless/command.h"
#include "tools/headless/frames.h"
#include "tools/headless/match_json.h"
#include "tools/json.h"

namespace {

using namespace QUILO;

// Every penalty the arena reported, counted or not.
std::array<int64_t, 8> g_charged{};
void CountPenalties(const MatchManager::FrameReport& frame) {
  for (const MatchEvent& e : frame.events)
    if (e.kind == MatchEvent::Kind::Award && e.penalty && e.player < g_charged.size()) g_charged[e.player] -= e.points;
}

int Replay(const headless::Args& args) {
  if (args.Words().empty()) {
    std::fprintf(stderr, "replay: name the recording to play\n");
    return 2;
  }
  const std::string path = args.Words()[0];
  Recording recording;
  std::string why;
  if (ReadRecordingFile(path, recording, &why) != RecordingStatus::Ok) {
    std::fprintf(stderr, "replay: %s: %s\n", path.c_str(), why.c_str());
    return 2;
  }
  headless::EnterHeadless();
  platform::UdpSetDisabled(true);
  const std::string pngDir = args.Get("--png-dir", "");
  const int64_t pngEvery = args.GetInt("--png-every", 0);
  std::set<int64_t> pngAt;
  for (int64_t s : args.GetInts("--png-at")) pngAt.insert(s);
  if (!pngDir.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(pngDir, ec);
  }
  MatchWorld world;
  NetworkManager net;
  InputManager input;
  MenuManager menu{world, net, input};
  MatchManager mm{world, net, input};
  mm.graphicsDevice = pngDir.empty() ? platform::RenderDeviceKind::None : platform::RenderDeviceKind::Offscreen;
  WireSubsystems(menu, mm);
  mm.StartUp();
  const RecordingHeader header = recording.header;
  const RecordingEnd recorded = recording.end;
  const uint64_t recordedMs = recording.totalMs;
  mm.StartReplay(std::move(recording), false);

  int32_t mode = 1;
  int64_t frames = 0;
  while (mode != 0) {
    const uint64_t step = mm.Replay() ? mm.Replay()->cursor.Step() : 0;
    mode = MatchPass(menu, mm);
    CountPenalties(mm.LastFrame());
    ++frames;
    if (mode != 0 && !pngDir.empty() && mm.Replay()) {
      const int64_t now = static_cast<int64_t>(mm.Replay()->cursor.Step());
      if (now != static_cast<int64_t>(step) && (pngAt.count(now) || (pngEvery > 0 && now % pngEvery == 0))) {
        char name[48];
        std::snprintf(name, sizeof name, "/step%06lld.png", static_cast<long long>(now));
        headless::WriteFramePng(pngDir + name);
      }
    }
    platform::AdvanceVirtualClock(16);
  }

  const uint8_t n = header.settings.arena;
  // A client's arena was overwritten by the host's snapshots as it played,
  // so only a host's recording can be held to its final state; every
  // recording is held to its scores and its end.
  bool same = mm.EndCode() == recorded.code && (!header.host || mm.LastStateHash() == recorded.stateHash);
  for (uint8_t k = 0; k < n; ++k) same = same && world.scores[k] == recorded.scores[k];
  auto hex = [](uint64_t v) {
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(v));
    return std::string(text);
  };
  QUILO::tools::Json j;
  j.Object().Key("settings");
  headless::WriteMatchSettings(j, world.settings);
  j.Field("endCode", mm.EndCode()).Field("finished", true).Field("frames", frames - 1);
  j.Key("seconds").Fixed(static_cast<double>(recordedMs) / 1000.0, 3).Key("scores").Array();
  for (uint8_t k = 0; k < n; ++k) j.Value(world.scores[k]);
  j.End().Key("players").Array();
  for (uint8_t k = 0; k < n; ++k) {
    const uint8_t c = header.seats[k].controller;
    j.Object().Field("score", world.scores[k]).Field("drained", g_charged[k]).Field("kind", c == kSeatPerson ? -1 : c).End();
  }
  j.End().Field("stateHash", hex(mm.LastStateHash())).Key("recorded").Object().Field("host", header.host);
  j.Field("endCode", recorded.code).Key("scores").Array();
  for (uint8_t k = 0; k < n; ++k) j.Value(recorded.scores[k]);
  j.End().Field("stateHash", hex(recorded.stateHash)).End().Field("agrees", same).End().Print();
  net.Shutdown();
  return same ? 0 : 1;
}

}  // namespace

QUILO_HEADLESS_COMMAND("replay",
                       "FILE [--png-dir D [--png-every K] [--png-at a,b,..]]: plays a match recording to its "
                       "end; status 1 when the end differs from the recorded one",
                       Replay,
                       headless::Options{headless::Word({}), headless::Text("--png-dir"),
                                         headless::Int("--png-every", 0, INT32_MAX),
                                         headless::IntList("--png-at", 0, INT32_MAX)});
