#pragma once
// The score table of a match: one entry per player index, held by its world.
// On the machine that decides the match the entities' awards count in it
// as they are reported (sim/match/events.h); every other machine takes the
// host's awards as they arrive, so every machine holds the same scores.
// The entities read it too (a drain's penalty depends on the player's
// score, a boid swarm chases the best opponent).
#include <cstdint>

namespace QUILO {

struct MatchWorld;

// The opponent of `player` with the highest score among the match's players
// (the world's arena size); ties keep the lower index.
uint8_t BestOpponent(const MatchWorld& world, uint8_t player);

}  // namespace QUILO
