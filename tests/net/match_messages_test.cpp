#include <gtest/gtest.h>

#include "net/replication.h"
#include "tests/net/net_fixture.h"

namespace QUILO::nettest {
namespace {

NetMessage Snapshot(uint32_t number, uint8_t first, std::vector<uint8_t> records) {
  NetMessage m;
  m.type = msg::Snapshot;
  PutU32(m.payload, number);
  m.payload[4] = first;
  for (size_t i = 0; i < records.size(); ++i) m.payload[5 + i] = records[i];
  m.length = static_cast<uint8_t>(5 + records.size());
  return m;
}

// `n` records of the fake entity's form, each `length` bytes holding `fill`.
std::vector<uint8_t> Records(int n, uint8_t length, uint8_t fill) {
  std::vector<uint8_t> r;
  for (int i = 0; i < n; ++i) {
    r.push_back(length);
    r.insert(r.end(), length - 1u, fill);
  }
  return r;
}

TEST(SnapshotTest, SplitsBeforeFewerThan31BytesWouldBeLeft) {
  std::vector<std::unique_ptr<FakeEntity>> entities;
  for (int i = 0; i < 20; ++i) entities.push_back(std::make_unique<FakeEntity>(12, static_cast<uint8_t>(i)));
  std::vector<NetMessage> out;
  WriteSnapshot(42, ListOf(entities), [&](const NetMessage& m) { out.push_back(m); });
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].length, 233);  // 5 + 19 x 12; one more would leave under 31 bytes
  EXPECT_EQ(out[0].payload[4], 0);
  EXPECT_EQ(out[1].length, 17);
  EXPECT_EQ(out[1].payload[4], 19);
  EXPECT_EQ(GetU32(out[1].payload), 42u);
  EXPECT_EQ(out[1].address, kBroadcastAddress);

  // Read back into a second arena, both parts land on the right entities.
  std::vector<std::unique_ptr<FakeEntity>> copy;
  for (int i = 0; i < 20; ++i) copy.push_back(std::make_unique<FakeEntity>(12, 0xEE));
  EXPECT_EQ(ApplySnapshot(out[0], ListOf(copy)), 19);
  EXPECT_EQ(ApplySnapshot(out[1], ListOf(copy)), 1);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(copy[i]->state[3], i);
}

TEST(SnapshotTest, RecordsAreCheckedAgainstTheListAndThePayload) {
  struct Case {
    const char* what;
    NetMessage m;
    int applied;
  };
  NetMessage lying = Snapshot(1, 0, Records(2, 12, 1));
  lying.payload[5 + 12] = 200;  // the second record claims more than is left
  const Case cases[] = {
      {"whole", Snapshot(1, 0, Records(3, 12, 1)), 3},
      {"first index past the list", Snapshot(1, 3, Records(1, 12, 1)), 0},
      {"records past the list's end", Snapshot(1, 1, Records(3, 12, 1)), 2},
      {"last record cut short", [] {
         NetMessage m = Snapshot(1, 0, Records(2, 12, 1));
         m.length -= 1;
         return m;
       }(), 1},
      {"record longer than the message", lying, 1},
      {"header only", Snapshot(1, 0, {}), 0},
      {"shorter than a header", [] {
         NetMessage m = Snapshot(1, 0, {});
         m.length = 3;
         return m;
       }(), 0},
  };
  for (const Case& c : cases) {
    std::vector<std::unique_ptr<FakeEntity>> e;
    for (int i = 0; i < 3; ++i) e.push_back(std::make_unique<FakeEntity>(12, 0));
    EXPECT_EQ(ApplySnapshot(c.m, ListOf(e)), c.applied) << c.what;
  }

  // A class without a length check reads a zero-padded copy: a record cut
  // short is applied no further than the message.
  std::vector<std::unique_ptr<FakeEntity>> e;
  e.push_back(std::make_unique<FakeEntity>(12, 0));
  ReplicatedList unchecked{{e[0].get(), nullptr}};
  NetMessage cut = Snapshot(1, 0, Records(1, 12, 1));
  cut.length -= 4;
  EXPECT_EQ(ApplySnapshot(cut, unchecked), 0);
}

class MatchTest : public Lan {
 protected:
  void Play(uint8_t arena, int joiners, MatchSettings s) {
    OpenLobby(arena, joiners);
    machines[0]->net->SendStart(s);
    for (int i = 0; i < 10; ++i) {
      Frame();
      for (auto& m : machines) m->net->OnMatchSetUp();
    }
    ASSERT_EQ(machines[0]->net->State(), HostPlaying);
    for (auto& m : machines) m->calls.log.clear();
  }
};

TEST_F(MatchTest, ClientAppliesTheNewestSnapshotAndAllItsParts) {
  Play(4, 1, Settings(4));
  Machine& client = *machines[1];
  for (int i = 0; i < 20; ++i) client.entities.push_back(std::make_unique<FakeEntity>(12, 0));
  machines[0]->silent = true;  // only our own snapshots from here on
  Frames(2);
  const uint32_t base = client.net->SnapshotNumber() + 100;
  auto from = [&](NetMessage m) { Forge(client, Host(1), m); };
  from(Snapshot(base + 9, 0, Records(19, 12, 9)));
  from(Snapshot(base + 9, 19, Records(1, 12, 9)));
  from(Snapshot(base + 7, 0, Records(19, 12, 7)));  // late: dropped
  client.net->Receive();
  EXPECT_EQ(client.net->SnapshotNumber(), base + 9);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(client.entities[i]->state[0], 9) << i;
  // What the client keeps of it is that snapshot's records in list order,
  // whatever order its parts came in.
  EXPECT_EQ(client.net->LastSnapshotBytes(), Records(20, 12, 9));
  from(Snapshot(base + 10, 19, Records(1, 12, 4)));
  from(Snapshot(base + 10, 0, Records(19, 12, 3)));
  client.net->Receive();
  std::vector<uint8_t> expected = Records(19, 12, 3);
  for (uint8_t b : Records(1, 12, 4)) expected.push_back(b);
  EXPECT_EQ(client.net->LastSnapshotBytes(), expected);
}

TEST_F(MatchTest, HostKeepsTheRecordsOfTheSnapshotItLastSent) {
  Play(4, 1, Settings(4));
  Machine& host = *machines[0];
  for (int i = 0; i < 20; ++i) host.entities.push_back(std::make_unique<FakeEntity>(12, static_cast<uint8_t>(i)));
  for (int i = 0; i < 20; ++i) machines[1]->entities.push_back(std::make_unique<FakeEntity>(12, 0));
  Frames(2);
  std::vector<uint8_t> sent;
  for (int i = 0; i < 20; ++i) {
    const std::vector<uint8_t> r = Records(1, 12, static_cast<uint8_t>(i));
    sent.insert(sent.end(), r.begin(), r.end());
  }
  EXPECT_EQ(host.net->LastSnapshotBytes(), sent);
  EXPECT_EQ(machines[1]->net->LastSnapshotBytes(), sent) << "the client applied the same snapshot";
}

TEST_F(MatchTest, AwardsFollowTheScoringRuleAndTheLimitEndsTheMatch) {
  MatchSettings s = Settings(4);
  s.scoringRule = 1;
  Play(4, 1, s);
  Machine& host = *machines[0];
  Machine& client = *machines[1];
  host.net->ReportAward(1, {0, 0}, 500, 0);  // dropped under the rule
  host.net->ReportPenalty(1, {3, 4}, 500);   // penalties always count
  host.net->ReportAward(2, {0, 0}, 300, 1);  // forced
  Frames(3);
  EXPECT_EQ(host.calls.log, (std::vector<std::string>{"award 1 -500", "award 2 300"}));
  EXPECT_EQ(client.calls.log, (std::vector<std::string>{"award 1 -500", "award 2 300"}));

  // The award that reaches the limit: Score, then End with the winner.
  host.net->Hooks().awardPoints = [&](uint8_t, Vec2, int32_t) { return true; };
  host.calls.log.clear();
  client.calls.log.clear();
  wire.clear();
  host.net->ReportAward(3, {0, 0}, 10, 1);
  EXPECT_EQ(host.net->State(), Idle);
  EXPECT_EQ(host.calls.log, std::vector<std::string>{"end 3"});
  Frames(2);
  std::vector<uint8_t> order;
  for (const WireMessage& w : wire)
    if (w.from == Host(1) && (w.m.type == msg::Score || w.m.type == msg::End)) order.push_back(w.m.type);
  ASSERT_GE(order.size(), 2u);
  EXPECT_EQ(order[0], msg::Score);
  EXPECT_EQ(order[1], msg::End);
  EXPECT_EQ(client.calls.log, (std::vector<std::string>{"award 3 10", "end 3"}));
  EXPECT_EQ(client.net->State(), Idle);
}

TEST_F(MatchTest, FlipperPressReachesEveryMachineAndForcesASnapshot) {
  Play(8, 5, Settings(8));
  for (auto& m : machines) m->net->Hooks().flipperCount = [] { return size_t{16}; };
  Machine& fifth = *machines[5];
  fifth.net->SendFlipperInput(0x30, 255);  // own slot 5: the byte 0x35
  Frames(3);
  for (auto& m : machines) EXPECT_TRUE(m->calls.Has("flipper 11 down")) << m->address;
  bool byte35 = false;
  for (const WireMessage& w : wire)
    byte35 |= w.from == fifth.address && w.m.type == msg::FlipperInput && w.m.payload[0] == 0x35;
  EXPECT_TRUE(byte35);
  // The host speaks for the computer's slots too.
  machines[0]->net->SendFlipperInput(0x20, 6);
  Frames(3);
  EXPECT_TRUE(fifth.calls.Has("flipper 13 up"));
}

TEST_F(MatchTest, TimeUpEndsTheMatchEverywhere) {
  Play(4, 1, Settings(4, 1));
  EXPECT_LE(machines[1]->net->GetTimeLeft(), 1000u);
  Frames(70);
  for (auto& m : machines) {
    EXPECT_TRUE(m->calls.Has("end 103"));
    EXPECT_EQ(m->net->State(), Idle);
  }
}

}  // namespace
}  // namespace QUILO::nettest
