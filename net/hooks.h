#pragma once
// The network layer's calls into the rest of the game: the configuration,
// the menu, the match manager and the entity registry all sit above or
// beside it, so it reaches them through this table, which they fill at
// start-up. An empty entry does nothing (or answers a default), so the
// lobby and the transport run alone in tests and tools.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "config/match_settings.h"
#include "core/types.h"
#include "net/replication.h"

namespace QUILO {

// The network group of the settings file.
struct NetTimings {
  uint16_t port = 2006;
  uint32_t keepAliveMs = 3000;
  uint32_t ackTimeoutMs = 1000;
  uint32_t snapshotIntervalMs = 0;
  uint32_t startDelayMs = 0;
};

struct NetworkHooks {
  // Configuration.
  std::function<NetTimings()> getNetworkSettings;
  std::function<MatchSettings(uint8_t type, uint8_t arena, uint32_t timeLimit, uint32_t seed)>
      getMatchSettings;
  std::function<void(const MatchSettings&)> setCurrentMatchSettings;
  // Machines to reach by address as well as by broadcast, as the player
  // wrote them (addresses or host names); resolved when the network starts.
  std::function<std::vector<std::string>()> getHostAddresses;

  // Menu.
  std::function<void(uint8_t slot)> onJoinResult;  // 255: refused or lost
  std::function<void()> onMatchStarting;

  // Match manager. The match manager must call OnMatchSetUp() (net/network.h)
  // at the end of SetUpMatch: a Begin or an End that arrives before the
  // match is built is held until then, so no match is left waiting.
  std::function<void()> beginMatch;
  std::function<void(uint8_t slot)> addController;
  // A person takes over a slot the computer played in a running match.
  std::function<void(uint8_t slot)> removeController;
  std::function<void(uint8_t code)> endMatch;
  // An award the host told this machine of (its own match's count at once,
  // in its world, as its step reports them).
  std::function<void(uint8_t player, Vec2 place, int32_t points)> awardPoints;
  // The scores a machine joining a running match is handed, and takes.
  std::function<int32_t(uint8_t player)> getScore;
  std::function<void(uint8_t player, int32_t points)> setScore;

  // Entity registry.
  std::function<void(uint8_t player, uint8_t side, bool pressed)> flipperCommand;
  std::function<size_t()> flipperCount;  // unset: two per player
  std::function<ReplicatedList()> replicatedEntities;

  // Tools and tests: the records of a whole snapshot, in list order, once
  // the host has written it, or once a client has applied every part of it
  // (then as the client's entities hold them after applying).
  std::function<void(uint32_t number, const std::vector<uint8_t>& records)> onSnapshotRecords;
};

}  // namespace QUILO
