// lobby: one machine of a LAN lobby over real UDP, to the Begin of the
// match: a host that waits for N machines and starts, or a machine that
// joins the first game it hears of. Real clock, frames paced at 16 ms.
// Prints what it saw as JSON. --hold keeps a host from starting before that
// many milliseconds; --leave-on-join makes a joining machine leave the lobby
// as soon as it has a slot, linger until the Leave is acknowledged, and end. It broadcasts, so it refuses to run in the
// machine's own network namespace: run it inside a test namespace.
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "config/game_config.h"
#include "net/network.h"
#include "tools/headless/command.h"
#include "tools/json.h"

namespace {

using namespace QUILO;

std::string Dotted(uint32_t a) {
  return std::to_string(a & 255) + "." + std::to_string((a >> 8) & 255) + "." +
         std::to_string((a >> 16) & 255) + "." + std::to_string(a >> 24);
}

int Lobby(const headless::Args& args) {
  if (!headless::InsideTestNamespace()) {
    std::fprintf(stderr, "lobby: refusing to broadcast from the machine's own network namespace\n");
    return 2;
  }
  const bool host = args.Has("--host");
  if (host == args.Has("--join")) {
    std::fprintf(stderr, "lobby: give one of --host and --join\n");
    return 2;
  }
  const int64_t wanted = args.GetInt("--players", 1);
  const int64_t timeoutMs = args.GetInt("--timeout", 10000);
  const uint8_t arena = static_cast<uint8_t>(args.GetInt("--arena", 4));
  const int64_t holdMs = args.GetInt("--hold", 0);
  const bool leaveOnJoin = args.Has("--leave-on-join");

  NetworkManager net;
  int begun = 0;
  uint8_t joinResult = 255;
  bool joinAnswered = false;
  NetworkHooks& h = net.Hooks();
  // Machines to reach by address as well as by broadcast.
  const std::vector<std::string> listed = SplitAddressList(args.Get("--host-address"));
  h.getHostAddresses = [listed] { return listed; };
  h.beginMatch = [&] { ++begun; };
  h.onJoinResult = [&](uint8_t s) {
    joinResult = s;
    joinAnswered = true;
  };
  if (!net.Init()) {
    std::fprintf(stderr, "lobby: no network\n");
    return 1;
  }
  MatchSettings s;
  s.arena = arena;
  s.timeLimit = 60;
  s.seed = 77;
  auto started = std::chrono::steady_clock::now();
  auto lastAnnounce = started - std::chrono::seconds(1);
  bool asked = false, sentStart = false, leaving = false;
  uint32_t hostAddress = 0;
  int64_t joinedAtMs = -1;
  auto slotsNow = [&net] {
    std::vector<uint32_t> slots;
    for (int i = 0; i < net.PlayerCount() && i < kSlots; ++i) slots.push_back(net.SlotAddress(i));
    return slots;
  };
  std::vector<uint32_t> slotsAtBegin;
  while (std::chrono::steady_clock::now() - started < std::chrono::milliseconds(timeoutMs)) {
    net.Receive();
    net.OnMatchSetUp();  // this runner builds no arena: it is set up at once
    const auto now = std::chrono::steady_clock::now();
    if (!host && joinAnswered && joinResult != 255 && joinedAtMs < 0)
      joinedAtMs = std::chrono::duration_cast<std::chrono::milliseconds>(now - started).count();
    if (leaveOnJoin && joinedAtMs >= 0 && !leaving) {
      net.LeaveLobby();
      leaving = true;
    }
    if (leaving) {
      net.Update();
      bool pending = false;
      for (const Peer& p : net.GetTransport().Peers()) pending = pending || !p.pending.empty();
      if (!pending) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(16));
      continue;
    }
    if (host && !sentStart && now - lastAnnounce >= std::chrono::milliseconds(100)) {
      lastAnnounce = now;
      if (net.AnnounceLobby(s) >= wanted && now - started >= std::chrono::milliseconds(holdMs)) {
        net.SendStart(s);
        sentStart = true;
      }
    }
    if (!host && !asked) {
      const auto games = net.GetGameList();
      if (!games.empty()) {
        hostAddress = games[0].hostAddress;
        net.RequestJoin(hostAddress);
        asked = true;
      }
    }
    net.Update();
    if (begun > 0) {
      // The slots are reported as the match began with them: the other
      // machine ends its run once it has begun, and the host gives a machine
      // it no longer hears from (its last acks lost) to the computer.
      slotsAtBegin = slotsNow();
      // Stay until what we sent is acknowledged (resends follow the round
      // trip, so on a lossy link a fixed few frames can end before the other
      // machine has its JoinReply, Start or Begin), then a few frames more
      // so our own last acks go out.
      const auto begunAt = std::chrono::steady_clock::now();
      int settled = 0;
      while (settled < 10 && std::chrono::steady_clock::now() - begunAt < std::chrono::milliseconds(3000)) {
        net.Receive();
        net.Update();
        bool pending = false;
        for (const Peer& p : net.GetTransport().Peers()) pending = pending || !p.pending.empty();
        settled = pending ? 0 : settled + 1;
        std::this_thread::sleep_for(std::chrono::milliseconds(16));
      }
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(16));
  }
  QUILO::tools::Json j;
  j.Object().Field("role", host ? "host" : "client").Field("begun", begun);
  j.Field("state", static_cast<int>(net.State())).Field("slot", static_cast<int>(net.GetLocalSlot()));
  if (!host)
    j.Field("joined", joinAnswered ? joinResult : -1).Field("host", Dotted(hostAddress)).Field("joinedAtMs", joinedAtMs);
  j.Key("slots").Array();
  for (uint32_t a : begun > 0 ? slotsAtBegin : slotsNow()) j.Value(Dotted(a));
  j.End().End().Print();
  net.Shutdown();
  if (leaving) return 0;
  return begun > 0 ? 0 : 1;
}

}  // namespace

QUILO_HEADLESS_COMMAND("lobby",
                       "--host --players N [--hold ms] | --join [--leave-on-join], [--arena 4|6|8] [--timeout ms] "
                       "[--host-address A[,B...]]: "
                       "one machine of a UDP lobby, up to the Begin; only inside a network namespace",
                       Lobby,
                       headless::Options{headless::Flag("--host"), headless::Flag("--join"),
                                         headless::Int("--players", 1, 7), headless::Int("--timeout", 0, INT32_MAX),
                                         headless::Players("--arena"), headless::Int("--hold", 0, INT32_MAX),
                                         headless::Flag("--leave-on-join"), headless::Text("--host-address")});
