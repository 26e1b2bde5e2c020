#pragma once
// The game's random generator as a value: one stream per user. The match's
// simulation owns one (in its world), so that every machine of a match,
// seeded with the match seed, draws the same numbers in the same order;
// what only looks or sounds (particles, sound variants, the menu) draws from
// streams of its own and never moves the simulation's.
//
// It must be exactly this linear congruential generator (the C library's
// own generator on Linux is a different one).
#include <cstdint>

namespace QUILO {

class RandomStream {
 public:
  explicit RandomStream(uint32_t seed = 1) : state_(seed) {}
  void Seed(uint32_t seed) { state_ = seed; }
  // state = state * 214013 + 2531011; result (state >> 16) & 0x7FFF, 0..32767.
  int32_t Next() {
    state_ = state_ * 214013u + 2531011u;
    return static_cast<int32_t>((state_ >> 16) & 0x7FFFu);
  }
  uint32_t State() const { return state_; }

 private:
  uint32_t state_;
};

}  // namespace QUILO
