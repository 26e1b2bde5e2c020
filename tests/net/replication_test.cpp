// Snapshots against the real replicated entities of built arenas.
#include <gtest/gtest.h>

#include <vector>

#include "net/network_manager.h"
#include "net/replication.h"
#include "net/simulation_link.h"
#include "sim/entities/entities.h"
#include "sim/match/arena.h"
#include "sim/match/world.h"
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
  SetCurrentMatch(BusyMatch(3));
  ASSERT_TRUE(BuildArena(ActiveWorld(), BusyMatch(3), ArenaTuning{}));
  const ReplicatedList list = RegistryReplicatedEntities();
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
  SetCurrentMatch(BusyMatch(1));
  ASSERT_TRUE(BuildArena(ActiveWorld(), BusyMatch(1), ArenaTuning{}));
  std::vector<NetMessage> parts;
  WriteSnapshot(5, RegistryReplicatedEntities(), [&](const NetMessage& m) { parts.push_back(m); });
  const auto original = Records(RegistryReplicatedEntities());
  ASSERT_GT(parts.size(), 1u);

  registry().Clear();
  SetCurrentMatch(BusyMatch(2));
  ASSERT_TRUE(BuildArena(ActiveWorld(), BusyMatch(2), ArenaTuning{}));
  const ReplicatedList other = RegistryReplicatedEntities();
  ASSERT_EQ(other.size(), original.size());
  ASSERT_NE(Records(other), original);  // another seed, another layout
  size_t applied = 0;
  for (const NetMessage& m : parts) applied += static_cast<size_t>(ApplySnapshot(m, other));
  EXPECT_EQ(applied, original.size());
  EXPECT_EQ(Records(other), original);
}

TEST_F(ReplicationTest, EntitiesBeyondTheIndexByteAreLeftOutNotMisplaced) {
  SetCurrentMatch(BusyMatch(4, 150, 150));
  ASSERT_TRUE(BuildArena(ActiveWorld(), BusyMatch(4, 150, 150), ArenaTuning{}));
  const ReplicatedList list = RegistryReplicatedEntities();
  ASSERT_GT(list.size(), 300u);
  std::vector<NetMessage> parts;
  WriteSnapshot(1, list, [&](const NetMessage& m) { parts.push_back(m); });
  const auto records = Records(list);
  size_t next = 0;
  for (const NetMessage& m : parts) {
    // Each part starts where the last ended, and names that index truly.
    ASSERT_EQ(m.payload[4], next);
    size_t at = kSnapshotHeader;
    while (at < m.length) {
      ASSERT_LT(next, records.size());
      ASSERT_EQ(std::vector<uint8_t>(m.payload + at, m.payload + at + records[next].size()), records[next]);
      at += records[next].size();
      ++next;
    }
  }
  EXPECT_GT(next, 255u);
  EXPECT_LT(next, list.size());
}

TEST_F(ReplicationTest, FlipperInputPressesTheRegistrysFlipper) {
  SetCurrentMatch(BusyMatch(1));
  ASSERT_TRUE(BuildArena(ActiveWorld(), BusyMatch(1), ArenaTuning{}));
  NetworkManager net;
  UseSimulation(net.Hooks());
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
