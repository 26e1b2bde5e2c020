#include <gtest/gtest.h>

#include "net/network_manager.h"
#include "tests/net/net_fixture.h"

namespace QUILO::nettest {
namespace {

NetMessage Msg(uint8_t type, std::vector<uint8_t> payload = {}) {
  NetMessage m;
  m.type = type;
  m.length = static_cast<uint8_t>(payload.size());
  for (size_t i = 0; i < payload.size(); ++i) m.payload[i] = payload[i];
  return m;
}

std::vector<uint8_t> StartPayload(uint8_t arena, std::vector<uint32_t> slots, int extra = 0) {
  std::vector<uint8_t> p(kMatchSettingsSize);
  SerialiseMatchSettings(Settings(arena), p.data());
  for (uint32_t a : slots) {
    uint8_t b[4];
    PutU32(b, a);
    p.insert(p.end(), b, b + 4);
  }
  p.resize(p.size() + extra);
  return p;
}

using LobbyTest = Lan;

TEST_F(LobbyTest, HostHandsOutSlotsInOrderAndRefusesWhenFull) {
  OpenLobby(4, 4);
  EXPECT_TRUE(machines[1]->calls.Has("join 1"));
  EXPECT_TRUE(machines[2]->calls.Has("join 2"));
  EXPECT_TRUE(machines[3]->calls.Has("join 3"));
  EXPECT_TRUE(machines[4]->calls.Has("join 255"));
  EXPECT_EQ(machines[4]->net->State(), Idle);
  EXPECT_EQ(machines[0]->net->RemotePlayerCount(), 3);
  EXPECT_EQ(machines[2]->net->State(), Joined);
  EXPECT_EQ(machines[2]->net->SlotAddress(0), Host(1));

  // A machine that asks again keeps its slot rather than taking a second one.
  machines[4]->net->LeaveLobby();  // idle: nothing
  machines[1]->net->RequestJoin(Host(1));
  Frames(3);
  EXPECT_EQ(machines[1]->calls.Count("join 1"), 2);
  EXPECT_EQ(machines[0]->net->RemotePlayerCount(), 3);
}

TEST_F(LobbyTest, QuickLeaveAndRejoinIsAnsweredAtOnce) {
  OpenLobby(4, 2);
  Machine& host = *machines[0];
  Machine& client = *machines[1];
  // The same process: leaves and asks again in the same frame.
  client.net->LeaveLobby();
  client.net->RequestJoin(Host(1));
  Frames(3);
  EXPECT_EQ(client.calls.Count("join 1"), 2);
  EXPECT_EQ(client.net->State(), Joined);
  // A new process at the same address, after a Leave and without one: its
  // first request is not taken for a repeat of the old one's.
  for (bool leave : {true, false}) {
    if (leave) client.net->LeaveLobby();
    Frame();
    Restart(client);
    Frames(8);
    client.net->RequestJoin(Host(1));
    Frames(3);
    EXPECT_TRUE(client.calls.Has("join 1")) << leave;
    EXPECT_EQ(client.net->State(), Joined);
    EXPECT_EQ(host.net->RemotePlayerCount(), 2);
  }
}

TEST_F(LobbyTest, StartCarriesEveryAddressAndOurSlotMeansUs) {
  OpenLobby(8, 3);
  machines[0]->net->SendStart(Settings(8));
  Frames(2);
  NetMessage start;
  for (const WireMessage& w : wire)
    if (w.m.type == msg::Start) start = w.m;
  EXPECT_EQ(start.length, 84);
  Machine& third = *machines[3];
  ASSERT_EQ(third.net->State(), ClientStarting);
  EXPECT_EQ(third.net->SlotAddress(0), Host(1));
  EXPECT_EQ(third.net->SlotAddress(1), Host(2));
  EXPECT_EQ(third.net->SlotAddress(3), kLoopbackAddress);
  EXPECT_EQ(third.net->SlotAddress(4), 0u);
  EXPECT_EQ(third.net->GetTimeLeft(), 180000u);
  // The host hands the four empty slots to the computer and starts too.
  for (int s : {4, 5, 6, 7}) EXPECT_TRUE(machines[0]->calls.Has("bot " + std::to_string(s)));
  EXPECT_EQ(machines[0]->net->State(), HostStarting);
  EXPECT_TRUE(third.calls.Has("starting"));

  // Once started the lobby takes nobody in.
  Machine& late = Add(Host(9));
  late.net->RequestJoin(Host(1));
  Frames(3);
  EXPECT_TRUE(late.calls.Has("join 255"));
}

TEST_F(LobbyTest, OneBeginGoesOutOnceTheStartDelayHasPassed) {
  OpenLobby(4, 1);
  for (auto& m : machines) {
    m->net->Hooks().getNetworkSettings = [] {
      NetTimings t;
      t.startDelayMs = 100;
      return t;
    };
    m->net->ApplySettings();
  }
  machines[0]->net->SendStart(Settings(4));
  Frame();  // the host's own Start is delivered locally for the next frame
  Frame();
  ASSERT_EQ(machines[0]->net->State(), HostStarting);
  int frames = 0;
  while (machines[0]->net->State() == HostStarting && frames < 20) {
    Frame();
    ++frames;
  }
  EXPECT_EQ(frames, 8);  // 7 frames of 16 ms are 112 ms: the Begin goes in the 7th, handled in the 8th
  EXPECT_EQ(Sent(msg::Begin, Host(1)), 1);
  Frames(3);
  for (auto& m : machines) m->net->OnMatchSetUp();
  EXPECT_EQ(machines[1]->net->State(), ClientPlaying);
  EXPECT_EQ(machines[1]->calls.Count("begin"), 1);
}

TEST_F(LobbyTest, BeginBeforeTheMatchIsBuiltWaitsForTheSetUp) {
  OpenLobby(4, 2);
  machines[0]->net->SendStart(Settings(4));
  Frames(6);  // Start and Begin both arrive before anybody has built the match
  for (auto& m : machines) {
    EXPECT_EQ(m->calls.Count("begin"), 0);
    m->net->OnMatchSetUp();
    EXPECT_EQ(m->calls.Count("begin"), 1);
  }
  EXPECT_EQ(machines[1]->net->State(), ClientPlaying);

  // A host lost before the client built its match still ends it: begun and
  // ended at once, so the next match frame shows the lost contact.
  machines[0]->net->SendStart(Settings(4));  // ignored: the host is playing
  machines.resize(2);
  Machine& client = *machines[1];
  client.net->LeaveLobby();
  Frames(2);
  Machine& host2 = Add(Host(7));
  host2.net->AnnounceLobby(Settings(4));
  client.net->RequestJoin(Host(7));
  Frames(3);
  host2.net->SendStart(Settings(4));
  Frames(2);
  ASSERT_EQ(client.net->State(), ClientStarting);
  client.calls.log.clear();
  host2.silent = true;
  Frames(300);  // the next keep-alive goes unanswered
  EXPECT_EQ(client.net->State(), Idle);
  EXPECT_TRUE(client.calls.log.empty());
  client.net->OnMatchSetUp();
  EXPECT_EQ(client.calls.log, (std::vector<std::string>{"begin", "end 100"}));

  // Lost after the match was built but before its Begin: the match must
  // still begin, or its frames would keep waiting and never end it.
  client.net->LeaveLobby();
  Frames(2);
  Machine& host3 = Add(Host(8));
  host3.net->AnnounceLobby(Settings(4));
  client.net->RequestJoin(Host(8));
  Frames(3);
  host3.net->SendStart(Settings(4));
  Frames(2);
  ASSERT_EQ(client.net->State(), ClientStarting);
  client.net->OnMatchSetUp();
  client.calls.log.clear();
  host3.silent = true;
  Frames(300);
  EXPECT_EQ(client.net->State(), Idle);
  EXPECT_EQ(client.calls.log, (std::vector<std::string>{"begin", "end 100"}));
}

TEST_F(LobbyTest, ScoresHeardBeforeTheMatchIsBuiltCountAfterTheSetUp) {
  // The host built its match and plays; the client is still fading out, and
  // its set-up would clear a score taken now.
  OpenLobby(4, 1);
  machines[0]->net->SendStart(Settings(4));
  Frames(6);
  machines[0]->net->OnMatchSetUp();
  ASSERT_EQ(machines[0]->net->State(), HostPlaying);
  machines[0]->net->TellAward(2, Vec2{}, 500);
  machines[0]->net->TellAward(3, Vec2{}, -250);
  Frames(3);
  Machine& client = *machines[1];
  client.calls.log.clear();
  client.net->OnMatchSetUp();
  EXPECT_EQ(client.calls.log, (std::vector<std::string>{"begin", "award 2 500", "award 3 -250"}));
  // Held once: the next Score goes straight through.
  machines[0]->net->TellAward(1, Vec2{}, 100);
  Frames(3);
  client.net->OnMatchSetUp();
  EXPECT_EQ(client.calls.Count("award 2 500"), 1);
  EXPECT_TRUE(client.calls.Has("award 1 100"));
}

TEST_F(LobbyTest, NextMachineInSlotOrderTakesOverWhenTheHostLeaves) {
  OpenLobby(6, 2);
  StartMatch(6);
  ASSERT_EQ(machines[1]->net->State(), ClientPlaying);
  machines[0]->net->LeaveLobby();
  EXPECT_TRUE(machines[0]->calls.Has("end 101"));
  Frames(2);

  Machine& first = *machines[1];
  Machine& second = *machines[2];
  EXPECT_EQ(first.net->State(), HostPlaying);
  for (int s : {0, 3, 4, 5}) EXPECT_TRUE(first.calls.Has("bot " + std::to_string(s))) << s;
  EXPECT_FALSE(first.calls.Has("bot 2"));
  EXPECT_EQ(second.net->State(), ClientPlaying);
  EXPECT_EQ(second.net->HostSlot(), 1);

  // The new host's snapshots are now the ones that count.
  first.entities.push_back(std::make_unique<FakeEntity>(12, 7));
  second.entities.push_back(std::make_unique<FakeEntity>(12, 0));
  const uint32_t before = second.net->SnapshotNumber();
  Frames(3);
  EXPECT_GT(second.net->SnapshotNumber(), before);
  EXPECT_EQ(second.entities[0]->state[0], 7);
}

TEST_F(LobbyTest, SilentMachinesAreReplacedOrEndTheMatch) {
  OpenLobby(4, 2);
  StartMatch(4);
  machines[2]->silent = true;  // a client vanishes
  Frames(300);  // the next keep-alive goes unanswered
  EXPECT_TRUE(machines[0]->calls.Has("bot 2"));
  EXPECT_EQ(machines[0]->net->SlotAddress(2), 0u);
  EXPECT_EQ(machines[0]->net->State(), HostPlaying);

  machines[0]->silent = true;  // then the host
  Frames(300);  // three seconds without a word from it
  EXPECT_TRUE(machines[1]->net->Rejoining());
  EXPECT_FALSE(machines[1]->calls.Has("end 100"));
  Frames(1000);  // it looks for the host for 15 s, then gives up
  EXPECT_TRUE(machines[1]->calls.Has("end 100"));
  EXPECT_EQ(machines[1]->net->State(), Idle);
}

// Everything the host sends one client is lost for a while: a moment costs
// nothing; a longer cut makes the client look for the host and take its
// own slot back, which the host held for it (the computer playing it in
// between), with the scores it missed.
TEST_F(LobbyTest, ClientCutOffFromTheHostTakesItsOwnSlotBack) {
  struct Case {
    int cutFrames;
    bool rejoins;
  };
  for (const Case c : {Case{125, false}, Case{375, true}}) {
    SCOPED_TRACE(c.cutFrames);
    machines.clear();
    OpenLobby(4, 2);
    StartMatch(4);
    Machine& host = *machines[0];
    Machine& cut = *machines[1];
    const uint8_t slot = cut.net->GetLocalSlot();
    host.cutTo = cut.address;
    host.scores[0] = 700;  // what it scores meanwhile
    bool rejoining = false;
    for (int i = 0; i < c.cutFrames; ++i) {
      Frame();
      rejoining = rejoining || cut.net->Rejoining();
    }
    // A third machine asking meanwhile gets the one slot nobody holds.
    Machine& late = Add(Host(9));
    late.net->RequestJoin(Host(1));
    host.cutTo = 0;
    Frames(200);
    EXPECT_EQ(rejoining, c.rejoins);
    EXPECT_FALSE(cut.net->Rejoining());
    EXPECT_EQ(cut.net->State(), ClientPlaying);
    EXPECT_FALSE(cut.calls.Has("end 100"));
    EXPECT_EQ(host.net->SlotAddress(slot), cut.address);
    EXPECT_EQ(cut.net->SlotAddress(0), host.address);
    EXPECT_EQ(host.calls.Has("bot " + std::to_string(slot)), c.rejoins);
    EXPECT_EQ(host.calls.Has("person " + std::to_string(slot)), c.rejoins);
    if (c.rejoins) {
      EXPECT_TRUE(cut.calls.Has("score 0 700"));
    }
    EXPECT_NE(late.net->GetLocalSlot(), slot);
  }
}

TEST_F(LobbyTest, JoinedMachineLosesItsSilentHost) {
  OpenLobby(4, 1);
  machines[0]->silent = true;
  Frames(300);  // a keep-alive after 3 s, lost a second later
  EXPECT_TRUE(machines[1]->calls.Has("join 255"));
  EXPECT_EQ(machines[1]->net->State(), Idle);
}

TEST_F(LobbyTest, GameListHoldsAnnouncedLobbiesUntilTheyFallSilent) {
  Machine& host = Add(Host(1));
  Machine& seeker = Add(Host(2));
  MatchSettings custom = Settings(6);
  custom.matchType = CustomMatchType;
  custom.bumpers = 9;
  host.net->AnnounceLobby(custom);
  Frames(2);
  auto list = seeker.net->GetGameList();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].hostAddress, Host(1));
  EXPECT_EQ(list[0].settings.bumpers, 9);
  EXPECT_EQ(list[0].settings.arena, 6);
  EXPECT_EQ(list[0].joined, 0);
  Frames(30);  // 480 ms without an Announce: still listed
  EXPECT_EQ(seeker.net->GetGameList().size(), 1u);
  Frames(2);
  EXPECT_TRUE(seeker.net->GetGameList().empty());
}

// Every announcement is followed by the level of the host's computer
// players: a machine looking for games lists it, a joined machine keeps it
// for the match it may take over. A host of the first wire tells none, and
// a level beyond the four is no level.
TEST_F(LobbyTest, TheComputerPlayersLevelGoesWithTheAnnouncement) {
  Machine& host = Add(Host(1));
  Machine& seeker = Add(Host(2));
  Machine& joiner = Add(Host(3));
  host.net->SetComputerLevel(kHard);
  host.net->AnnounceLobby(Settings(6));
  Frames(2);
  auto list = seeker.net->GetGameList();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].computerLevel, kHard);

  joiner.net->RequestJoin(Host(1));
  Frames(3);
  ASSERT_EQ(joiner.net->State(), Joined);
  EXPECT_EQ(joiner.net->ComputerLevel(), kHard);
  host.net->SetComputerLevel(kExpert);
  host.net->AnnounceLobby(Settings(6));
  Frames(2);
  EXPECT_EQ(joiner.net->ComputerLevel(), kExpert);
  EXPECT_EQ(seeker.net->GetGameList()[0].computerLevel, kExpert);
  // Another host's level is only listed, never taken.
  Forge(joiner, Host(9), Msg(msg::ComputerLevel, {kEasy}));
  Forge(seeker, Host(1), Msg(msg::ComputerLevel, {7}));
  Frames(1);
  EXPECT_EQ(joiner.net->ComputerLevel(), kExpert);
  EXPECT_EQ(seeker.net->GetGameList()[0].computerLevel, kExpert);

  // A first-wire host: its Announce alone.
  uint8_t p[7] = {0, 0, 4, 180, 0, 0, 0};
  Forge(seeker, Host(8), Msg(msg::Announce, std::vector<uint8_t>(p, p + sizeof p)));
  Frames(1);
  list = seeker.net->GetGameList();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[1].hostAddress, Host(8));
  EXPECT_EQ(list[1].computerLevel, kComputerLevels);
}

// The list is only read: a host that looks at it goes on hosting until it
// stops in so many words, and a game that falls silent and comes back is
// listed after the one that kept announcing.
TEST_F(LobbyTest, ReadingTheGameListLeavesTheLobbyAsItWas) {
  Machine& first = Add(Host(1));
  Machine& second = Add(Host(3));
  Machine& seeker = Add(Host(2));
  auto hosts = [&] {
    std::vector<uint32_t> out;
    for (const GameListEntry& g : seeker.net->GetGameList()) out.push_back(g.hostAddress);
    return out;
  };
  first.net->AnnounceLobby(Settings(4));
  second.net->AnnounceLobby(Settings(6));
  Frames(2);
  first.net->GetGameList();
  EXPECT_EQ(first.net->State(), Hosting);
  EXPECT_EQ(hosts(), (std::vector<uint32_t>{Host(1), Host(3)}));
  EXPECT_EQ(hosts(), (std::vector<uint32_t>{Host(1), Host(3)}));

  for (int i = 0; i < 40; ++i) {  // 640 ms: only the second keeps announcing
    second.net->AnnounceLobby(Settings(6));
    Frame();
  }
  EXPECT_EQ(hosts(), (std::vector<uint32_t>{Host(3)}));
  first.net->AnnounceLobby(Settings(4));
  Frames(2);
  EXPECT_EQ(hosts(), (std::vector<uint32_t>{Host(3), Host(1)}));

  first.net->StopHosting();
  EXPECT_EQ(first.net->State(), Idle);
  second.net->StopHosting();
  second.net->StopHosting();  // not hosting any more: nothing
  EXPECT_EQ(second.net->State(), Idle);
}

TEST_F(LobbyTest, StartIsTakenOnlyWhole_AndOnlyFromTheHostThatGrantedTheSlot) {
  Machine& client = Add(Host(2));
  const uint32_t host = Host(9), stranger = Host(8);
  client.net->RequestJoin(host);
  Forge(client, stranger, Msg(msg::JoinReply, {3}));  // never asked
  client.net->Receive();
  EXPECT_EQ(client.net->State(), Idle);
  Forge(client, host, Msg(msg::JoinReply, {1}));
  client.net->Receive();
  ASSERT_EQ(client.net->State(), Joined);

  struct Case {
    const char* what;
    uint32_t from;
    NetMessage m;
  };
  const Case bad[] = {
      {"from a stranger", stranger, Msg(msg::Start, StartPayload(4, {Host(2), Host(3), 0}))},
      {"too long for its arena", host, Msg(msg::Start, StartPayload(4, {Host(2), Host(3), 0}, 4))},
      {"too short for its arena", host, Msg(msg::Start, StartPayload(6, {Host(2), Host(3), 0}))},
      {"arena 5", host, Msg(msg::Start, StartPayload(5, {Host(2), Host(3), 0, 0}))},
      {"settings cut short", host, Msg(msg::Start, std::vector<uint8_t>(40, 4))},
  };
  for (const Case& c : bad) {
    Forge(client, c.from, c.m);
    client.net->Receive();
    EXPECT_EQ(client.net->State(), Joined) << c.what;
  }
  EXPECT_FALSE(client.calls.Has("starting"));
  // A slot that claims to be this machine or everybody is taken as empty.
  Forge(client, host, Msg(msg::Start, StartPayload(4, {0, kLoopbackAddress, kBroadcastAddress})));
  client.net->Receive();
  EXPECT_EQ(client.net->State(), ClientStarting);
  EXPECT_EQ(client.net->SlotAddress(1), kLoopbackAddress);
  EXPECT_EQ(client.net->SlotAddress(2), 0u);
  EXPECT_EQ(client.net->SlotAddress(3), 0u);
}

TEST_F(LobbyTest, MatchMessagesFromTheWrongMachineOrOutOfBoundsAreDropped) {
  OpenLobby(4, 2);
  Machine& client = *machines[1];  // slot 1
  const uint32_t stranger = Host(9);
  const uint32_t otherClient = Host(3);  // slot 2
  struct Case {
    const char* what;
    uint32_t from;
    NetMessage m;
  };
  StartMatch(4);
  ASSERT_EQ(client.net->State(), ClientPlaying);
  client.calls.log.clear();
  client.entities.push_back(std::make_unique<FakeEntity>(12, 0));
  std::vector<uint8_t> snap = {200, 0, 0, 0, 0, 12, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5};
  const Case late[] = {
      {"snapshot from a stranger", stranger, Msg(msg::Snapshot, snap)},
      {"snapshot from another client", otherClient, Msg(msg::Snapshot, snap)},
      {"score from a stranger", stranger, Msg(msg::Score, {1, 100, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})},
      {"end from another client", otherClient, Msg(msg::End, {0})},
      {"begin from a stranger", stranger, Msg(msg::Begin)},
      {"flipper of slot 1 from slot 2", otherClient, Msg(msg::FlipperInput, {0x11})},
      {"flipper of a stranger", stranger, Msg(msg::FlipperInput, {0x12})},
  };
  for (const Case& c : late) {
    Forge(client, c.from, c.m);
    client.net->Receive();
    EXPECT_TRUE(client.calls.log.empty()) << c.what << ": " << client.calls.log[0];
    EXPECT_EQ(client.net->State(), ClientPlaying) << c.what;
    EXPECT_EQ(client.entities[0]->reads, 0) << c.what;
  }
  // The other client may press its own flippers; nobody may press a fifth player's.
  Forge(client, otherClient, Msg(msg::FlipperInput, {0x12}));
  Forge(client, otherClient, Msg(msg::FlipperInput, {0x16}));
  client.net->Receive();
  EXPECT_EQ(client.calls.log, std::vector<std::string>{"flipper 4 down"});
}

TEST_F(LobbyTest, OneMachineWithoutSocketsPlaysAgainstTheComputer) {
  Machine& solo = Add(Host(1));
  solo.net->GetTransport().SetTap(nullptr);  // nothing leaves this machine
  EXPECT_FALSE(solo.net->IsInitialised());
  EXPECT_EQ(solo.net->AnnounceLobby(Settings(4, 2)), 0);
  solo.net->SendStart(Settings(4, 2));
  for (int i = 0; i < 4; ++i) {
    Frame();
    solo.net->OnMatchSetUp();
  }
  EXPECT_EQ(solo.calls.log, (std::vector<std::string>{"bot 1", "bot 2", "bot 3", "starting", "begin"}));
  EXPECT_EQ(solo.net->State(), HostPlaying);
  solo.net->SendFlipperInput(0x10, 255);
  solo.net->TellAward(2, {1, 2}, 50);
  Frames(2);
  EXPECT_TRUE(solo.calls.Has("flipper 0 down"));
  EXPECT_FALSE(solo.calls.Has("award 2 50")) << "a host's own award is told, not taken again";
  Frames(130);  // two seconds of match time
  EXPECT_TRUE(solo.calls.Has("end 103"));
  EXPECT_EQ(solo.net->State(), Idle);
}

}  // namespace
}  // namespace QUILO::nettest
