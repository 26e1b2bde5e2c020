// Games beyond one broadcast domain: the direct query and its answer, the
// announcements to every LAN and listed machine, the listed addresses.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "net/discovery.h"
#include "net/network_manager.h"
#include "tests/net/net_fixture.h"

namespace QUILO::nettest {
namespace {

using DiscoveryTest = Lan;

NetMessage Query(uint8_t length) {
  NetMessage q;
  q.type = msg::GameQuery;
  q.length = length;
  q.payload[0] = kGameQueryVersion;
  return q;
}

// A machine on another subnet (no broadcast reaches it, nor its own
// broadcasts the host) lists the host: it asks, the host answers it alone,
// and the game is listed and joined like any other.
TEST_F(DiscoveryTest, AListedHostIsAskedAnswersAloneAndIsJoined) {
  Machine& host = Add(Host(1));
  Machine& far = Add(platform::MakeHost(10, 9, 0, 7));
  // Only unicast crosses the router between them.
  far.net->GetTransport().SetTap([&](uint32_t to, const uint8_t* d, size_t n) {
    SplitDatagram(d, n, far.address, [&](const NetMessage& m) { wire.push_back({far.address, to, m}); });
    if (to == host.address) host.net->GetTransport().InjectDatagram(far.address, d, n);
  });
  host.net->GetTransport().SetTap([&](uint32_t to, const uint8_t* d, size_t n) {
    SplitDatagram(d, n, host.address, [&](const NetMessage& m) { wire.push_back({host.address, to, m}); });
    if (to == far.address) far.net->GetTransport().InjectDatagram(host.address, d, n);
  });
  host.net->AnnounceLobby(Settings(6));
  Frames(10);
  EXPECT_TRUE(far.net->GetGameList().empty()) << "broadcasts do not cross";

  far.net->SetListedAddresses({Host(1)});
  for (int i = 0; i < 20; ++i) {
    if (i % 6 == 0) host.net->AnnounceLobby(Settings(6));
    Frame();
  }
  const auto games = far.net->GetGameList();
  ASSERT_EQ(games.size(), 1u);
  EXPECT_EQ(games[0].hostAddress, Host(1));
  EXPECT_EQ(games[0].settings.arena, 6);
  int queries = 0, answers = 0;
  for (const WireMessage& w : wire) {
    if (w.m.type == msg::GameQuery) {
      ++queries;
      EXPECT_EQ(w.to, Host(1));
      EXPECT_EQ(w.m.length, kGameQueryLength);
    }
    if (w.m.type == msg::Announce && w.to == far.address) ++answers;
  }
  // One query each 100 ms of the 320 ms, each answered.
  EXPECT_GE(queries, 3);
  EXPECT_LE(queries, 4);
  EXPECT_EQ(answers, queries);
  EXPECT_EQ(host.net->GetTransport().FindPeer(far.address), nullptr) << "a query opens no channel";

  far.net->RequestJoin(Host(1));
  Frames(3);
  EXPECT_TRUE(far.calls.Has("join 1"));
  // Joined, it keeps asking, so the game it joined stays listed.
  for (int i = 0; i < 60; ++i) {
    if (i % 6 == 0) host.net->AnnounceLobby(Settings(6));
    Frame();
  }
  EXPECT_EQ(far.net->State(), Joined);
  EXPECT_EQ(far.net->GetGameList().size(), 1u);
}

// Who answers what: only a host with an open lobby, only a query as long
// as the longest announcement, and only the asker.
TEST_F(DiscoveryTest, OnlyAnOpenLobbyAnswersAndNeverWithMoreThanItWasSent) {
  Machine& host = Add(Host(1));
  const uint32_t asker = platform::MakeHost(10, 9, 0, 7);
  struct Case {
    const char* name;
    bool hosting;
    bool custom;  // the 58-byte announcement
    uint8_t length;
    uint32_t from;
    bool answered;
  };
  const Case cases[] = {
      {"a query", true, false, kGameQueryLength, asker, true},
      {"a longer query", true, true, 255, asker, true},
      {"the custom game's announcement", true, true, kGameQueryLength, asker, true},
      {"one byte short", true, false, kGameQueryLength - 1, asker, false},
      {"empty", true, false, 0, asker, false},
      {"not hosting", false, false, kGameQueryLength, asker, false},
      {"from everybody", true, false, kGameQueryLength, kBroadcastAddress, false},
      {"from loopback", true, false, kGameQueryLength, kLoopbackAddress, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host.net->LeaveLobby();
    Frames(2);
    if (c.hosting) {
      MatchSettings s = Settings(4);
      if (c.custom) s.matchType = CustomMatchType;
      host.net->AnnounceLobby(s);
    }
    Frame();
    wire.clear();
    Forge(host, c.from, Query(c.length));
    Frame();
    int answers = 0;
    size_t bytes = 0;  // all that goes back, the level after the answer included
    for (const WireMessage& w : wire) {
      if (w.from != host.address || w.to == kBroadcastAddress) continue;
      bytes += 2u + w.m.length;
      if (w.m.type != msg::Announce) continue;
      ++answers;
      EXPECT_EQ(w.to, c.from);
      EXPECT_LE(w.m.length, c.length);
    }
    EXPECT_EQ(answers, c.answered ? 1 : 0);
    EXPECT_LE(bytes, 2u + c.length);
  }
}

// A machine asks only while it looks for a game or waits in a lobby; a
// host announces to every listed machine as well as to everybody.
TEST_F(DiscoveryTest, QueriesWhileLookingAnnouncementsToListedMachines) {
  OpenLobby(4, 1);
  Machine& host = *machines[0];
  Machine& client = *machines[1];
  const uint32_t far = platform::MakeHost(10, 9, 0, 7);
  host.net->SetListedAddresses({far});
  client.net->SetListedAddresses({far});
  wire.clear();
  host.net->AnnounceLobby(Settings(4));
  Frames(7);
  auto count = [&](uint32_t from, uint8_t type, uint32_t to) {
    int n = 0;
    for (const WireMessage& w : wire) n += w.from == from && w.m.type == type && w.to == to;
    return n;
  };
  EXPECT_EQ(count(host.address, msg::Announce, far), 1);
  EXPECT_EQ(count(host.address, msg::Announce, kBroadcastAddress), 1);
  EXPECT_EQ(count(host.address, msg::GameQuery, far), 0) << "a host asks nobody";
  EXPECT_GE(count(client.address, msg::GameQuery, far), 1) << "joined, it asks";
  StartMatch(4);
  ASSERT_EQ(client.net->State(), ClientPlaying);
  wire.clear();
  Frames(20);
  EXPECT_EQ(count(client.address, msg::GameQuery, far), 0) << "playing, it asks nobody";
}

// A running match with a slot the computer plays is answered as it is
// broadcast, so a machine beyond the LAN can join it too.
TEST_F(DiscoveryTest, ARunningMatchWithAComputerSlotAnswersWithItsRunningAnnouncement) {
  OpenLobby(4, 1);
  StartMatch(4);
  Machine& host = *machines[0];
  ASSERT_EQ(host.net->State(), HostPlaying);
  Machine& far = Add(platform::MakeHost(10, 9, 0, 7));
  far.net->GetTransport().SetTap([&](uint32_t to, const uint8_t* d, size_t n) {
    if (to == host.address) host.net->GetTransport().InjectDatagram(far.address, d, n);
  });
  host.net->GetTransport().SetTap([&](uint32_t to, const uint8_t* d, size_t n) {
    SplitDatagram(d, n, host.address, [&](const NetMessage& m) { wire.push_back({host.address, to, m}); });
    if (to == far.address) far.net->GetTransport().InjectDatagram(host.address, d, n);
  });
  far.net->SetListedAddresses({Host(1)});
  wire.clear();
  Frames(20);
  int answers = 0;
  int levels = 0, versions = 0;
  for (const WireMessage& w : wire)
    if (w.to == far.address && w.m.type == msg::ComputerLevel) {
      ++levels;
    } else if (w.to == far.address && w.m.type == msg::Version) {
      ++versions;
    } else if (w.to == far.address) {
      EXPECT_EQ(w.m.type, msg::AnnounceRunning);
      EXPECT_LE(w.m.length, kGameQueryLength);
      ++answers;
    }
  EXPECT_GE(answers, 1);
  EXPECT_EQ(levels, answers) << "each answer tells the computer players' level";
  EXPECT_EQ(versions, answers) << "and the versions the host speaks";
  const auto games = far.net->GetGameList();
  ASSERT_EQ(games.size(), 1u);
  EXPECT_TRUE(games[0].running);
  EXPECT_EQ(games[0].computerSlots, 2);
  EXPECT_EQ(games[0].computerLevel, kDefaultComputerLevel);
  EXPECT_EQ(games[0].wireVersion, kWireVersion);
}

// An older machine splits a query by its length byte like any message it
// does not know, and the reliable message after it arrives and is handled.
TEST_F(DiscoveryTest, AQueryBesideOtherMessagesLeavesTheDatagramWhole) {
  Datagram d;
  ASSERT_TRUE(AppendMessage(d, Query(kGameQueryLength)));
  NetMessage keep;
  keep.type = msg::KeepAlive;
  keep.sequence = 1;
  ASSERT_TRUE(AppendMessage(d, keep));
  std::vector<uint8_t> types;
  EXPECT_EQ(SplitDatagram(d.data, d.length, Host(2), [&](const NetMessage& m) { types.push_back(m.type); }), 2);
  EXPECT_EQ(types, (std::vector<uint8_t>{msg::GameQuery, msg::KeepAlive}));
  EXPECT_EQ(d.length, 2u + kGameQueryLength + 5u);
}

TEST(ResolveHostAddressesTest, ReportsAndSkipsWhatIsNoMachine) {
  std::FILE* err = std::tmpfile();
  ASSERT_NE(err, nullptr);
  const std::vector<uint32_t> got =
      ResolveHostAddresses({"10.0.1.2", "fe80::1", "10.0.1.2", "0.0.0.0", "", "192.168.4.4"}, err);
  EXPECT_EQ(got, (std::vector<uint32_t>{platform::MakeHost(10, 0, 1, 2), platform::MakeHost(192, 168, 4, 4)}));
  std::rewind(err);
  std::string said;
  char buf[256];
  while (std::fgets(buf, sizeof buf, err)) said += buf;
  std::fclose(err);
  EXPECT_EQ(said,
            "quilo: host address \"fe80::1\" is not an IPv4 address; skipped\n"
            "quilo: host address \"0.0.0.0\" is not the address of another machine; skipped\n"
            "quilo: host address \"\" cannot be resolved; skipped\n");
}

}  // namespace
}  // namespace QUILO::nettest
