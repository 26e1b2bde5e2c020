/*
 * Drives Stopwatch with a virtual clock, so each reading is exact: Elapsed gives zero up to and
 * including the period, then only the milliseconds beyond it.
 */
#include "core/stopwatch.h"

#include <gtest/gtest.h>

#include "platform/clock.h"

namespace QUILO {
namespace {

class StopwatchTest : public ::testing::Test {
 protected:
  void SetUp() override { platform::UseVirtualClock(50000); }
  // The clock is global to the process, so a later test would otherwise inherit the frozen time.
  void TearDown() override { platform::UseRealClock(); }
};

TEST_F(StopwatchTest, ZeroRightAfterStartAndRestart) {
  Stopwatch w;
  EXPECT_EQ(w.Elapsed(), 0u);
  platform::AdvanceVirtualClock(25);
  EXPECT_EQ(w.Elapsed(), 25u);
  w.Restart();
  EXPECT_EQ(w.Elapsed(), 0u);
}

TEST_F(StopwatchTest, PeriodReportsOnlyBeyondIt) {
  struct Case { int64_t after; uint32_t expected; };
  for (Case c : {Case{999, 0}, Case{1000, 0}, Case{1001, 1}, Case{1500, 500}}) {
    platform::UseVirtualClock(50000);
    Stopwatch w(1000);
    platform::AdvanceVirtualClock(c.after);
    EXPECT_EQ(w.Elapsed(), c.expected) << "after " << c.after << " ms";
  }
}

TEST_F(StopwatchTest, AllOnesPeriodIsMinusOneInConstructorButHugeInRestart) {
  // The constructor takes all ones as a signed -1, while Restart below keeps it as 4294967295, a
  // period that 1000000 ms does not reach.
  Stopwatch w(0xFFFFFFFFu);
  EXPECT_EQ(w.PeriodMs(), -1);
  // e <= -1 never holds, so even at once the stopwatch reports e + 1.
  EXPECT_EQ(w.Elapsed(), 1u);
  platform::AdvanceVirtualClock(10);
  EXPECT_EQ(w.Elapsed(), 11u);

  w.Restart(0xFFFFFFFFu);
  EXPECT_EQ(w.PeriodMs(), 4294967295LL);
  platform::AdvanceVirtualClock(1000000);
  EXPECT_EQ(w.Elapsed(), 0u);
}

TEST_F(StopwatchTest, RestartKeepsPeriodAndSubMillisecondReadsAreZero) {
  Stopwatch w(100);
  platform::AdvanceVirtualClock(300);
  w.Restart();
  EXPECT_EQ(w.PeriodMs(), 100);
  platform::AdvanceVirtualClockMicros(100900);
  EXPECT_EQ(w.Elapsed(), 0u);  // 100.9 ms truncates to 100: not beyond the period
  // The fractions add up: 100.9 + 0.2 = 101.1 ms, which truncates to 101, one beyond the period.
  platform::AdvanceVirtualClockMicros(200);
  EXPECT_EQ(w.Elapsed(), 1u);
}

TEST_F(StopwatchTest, ElapsedKeepsLowBitsAndSecondsStayPositive) {
  Stopwatch w;
  // Elapsed returns 32 bits, so 2^32 + 7 ms reads as 7.
  platform::AdvanceVirtualClock((int64_t{1} << 32) + 7);
  EXPECT_EQ(w.Elapsed(), 7u);
  // 0x80000000 would turn negative if it passed through a signed 32-bit value.
  EXPECT_DOUBLE_EQ(Stopwatch::ToSeconds(0x80000000u), 2147483.648);
}

}  // namespace
}  // namespace QUILO
