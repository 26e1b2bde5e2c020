#pragma once
// The score table of the running match: one entry per player index. Awards
// reach it through the network layer on every machine, so every machine
// holds the same scores; the entities only read it (a drain's penalty
// depends on the player's score, a boid swarm chases the best opponent).
#include <cstdint>

namespace QUILO {

// Player indices 8 and above have no entry: reads give 0, writes are dropped.
int32_t GetScore(uint8_t player);
void AddScore(uint8_t player, int32_t points);
void ResetMatchScores();

// The opponent of `player` with the highest score among the match's players
// (the arena size of the current match); ties keep the lower index.
uint8_t BestOpponent(uint8_t player);

}  // namespace QUILO
