// lan: one machine of a LAN match over real UDP, from the lobby to the end
// of the match: a host that waits for K other machines and starts, or a
// machine that joins the first game it hears of. Real clock, frames paced
// like a 60 Hz display as the game's presentation paces them, nothing drawn. The local
// player is the computer, or a fixed flipper script.
//
// Prints the settings, the end code, every player's score, the frames, when
// slots were given to the computer (and back to a person), and the entity
// records of the last snapshot this machine sent (host) or applied
// (client), in hex. A machine that joins a match already running also
// prints how long it took from its request to its first applied snapshot.
// Also each channel still open at the end: its round trip as measured
// (smoothed, with its mean deviation), the reliable messages given to it
// and every copy of them sent (resends included); and the entity records
// this machine applied from snapshots and those it stepped over because it
// held newer state for their entities.
// With --snapshot-hashes also a hash of the records of every whole
// snapshot, by its number: as the host wrote them, or as a client's
// entities held them once it had applied every part, so a test can set
// them side by side.
// With --name the machine tells the lobby its player's name; with --say
// S:TEXT (several joined by '|') it sends a chat line S seconds after its
// start, once it is in a lobby or a match (a host with --start-after holds
// its lobby open that long). The report lists every slot's name as this
// machine knows it, the chat lines it received and the ones it could not
// send.
// Also what the score panel showed: on the first match frame, on how many
// frames it differed from the match's scores, and on the winner screen.
// With --wire-version V it claims another build's wire, as a machine the
// host must refuse; the report then gives the refusal a player reads, and
// the wire and game version the host said it speaks.
// `lan watch` watches the first running match it hears of, holding no
// slot and sending no input, and reports as a joining machine does.
// It broadcasts, so it refuses to run outside a test network namespace.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/frames.h"
#include "app/wiring.h"
#include "config/game_config.h"
#include "config/match_types.h"
#include "gfx/scene.h"
#include "net/network.h"
#include "net/network_manager.h"
#include "platform/clock.h"
#include "platform/udp.h"
#include "platform/window.h"
#include "input/input_manager.h"
#include "match/match_manager.h"
#include "menu/menu_manager.h"
#include "sim/match/world.h"
#include "tools/headless/command.h"
#include "tools/headless/match_json.h"
#include "tools/json.h"

namespace {

using namespace QUILO;
using Clock = std::chrono::steady_clock;

struct Event {
  const char* what;
  int slot;
  int64_t ms;    // since the match began; -1 before
  int64_t wall;  // milliseconds since the epoch, to set beside a test's own clock
  int kind = -1;  // the controller kind the computer plays the slot with
};

// SIGUSR1 asks a machine started with --leave-on-signal to leave the match,
// so a test can time the leave against what it does to the network.
volatile std::sig_atomic_t leaveSignalled = 0;
void OnLeaveSignal(int) { leaveSignalled = 1; }

int64_t WallMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// FNV-1a, 64 bits: enough to tell two snapshots' records apart.
uint64_t HashRecords(const std::vector<uint8_t>& bytes) {
  uint64_t h = 0xcbf29ce484222325ull;
  for (uint8_t b : bytes) h = (h ^ b) * 0x100000001b3ull;
  return h;
}

int64_t Since(Clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count();
}

// The local player's flippers on a fixed rhythm: each flipper in turn is
// held for 8 frames out of every 30.
void ScriptFrame(NetworkManager& net, int64_t frame) {
  const int64_t phase = frame % 30;
  const uint8_t second = (frame / 30) % 2 ? 0x20 : 0x00;
  if (phase == 0) net.SendFlipperInput(static_cast<uint8_t>(0x10 | second), 255);
  if (phase == 8) net.SendFlipperInput(second, 255);
}

struct Say {
  int64_t ms;
  std::string text;
  bool sent = false;
};

std::vector<Say> ParseSays(const std::string& spec) {
  std::vector<Say> says;
  std::istringstream in(spec);
  std::string one;
  while (std::getline(in, one, '|')) {
    const size_t colon = one.find(':');
    if (colon == std::string::npos || colon == 0) continue;
    says.push_back({static_cast<int64_t>(std::atof(one.substr(0, colon).c_str()) * 1000), one.substr(colon + 1)});
  }
  return says;
}

// The panel's rows as [[player, points], ...], top row first.
void WritePanel(tools::Json& j, const std::vector<ScoreboardRow>& rows) {
  j.Array();
  for (const ScoreboardRow& r : rows) j.Array().Value(r.player).Value(r.points).End();
  j.End();
}

// Whether the panel shows exactly the match's scores, each player once.
bool PanelShowsScores(const MatchWorld& world, const std::vector<ScoreboardRow>& rows, int players) {
  if (static_cast<int>(rows.size()) != players) return false;
  for (const ScoreboardRow& r : rows)
    if (r.player < 0 || r.player >= players || r.points != world.scores[r.player]) return false;
  return true;
}

int Lan(const headless::Args& args) {
  const std::string role = args.Words().empty() ? "" : args.Words()[0];
  if (role != "host" && role != "join" && role != "watch") {
    std::fprintf(stderr, "lan: give host, join or watch\n");
    return 2;
  }
  if (!headless::InsideTestNamespace()) {
    std::fprintf(stderr, "lan: refusing to broadcast from the machine's own network namespace\n");
    return 2;
  }
  const bool host = role == "host";
  const bool watch = role == "watch";
  bool watching = false;  // the host let us watch
  const int64_t others = args.GetInt("--machines", 1);
  const std::string control = args.Get("--control", "bot");
  if (control != "bot" && control != "script" && control != "idle") {
    std::fprintf(stderr, "lan: --control is bot, script or idle\n");
    return 2;
  }
  const int64_t leaveAfterMs = args.Has("--leave-after") ? args.GetInt("--leave-after", 0) * 1000 : -1;
  if (args.Has("--leave-on-signal")) std::signal(SIGUSR1, OnLeaveSignal);
  const int64_t lobbyTimeoutMs = args.GetInt("--lobby-timeout", 20000);
  const uint8_t type = static_cast<uint8_t>(args.GetInt("--match-type", 0));
  const uint8_t arena = static_cast<uint8_t>(args.GetInt("--arena", 4));
  const uint32_t timeLimit = static_cast<uint32_t>(args.GetInt("--time", 30));
  const uint32_t seed = static_cast<uint32_t>(args.GetInt("--seed", 12345));
  const int64_t startAfterMs = args.GetInt("--start-after", 0) * 1000;
  std::vector<Say> says = ParseSays(args.Get("--say"));
  std::vector<ChatLine> heard;
  std::vector<std::string> refused;

  platform::SetBackend(platform::Backend::Headless);
  platform::UseRealClock();
  platform::UdpSetDisabled(false);
  MatchWorld world;
  NetworkManager net;
  InputManager input;
  MenuManager menu{world, net, input};
  MatchManager mm{world, net, input};
  mm.graphicsDevice = platform::RenderDeviceKind::None;
  WireSubsystems(menu, mm);

  std::vector<Event> events;
  bool starting = false;
  Clock::time_point begun = Clock::now();
  bool hasBegun = false;
  auto event = [&](const char* what, int slot) {
    events.push_back({what, slot, hasBegun ? Since(begun) : -1, WallMs()});
  };
  NetworkHooks& h = net.Hooks();
  h.onMatchStarting = [&starting] { starting = true; };
  // A join refused for a reason the player is told (another build's wire)
  // ends the run: nothing will change the host's mind.
  bool refusedForGood = false;
  h.onJoinResult = [&refusedForGood, &watching, &net](uint8_t slot) {
    if (slot == kWatcherSlot) watching = true;
    if (slot == 255 && !net.JoinRefusal().empty()) refusedForGood = true;
  };
  if (args.Has("--wire-version")) net.SetWireVersion(static_cast<uint8_t>(args.GetInt("--wire-version", 0)));
  h.addController = [&](uint8_t slot) {
    event("computer", slot);
    mm.AddController(slot);
    if (!mm.controllers.empty()) events.back().kind = mm.controllers.back().kind;
  };
  h.removeController = [&](uint8_t slot) {
    event("person", slot);
    mm.RemoveController(slot);
  };
  std::vector<std::pair<uint32_t, uint64_t>> snapshotHashes;
  size_t entities = 0;  // replicated, counted while the match runs
  if (args.Has("--snapshot-hashes"))
    h.onSnapshotRecords = [&](uint32_t number, const std::vector<uint8_t>& records) {
      if (entities == 0 && h.replicatedEntities) entities = h.replicatedEntities().size();
      snapshotHashes.emplace_back(number, HashRecords(records));
    };
  h.beginMatch = [&] {
    begun = Clock::now();
    hasBegun = true;
    event("begin", net.GetLocalSlot());
    mm.BeginMatch();
  };
  // Machines to reach by address as well as by broadcast (a joiner asks
  // each for its game, a host announces to each); read at the network's start.
  GetGameConfig().commandLineHostAddresses = SplitAddressList(args.Get("--host-address"));
  mm.StartUp();
  mm.recordFile = args.Get("--record", "");
  net.SetLocalName(args.Get("--name"));
  if (!net.IsInitialised()) {
    std::fprintf(stderr, "lan: no network\n");
    return 1;
  }

  MatchSettings s = GetMatchSettings(type, arena, timeLimit, seed);
  headless::ApplyMatchOptions(args, s);
  const Clock::time_point started = Clock::now();
  Clock::time_point lastAnnounce = started - std::chrono::seconds(1);
  bool asked = false, sentStart = false, setUp = false, left = false;
  bool joinedRunning = false;
  Clock::time_point askedAt = started;
  int64_t catchUpMs = -1;
  int64_t frames = 0, matchFrames = 0;
  int64_t panelFrames = 0, panelDiffers = 0;
  std::vector<ScoreboardRow> firstPanel;
  int32_t firstScores[kMaxPlayers] = {};
  int32_t mode = 1;
  platform::FramePacer pacer(60.0);
  // Far beyond the time limit: a match that cannot end is reported, not waited on.
  const int64_t matchDeadlineMs = lobbyTimeoutMs + (static_cast<int64_t>(timeLimit) + 20) * 1000;
  auto talk = [&] {
    for (Say& say : says) {
      if (say.sent || Since(started) < say.ms || net.State() == Idle) continue;
      say.sent = true;
      std::string why;
      if (!net.SendChat(say.text, &why)) refused.push_back(say.text + ": " + why);
    }
    for (ChatLine& c : net.TakeNewChat()) heard.push_back(std::move(c));
  };
  while (Since(started) < matchDeadlineMs) {
    talk();
    if (!setUp) {
      if (Since(started) > lobbyTimeoutMs || refusedForGood) break;
      net.Receive();
      if (host && !sentStart && Clock::now() - lastAnnounce >= std::chrono::milliseconds(100)) {
        lastAnnounce = Clock::now();
        if (net.AnnounceLobby(s) >= others && Since(started) >= startAfterMs) {
          net.SendStart(s);
          sentStart = true;
        }
      }
      if (!host && !asked) {
        const auto games = net.GetGameList();
        if (!games.empty() && (!watch || games[0].running)) {
          joinedRunning = games[0].running;
          askedAt = Clock::now();
          if (watch) net.WatchMatch(games[0].hostAddress);
          else net.RequestJoin(games[0].hostAddress);
          asked = true;
        }
      }
      if (starting) {
        mm.SetUpMatch();
        if (control == "bot" && !watch) {
          event("local computer", net.GetLocalSlot());
          mm.AddController(net.GetLocalSlot());
          if (!mm.controllers.empty()) events.back().kind = mm.controllers.back().kind;
        }
        setUp = true;
      }
      net.Update();
    } else {
      // Counted once the arena stands, whether or not a whole snapshot arrives.
      if (entities == 0 && args.Has("--snapshot-hashes") && h.replicatedEntities && !mm.Waiting())
        entities = h.replicatedEntities().size();
      if (joinedRunning && catchUpMs < 0 && !net.LastSnapshotBytes().empty()) {
        catchUpMs = Since(askedAt);
        event("caught up", net.GetLocalSlot());
      }
      if (!mm.Waiting()) {
        if (control == "script") ScriptFrame(net, matchFrames);
        ++matchFrames;
        if (!left && ((leaveAfterMs >= 0 && Since(begun) >= leaveAfterMs) || leaveSignalled)) {
          event("leave", net.GetLocalSlot());
          net.LeaveLobby();
          left = true;
        }
      }
      mode = MatchPass(menu, mm);
      if (mode == 0) break;
      // The frame just drawn, as a player read it.
      const std::vector<ScoreboardRow> panel = ShownScoreboard();
      if (panelFrames == 0) {
        firstPanel = panel;
        for (int k = 0; k < kMaxPlayers; ++k) firstScores[k] = world.scores[k];
      }
      ++panelFrames;
      if (!PanelShowsScores(world, panel, world.settings.arena)) ++panelDiffers;
    }
    pacer.Wait();
    ++frames;
  }
  const int64_t matchMs = Since(begun);
  // The winner screen's frame: the panel stays up over it.
  std::vector<ScoreboardRow> winnerPanel;
  if (mode == 0) {
    RenderFrame();
    winnerPanel = ShownScoreboard();
  }

  // Stay a little while, so the last reliable messages (the End above all)
  // are resent until every machine has acknowledged them.
  const Clock::time_point lingering = Clock::now();
  while (Since(lingering) < 2000) {
    net.Receive();
    net.Update();
    bool pending = false;
    for (const Peer& p : net.GetTransport().Peers()) pending = pending || !p.pending.empty();
    for (ChatLine& c : net.TakeNewChat()) heard.push_back(std::move(c));
    if (!pending && Since(lingering) > 200) break;
    pacer.Wait();
  }

  tools::Json j;
  j.Object().Field("role", host ? "host" : watch ? "watcher" : "client").Field("slot", net.GetLocalSlot());
  j.Field("watching", watching);
  j.Field("hostSlot", net.HostSlot()).Key("settings");
  headless::WriteMatchSettings(j, world.settings);
  j.Field("endCode", mode == 0 ? mm.EndCode() : -1).Field("finished", mode == 0).Field("frames", frames);
  j.Field("matchFrames", matchFrames).Key("seconds").Fixed(hasBegun ? matchMs / 1000.0 : 0.0, 3);
  j.Key("scores").Array();
  // A joining machine plays the host's settings, not its own options.
  const int players = world.settings.arena;
  for (int k = 0; k < players && k < 8; ++k) j.Value(world.scores[k]);
  j.End().Key("firstScores").Array();
  for (int k = 0; k < players && k < 8; ++k) j.Value(firstScores[k]);
  j.End().Key("firstPanel");
  WritePanel(j, firstPanel);
  j.Field("panelFrames", panelFrames).Field("panelDiffers", panelDiffers).Key("winnerPanel");
  WritePanel(j, winnerPanel);
  j.Key("events").Array();
  for (const Event& e : events)
    j.Object().Field("event", e.what).Field("slot", e.slot).Field("ms", e.ms).Field("wall", e.wall).Field("kind", e.kind).End();
  j.End().Field("joinRefusal", net.JoinRefusal());
  if (!net.GetGameList().empty()) {
    const GameListEntry& g = net.GetGameList()[0];
    j.Field("hostWire", g.wireVersion).Field("hostVersion", g.gameVersion);
  }
  j.Field("joinedRunning", joinedRunning).Field("catchUpMs", catchUpMs);
  j.Field("recordsApplied", net.RecordsApplied()).Field("recordsStale", net.RecordsStale());
  j.Key("channels").Array();
  for (const Peer& p : net.GetTransport().Peers())
    j.Object()
        .Field("address", platform::DottedHost(p.address))
        .Field("rttMs", p.measured ? static_cast<int>(p.rttMs) : -1)
        .Field("rttDeviationMs", p.rttDeviationMs)
        .Field("reliableSent", p.reliableSent)
        .Field("reliableCopies", p.reliableCopies)
        .End();
  j.End().Field("snapshotNumber", net.SnapshotNumber());
  std::string hex;
  char two[3];
  for (uint8_t b : net.LastSnapshotBytes()) {
    std::snprintf(two, sizeof two, "%02x", b);
    hex += two;
  }
  j.Field("snapshot", hex).Key("names").Array();
  for (int k = 0; k < kSlots; ++k) j.Value(net.SlotName(k));
  j.End().Key("chat").Array();
  for (const auto& h : heard) j.Object().Field("slot", h.slot).Field("text", h.text).End();
  j.End().Key("chatRefused").Array();
  for (const auto& text : refused) j.Value(text);
  j.End();
  if (args.Has("--snapshot-hashes")) {
    j.Field("entities", entities).Key("snapshotHashes").Object();
    for (const auto& [number, hash] : snapshotHashes) {
      char text[17];
      std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
      j.Field(std::to_string(number), std::string(text));
    }
    j.End();
  }
  j.End().Print();
  net.Shutdown();
  return mode == 0 ? 0 : 1;
}

}  // namespace

QUILO_HEADLESS_COMMAND("lan",
                       "host --machines K [--arena 4|6|8] [--match-type T] [--time S] [--seed X] [rule and count options] "
                       "| join | watch, "
                       "[--control bot|script|idle] [--leave-after S] [--leave-on-signal] [--lobby-timeout ms] [--snapshot-hashes] "
                       "[--host-address A[,B...]] [--name N] [--say S:TEXT[|S:TEXT...]] [--start-after S] [--record FILE] [--wire-version V]: one "
                       "machine of a "
                       "LAN match over UDP, to its end; only inside a network namespace",
                       Lan,
                       headless::Options{headless::Word({"host", "join", "watch"}), headless::Int("--machines", 1, 7),
                                         headless::Text("--control", {"bot", "script", "idle"}), headless::Text("--record"),
                                         headless::Seconds("--leave-after"), headless::Flag("--leave-on-signal"),
                                         headless::Int("--lobby-timeout", 0, INT32_MAX),
                                         headless::Flag("--snapshot-hashes"),
                                         headless::Text("--host-address"), headless::Text("--name"),
                                         headless::Text("--say"), headless::Seconds("--start-after"),
                                         headless::Int("--wire-version", 1, 255),
                                         headless::MatchType("--match-type"), headless::Players("--arena"),
                                         headless::Seconds("--time"), headless::Seed("--seed")} +
                           headless::MatchRuleOptions());
