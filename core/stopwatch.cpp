/*
 * Times in milliseconds from the performance counter: construction and Restart stamp startMs, and
 * Elapsed counts from that start plus the period.
 */
#include "core/stopwatch.h"

#include "platform/clock.h"

namespace QUILO {

Stopwatch::Stopwatch() : startMs(0), periodMs(0), ticksPerSecond(platform::PerformanceFrequency()) {
  // Now() divides by ticksPerSecond, so the start is stamped once the frequency is set.
  startMs = Now();
}

Stopwatch::Stopwatch(uint32_t period)
    : startMs(0),
      periodMs(static_cast<int64_t>(static_cast<int32_t>(period))),
      ticksPerSecond(platform::PerformanceFrequency()) {
  startMs = Now();
}

int64_t Stopwatch::Now() const {
  const double counter = static_cast<double>(platform::PerformanceCounter());
  return static_cast<int64_t>(counter / static_cast<double>(ticksPerSecond) * 1000.0);
}

int64_t Stopwatch::Restart(uint32_t period) {
  periodMs = static_cast<int64_t>(period);
  startMs = Now();
  return startMs;
}

int64_t Stopwatch::Restart() {
  startMs = Now();
  return startMs;
}

uint32_t Stopwatch::Elapsed() const {
  const int64_t e = Now() - startMs;
  // With a period of 1000, a reading at 1000 ms gives 0 and one at 1250 gives 250.
  if (e <= periodMs) return 0;
  return static_cast<uint32_t>(static_cast<uint64_t>(e - periodMs));
}

}  // namespace QUILO
