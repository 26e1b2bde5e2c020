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

}  // namespace platform
