// run: the real program (splash, menus, matches) on the headless backends,
// 16 ms of virtual time a frame, for a number of frames; then a quit
// message as the window's close would send. With --input, a script of timed
// key, mouse and controller events (platform/input.h) plays at the controls;
// with --png-dir, chosen frames are written as PNG pictures. The report
// tells whether the window was left in full screen.
//
// Offline by default: no socket opens, so nothing is broadcast. --network
// opens the real sockets, and is refused outside a test network namespace.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>

#include "app/shell.h"
#include "config/options.h"
#include "core/codes.h"
#include "menu/menu_manager.h"
#include "net/network_manager.h"
#include "platform/clock.h"
#include "platform/input.h"
#include "platform/udp.h"
#include "platform/window.h"
#include "input/input_manager.h"
#include "match/match_manager.h"
#include "sim/match/world.h"
#include "tools/headless/command.h"
#include "tools/json.h"
#include "tools/headless/frames.h"

namespace {

using namespace QUILO;

struct RunState {
  uint64_t frame = 0;
  uint64_t frames = 0;
  std::string pngDir;
  uint64_t pngEvery = 0;
  std::set<uint64_t> pngAt;
  int32_t lastScreen = -1;
  bool pngOnScreenChange = false;
  bool realTime = false;
  // What the run saw, for the report.
  std::vector<int32_t> screens;
  int32_t matchesStarted = 0;
  int32_t lastEndCode = -1;
  int32_t scores[8] = {};
  // The level of each computer player of the last match started, in seat
  // order ("-" for a kind without levels).
  std::vector<std::string> computerLevels;
  bool wasInMatch = false;
  // Times this machine's lobby became joined to a host's.
  int32_t joins = 0;
  std::string inputScript;
  bool wasJoined = false;
  const MenuManager* menu = nullptr;
  const MatchManager* match = nullptr;
};

RunState g_run;

void SaveFrame(const char* why) {
  char name[64];
  std::snprintf(name, sizeof name, "/frame%06llu-%s.png", static_cast<unsigned long long>(g_run.frame), why);
  headless::WriteFramePng(g_run.pngDir + name);
}

void AfterPass() {
  ++g_run.frame;
  // The script's times count from the end of the first pass, on the clock
  // the run keeps: on the real clock the first pass (loading the art) can
  // take seconds, and a key pressed and released within one read is lost.
  if (g_run.frame == 1 && !g_run.inputScript.empty()) platform::LoadInputScriptFile(g_run.inputScript);
  const MatchManager& mm = *g_run.match;
  const int32_t screen = g_run.menu->widgets.screen;
  const bool inMatch = mm.IsSetUp() && !mm.Waiting();
  if (inMatch && !g_run.wasInMatch) {
    ++g_run.matchesStarted;
    g_run.computerLevels.clear();
    for (const BotController& c : mm.controllers)
      g_run.computerLevels.push_back(c.kind == 4 ? ComputerLevelName(c.level) : "-");
  }
  // The pass that ends a match reads the table too: a client takes the
  // host's last Score and its End in one receive when its frame is slow, and
  // the match is over before this pass ends.
  if (inMatch || g_run.wasInMatch) {
    for (int k = 0; k < 8; ++k) g_run.scores[k] = mm.GetScore(static_cast<uint8_t>(k));
  }
  if (g_run.wasInMatch && !inMatch && mm.EndCode() != kEndNone) g_run.lastEndCode = mm.EndCode();
  g_run.wasInMatch = inMatch;
  const bool joined = g_run.match->Net().State() == Joined;
  if (joined && !g_run.wasJoined) ++g_run.joins;
  g_run.wasJoined = joined;
  if (g_run.screens.empty() || g_run.screens.back() != screen) g_run.screens.push_back(screen);

  if (!g_run.pngDir.empty()) {
    if (g_run.pngAt.count(g_run.frame)) SaveFrame("at");
    else if (g_run.pngEvery && g_run.frame % g_run.pngEvery == 0) SaveFrame("every");
    else if (g_run.pngOnScreenChange && screen != g_run.lastScreen) SaveFrame("screen");
  }
  g_run.lastScreen = screen;

  if (g_run.realTime) {
    static platform::FramePacer pacer(60.0);
    pacer.Wait();
  } else {
    platform::AdvanceVirtualClock(16);
  }
  if (g_run.frame == g_run.frames) platform::PostQuitMessage(0);
}

int Run(const headless::Args& args) {
  headless::EnterHeadless();
  g_run.frames = static_cast<uint64_t>(std::max<int64_t>(1, args.GetInt("--frames", 60)));
  const bool network = args.Has("--network");
  if (network && !headless::InsideTestNamespace()) {
    std::fprintf(stderr, "run: refusing to open the network outside a test network namespace\n");
    return 2;
  }
  platform::UdpSetDisabled(!network);
  // Over a real network the other machines keep real time.
  g_run.realTime = network;
  if (g_run.realTime) platform::UseRealClock();
  // Read now so that a faulty script stops the run before it starts; it is
  // loaded again after the first pass (see AfterPass).
  if (args.Has("--input")) {
    std::string error;
    if (!platform::LoadInputScriptFile(args.Get("--input"), &error)) {
      std::fprintf(stderr, "quilo-headless: input script: %s\n", error.c_str());
      return 2;
    }
    g_run.inputScript = args.Get("--input");
  }

  g_run.pngDir = args.Get("--png-dir");
  if (!g_run.pngDir.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(g_run.pngDir, ec);
  }
  g_run.pngEvery = static_cast<uint64_t>(args.GetInt("--png-every", 0));
  g_run.pngOnScreenChange = args.Has("--png-on-screen");
  for (int64_t frame : args.GetInts("--png-at")) g_run.pngAt.insert(static_cast<uint64_t>(frame));
  // A player's options only where the caller names the folder: a run never
  // reads or writes the options of whoever started it.
  if (std::getenv("XDG_CONFIG_HOME")) UseOptionsFile(OptionsFilePath());
  MatchWorld world;
  NetworkManager net;
  InputManager input;
  MenuManager menu{world, net, input};
  MatchManager match{world, net, input};
  // Recordings only where the run is told: never the user's own folder.
  menu.recordingsFolder = match.recordingsFolder = args.Get("--recordings", "");
  g_run.menu = &menu;
  g_run.match = &match;
  match.graphicsDevice =
      g_run.pngDir.empty() ? platform::RenderDeviceKind::None : platform::RenderDeviceKind::Offscreen;

  ShellHooks hooks = DefaultShellHooks(menu, match);
  hooks.afterPass = AfterPass;
  if (!platform::CreateMainWindow("QUILO", 800, 600)) return 1;
  if (hooks.startUp) hooks.startUp();
  if (hooks.menuInit) hooks.menuInit();
  uint64_t passes = 0;
  const uint32_t code = RunModeLoop(hooks, &passes);
  if (hooks.networkShutdown) hooks.networkShutdown();

  QUILO::tools::Json j;
  j.Object().Field("passes", passes).Field("exit", code).Field("screen", g_run.menu->widgets.screen);
  j.Key("screens").Array();
  for (const auto screen : g_run.screens) j.Value(screen);
  j.End().Field("matchesStarted", g_run.matchesStarted).Field("lastEndCode", g_run.lastEndCode);
  j.Key("scores").Array();
  for (int k = 0; k < 8; ++k) j.Value(g_run.scores[k]);
  j.End().Key("computerLevels").Array();
  for (const std::string& level : g_run.computerLevels) j.Value(level);
  j.End().Field("fullScreen", platform::IsFullScreen() ? 1 : 0).Field("joins", g_run.joins).End().Print();
  return 0;
}

}  // namespace

QUILO_HEADLESS_COMMAND("run",
                       "--frames N [--input script] [--png-dir D [--png-every K] [--png-at a,b,..] "
                       "[--png-on-screen]] [--network] [--recordings D]: the whole game for N frames",
                       Run,
                       headless::Options{headless::Int("--frames", 1, INT32_MAX), headless::Flag("--network"),
                                         headless::Text("--input"), headless::Text("--png-dir"),
                                         headless::Int("--png-every", 0, INT32_MAX), headless::Flag("--png-on-screen"), headless::Text("--recordings"),
                                         headless::IntList("--png-at", 0, INT32_MAX)});
