#pragma once
// Millisecond stopwatch over the performance counter; nearly every timer of
// the game is one. With a period it reports nothing until the period is over.
#include <cstdint>

namespace QUILO {

class Stopwatch {
 public:
  Stopwatch();
  // The period is taken as a signed 32-bit value: 0xFFFFFFFF becomes -1.
  explicit Stopwatch(uint32_t periodMs);

  // Restart with a new period, zero-extended: 0xFFFFFFFF stays 4294967295 ms.
  int64_t Restart(uint32_t periodMs);
  int64_t Restart();

  // Milliseconds beyond the period, 0 before it; the low 32 bits.
  uint32_t Elapsed() const;

  int64_t PeriodMs() const { return periodMs; }

  // Seconds of an Elapsed() value, kept positive above 2^31.
  static double ToSeconds(uint32_t ms) { return static_cast<double>(ms) * 0.001; }

 private:
  int64_t Now() const;

  int64_t startMs;
  int64_t periodMs;
  int64_t ticksPerSecond;
};

}  // namespace QUILO
