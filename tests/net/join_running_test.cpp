// Joining a match in progress, in one process: the announcement, the slot
// the joiner gets, what it is handed to catch up, what the other machines
// learn, and the checks on who may say what.
#include <gtest/gtest.h>

#include "net/network_manager.h"
#include "tests/net/net_fixture.h"

namespace QUILO::nettest {
namespace {

class JoinRunningTest : public Lan {
 protected:
  // A host at .1 and `clients` machines play a match of `arena`; the host's
  // match has these scores.
  void Play(uint8_t arena, int clients) {
    OpenLobby(arena, clients);
    StartMatch(arena);
    ASSERT_EQ(machines[0]->net->State(), HostPlaying);
    wire.clear();
    const int32_t scores[8] = {100, -50, 300, 0, 70, 80, 90, 10};
    std::copy(scores, scores + 8, machines[0]->scores);
  }

  // `m` looks for games for a while, then asks the first one it lists.
  void Join(Machine& m) {
    Frames(8);  // an announcement every 100 ms
    const auto games = m.net->GetGameList();
    ASSERT_EQ(games.size(), 1u);
    m.net->RequestJoin(games[0].hostAddress);
    Frames(3);
  }

  int SentAnything(uint8_t type, uint32_t from) const {
    int n = 0;
    for (const WireMessage& w : wire) n += w.from == from && w.m.type == type;
    return n;
  }
};

TEST_F(JoinRunningTest, JoinerTakesAComputerSlotAndIsHandedTheMatch) {
  Play(4, 1);
  Machine& host = *machines[0];
  Machine& client = *machines[1];
  host.entities.push_back(std::make_unique<FakeEntity>(12, 7));
  Machine& joiner = Add(Host(3));
  joiner.entities.push_back(std::make_unique<FakeEntity>(12, 0));
  Frames(8);

  // Listed as running, with the two slots the computer plays.
  const auto games = joiner.net->GetGameList();
  ASSERT_EQ(games.size(), 1u);
  EXPECT_TRUE(games[0].running);
  EXPECT_EQ(games[0].computerSlots, 2);
  EXPECT_EQ(games[0].settings.arena, 4);
  EXPECT_GT(games[0].timeLeftMs, 170000u);
  // Only in the new announcement: a machine of the first wire lists nothing.
  EXPECT_EQ(SentAnything(msg::Announce, Host(1)), 0);
  EXPECT_GT(SentAnything(msg::AnnounceRunning, Host(1)), 0);

  host.calls.log.clear();
  joiner.net->RequestJoin(Host(1));
  Frames(3);
  EXPECT_EQ(host.calls.log, (std::vector<std::string>{"person 2"}));
  ASSERT_EQ(joiner.net->State(), ClientPlaying);
  EXPECT_EQ(joiner.net->GetLocalSlot(), 2);
  EXPECT_EQ(joiner.net->PlayerCount(), 4);
  EXPECT_EQ(joiner.net->SlotAddress(0), Host(1));
  EXPECT_EQ(joiner.net->SlotAddress(1), Host(2));
  EXPECT_EQ(joiner.net->SlotAddress(2), kLoopbackAddress);
  EXPECT_EQ(joiner.net->SlotAddress(3), 0u);
  const uint32_t hostLeft = host.net->GetTimeLeft(), joinerLeft = joiner.net->GetTimeLeft();
  EXPECT_LE(joinerLeft, hostLeft + 100);
  EXPECT_GE(joinerLeft + 100, hostLeft);
  EXPECT_EQ(joiner.calls.log, (std::vector<std::string>{"join 2", "starting"}));
  // The other machine takes its flipper presses from now on.
  EXPECT_EQ(client.net->SlotAddress(2), Host(3));

  // Snapshots wait for the arena; once built the match begins at once, with
  // the host's scores, and the snapshots come.
  Frames(2);
  EXPECT_EQ(joiner.entities[0]->reads, 0);
  joiner.calls.log.clear();
  joiner.net->OnMatchSetUp();
  EXPECT_EQ(joiner.calls.log,
            (std::vector<std::string>{"begin", "score 0 100", "score 1 -50", "score 2 300", "score 3 0"}));
  Frames(2);
  EXPECT_GT(joiner.entities[0]->reads, 0);
  EXPECT_EQ(joiner.entities[0]->state[0], 7);

  // Its presses count everywhere; the match goes on scoring for it.
  joiner.net->SendFlipperInput(0x10, 255);
  host.net->TellAward(2, Vec2{}, 25);
  Frames(2);
  for (Machine* m : {&host, &client, &joiner}) EXPECT_TRUE(m->calls.Has("flipper 4 down"));
  EXPECT_TRUE(joiner.calls.Has("award 2 25"));

  // Full once the last computer slot is taken: no more announcements, and
  // a further machine is refused.
  Machine& fourth = Add(Host(4));
  Join(fourth);
  EXPECT_EQ(fourth.net->GetLocalSlot(), 3);
  wire.clear();
  Machine& fifth = Add(Host(5));
  Frames(8);
  EXPECT_EQ(SentAnything(msg::AnnounceRunning, Host(1)), 0);
  EXPECT_TRUE(fifth.net->GetGameList().empty());
  NetMessage ask;
  ask.type = msg::JoinRunning;
  Forge(host, Host(5), ask);
  Frames(2);
  ASSERT_EQ(Sent(msg::JoinReply, Host(1)), 1);
  for (const WireMessage& w : wire)
    if (w.m.type == msg::JoinReply) {
      EXPECT_EQ(w.m.payload[0], 255);
    }
}

TEST_F(JoinRunningTest, FirstWireJoinRequestToARunningMatchIsRefused) {
  Play(4, 1);
  wire.clear();
  NetMessage ask;
  ask.type = msg::JoinRequest;
  Forge(*machines[0], Host(9), ask);
  Frames(2);
  ASSERT_EQ(Sent(msg::JoinReply, Host(1)), 1);
  for (const WireMessage& w : wire)
    if (w.m.type == msg::JoinReply) {
      EXPECT_EQ(w.m.payload[0], 255);
    }
  EXPECT_EQ(SentAnything(msg::CatchUp, Host(1)), 0);
  EXPECT_EQ(machines[0]->net->SlotAddress(2), 0u);
}

TEST_F(JoinRunningTest, RestartedMachineGetsItsOwnSlotBackAtOnce) {
  Play(4, 2);
  Machine& host = *machines[0];
  Machine& other = *machines[1];
  Machine& victim = *machines[2];
  ASSERT_EQ(host.net->SlotAddress(2), Host(3));
  host.calls.log.clear();
  // Killed and started again well within the ack time-out: the host still
  // thinks the old process plays slot 2, and slot 3 is the computer's.
  Restart(victim);
  Join(victim);
  // Its first datagram names a new channel: the old process is gone (its
  // slot goes to the computer for a moment), and the new one takes it back.
  EXPECT_EQ(host.calls.log, (std::vector<std::string>{"bot 2", "person 2"}));
  ASSERT_EQ(victim.net->State(), ClientPlaying);
  EXPECT_EQ(victim.net->GetLocalSlot(), 2);
  EXPECT_EQ(other.net->SlotAddress(2), Host(3));
  victim.net->OnMatchSetUp();
  victim.net->SendFlipperInput(0x30, 255);
  Frames(2);
  EXPECT_TRUE(host.calls.Has("flipper 5 down"));
  EXPECT_TRUE(other.calls.Has("flipper 5 down"));
  EXPECT_EQ(host.net->State(), HostPlaying);
  EXPECT_EQ(other.net->State(), ClientPlaying);
}

TEST_F(JoinRunningTest, AMachineBackAfterItsSlotWentToTheComputerGetsThatSlot) {
  Play(6, 2);
  Machine& host = *machines[0];
  Machine& victim = *machines[2];
  victim.silent = true;
  Frames(300);  // lost: slot 2 is the computer's
  ASSERT_EQ(host.net->SlotAddress(2), 0u);
  ASSERT_TRUE(host.calls.Has("bot 2"));
  EXPECT_EQ(machines[1]->net->SlotAddress(2), 0u);  // told by Seat
  victim.silent = false;
  Restart(victim);
  Join(victim);
  EXPECT_EQ(victim.net->GetLocalSlot(), 2);  // not 3, the first the computer plays
  EXPECT_TRUE(host.calls.Has("person 2"));
}

TEST_F(JoinRunningTest, HostMigrationSkipsASlotTheComputerTookOver) {
  // Slot 1's machine vanished and the host gave its slot to the computer;
  // then the host leaves. Told by Seat, slot 2 takes over instead of
  // waiting for the vanished machine and losing the match with it.
  Play(6, 2);
  machines[1]->silent = true;
  Frames(300);
  ASSERT_TRUE(machines[0]->calls.Has("bot 1"));
  machines[0]->net->LeaveLobby();
  Frames(3);
  Machine& third = *machines[2];
  EXPECT_EQ(third.net->State(), HostPlaying);
  EXPECT_EQ(third.net->HostSlot(), 2);
  EXPECT_FALSE(third.calls.Has("end 100"));
}

TEST_F(JoinRunningTest, HostMigrationWithALateJoinerPresent) {
  Play(6, 1);
  Machine& client = *machines[1];
  Machine& joiner = Add(Host(3));
  Join(joiner);
  ASSERT_EQ(joiner.net->GetLocalSlot(), 2);
  joiner.net->OnMatchSetUp();
  machines[0]->net->LeaveLobby();
  Frames(3);
  EXPECT_EQ(client.net->State(), HostPlaying);
  for (int s : {0, 3, 4, 5}) EXPECT_TRUE(client.calls.Has("bot " + std::to_string(s))) << s;
  EXPECT_FALSE(client.calls.Has("bot 2"));
  EXPECT_EQ(joiner.net->State(), ClientPlaying);
  EXPECT_EQ(joiner.net->HostSlot(), 1);
  // The new host announces the match and takes joiners in its turn.
  Machine& late = Add(Host(4));
  Frames(8);
  const auto games = late.net->GetGameList();
  ASSERT_EQ(games.size(), 1u);
  EXPECT_EQ(games[0].hostAddress, Host(2));
  late.net->RequestJoin(Host(2));
  Frames(3);
  EXPECT_EQ(late.net->GetLocalSlot(), 0);
  EXPECT_EQ(late.net->HostSlot(), 1);
  EXPECT_EQ(joiner.net->SlotAddress(0), Host(4));
}

TEST_F(JoinRunningTest, CatchUpAndSeatOnlyFromTheHostAndOnlyWhole) {
  Play(4, 1);
  Machine& client = *machines[1];
  Machine& joiner = Add(Host(3));
  Frames(8);
  joiner.net->RequestJoin(Host(1));  // asked, not answered yet
  // A CatchUp from a machine it did not ask, and bent ones from the host.
  std::vector<uint8_t> p(2 + kMatchSettingsSize + 8 * 4 + 8);
  p[0] = 2;
  p[1] = 0;
  SerialiseMatchSettings(Settings(4), p.data() + 2);
  auto catchUp = [&](std::vector<uint8_t> payload) {
    NetMessage m;
    m.type = msg::CatchUp;
    m.length = static_cast<uint8_t>(payload.size());
    std::copy(payload.begin(), payload.end(), m.payload);
    return m;
  };
  Forge(joiner, Host(9), catchUp(p));
  auto shortOne = p;
  shortOne.pop_back();
  Forge(joiner, Host(1), catchUp(shortOne));
  auto ownSlotIsHosts = p;
  ownSlotIsHosts[0] = 0;
  Forge(joiner, Host(1), catchUp(ownSlotIsHosts));
  auto slotOutside = p;
  slotOutside[0] = 4;
  Forge(joiner, Host(1), catchUp(slotOutside));
  machines[0]->silent = true;  // the real answer is held back
  joiner.net->Receive();
  EXPECT_EQ(joiner.net->State(), Idle);
  EXPECT_TRUE(joiner.calls.log.empty());

  // A Seat from anybody but the host, or naming this machine or the host's
  // slot, changes nothing.
  auto seat = [](uint8_t slot, uint32_t a) {
    NetMessage m;
    m.type = msg::Seat;
    m.length = 5;
    m.payload[0] = slot;
    PutU32(m.payload + 1, a);
    return m;
  };
  Forge(client, Host(9), seat(2, Host(9)));
  Forge(client, Host(1), seat(1, Host(9)));
  Forge(client, Host(1), seat(0, Host(9)));
  Forge(client, Host(1), seat(7, Host(9)));
  Forge(client, Host(1), seat(3, kLoopbackAddress));
  client.net->Receive();
  for (int i = 0; i < 4; ++i) EXPECT_NE(client.net->SlotAddress(i), Host(9)) << i;
  EXPECT_EQ(client.net->SlotAddress(1), kLoopbackAddress);
  EXPECT_EQ(client.net->SlotAddress(3), 0u);
}

}  // namespace
}  // namespace QUILO::nettest
