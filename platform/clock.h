#pragma once
// The high-resolution performance counter the game's timing reads.
//
// Two sources: the real monotonic clock, and a virtual clock that only moves
// when a driver advances it. Headless runs use the virtual one so that a whole
// match replays exactly, frame for frame, whatever the machine's speed.
#include <cstdint>

namespace platform {

// Counter reading and its ticks per second, like a hardware performance counter.
int64_t PerformanceCounter();
int64_t PerformanceFrequency();

// Switch to the virtual clock (starting at `startMs`) or back to the real one.
void UseVirtualClock(int64_t startMs = 0);
void UseRealClock();
bool IsVirtualClock();

// Move the virtual clock forward; ignored on the real clock.
void AdvanceVirtualClock(int64_t ms);
// Microsecond resolution for drivers that need finer steps than a millisecond.
void AdvanceVirtualClockMicros(int64_t us);

// Sleep on the real clock (pacing a loop); advances the virtual clock instead.
void SleepMs(int64_t ms);

// Holds a loop to a display's rate when nothing else does: a swap that does
// not wait for the retrace (a driver without vsync, a virtual X server, the
// offscreen driver) or a loop that presents nothing (a LAN machine without
// a window). Each pass sleeps to its own deadline, one period after the
// last, so the work of the pass is inside the period, not added to it. A
// pass that already waited (a swap that did) finds its deadline passed and
// does not sleep; after a stall of more than a period the schedule starts
// again from now instead of hurrying to catch up. On the virtual clock it
// does nothing: headless runs stay unpaced.
class FramePacer {
 public:
  explicit FramePacer(double hz = 60.0) { SetRate(hz); }
  void SetRate(double hz);
  void Wait();
  int64_t PeriodNs() const { return periodNs_; }

  // The schedule on its own: given the reading at the end of a pass, the
  // reading to sleep until, when the next pass starts (`now` or earlier: no
  // sleep). The first pass sets the schedule going. Nanoseconds.
  int64_t Deadline(int64_t nowNs);

 private:
  int64_t periodNs_ = 16666667;
  int64_t nextNs_ = 0;
  bool started_ = false;
};

}  // namespace platform
