#include "platform/clock.h"

#include <atomic>
#include <cerrno>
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

void FramePacer::SetRate(double hz) {
  if (!(hz >= 1.0 && hz <= 1000.0)) hz = 60.0;
  periodNs_ = static_cast<int64_t>(1e9 / hz + 0.5);
}

int64_t FramePacer::Deadline(int64_t nowNs) {
  // The schedule is of the passes' starts: each one period after the last.
  if (!started_) {
    started_ = true;
    nextNs_ = nowNs;
    return nowNs;
  }
  nextNs_ += periodNs_;
  if (nowNs - nextNs_ > periodNs_) nextNs_ = nowNs;  // stalled: start again from now
  return nextNs_;
}

void FramePacer::Wait() {
  if (g_virtual.load()) return;
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  const int64_t now = static_cast<int64_t>(ts.tv_sec) * kFrequency + ts.tv_nsec;
  const int64_t until = Deadline(now);
  if (until <= now) return;
  timespec wake{};
  wake.tv_sec = static_cast<time_t>(until / kFrequency);
  wake.tv_nsec = static_cast<long>(until % kFrequency);
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &wake, nullptr) == EINTR) {
  }
}

}  // namespace platform
