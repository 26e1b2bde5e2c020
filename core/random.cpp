/*
 * Draws 15-bit numbers from one process-wide state that SeedGameRandom sets and each GameRandom
 * call advances.
 */
#include "core/random.h"

namespace QUILO {
namespace {
uint32_t g_state = 1;
}

void SeedGameRandom(uint32_t seed) { g_state = seed; }

int32_t GameRandom() {
  g_state = g_state * 214013u + 2531011u;
  return static_cast<int32_t>((g_state >> 16) & 0x7FFFu);
}

uint32_t GameRandomState() { return g_state; }

}  // namespace QUILO
