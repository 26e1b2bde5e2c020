#include <gtest/gtest.h>

#include "config/recording.h"
#include "net/network_manager.h"
#include "tests/net/net_fixture.h"

namespace QUILO::nettest {
namespace {

NetMessage Msg(uint8_t type, std::vector<uint8_t> payload) {
  NetMessage m;
  m.type = type;
  m.length = static_cast<uint8_t>(payload.size());
  for (size_t i = 0; i < payload.size(); ++i) m.payload[i] = payload[i];
  return m;
}

using VersionTest = Lan;

// A machine of another wire sees the game greyed and asks nothing; one that
// asks anyway is refused with the reason; ours and a first-wire machine
// (no Hello at all) are let in.
TEST_F(VersionTest, AnotherWireIsRefusedWhileTheFirstWireStillJoins) {
  Machine& host = Add(Host(1));
  Machine& newer = Add(Host(2));
  Machine& ours = Add(Host(3));
  newer.net->SetWireVersion(kWireVersion + 1);
  host.net->AnnounceLobby(Settings(4));
  Frames(2);

  auto list = newer.net->GetGameList();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].wireVersion, kWireVersion);
  EXPECT_EQ(list[0].gameVersion, kGameVersion);
  EXPECT_FALSE(GameSpeaksWire(list[0], newer.net->WireVersion()));
  EXPECT_TRUE(GameSpeaksWire(list[0], ours.net->WireVersion()));
  const std::string needs = std::string("This game needs version ") + kGameVersion + ".";
  newer.net->RequestJoin(Host(1));
  EXPECT_TRUE(newer.calls.Has("join 255"));
  EXPECT_EQ(newer.net->JoinRefusal(), needs);
  Frames(3);
  EXPECT_EQ(Sent(msg::JoinRequest, Host(2)), 0);

  // A machine of the other wire that never heard the announcement asks.
  Machine& stranger = Add(Host(4));
  stranger.net->SetWireVersion(kWireVersion + 1);
  stranger.net->RequestJoin(Host(1));
  Frames(3);
  EXPECT_TRUE(stranger.calls.Has("join 255"));
  EXPECT_EQ(stranger.net->State(), Idle);
  EXPECT_EQ(stranger.net->JoinRefusal(), needs);
  EXPECT_EQ(host.net->RemotePlayerCount(), 0);

  ours.net->RequestJoin(Host(1));
  Frames(3);
  EXPECT_TRUE(ours.calls.Has("join 1"));
  EXPECT_TRUE(ours.net->JoinRefusal().empty());
  // The first wire asks with its JoinRequest alone.
  Forge(host, Host(5), Msg(msg::JoinRequest, {}));
  Frames(2);
  EXPECT_EQ(host.net->SlotAddress(2), Host(5));
  EXPECT_EQ(host.net->RemotePlayerCount(), 2);
}

// Versions are only taken whole and only for a game already listed; a host
// that says none is one of the first wire, which every build joins.
TEST_F(VersionTest, VersionsAreTakenOnlyWholeAndOnlyForListedGames) {
  Machine& seeker = Add(Host(2));
  uint8_t announce[7] = {0, 0, 4, 180, 0, 0, 0};
  Forge(seeker, Host(8), Msg(msg::Announce, std::vector<uint8_t>(announce, announce + 7)));
  Frames(1);
  struct Case {
    const char* what;
    uint32_t from;
    std::vector<uint8_t> payload;
  };
  const Case cases[] = {
      {"no game version byte", Host(8), {9}},
      {"a length past the end", Host(8), {9, 5, '1', '.'}},
      {"a version longer than kept", Host(8), std::vector<uint8_t>{9, 17, 'a', 'a', 'a', 'a', 'a', 'a', 'a', 'a', 'a',
                                                                  'a', 'a', 'a', 'a', 'a', 'a', 'a', 'a'}},
      {"wire 0", Host(8), {0, 0}},
      {"a host not listed", Host(9), {9, 1, '9'}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Forge(seeker, c.from, Msg(msg::Version, c.payload));
    Frames(1);
    const auto list = seeker.net->GetGameList();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].wireVersion, 0);
    EXPECT_TRUE(GameSpeaksWire(list[0], kWireVersion));
  }
  // Whole, with more bytes after it than this build knows of.
  Forge(seeker, Host(8), Msg(msg::Version, {9, 3, '9', '.', '1', 0xEE, 0xEE}));
  Frames(1);
  const auto list = seeker.net->GetGameList();
  EXPECT_EQ(list[0].wireVersion, 9);
  EXPECT_EQ(list[0].gameVersion, "9.1");
  EXPECT_FALSE(GameSpeaksWire(list[0], kWireVersion));
  // A machine that claims the first wire plays with everybody.
  EXPECT_TRUE(WiresPlayTogether(kFirstWireVersion, 9));
}

}  // namespace
}  // namespace QUILO::nettest
