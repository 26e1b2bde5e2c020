// quilo-host: a machine that keeps LAN matches going on its own. It needs
// no window, no sound device and no display: it announces a lobby like any
// host, starts the match once people have joined, plays it to its end and
// opens the next lobby. Its own seat is the computer's; every other slot is
// a person's or the computer's. Each event is one JSON line on its log.
//
// SIGTERM or SIGINT ends a running match for everyone with "the host ended
// the match" (not a silent vanishing, which the others would take for a
// lost host), closes an open lobby with a goodbye, and exits 0.
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "app/wiring.h"
#include "config/game_config.h"
#include "config/match_types.h"
#include "config/recording.h"
#include "gfx/scene.h"
#include "input/input_manager.h"
#include "match/match_manager.h"
#include "menu/menu_manager.h"
#include "sim/match/world.h"
#include "net/network.h"
#include "net/network_manager.h"
#include "platform/clock.h"
#include "platform/udp.h"
#include "platform/window.h"
#include "tools/headless/command.h"
#include "tools/headless/match_json.h"
#include "tools/json.h"

namespace {

using namespace QUILO;
using Clock = std::chrono::steady_clock;

// Set by the handler and polled by Run, RunLobby and RunMatch. The handler does nothing but store
// the number, because little else may be done inside a signal handler; 0 means that no signal has
// come.
volatile std::sig_atomic_t stopSignal = 0;
void OnStop(int signal) { stopSignal = signal; }

// Whole milliseconds on the steady clock, so that a change of the machine's date can neither
// shorten nor stretch a wait.
int64_t Since(Clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count();
}

// Wall time, for the log's stamps and for fresh seeds. Waits are measured with Since instead, as
// this clock can jump.
int64_t WallMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// Winner codes are tested first because they are a range of values and not one case: RunMatch
// writes such a code as the leading slot itself.
const char* EndReason(uint8_t code) {
  if (IsWinnerCode(code)) return "point limit";
  switch (code) {
    case kEndLostHost: return "lost the host";
    case kEndLocalLeft: return "left";
    case kEndHostEnded: return "host ended";
    case kEndTimeUp: return "time up";
    case kEndNoPinball: return "no pinball";
    default: return "other";
  }
}

// One JSON line per event, flushed at once: the log is read as it grows.
class EventLog {
 public:
  explicit EventLog(std::FILE* out) : out_(out) {}
  // Leaves the object open so that the caller can chain its own fields. Every Begin needs its
  // Write before the next Begin: there is one writer, and a second event would land inside the
  // first.
  tools::Json& Begin(const char* event) {
    j_.Object().Field("event", event).Field("wall", WallMs());
    return j_;
  }
  // Closes only the event's own object, so a caller must already have ended each array it opened.
  // Print empties the writer for the next event.
  void Write() {
    j_.End();
    j_.Print(out_);
    std::fflush(out_);
  }

 private:
  std::FILE* out_;
  tools::Json j_;
};

std::string SlotHolder(uint32_t address) {
  if (address == 0) return "computer";
  if (address == kLoopbackAddress) return "host";
  return platform::DottedHost(address);
}

struct HostSettings {
  // Must not be empty when Host runs: SettingsOf takes a remainder by its size. Main adds one
  // entry if the options gave none.
  std::vector<uint8_t> rotation;
  uint8_t arena = 4;
  uint32_t timeLimit = 180;
  int64_t startAfterMs = 10000;
  // 0 sets no limit; Run then goes on until a signal comes.
  int64_t matches = 0;
  // 0 asks for a new seed from the wall clock for each match.
  uint32_t seed = 0;
};

class Host {
 public:
  // Keeps references only, so the arguments, the settings and the log must outlive the host.
  Host(const headless::Args& args, const HostSettings& o, EventLog& log) : args_(args), o_(o), log_(log) {}

  // Returns the process's exit code: 2 when the rotation names a type the file lacks, 1 when the
  // network did not start, 0 after the last match or a signal.
  int Run() {
    platform::SetBackend(platform::Backend::Headless);
    platform::UseRealClock();
    platform::UdpSetDisabled(false);
    mm_.graphicsDevice = platform::RenderDeviceKind::None;
    // Its matches are kept like any host's, where it is told (a service has
    // no home of its own), else in the user's data folder.
    if (!args_.Has("--no-recordings"))
      mm_.recordingsFolder = args_.Has("--recordings") ? args_.Get("--recordings") : RecordingsFolder();
    WireSubsystems(menu_, mm_);
    // Its players carry a match on should this process vanish.
    net_.SetDedicatedHost(true);
    NetworkHooks& h = net_.Hooks();
    // Only raises a flag. RunLobby's loop sees it once the current round is done, and the match is
    // then set up from Run and not from inside a network callback.
    h.onMatchStarting = [this] { starting_ = true; };
    h.onJoinResult = [](uint8_t) {};
    h.addController = [this](uint8_t slot) { mm_.AddController(slot); };
    h.removeController = [this](uint8_t slot) { mm_.RemoveController(slot); };
    h.beginMatch = [this] {
      mm_.BeginMatch();
      LogSlots("match started");
    };
    GetGameConfig().commandLineHostAddresses = SplitAddressList(args_.Get("--host-address"));
    mm_.StartUp();
    // The game's files are read from the folder it runs in, as the game
    // reads them.
    if (GetMatchTypeCount() == 0) LoadMatchTypes();
    // Checked here and not in main, because the number of types is known only once they are
    // loaded. With 5 types, 4 passes and 5 ends the run before any lobby opens.
    for (uint8_t t : o_.rotation) {
      if (t < GetMatchTypeCount()) continue;
      log_.Begin("error").Field("what", "no such match type").Field("matchType", t).Field("types", GetMatchTypeCount());
      log_.Write();
      std::fprintf(stderr, "quilo-host: match type %d: there are %d (0-%d) in Bin/MatchTypes.cfg\n", t,
                   GetMatchTypeCount(), GetMatchTypeCount() - 1);
      return 2;
    }
    if (!net_.IsInitialised()) {
      log_.Begin("error").Field("what", "the network did not start").Field("port", net_.UnboundPort());
      log_.Write();
      return 1;
    }
    // Matches are counted from 1, which SettingsOf and the log rely on.
    for (int64_t n = 1; o_.matches == 0 || n <= o_.matches; ++n) {
      const MatchSettings s = SettingsOf(n);
      if (!RunLobby(n, s)) break;
      RunMatch(n);
      Linger();
      if (stopSignal) break;
      // Leaves before the "next match" line, so the log does not promise a match after the last
      // one.
      if (o_.matches != 0 && n == o_.matches) break;
      log_.Begin("next match").Field("match", n + 1).Field("matchType", SettingsOf(n + 1).matchType);
      log_.Write();
    }
    // Still true when a signal closed an open lobby. The goodbye needs the Linger after it:
    // Shutdown straight away would leave no time to resend or acknowledge it.
    if (net_.State() == Hosting) {
      net_.LeaveLobby();
      Linger();
    }
    if (stopSignal) {
      log_.Begin("stopped").Field("signal", stopSignal == SIGTERM ? "SIGTERM" : "SIGINT");
      log_.Write();
    }
    net_.Shutdown();
    return 0;
  }

 private:
  // Settings of match n, counted from 1: a rotation of three types gives matches 1, 2, 3, 4 the
  // entries 0, 1, 2, 0. A first seed of 7 gives 7, 8, 9. Without one, two calls for the same n can
  // differ in seed, so Run logs just the type from its look ahead and keeps one record for the
  // lobby.
  MatchSettings SettingsOf(int64_t n) const {
    const uint8_t type = o_.rotation[static_cast<size_t>((n - 1) % static_cast<int64_t>(o_.rotation.size()))];
    // Each match its own arena, unless the operator fixed the first seed.
    const uint32_t seed = o_.seed != 0 ? o_.seed + static_cast<uint32_t>(n - 1)
                                       : static_cast<uint32_t>(WallMs() ^ (n * 2654435761u));
    MatchSettings s = GetMatchSettings(type, o_.arena, o_.timeLimit, seed);
    // Applied last, so that an option given by the operator wins over what the match type says.
    headless::ApplyMatchOptions(args_, s);
    return s;
  }

  // Joins and leaves, seen as changes of who holds each slot.
  void TrackSlots() {
    // An open lobby is looked at over its whole arena, a match over its players. Slots from the
    // count upwards read as empty below, so a shrinking count is logged as people leaving.
    const uint8_t count = net_.State() == Hosting ? o_.arena : net_.PlayerCount();
    for (int i = 1; i < kSlots; ++i) {
      const uint32_t now = i < count ? net_.SlotAddress(i) : 0;
      // Only changes are logged. A slot that passes from one address straight to another gives a
      // "left" line and then a "joined" line.
      if (now == held_[i]) continue;
      if (held_[i] != 0) {
        log_.Begin("left").Field("slot", i).Field("address", platform::DottedHost(held_[i]));
        log_.Write();
      }
      if (now != 0) {
        log_.Begin("joined").Field("slot", i).Field("address", platform::DottedHost(now));
        log_.Write();
      }
      held_[i] = now;
    }
    for (ChatLine& c : net_.TakeNewChat()) {
      log_.Begin("chat").Field("slot", c.slot).Field("text", c.text);
      log_.Write();
    }
  }

  void LogSlots(const char* event) {
    // Uses the match number and settings that RunLobby stored, since the hook that calls this
    // passes neither. The End below closes the slots array, and Write closes the event.
    tools::Json& j = log_.Begin(event).Field("match", match_).Key("settings");
    headless::WriteMatchSettings(j, matchSettings_);
    j.Key("slots").Array();
    for (int i = 0; i < net_.PlayerCount() && i < kSlots; ++i) j.Value(SlotHolder(net_.SlotAddress(i)));
    j.End();
    log_.Write();
  }

  // False when a signal closed it.
  bool RunLobby(int64_t n, const MatchSettings& s) {
    match_ = n;
    matchSettings_ = s;
    // Must be cleared before the loop: left true by the previous match, it would skip this lobby
    // altogether.
    starting_ = false;
    // Every lobby starts with nobody logged, so a person who stays on from the last match is
    // reported as joined again.
    for (uint32_t& a : held_) a = 0;
    net_.AnnounceLobby(s);
    log_.Begin("lobby opened").Field("match", n).Field("matchType", s.matchType)
        .Field("name", GetMatchTypeName(s.matchType)).Field("arena", s.arena).Field("timeLimit", s.timeLimit);
    log_.Write();
    Clock::time_point lastAnnounce = Clock::now();
    // Has a meaning only while `anyone` is true.
    Clock::time_point firstJoined{};
    bool anyone = false, sent = false;
    platform::FramePacer pacer(60.0);
    while (!starting_) {
      if (stopSignal) return false;
      net_.Receive();
      // The loop runs 60 times a second but announces at most every 100 ms. After the start is
      // sent it announces no more, and just keeps the network going until the hook raises
      // starting_.
      if (!sent && Since(lastAnnounce) >= 100) {
        lastAnnounce = Clock::now();
        const uint8_t people = net_.AnnounceLobby(s);
        // When the last person leaves, the wait is forgotten, and the next one to join gets the
        // full time. Later arrivals do not restart it.
        if (people == 0) anyone = false;
        if (people > 0 && !anyone) {
          anyone = true;
          firstJoined = Clock::now();
        }
        // Every slot but the host's own a person's, or the wait is over.
        if (anyone && (people + 1 >= s.arena || Since(firstJoined) >= o_.startAfterMs)) {
          // Sent once per lobby. In an arena of 4, three people start it at the next announcement
          // (3 + 1 >= 4); a single person waits out startAfterMs, 10000 by default.
          net_.SendStart(s);
          sent = true;
        }
      }
      TrackSlots();
      net_.Update();
      pacer.Wait();
    }
    return true;
  }

  void RunMatch(int64_t n) {
    mm_.SetUpMatch();
    // The host's own seat.
    mm_.AddController(net_.GetLocalSlot());
    platform::FramePacer pacer(60.0);
    bool ending = false;
    // How the host kept up: frames of the running match and their time.
    int64_t frames = 0;
    Clock::time_point runningSince{};
    while (true) {
      // Acts once, and only in the HostPlaying state; a signal that comes earlier stays set until
      // then. The loop is not left here: it runs on until mm_.Update reports Over, so a stopped
      // match gets the same Finish and "match ended" line as any other.
      if (stopSignal && !ending && net_.State() == HostPlaying) {
        ending = true;
        log_.Begin("stopping").Field("match", n);
        log_.Write();
        net_.EndMatchAll(kEndHostEnded);
      }
      net_.Receive();
      const MatchPhase phase = mm_.Update();
      if (phase == MatchPhase::Over) break;
      net_.Update();
      TrackSlots();
      RenderFrame();
      // Frames before the match runs are not counted, and the time starts with the first counted
      // one. A host that kept up shows about 60 frames for each second logged.
      if (phase == MatchPhase::Running) {
        mm_.AfterFrame();
        if (frames++ == 0) runningSince = Clock::now();
      }
      pacer.Wait();
    }
    const double runningSeconds = frames > 0 ? Since(runningSince) / 1000.0 : 0.0;
    const MatchEnd end = mm_.Finish();
    tools::Json& j = log_.Begin("match ended").Field("match", n).Field("code", end.code);
    j.Field("reason", EndReason(end.code)).Key("scores").Array();
    for (int k = 0; k < end.players; ++k) j.Value(end.scores[k]);
    j.End().Key("placing").Array();
    // A place is 1 plus the number of players with a higher score, so equal scores share one: 50,
    // 80, 80, 20 gives 3, 1, 1, 4.
    for (int k = 0; k < end.players; ++k) {
      int place = 1;
      for (int o = 0; o < end.players; ++o) place += end.scores[o] > end.scores[k];
      j.Value(place);
    }
    j.End().Key("leaders").Array();
    if (IsWinnerCode(end.code)) {
      j.Value(end.code);
    } else {
      // Without a winner code all players on the highest score lead: 50, 80, 80, 20 gives slots 1
      // and 2. The search starts from the first score and not from 0, so that it also holds when
      // all scores are negative.
      int32_t best = end.players > 0 ? end.scores[0] : 0;
      for (int k = 1; k < end.players; ++k) best = end.scores[k] > best ? end.scores[k] : best;
      for (int k = 0; k < end.players; ++k)
        if (end.scores[k] == best) j.Value(k);
    }
    j.End().Field("frames", frames).Key("seconds").Fixed(runningSeconds, 3);
    j.Field("watchers", net_.WatcherCount());
    if (!mm_.LastRecording().empty()) j.Field("recording", mm_.LastRecording());
    log_.Write();
  }

  // Until every machine has acknowledged what was sent last (the End, a
  // Leave), at most 2 s.
  void Linger() {
    platform::FramePacer pacer(60.0);
    const Clock::time_point from = Clock::now();
    // The limit is needed because a machine that has vanished never acknowledges, and its pending
    // list would hold up the next lobby.
    while (Since(from) < 2000) {
      net_.Receive();
      net_.Update();
      bool pending = false;
      for (const Peer& p : net_.GetTransport().Peers()) pending = pending || !p.pending.empty();
      // Stays at least 200 ms even with nothing pending, so that late packets are still received.
      if (!pending && Since(from) > 200) break;
      pacer.Wait();
    }
    // Logs the leaves and chat that came in while waiting.
    TrackSlots();
  }

  const headless::Args& args_;
  const HostSettings& o_;
  EventLog& log_;
  MatchWorld world_;
  NetworkManager net_;
  InputManager input_;
  // This and mm_ are built from the three members above. Members are initialised in the order they
  // are declared, so keep those first.
  MenuManager menu_{world_, net_, input_};
  MatchManager mm_{world_, net_, input_};
  bool starting_ = false;
  int64_t match_ = 0;
  MatchSettings matchSettings_;
  // The address last logged for each slot, 0 for none; TrackSlots compares against it.
  uint32_t held_[kSlots] = {};
};

headless::Options HostOptions() {
  namespace h = headless;
  return h::Options{h::MatchType("--match-type"), h::Text("--rotation"),  h::Players("--arena"),
                    h::Seconds("--time"),          h::Seconds("--start-after"), h::Int("--matches", 0, INT32_MAX),
                    h::Text("--host-address"),     h::Text("--log"),        h::Seed("--seed"),
                    h::Text("--recordings"),       h::Flag("--no-recordings"), h::Flag("--help")} +
         h::MatchRuleOptions();
}

void Usage(std::FILE* out) {
  std::fprintf(out,
               "usage: quilo-host [--match-type T | --rotation T1,T2,...] [--arena 4|6|8] [--time S]\n"
               "                  [rule and count options] [--start-after S] [--matches K] [--seed X]\n"
               "                  [--host-address A[,B...]] [--log FILE] [--recordings D | --no-recordings]\n"
               "Hosts LAN matches one after another, taking no seat of its own; no display needed.\n"
               "  --start-after S  start S seconds after the first person joined, or once every\n"
               "                   slot is a person's (10)\n"
               "  --matches K      stop after K matches (0, the default: never)\n"
               "  --log FILE       one JSON line per event (default: standard output)\n"
               "  --recordings D   keep each match's recording in D, the latest 50 (default: the\n"
               "                   user's data folder, as the game keeps them)\n"
               "  --no-recordings  keep none\n"
               "SIGTERM or SIGINT ends the running match for everyone and exits.\n");
}

}  // namespace

int main(int argc, char** argv) {
  std::string error;
  const headless::Args args(argc, argv, 1, HostOptions(), &error);
  if (!error.empty()) {
    std::fprintf(stderr, "quilo-host: %s\n", error.c_str());
    Usage(stderr);
    return 2;
  }
  if (args.Has("--help")) {
    Usage(stdout);
    return 0;
  }
  HostSettings o;
  if (args.Has("--match-type") && args.Has("--rotation")) {
    std::fprintf(stderr, "quilo-host: give --match-type or --rotation, not both\n");
    return 2;
  }
  if (args.Has("--rotation")) {
    std::stringstream in(args.Get("--rotation"));
    std::string one;
    // A comma at the end is harmless, as getline yields no empty last item: "0,2," gives 0 and 2.
    // An empty item in the middle, as in "0,,2", is refused below.
    while (std::getline(in, one, ',')) {
      char* end = nullptr;
      const long t = std::strtol(one.c_str(), &end, 10);
      // The empty test is needed because strtol would read "" as 0 and stop at its end. The bound
      // also keeps the later cast to a byte from changing the value; whether the type exists is
      // for Host::Run to check.
      if (one.empty() || *end != '\0' || t < 0 || t >= CustomMatchType) {
        std::fprintf(stderr, "quilo-host: --rotation: \"%s\" is not a match type\n", one.c_str());
        return 2;
      }
      o.rotation.push_back(static_cast<uint8_t>(t));
    }
  }
  if (o.rotation.empty()) o.rotation.push_back(static_cast<uint8_t>(args.GetInt("--match-type", 0)));
  o.arena = static_cast<uint8_t>(args.GetInt("--arena", 4));
  o.timeLimit = static_cast<uint32_t>(args.GetInt("--time", 180));
  // Given in seconds, kept in milliseconds: 10 becomes 10000.
  o.startAfterMs = args.GetInt("--start-after", 10) * 1000;
  o.matches = args.GetInt("--matches", 0);
  o.seed = static_cast<uint32_t>(args.GetInt("--seed", 0));

  std::FILE* out = stdout;
  if (args.Has("--log")) {
    // Appends, so a restarted host keeps its earlier log.
    out = std::fopen(args.Get("--log").c_str(), "a");
    if (!out) {
      std::fprintf(stderr, "quilo-host: cannot open the log %s: %s\n", args.Get("--log").c_str(), std::strerror(errno));
      return 1;
    }
  }
  // The braces zero the flags too, so SA_RESTART is off and a blocking call may return early on a
  // signal. Installed before the host exists: a signal during start-up is kept, and the first
  // lobby closes on it.
  struct sigaction stop {};
  stop.sa_handler = OnStop;
  sigemptyset(&stop.sa_mask);
  sigaction(SIGTERM, &stop, nullptr);
  sigaction(SIGINT, &stop, nullptr);
  EventLog log(out);
  Host host(args, o, log);
  const int rc = host.Run();
  if (out != stdout) std::fclose(out);
  return rc;
}
