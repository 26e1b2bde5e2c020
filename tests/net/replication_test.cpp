// Snapshots against the real replicated entities of built arenas.
#include <gtest/gtest.h>

#include <vector>

#include "ai/arena_director.h"
#include "net/network_manager.h"
#include "net/replication.h"
#include "net/simulation_link.h"
#include "sim/entities/entities.h"
#include "sim/match/arena.h"
#include "sim/match/world.h"
#include "sim/physics/physics_world.h"
#include "tests/sim/shipped_matches.h"
#include "tests/sim/sim_fixture.h"

namespace QUILO {
namespace {

using ReplicationTest = testing::SimTest;

MatchSettings BusyMatch(uint32_t seed, uint8_t boids = 40, uint8_t trainWalls = 20) {
  MatchSettings m = testing::PlainMatch(8, seed);
  m.bumpers = 10;
  m.boids = boids;
  m.trainWalls = trainWalls;
  m.bombs = 6;
  return m;
}

// Every entity's record, in list order.
std::vector<std::vector<uint8_t>> Records(const ReplicatedList& list) {
  std::vector<std::vector<uint8_t>> out;
  for (const ReplicatedEntity& e : list) {
    uint8_t buf[256] = {};
    const int32_t n = e.entity->WriteState(buf);
    out.emplace_back(buf, buf + (n > 0 ? n : 0));
  }
  return out;
}

TEST_F(ReplicationTest, ListFollowsTheRegistryAndEveryRecordKnowsItsLength) {
  world().settings = BusyMatch(3);
  ASSERT_TRUE(BuildArena(world(), BusyMatch(3), ArenaTuning{}));
  const ReplicatedList list = RegistryReplicatedEntities(world().registry);
  const std::vector<oNetwork*> reference = registry().ReplicationList();
  ASSERT_EQ(list.size(), reference.size());
  for (size_t k = 0; k < list.size(); ++k) EXPECT_EQ(list[k].entity, reference[k]) << k;

  const auto records = Records(list);
  for (size_t k = 0; k < list.size(); ++k) {
    const auto& r = records[k];
    ASSERT_GE(r.size(), 1u) << k;
    EXPECT_LE(r.size(), static_cast<size_t>(kMaxRecord)) << k;
    EXPECT_EQ(list[k].recordLength(r.data(), r.size()), static_cast<int32_t>(r.size())) << k;
    EXPECT_EQ(list[k].recordLength(r.data(), r.size() - 1), -1) << k;
  }
}

TEST_F(ReplicationTest, SnapshotCarriesOneArenaOntoAnother) {
  world().settings = BusyMatch(1);
  ASSERT_TRUE(BuildArena(world(), BusyMatch(1), ArenaTuning{}));
  std::vector<NetMessage> parts;
  WriteSnapshot(5, RegistryReplicatedEntities(world().registry), [&](const NetMessage& m) { parts.push_back(m); });
  const auto original = Records(RegistryReplicatedEntities(world().registry));
  ASSERT_GT(parts.size(), 1u);

  registry().Clear();
  world().settings = BusyMatch(2);
  ASSERT_TRUE(BuildArena(world(), BusyMatch(2), ArenaTuning{}));
  const ReplicatedList other = RegistryReplicatedEntities(world().registry);
  ASSERT_EQ(other.size(), original.size());
  ASSERT_NE(Records(other), original);  // another seed, another layout
  size_t applied = 0;
  for (const NetMessage& m : parts) applied += static_cast<size_t>(ApplySnapshot(m, other));
  EXPECT_EQ(applied, original.size());
  EXPECT_EQ(Records(other), original);
}

TEST_F(ReplicationTest, EveryEntityTravelsUnderItsTrueIndex) {
  world().settings = BusyMatch(4, 150, 150);
  ASSERT_TRUE(BuildArena(world(), BusyMatch(4, 150, 150), ArenaTuning{}));
  const ReplicatedList list = RegistryReplicatedEntities(world().registry);
  ASSERT_GT(list.size(), 300u);
  std::vector<NetMessage> parts;
  WriteSnapshot(1, list, [&](const NetMessage& m) { parts.push_back(m); });
  const auto records = Records(list);
  size_t next = 0;
  bool wide = false;
  for (const NetMessage& m : parts) {
    // Each part starts where the last ended and names that index truly: in
    // the index byte while it can, in the wide index after, never back.
    ASSERT_EQ(SnapshotFirstIndex(m), next);
    if (m.type == msg::WideSnapshot) {
      wide = true;
      EXPECT_GT(next, kMaxSnapshotIndex);
    } else {
      ASSERT_EQ(m.type, msg::Snapshot);
      EXPECT_FALSE(wide) << "a narrow part after a wide one";
    }
    size_t at = SnapshotHeaderSize(m.type);
    while (at < m.length) {
      ASSERT_LT(next, records.size());
      ASSERT_EQ(std::vector<uint8_t>(m.payload + at, m.payload + at + records[next].size()), records[next]);
      at += records[next].size();
      ++next;
    }
  }
  EXPECT_TRUE(wide);
  EXPECT_EQ(next, list.size());
}

// A host that has played a while, and a client whose arena is freshly
// built from the same seed: once every part of one snapshot has crossed
// the wire (packed into datagrams and split again), every replicated
// entity of the client writes the host's record byte for byte. A client
// of the narrow wire alone, which steps over the wide parts, holds the
// host's records up to the first wide part and its own after it.
TEST_F(ReplicationTest, ClientHoldsTheHostsRecordsAfterEveryPartOfTheLargestMatches) {
  struct Case {
    const char* what;
    size_t matchType;
    uint8_t trainWalls;
    size_t atLeast;  // replicated entities
    bool wide;  // the narrow parts cannot reach them all
  };
  // The second reaches past the index byte only while enough is in play to
  // lengthen the records; whether it does here, it must arrive whole.
  const Case cases[] = {{"Gremlin Alley, everything at its most", 3, 150, 390, true},
                        {"the generator's type with 40 train walls", 6, 40, 280, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MatchSettings m = testing::ShippedSettings(c.matchType, 8);
    testing::WithTheMostOfEverything(m);
    m.trainWalls = c.trainWalls;
    m.seed = 4242;
    m.timeLimit = 300;

    registry().Clear();
    world().settings = m;
    world().random.Seed(m.seed);
    ASSERT_TRUE(BuildArena(world(), m, ArenaTuning{}));
    ASSERT_GE(RegistryReplicatedEntities(world().registry).size(), c.atLeast);
    world().physics.Initialise();
    ArenaDirector director(registry());
    for (int frame = 0; frame < 600; ++frame) {
      if (frame % 20 == 0) registry().FlipperCommand(frame / 20 % 8, frame / 10 % 2, frame % 40 == 0);
      director.Step();
      platform::AdvanceVirtualClock(16);
      world().physics.Step(0.016f);
    }
    const ReplicatedList hostList = RegistryReplicatedEntities(world().registry);
    const auto host = Records(hostList);
    // The parts as the transport sends them: packed into datagrams and split.
    std::vector<NetMessage> parts;
    Datagram d;
    auto flush = [&] {
      SplitDatagram(d.data, d.length, 0x0A000001u, [&](const NetMessage& got) { parts.push_back(got); });
      d.length = 0;
    };
    WriteSnapshot(77, hostList, [&](const NetMessage& part) {
      if (!AppendMessage(d, part)) {
        flush();
        ASSERT_TRUE(AppendMessage(d, part));
      }
    });
    flush();

    for (bool narrowOnly : {false, true}) {
      SCOPED_TRACE(narrowOnly ? "a client of the narrow wire" : "a client of both");
      registry().Clear();
      world().random.Seed(m.seed);
      ASSERT_TRUE(BuildArena(world(), m, ArenaTuning{}));
      const ReplicatedList client = RegistryReplicatedEntities(world().registry);
      ASSERT_EQ(client.size(), host.size());
      const auto before = Records(client);
      size_t firstWide = client.size();
      for (const NetMessage& part : parts) {
        if (part.type == msg::WideSnapshot && firstWide == client.size()) firstWide = SnapshotFirstIndex(part);
        if (narrowOnly && part.type != msg::Snapshot) continue;
        ApplySnapshot(part, client);
      }
      ASSERT_GT(firstWide, kMaxSnapshotIndex);
      if (c.wide) {
        ASSERT_LT(firstWide, client.size());
      }
      const auto after = Records(client);
      size_t differed = 0;
      for (size_t k = 0; k < client.size(); ++k) {
        const bool sent = !narrowOnly || k < firstWide;
        differed += before[k] != host[k];
        EXPECT_EQ(after[k], sent ? host[k] : before[k]) << "entity " << k;
      }
      // The host's ten seconds of play moved much that a fresh arena holds still.
      EXPECT_GT(differed, 50u);
    }
  }
}

TEST_F(ReplicationTest, FlipperInputPressesTheRegistrysFlipper) {
  world().settings = BusyMatch(1);
  ASSERT_TRUE(BuildArena(world(), BusyMatch(1), ArenaTuning{}));
  NetworkManager net;
  UseSimulation(net.Hooks(), world());
  net.ApplySettings();
  net.SendStart(BusyMatch(1));
  for (int i = 0; i < 5; ++i) {
    net.Receive();
    net.OnMatchSetUp();
    net.Update();
    platform::AdvanceVirtualClock(16);
  }
  ASSERT_EQ(net.State(), HostPlaying);
  net.SendFlipperInput(0x30, 5);  // the byte 0x35
  net.Update();
  net.Receive();
  for (size_t i = 0; i < registry().Flippers().size(); ++i)
    EXPECT_EQ(registry().Flippers()[i].pressed, i == 11) << i;
}

}  // namespace
}  // namespace QUILO
