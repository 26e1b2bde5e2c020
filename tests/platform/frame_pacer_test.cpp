// The frame pacer's schedule: each pass is given the deadline one period
// after the last one, whatever the pass's own work took, so a loop of quick
// passes keeps the display's rate; a pass that already waited (a swap that
// waits for the retrace) is not made to wait again; a stall restarts the
// schedule instead of a burst of passes to catch up.
#include <gtest/gtest.h>

#include "platform/clock.h"

namespace platform {
namespace {

constexpr int64_t kMs = 1000000;

TEST(FramePacer, DeadlinesKeepThePeriodWhateverThePassTook) {
  FramePacer pacer(50.0);  // 20 ms
  struct Pass {
    int64_t endsAt;  // reading at the end of the pass's work
    int64_t sleepsUntil;
  };
  const Pass passes[] = {
      {1000 * kMs, 1000 * kMs},  // the first pass sets the schedule going
      {1003 * kMs, 1020 * kMs},  // worked 3 ms: sleeps 17
      {1035 * kMs, 1040 * kMs},  // a slow pass of 15 ms still meets its deadline
      {1041 * kMs, 1060 * kMs},  // woke a little late: the schedule does not drift
      {1085 * kMs, 1080 * kMs},  // a pass of 25 ms overran: no sleep...
      {1095 * kMs, 1100 * kMs},  // ...and the next is back on the schedule
      {1180 * kMs, 1180 * kMs},  // a stall of 60 ms: a new schedule from now, no burst
      {1183 * kMs, 1200 * kMs},
  };
  for (const Pass& p : passes) EXPECT_EQ(pacer.Deadline(p.endsAt), p.sleepsUntil) << p.endsAt / kMs;
}

TEST(FramePacer, PassesThatWaitedForTheRetraceDoNotWaitAgain) {
  // A swap that waits: every pass ends a period after the last, give or
  // take the display's jitter; the deadline is never far beyond the end.
  FramePacer pacer(60.0);
  int64_t now = 5000 * kMs;
  pacer.Deadline(now);
  for (int i = 0; i < 120; ++i) {
    now += 16666667 + ((i % 3) - 1) * 200000;  // +-0.2 ms
    EXPECT_LE(pacer.Deadline(now) - now, 16666667 / 20) << i;
  }
}

TEST(FramePacer, VirtualClockIsNotPaced) {
  UseVirtualClock(1000);
  FramePacer pacer(60.0);
  for (int i = 0; i < 5; ++i) pacer.Wait();
  EXPECT_EQ(PerformanceCounter(), 1000 * kMs);
  UseRealClock();
}

TEST(FramePacer, ImplausibleRatesMeanSixtyHertz) {
  for (double hz : {0.0, -5.0, 1e9}) {
    FramePacer pacer(hz);
    pacer.Deadline(0);
    EXPECT_EQ(pacer.Deadline(1), 16666667) << hz;
  }
}

}  // namespace
}  // namespace platform
