/*
 * Checks how snapshots of replicated entities are split into messages and applied again, and how a
 * running match carries snapshots, awards, flipper presses and its end between machines. The
 * SnapshotTest cases call WriteSnapshot and ApplySnapshot directly on lists of fake entities. The
 * MatchTest cases run whole NetworkManager objects joined by the in-process LAN, then read the
 * hook logs, the recorded wire traffic and the entities' state. Each frame runs every Receive
 * before any Update, so what an Update sends is read by the other machines one frame later at the
 * earliest.
 */
#include <gtest/gtest.h>

#include <map>

#include "net/replication.h"
#include "tests/net/net_fixture.h"

namespace QUILO::nettest {
namespace {

// Builds a narrow part by hand: bytes 0 to 3 hold the snapshot number, byte 4 the index of the
// first entity, and the records follow from byte 5. Nothing is validated here, so tests can
// describe parts that WriteSnapshot would not produce.
NetMessage Snapshot(uint32_t number, uint8_t first, std::vector<uint8_t> records) {
  NetMessage m;
  m.type = msg::Snapshot;
  PutU32(m.payload, number);
  m.payload[4] = first;
  for (size_t i = 0; i < records.size(); ++i) m.payload[5 + i] = records[i];
  // The length is a single byte that counts the header too, so the records may take at most 250
  // bytes before it wraps.
  m.length = static_cast<uint8_t>(5 + records.size());
  return m;
}

// The wide form spends two bytes on the first index, which moves the records to byte 6 and lets a
// part start past entity 255.
NetMessage WideSnapshot(uint32_t number, uint16_t first, std::vector<uint8_t> records) {
  NetMessage m;
  m.type = msg::WideSnapshot;
  PutU32(m.payload, number);
  PutU16(m.payload + 4, first);
  for (size_t i = 0; i < records.size(); ++i) m.payload[6 + i] = records[i];
  m.length = static_cast<uint8_t>(6 + records.size());
  return m;
}

// `n` records of the fake entity's form, each `length` bytes holding `fill`.
std::vector<uint8_t> Records(int n, uint8_t length, uint8_t fill) {
  std::vector<uint8_t> r;
  for (int i = 0; i < n; ++i) {
    r.push_back(length);
    // The length byte counts itself, so a record of 12 is the byte 12 followed by 11 fill bytes. A
    // length of 0 would make the unsigned subtraction wrap to a huge count, so callers must pass
    // at least 1.
    r.insert(r.end(), length - 1u, fill);
  }
  return r;
}

// Parts of snapshots 7 and 8 (two parts each: entities 0-18 and 19) in the
// orders datagrams can take: each entity ends with the newest record that
// reached it, a late part of the newest still counts, and an older part
// never overwrites what a newer one set.
TEST(SnapshotTest, PartsThatOvertakeEachOtherLeaveEveryEntityAtItsNewest) {
  // Has WriteSnapshot produce the parts of one snapshot whose 20 entities all hold `fill`, so a
  // byte found on the client later tells which snapshot it came from.
  auto parts = [](uint32_t number, uint8_t fill) {
    std::vector<std::unique_ptr<FakeEntity>> host;
    for (int i = 0; i < 20; ++i) host.push_back(std::make_unique<FakeEntity>(12, fill));
    std::vector<NetMessage> out;
    WriteSnapshot(number, ListOf(host), [&](const NetMessage& m) { out.push_back(m); });
    return out;
  };
  const std::vector<NetMessage> old = parts(7, 0x70), now = parts(8, 0x80);
  struct Case {
    const char* what;
    std::vector<NetMessage> order;
    uint8_t first, last;  // what entities 0 and 19 hold at the end
    int stale;
  };
  // Stale counts entities, not messages: a late first part adds 19 and a late second part adds 1.
  // A repeated part is stale as well, since an equal number is not newer. 0xEE is what the
  // client's entities start with, so it marks an entity that no part reached.
  const Case cases[] = {
      {"in order", {old[0], old[1], now[0], now[1]}, 0x80, 0x80, 0},
      {"the newest's second part overtakes the old one's", {old[0], now[1], old[1], now[0]}, 0x80, 0x80, 1},
      {"an old part after the newest one", {now[0], now[1], old[0]}, 0x80, 0x80, 19},
      {"only the old second part made it", {now[0], old[1]}, 0x80, 0x70, 0},
      {"a part twice", {now[0], now[0]}, 0x80, 0xEE, 19},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::unique_ptr<FakeEntity>> client;
    for (int i = 0; i < 20; ++i) client.push_back(std::make_unique<FakeEntity>(12, 0xEE));
    // One number per entity rather than one for the whole list; this is what lets an old second
    // part still fill entity 19 after the newer first part has arrived. Zero lies below both 7 and
    // 8, so the first record to reach an entity counts.
    std::vector<uint32_t> newest(20, 0);
    int stale = 0;
    for (const NetMessage& m : c.order) {
      int s = 0;
      ApplySnapshot(m, ListOf(client), &newest, &s);
      stale += s;
    }
    EXPECT_EQ(client[0]->state[0], c.first);
    EXPECT_EQ(client[19]->state[0], c.last);
    EXPECT_EQ(stale, c.stale);
  }
}

// With 12-byte records the first part takes 19 of them and ends at 5 + 19 x 12 = 233. Its length
// byte cannot pass 255, so at most 22 bytes could remain, which is below 31. Entity 19 goes alone
// into a second part of 5 + 12 = 17 bytes.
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
  // The fill covers the whole state array and a 12-byte record carries its first 11 bytes, so any
  // index below 11 would show the entity's number.
  for (int i = 0; i < 20; ++i) EXPECT_EQ(copy[i]->state[3], i);
}

TEST(SnapshotTest, RecordsAreCheckedAgainstTheListAndThePayload) {
  struct Case {
    const char* what;
    NetMessage m;
    int applied;
  };
  // The two records fill payload bytes 5 to 28, so the second one's length byte sits at 17 with
  // only 12 bytes left from there.
  NetMessage lying = Snapshot(1, 0, Records(2, 12, 1));
  lying.payload[5 + 12] = 200;  // the second record claims more than is left
  const Case cases[] = {
      {"whole", Snapshot(1, 0, Records(3, 12, 1)), 3},
      {"first index past the list", Snapshot(1, 3, Records(1, 12, 1)), 0},
      {"records past the list's end", Snapshot(1, 1, Records(3, 12, 1)), 2},
      {"last record cut short", [] {
         NetMessage m = Snapshot(1, 0, Records(2, 12, 1));
         // Only the length shrinks, from 29 to 28; the record's bytes stay in the payload. The
         // second record claims 12 with 11 left, so a reader that trusted the payload instead of
         // the length would count it.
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
  // The null takes the place of the record length function, so nothing can reject the record
  // before it is read. The message shrinks from 17 to 13 bytes, leaving 8 of the record's 12, and
  // the cut record must not be counted as applied.
  ReplicatedList unchecked{{e[0].get(), nullptr}};
  NetMessage cut = Snapshot(1, 0, Records(1, 12, 1));
  cut.length -= 4;
  EXPECT_EQ(ApplySnapshot(cut, unchecked), 0);
}

TEST(SnapshotTest, WidePartsAreCheckedAgainstTheListAndThePayload) {
  struct Case {
    const char* what;
    NetMessage m;
    int applied;
    size_t first;  // where the records landed
  };
  // The indices are measured against a list of 310 entities, so 309 is the last valid one and 308
  // has room for two of its four records. The index built from 0x0105 comes to 0x0505, or 1285,
  // whose low byte is 5: a reader that kept only that byte would wrongly write to entity 5.
  const Case cases[] = {
      {"past the index byte", WideSnapshot(1, 300, Records(3, 12, 1)), 3, 300},
      {"the last entity", WideSnapshot(1, 309, Records(1, 12, 1)), 1, 309},
      {"records past the list's end", WideSnapshot(1, 308, Records(4, 12, 1)), 2, 308},
      {"first index just past the list", WideSnapshot(1, 310, Records(1, 12, 1)), 0, 0},
      {"first index at its largest", WideSnapshot(1, 0xFFFF, Records(1, 12, 1)), 0, 0},
      {"first index whose low byte is in the list", WideSnapshot(1, 0x0105 + 0x0100 * 4, Records(1, 12, 1)), 0, 0},
      {"a low index is taken as it says", WideSnapshot(1, 7, Records(2, 12, 1)), 2, 7},
      {"header only", WideSnapshot(1, 300, {}), 0, 0},
      {"shorter than the wide header", [] {
         NetMessage m = WideSnapshot(1, 300, {});
         // Five bytes would be a complete narrow header but are one short of the wide one.
         m.length = 5;
         return m;
       }(), 0, 0},
      {"last record cut short", [] {
         NetMessage m = WideSnapshot(1, 300, Records(2, 12, 1));
         m.length -= 1;
         return m;
       }(), 1, 300},
  };
  for (const Case& c : cases) {
    std::vector<std::unique_ptr<FakeEntity>> e;
    for (int i = 0; i < 310; ++i) e.push_back(std::make_unique<FakeEntity>(12, 0));
    EXPECT_EQ(ApplySnapshot(c.m, ListOf(e)), c.applied) << c.what;
    for (size_t i = 0; i < e.size(); ++i) {
      // When nothing is applied the range is empty whatever `first` says, so every entity must
      // still hold 0. This also catches records that were counted correctly but written to the
      // wrong place.
      const bool landed = i >= c.first && i < c.first + static_cast<size_t>(c.applied);
      EXPECT_EQ(e[i]->state[0], landed ? 1 : 0) << c.what << ", entity " << i;
    }
  }
}

TEST(SnapshotTest, PartsNameTheirFirstEntityInTheByteUpTo255AndWideAfter) {
  // 12-byte records: 19 to a part, so the parts start at 0, 19, ... 247,
  // 266, ... and the part that starts at 247 runs on to 265.
  std::vector<std::unique_ptr<FakeEntity>> entities;
  for (int i = 0; i < 400; ++i) entities.push_back(std::make_unique<FakeEntity>(12, static_cast<uint8_t>(i)));
  std::vector<NetMessage> out;
  WriteSnapshot(9, ListOf(entities), [&](const NetMessage& m) { out.push_back(m); });
  ASSERT_EQ(out.size(), 22u);  // 400 / 19, rounded up
  for (size_t i = 0; i < out.size(); ++i) {
    const NetMessage& m = out[i];
    EXPECT_EQ(GetU32(m.payload), 9u);
    EXPECT_EQ(m.address, kBroadcastAddress);
    // Part 13 starts at 19 x 13 = 247, which still fits a byte; part 14 starts at 266 and does
    // not. The form depends on where a part starts, not on where it ends.
    if (i <= 13) {
      EXPECT_EQ(m.type, msg::Snapshot) << i;
      EXPECT_EQ(m.payload[4], 19 * i) << i;
      EXPECT_EQ(m.length, i < 21 ? 233 : 5 + 12 * (400 - 19 * i)) << i;
    } else {
      EXPECT_EQ(m.type, msg::WideSnapshot) << i;
      EXPECT_EQ(GetU16(m.payload + 4), 19 * i) << i;
      // The extra header byte does not cost a record: 6 + 19 x 12 = 234. Part 21 starts at 399 and
      // holds the one entity left, so it is 6 + 12 = 18 bytes long.
      EXPECT_EQ(m.length, i < 21 ? 234 : 6 + 12 * (400 - 19 * i)) << i;
    }
  }
  std::vector<std::unique_ptr<FakeEntity>> copy;
  for (int i = 0; i < 400; ++i) copy.push_back(std::make_unique<FakeEntity>(12, 0xEE));
  int applied = 0;
  for (const NetMessage& m : out) applied += ApplySnapshot(m, ListOf(copy));
  EXPECT_EQ(applied, 400);
  for (int i = 0; i < 400; ++i) EXPECT_EQ(copy[i]->state[0], static_cast<uint8_t>(i)) << i;
}

class MatchTest : public Lan {
 protected:
  // Takes the host, machine 0, and its joiners from the lobby into a running match. Entities are
  // left to the test, so snapshots sent up to here carry no records.
  void Play(uint8_t arena, int joiners, MatchSettings s) {
    OpenLobby(arena, joiners);
    machines[0]->net->SendStart(s);
    for (int i = 0; i < 10; ++i) {
      Frame();
      // There is no game behind these machines to report that its arena is ready, so the fixture
      // does it after every frame.
      for (auto& m : machines) m->net->OnMatchSetUp();
    }
    // A failed ASSERT leaves only this function, so the calling test would still run on.
    ASSERT_EQ(machines[0]->net->State(), HostPlaying);
    // Tests compare whole logs, so the calls made while joining and starting have to go first.
    for (auto& m : machines) m->calls.log.clear();
  }
};

TEST_F(MatchTest, ClientAppliesTheNewestSnapshotAndAllItsParts) {
  Play(4, 1, Settings(4));
  Machine& client = *machines[1];
  for (int i = 0; i < 20; ++i) client.entities.push_back(std::make_unique<FakeEntity>(12, 0));
  machines[0]->silent = true;  // only our own snapshots from here on
  Frames(2);
  // Far enough ahead that the forged numbers are newer than anything the real host has sent.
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
  // The second part comes first here, and the two carry different fills, so bytes kept in order of
  // arrival would begin with the 4s and fail the comparison.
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
  // The host sends in one frame and the client reads in the next. The entities do not change in
  // between, so the client's copy equals the host's even if it is one snapshot behind.
  Frames(2);
  std::vector<uint8_t> sent;
  for (int i = 0; i < 20; ++i) {
    const std::vector<uint8_t> r = Records(1, 12, static_cast<uint8_t>(i));
    sent.insert(sent.end(), r.begin(), r.end());
  }
  EXPECT_EQ(host.net->LastSnapshotBytes(), sent);
  EXPECT_EQ(machines[1]->net->LastSnapshotBytes(), sent) << "the client applied the same snapshot";
}

TEST_F(MatchTest, TheHostTellsItsAwardsAndItsEndAndCountsNoneAgain) {
  Play(4, 1, Settings(4));
  Machine& host = *machines[0];
  Machine& client = *machines[1];
  // Its own match counted them already: the host's network only tells.
  host.net->TellAward(1, {3, 4}, -500);
  host.net->TellAward(2, {0, 0}, 300);
  host.net->TellAward(7, {0, 0}, 300);  // no such player in a match of four
  Frames(3);
  EXPECT_TRUE(host.calls.log.empty());
  EXPECT_EQ(client.calls.log, (std::vector<std::string>{"award 1 -500", "award 2 300"}));

  // The award that reached the limit: Score, then End with the winner.
  client.calls.log.clear();
  wire.clear();
  host.net->TellAward(3, {0, 0}, 10);
  host.net->TellEnd(3);
  EXPECT_EQ(host.net->State(), Idle);
  EXPECT_TRUE(host.calls.log.empty()) << "its own match ends by itself";
  // The match is already over for the host, so this award must not reach the client; its log below
  // ends with the winner.
  host.net->TellAward(2, {0, 0}, 10);
  Frames(2);
  std::vector<uint8_t> order;
  for (const WireMessage& w : wire)
    if (w.from == Host(1) && (w.m.type == msg::Score || w.m.type == msg::End)) order.push_back(w.m.type);
  // The wire log can hold resends too, so only the first two messages are compared and more are
  // allowed.
  ASSERT_GE(order.size(), 2u);
  EXPECT_EQ(order[0], msg::Score);
  EXPECT_EQ(order[1], msg::End);
  EXPECT_EQ(client.calls.log, (std::vector<std::string>{"award 3 10", "end 3"}));
  EXPECT_EQ(client.net->State(), Idle);
}

TEST_F(MatchTest, FlipperPressReachesEveryMachineAndForcesASnapshot) {
  Play(8, 5, Settings(8));
  // Two flippers for each of the eight slots. The log names a flipper 2 x slot + side, so slot 5's
  // side 1 is 11 and slot 6's side 1 is 13.
  for (auto& m : machines) m->net->Hooks().flipperCount = [] { return size_t{16}; };
  Machine& fifth = *machines[5];
  // Passing 255 as the slot stands for the sender's own, which ends up in the low four bits of the
  // byte.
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
  // 70 frames of 16 ms make 1120 ms, just past the limit of one second.
  Frames(70);
  for (auto& m : machines) {
    EXPECT_TRUE(m->calls.Has("end 103"));
    EXPECT_EQ(m->net->State(), Idle);
  }
}

// Both kinds of part over the wire pair: the client's entities, written
// again after it has applied the whole snapshot, are the host's records.
TEST_F(MatchTest, EverySnapshotReachesTheClientWholePastEntity255) {
  Play(4, 1, Settings(4));
  Machine& host = *machines[0];
  Machine& client = *machines[1];
  for (int i = 0; i < 400; ++i) {
    // Lengths run from 5 to 31 and repeat every 27 entities, so parts hold varying numbers of
    // records. The client's entities start at 12 and must take over the host's lengths.
    host.entities.push_back(std::make_unique<FakeEntity>(static_cast<uint8_t>(5 + i % 27), static_cast<uint8_t>(i)));
    client.entities.push_back(std::make_unique<FakeEntity>(12, 0));
  }
  std::map<uint32_t, std::vector<uint8_t>> sent, held;
  host.net->Hooks().onSnapshotRecords = [&](uint32_t n, const std::vector<uint8_t>& r) { sent[n] = r; };
  client.net->Hooks().onSnapshotRecords = [&](uint32_t n, const std::vector<uint8_t>& r) { held[n] = r; };
  wire.clear();
  for (int frame = 0; frame < 5; ++frame) {
    // Changing every seventh entity each frame makes successive snapshots differ, so a client that
    // mixed parts of two would not match what was sent. Byte 0 is left alone because it is
    // compared at the end.
    for (int i = 0; i < 400; i += 7) host.entities[i]->state[1] = static_cast<uint8_t>(frame);
    Frame();
  }
  EXPECT_GT(Sent(msg::WideSnapshot, Host(1)), 0);
  // Five frames send snapshots, but the one from the last frame is still waiting in the client's
  // queue.
  ASSERT_GE(held.size(), 4u);
  for (const auto& [number, records] : held) EXPECT_EQ(records, sent[number]) << number;
  for (int i = 0; i < 400; ++i) {
    EXPECT_EQ(client.entities[i]->length, host.entities[i]->length) << i;
    EXPECT_EQ(client.entities[i]->state[0], static_cast<uint8_t>(i)) << i;
  }
  client.net->Receive();  // the snapshot of the last frame
  EXPECT_EQ(client.net->LastSnapshotBytes(), host.net->LastSnapshotBytes());
}

TEST_F(MatchTest, WidePartsAreTakenOnlyFromTheHostInAMatch) {
  OpenLobby(4, 2);
  StartMatch(4);
  Machine& host = *machines[0];
  Machine& client = *machines[1];
  ASSERT_EQ(client.net->State(), ClientPlaying);
  for (auto& m : machines)
    for (int i = 0; i < 300; ++i) m->entities.push_back(std::make_unique<FakeEntity>(12, 0));
  // No frame runs after the entities are added, so no genuine records reach them and `reads`
  // counts only the forged parts.
  machines[0]->silent = true;
  const uint32_t number = client.net->SnapshotNumber() + 50;
  const NetMessage part = WideSnapshot(number, 290, Records(3, 12, 6));
  Forge(client, Host(9), part);         // a stranger
  Forge(client, Host(3), part);         // the other client
  Forge(host, Host(2), part);           // to the host, from a client
  // The sender is right but the index lies past the list. It carries the same number as the valid
  // part below, which must still be accepted afterwards.
  Forge(client, Host(1), WideSnapshot(number, 0xFFFF, Records(3, 12, 6)));
  client.net->Receive();
  host.net->Receive();
  // Counting reads shows that the records were never handed to an entity, which the state alone
  // would not prove.
  for (auto& m : machines)
    for (int i = 0; i < 300; ++i) EXPECT_EQ(m->entities[i]->reads, 0) << m->address << " entity " << i;
  Forge(client, Host(1), part);  // the host
  Forge(client, Host(1), WideSnapshot(number - 1, 290, Records(3, 12, 7)));  // overtaken
  client.net->Receive();
  EXPECT_EQ(client.net->SnapshotNumber(), number);
  for (int i = 290; i < 293; ++i) {
    EXPECT_EQ(client.entities[i]->reads, 1) << i;
    EXPECT_EQ(client.entities[i]->state[0], 6) << i;
  }
}

// A machine of the first wire steps over the wide parts: it keeps what the
// narrow ones carry, stays in the match and hears every score.
TEST_F(MatchTest, MachineThatKnowsOnlyTheNarrowPartsPlaysOn) {
  OpenLobby(4, 2);
  Machine& host = *machines[0];
  Machine& narrow = *machines[2];
  // Set before the match starts, so the fixture strips the wide parts from every datagram this
  // machine gets during it.
  narrow.narrowWire = true;
  for (auto& m : machines)
    for (int i = 0; i < 400; ++i)
      m->entities.push_back(std::make_unique<FakeEntity>(12, m.get() == &host ? static_cast<uint8_t>(i) : 0));
  StartMatch(4);
  ASSERT_EQ(narrow.net->State(), ClientPlaying);
  wire.clear();
  Frames(120);
  ASSERT_GT(Sent(msg::WideSnapshot, Host(1)), 0);
  host.net->TellAward(2, {0, 0}, -500);
  Frames(200);  // longer than the time an unacknowledging machine is kept
  EXPECT_TRUE(narrow.calls.Has("award 2 -500"));
  EXPECT_EQ(narrow.net->State(), ClientPlaying);
  EXPECT_FALSE(host.calls.Has("bot 2")) << "the host kept the machine's slot";
  for (int i = 0; i < 400; ++i) {
    EXPECT_EQ(machines[1]->entities[i]->state[0], static_cast<uint8_t>(i)) << i;
    // The 14 narrow parts carry 14 x 19 = 266 entities, so 0 to 265 follow the host and the rest
    // keep their initial 0.
    EXPECT_EQ(narrow.entities[i]->state[0], i < 266 ? static_cast<uint8_t>(i) : 0) << i;
  }
}

}  // namespace
}  // namespace QUILO::nettest
