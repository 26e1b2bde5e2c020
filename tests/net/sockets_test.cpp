// The transport on real sockets, each case in a network namespace of its own.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>

#include "app/wiring.h"
#include "input/input_manager.h"
#include "net/network.h"
#include "platform/udp.h"
#include "sim/match/world.h"
#include "tests/net/own_network.h"

namespace QUILO::nettest {
namespace {

constexpr uint32_t kUs = platform::MakeHost(10, 9, 9, 1);
constexpr uint32_t kThem = platform::MakeHost(10, 9, 9, 2);

// Sends `bytes` to us at the game's port from a socket on kThem.
bool SendFromThem(const std::vector<uint8_t>& bytes, uint16_t fromPort = 40000) {
  platform::UdpSocket s = platform::UdpOpen(false);
  // Bound to kThem so the datagram does not come from 127.0.0.1.
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(fromPort);
  sa.sin_addr.s_addr = kThem;
  bool ok = ::bind(s.fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0 &&
            platform::UdpSendTo(s, bytes.data(), bytes.size(), {kUs, 2006});
  platform::UdpClose(s);
  return ok;
}

template <typename Pred>
bool WaitFor(Pred p) {
  for (int i = 0; i < 200 && !p(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  return p();
}

TEST(SocketsTest, InitReceivesSplitsAndShutsDown) {
  QUILO_SKIP_WITHOUT_OWN_NETWORK();
  const int rc = RunInOwnNetwork([] {
    MatchWorld world;
    NetworkManager net;
    InputManager input;
    MenuManager menu{world, net, input};
    MatchManager match{world, net, input};
    WireSubsystems(menu, match);
    if (!net.Init()) return 1;
    if (!net.Hooks().awardPoints || !net.Hooks().endMatch) return 2;
    // Two messages in one datagram, then one too long to take.
    if (!SendFromThem({msg::Begin, 1, 0, 0, 0, msg::End, 2, 0, 0, 0, 103})) return 3;
    if (!SendFromThem(std::vector<uint8_t>(1100, msg::KeepAlive))) return 4;
    if (!SendFromThem({msg::Leave, 3, 0, 0, 0})) return 5;
    std::vector<NetMessage> got;
    Transport& t = net.GetTransport();
    WaitFor([&] {
      NetMessage m;
      while (t.TakeIncoming(m)) got.push_back(m);
      return got.size() >= 3;
    });
    if (got.size() != 3 || got[1].type != msg::End || got[1].payload[0] != 103 ||
        got[2].type != msg::Leave || got[0].address != kThem)
      return 6;
    if (!t.Close()) return 7;  // a thread that stops is joined
    return 0;
  }, "10.9.9.1 10.9.9.2");
  EXPECT_EQ(rc, 0);
}

TEST(SocketsTest, ShutdownReturnsEvenWhenTheReceiveThreadDoesNotStop) {
  QUILO_SKIP_WITHOUT_OWN_NETWORK();
  const int rc = RunInOwnNetwork([] {
    Transport t;
    if (!t.Open(2006)) return 1;
    auto stall = t.HoldIncoming();  // the thread will hang on its next message
    if (!SendFromThem({msg::KeepAlive, 1, 0, 0, 0})) return 2;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const auto begin = std::chrono::steady_clock::now();
    const bool joined = t.Close();
    const auto took = std::chrono::steady_clock::now() - begin;
    stall.unlock();  // the abandoned thread finishes on its own
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (joined) return 3;
    if (took > std::chrono::seconds(3)) return 4;
    // The port is free again: the abandoned thread closed its socket.
    if (!t.Open(2006)) return 5;
    return t.Close() ? 0 : 6;
  }, "10.9.9.1 10.9.9.2");
  EXPECT_EQ(rc, 0);
}

TEST(SocketsTest, LobbyRunsLocallyWhenThePortIsTaken) {
  QUILO_SKIP_WITHOUT_OWN_NETWORK();
  const int rc = RunInOwnNetwork([] {
    platform::UdpSocket squatter = platform::UdpOpen(false);
    if (!platform::UdpBind(squatter, 2006)) return 1;
    MatchWorld world;
    NetworkManager net;
    InputManager input;
    MenuManager menu{world, net, input};
    MatchManager match{world, net, input};
    WireSubsystems(menu, match);
    // The refusal keeps which port, for the game to name it.
    if (net.Init()) return 2;
    if (net.UnboundPort() != 2006) return 5;
    if (!net.Hooks().setScore) return 3;
    int begun = 0;
    net.Hooks().beginMatch = [&] { ++begun; };
    MatchSettings s;
    s.arena = 4;
    s.timeLimit = 60;
    net.SendStart(s);
    for (int i = 0; i < 5; ++i) {
      net.Receive();
      net.OnMatchSetUp();
      net.Update();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return begun == 1 && net.State() == HostPlaying ? 0 : 4;
  });
  EXPECT_EQ(rc, 0);
}

}  // namespace
}  // namespace QUILO::nettest
