#pragma once
// The score table of a match: one entry per player index, held by its world.
// Awards reach it through the match manager on every machine, so every
// machine holds the same scores; the entities only read it (a drain's
// penalty depends on the player's score, a boid swarm chases the best
// opponent).
#include <cstdint>

namespace QUILO {

struct MatchWorld;

// The opponent of `player` with the highest score among the match's players
// (the world's arena size); ties keep the lower index.
uint8_t BestOpponent(const MatchWorld& world, uint8_t player);

}  // namespace QUILO
