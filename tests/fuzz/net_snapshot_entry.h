#pragma once
// One entry for hostile snapshots against the real entities, shared by the
// libFuzzer target and the regression test of the normal build: a busy
// eight-player arena, with more replicated entities than the index byte can
// name, takes each input as a snapshot part, then runs a frame of the arena
// AI and the physics on whatever state it was given, and writes every
// record again. A client does exactly this with what the network hands it.
//
// Input: byte 0 bit 0 picks the part's type (0 Snapshot, 1 WideSnapshot);
// the rest is its payload.
#include <algorithm>
#include <cstring>
#include <memory>

#include "ai/arena_director.h"
#include "net/replication.h"
#include "net/simulation_link.h"
#include "platform/clock.h"
#include "sim/match/arena.h"
#include "sim/match/world.h"
#include "sim/physics/physics_world.h"
#include "sim/registry/registry.h"

namespace QUILO::fuzz {

class SnapshotFuzzArena {
 public:
  SnapshotFuzzArena() { Reset(); }

  // A freshly built arena.
  void Reset() {
    platform::UseVirtualClock(1000);
    MatchSettings m;
    m.arena = 8;
    m.seed = 99;
    m.pinballs = 8;
    m.bumpers = 10;
    m.boids = 150;
    m.trainWalls = 150;
    m.bombs = 6;
    m.timeLimit = 300;
    world_ = std::make_unique<MatchWorld>();
    BuildArena(*world_, m, ArenaTuning{});
    world_->physics.Initialise();
    list_ = RegistryReplicatedEntities(world_->registry);
  }

  void Feed(const uint8_t* data, size_t size, bool runFrame = true) {
    if (size < 1) return;
    NetMessage m;
    m.type = (data[0] & 1) ? msg::WideSnapshot : msg::Snapshot;
    m.length = static_cast<uint8_t>(std::min<size_t>(size - 1, kMaxPayload));
    std::memcpy(m.payload, data + 1, m.length);
    ApplySnapshot(m, list_);
    if (runFrame) {
      WorldDirector(*world_).Step();
      world_->physics.Step(0.016f);
    }
    uint8_t out[256];
    for (const ReplicatedEntity& e : list_) e.entity->WriteState(out);
    platform::AdvanceVirtualClock(16);
  }

  size_t Entities() const { return list_.size(); }

 private:
  std::unique_ptr<MatchWorld> world_;
  ReplicatedList list_;
};

}  // namespace QUILO::fuzz
