// The network's share of a frame: writing a snapshot of N replicated
// entities, applying it on a client, and one host update of a full
// eight-player match (snapshot, packing per peer, resends), with the bytes
// that leave the host per frame as a counter; and the traffic of real
// matches (the standard 4-player match, and the largest the settings allow)
// per frame and per peer.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "ai/arena_director.h"
#include "config/match_types.h"
#include "net/network_manager.h"
#include "net/simulation_link.h"
#include "net/replication.h"
#include "platform/clock.h"
#include "sim/match/arena.h"
#include "sim/match/world.h"
#include "sim/physics/physics_world.h"
#include "sim/registry/registry.h"

namespace {

// The benchmarks' one match world, kept over their runs.
QUILO::MatchWorld& BenchWorld() {
  static QUILO::MatchWorld world;
  return world;
}

using namespace QUILO;

class Record : public oNetwork {
 public:
  explicit Record(uint8_t len) : length(len) {}
  int32_t WriteState(uint8_t* out) override {
    out[0] = length;
    std::memset(out + 1, 7, length - 1u);
    return length;
  }
  int32_t ReadState(const uint8_t* in) override { return in[0]; }
  static int32_t RecordLength(const uint8_t* d, size_t available) {
    return available >= 1 && d[0] >= 1 && d[0] <= available ? d[0] : -1;
  }
  uint8_t length;
};

struct Arena {
  explicit Arena(int n) {
    for (int i = 0; i < n; ++i) records.push_back(std::make_unique<Record>(static_cast<uint8_t>(5 + i % 20)));
    for (auto& r : records) list.push_back({r.get(), &Record::RecordLength});
  }
  std::vector<std::unique_ptr<Record>> records;
  ReplicatedList list;
};

// One host frame: its update, then every peer acknowledges what it got, so
// nothing piles up and only the traffic of a steady match is measured.
void HostFrame(NetworkManager& host) {
  host.Update();
  for (const Peer& p : host.GetTransport().Peers()) {
    if (p.pending.empty()) continue;
    uint8_t ack[5] = {static_cast<uint8_t>(p.pending.back().type | AckFlag), 0, 0, 0, 0};
    std::memcpy(ack + 1, &p.pending.back().sequence, 4);
    host.GetTransport().InjectDatagram(p.address, ack, sizeof ack);
  }
  host.Receive();
}

void BM_WriteSnapshot(benchmark::State& state) {
  Arena a(static_cast<int>(state.range(0)));
  size_t messages = 0;
  for (auto _ : state) {
    WriteSnapshot(1, a.list, [&](const NetMessage& m) {
      benchmark::DoNotOptimize(m.length);
      ++messages;
    });
  }
  state.counters["messages"] = benchmark::Counter(static_cast<double>(messages), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_WriteSnapshot)->Arg(60)->Arg(250);

void BM_ApplySnapshot(benchmark::State& state) {
  Arena a(static_cast<int>(state.range(0)));
  std::vector<NetMessage> parts;
  WriteSnapshot(1, a.list, [&](const NetMessage& m) { parts.push_back(m); });
  for (auto _ : state)
    for (const NetMessage& m : parts) benchmark::DoNotOptimize(ApplySnapshot(m, a.list));
}
BENCHMARK(BM_ApplySnapshot)->Arg(60)->Arg(250);

// The host of an eight-player match with seven remote machines that
// acknowledge everything, one update per iteration.
void BM_HostUpdate(benchmark::State& state) {
  platform::UseVirtualClock(1000);
  Arena a(static_cast<int>(state.range(0)));
  NetworkManager host;
  host.Hooks().replicatedEntities = [&] { return a.list; };
  host.ApplySettings();
  size_t bytes = 0;
  host.GetTransport().SetTap([&](uint32_t, const uint8_t*, size_t n) { bytes += n; });
  MatchSettings s;
  s.arena = 8;
  s.timeLimit = 100000;
  host.AnnounceLobby(s);
  for (uint8_t i = 2; i <= 8; ++i) {
    const uint8_t join[5] = {msg::JoinRequest, 1, 0, 0, 0};
    host.GetTransport().InjectDatagram(platform::MakeHost(10, 0, 0, i), join, sizeof join);
  }
  host.Receive();
  host.SendStart(s);
  for (int i = 0; i < 3; ++i) {
    host.Update();
    host.Receive();
    host.OnMatchSetUp();
    platform::AdvanceVirtualClock(16);
  }
  bytes = 0;
  for (auto _ : state) {
    HostFrame(host);
    platform::AdvanceVirtualClock(16);
  }
  state.counters["bytes_per_frame"] =
      benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kAvgIterations);
  platform::UseRealClock();
}
BENCHMARK(BM_HostUpdate)->Arg(60)->Arg(250);

// A host whose match has every slot held by a remote machine that
// acknowledges everything; the entities are the real arena's, after ten
// seconds of play. Arguments: 0 the first match type for four; 1 every count
// at its most on the plain rules, 2 on Gremlin Alley (the most entities), 3
// on the generator's type with 40 train walls.
void BM_MatchTraffic(benchmark::State& state) {
  MatchSettings s;
  s.seed = 4242;
  s.timeLimit = 100000;
  // The match types come from the game folder (make bench runs the
  // benchmarks there).
  LoadMatchTypes();
  if (state.range(0) == 0) {
    // The first match type for four.
    s = GetMatchSettings(0, 4, 100000, 4242);
  } else {
    // Everything at the most the match settings allow: on the plain rules,
    // on Gremlin Alley (the most entities of all), and on the generator's
    // match type with 40 train walls.
    if (state.range(0) == 2) s = GetMatchSettings(3, 8, 100000, 4242);
    if (state.range(0) == 3) s = GetMatchSettings(6, 8, 100000, 4242);
    s.arena = 8;
    s.pinballs = 25;
    s.bumpers = 15;
    s.boids = 150;
    s.trainWalls = state.range(0) == 3 ? 40 : 150;
    s.bombs = 20;
  }
  platform::UseVirtualClock(1000);
  BenchWorld().registry.Clear();
  BuildArena(BenchWorld(), s, ArenaTuning{});
  const ReplicatedList list = RegistryReplicatedEntities(BenchWorld().registry);
  // Ten seconds of play first: a freshly built arena holds much out of play,
  // whose records are shorter than in a running match.
  BenchWorld().physics.Initialise();
  ArenaDirector director(BenchWorld().registry);
  for (int frame = 0; frame < 600; ++frame) {
    if (frame % 15 == 0) BenchWorld().registry.FlipperCommand(frame / 15 % s.arena, frame / 30 % 2, frame % 30 == 0);
    director.Step();
    platform::AdvanceVirtualClock(16);
    BenchWorld().physics.Step(0.016f);
  }

  NetworkManager host;
  host.Hooks().replicatedEntities = [&] { return list; };
  host.ApplySettings();
  size_t bytes = 0, datagrams = 0;
  host.GetTransport().SetTap([&](uint32_t, const uint8_t*, size_t n) {
    bytes += n;
    ++datagrams;
  });
  host.AnnounceLobby(s);
  const int peers = s.arena - 1;
  for (int i = 0; i < peers; ++i) {
    const uint8_t join[5] = {msg::JoinRequest, 1, 0, 0, 0};
    host.GetTransport().InjectDatagram(platform::MakeHost(10, 0, 0, static_cast<uint8_t>(i + 2)), join, sizeof join);
  }
  host.Receive();
  host.SendStart(s);
  for (int i = 0; i < 200 && host.State() != HostPlaying; ++i) {
    host.Update();
    host.Receive();
    host.OnMatchSetUp();
    platform::AdvanceVirtualClock(16);
  }
  size_t snapshotBytes = 0, snapshotMessages = 0, replicated = 0;
  WriteSnapshot(1, list, [&](const NetMessage& m) {
    snapshotBytes += EncodedSize(m);
    ++snapshotMessages;
    // Records carried: how far the parts' first indices let a snapshot reach.
    size_t k = SnapshotFirstIndex(m), at = SnapshotHeaderSize(m.type);
    while (at < m.length && k < list.size()) {
      const int32_t n = list[k].recordLength(m.payload + at, m.length - at);
      if (n <= 0) break;
      at += static_cast<size_t>(n);
      ++k;
      ++replicated;
    }
  });
  bytes = datagrams = 0;
  for (auto _ : state) {
    HostFrame(host);
    platform::AdvanceVirtualClock(16);
  }
  const double frames = static_cast<double>(state.iterations());
  state.counters["pinballs"] = s.pinballs;
  state.counters["entities"] = static_cast<double>(list.size());
  state.counters["entities_in_snapshot"] = static_cast<double>(replicated);
  state.counters["snapshot_bytes_per_frame"] = static_cast<double>(snapshotBytes);
  state.counters["snapshot_messages"] = static_cast<double>(snapshotMessages);
  state.counters["bytes_per_frame_per_peer"] = static_cast<double>(bytes) / frames / peers;
  state.counters["datagrams_per_frame_per_peer"] = static_cast<double>(datagrams) / frames / peers;
  BenchWorld().registry.Clear();
  platform::UseRealClock();
}
BENCHMARK(BM_MatchTraffic)->ArgName("largest")->Arg(0)->Arg(1)->Arg(2)->Arg(3);

}  // namespace

BENCHMARK_MAIN();
