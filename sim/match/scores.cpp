#include "sim/match/scores.h"

#include "core/types.h"
#include "sim/match/world.h"

namespace QUILO {
int32_t GetScore(uint8_t player) { return player < kMaxPlayers ? ActiveWorld().scores[player] : 0; }

void AddScore(uint8_t player, int32_t points) {
  if (player < kMaxPlayers) ActiveWorld().scores[player] += points;
}

void ResetMatchScores() {
  for (int32_t& s : ActiveWorld().scores) s = 0;
}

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

uint8_t BestOpponent(uint8_t player) { return BestOpponent(ActiveWorld(), player); }

}  // namespace QUILO
