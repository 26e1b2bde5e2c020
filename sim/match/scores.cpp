/*
 * Finds the highest-scoring other player; ties go to the lowest index, and the starting candidate
 * is never the player itself.
 */
#include "sim/match/scores.h"

#include "core/types.h"
#include "sim/match/world.h"

namespace QUILO {

uint8_t BestOpponent(const MatchWorld& world, uint8_t player) {
  int n = world.settings.arena;
  if (n > kMaxPlayers) n = kMaxPlayers;
  uint8_t best = player == 0 ? 1 : 0;
  for (int k = 0; k < n; ++k) {
    if (k == player) continue;
    if (world.scores[k] > world.scores[best]) best = static_cast<uint8_t>(k);
  }
  return best;
}

}  // namespace QUILO
