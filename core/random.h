#pragma once
// The game's one random generator, shared by every subsystem.
//
// Every machine of a match seeds it with the match seed and draws the same
// numbers in the same order, so it must be exactly this linear congruential
// generator (the C library's own generator on Linux is a different one).
#include <cstdint>

namespace QUILO {

void SeedGameRandom(uint32_t seed);
// state = state * 214013 + 2531011; result (state >> 16) & 0x7FFF, 0..32767.
int32_t GameRandom();
uint32_t GameRandomState();

}  // namespace QUILO
