#include "platform/clock.h"

#include <atomic>
#include <thread>
#include <time.h>

namespace platform {
namespace {

// Nanosecond ticks for both clocks: a Stopwatch reads the frequency once, at
// construction, so one made before a switch of clock must still read right.
constexpr int64_t kFrequency = 1000000000;

std::atomic<bool> g_virtual{false};
std::atomic<int64_t> g_virtualNanos{0};

}  // namespace

int64_t PerformanceCounter() {
  if (g_virtual.load(std::memory_order_relaxed)) {
    return g_virtualNanos.load(std::memory_order_relaxed);
  }
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * kFrequency + ts.tv_nsec;
}

int64_t PerformanceFrequency() { return kFrequency; }

void UseVirtualClock(int64_t startMs) {
  g_virtualNanos.store(startMs * 1000000);
  g_virtual.store(true);
}

void UseRealClock() { g_virtual.store(false); }

bool IsVirtualClock() { return g_virtual.load(); }

void AdvanceVirtualClock(int64_t ms) { AdvanceVirtualClockMicros(ms * 1000); }

void AdvanceVirtualClockMicros(int64_t us) {
  if (g_virtual.load()) g_virtualNanos.fetch_add(us * 1000);
}

void SleepMs(int64_t ms) {
  if (ms <= 0) return;
  if (g_virtual.load()) {
    AdvanceVirtualClock(ms);
    return;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

}  // namespace platform
