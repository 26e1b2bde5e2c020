#pragma once
// Sound captured to a file through SDL's disk audio driver: 16-bit stereo
// at the mixer's rate, for commands that check what the game sounded like.
#include <cstdint>
#include <string>

namespace headless {

// Points the audio device, when it opens, at `path`.
void StartCapture(const std::string& path);

// The mixer keeps to the virtual clock, so a run faster than real time must
// let it catch up before the device closes: waits (at most `seconds`) until
// it has produced `frames`.
void WaitForMixer(int64_t frames, int seconds);

struct CaptureEnd {
  int64_t produced = 0;  // frames the mixer wrote
  long long lead = 0;    // the driver's own silence before them in the file
};
// Closes the device and measures the file.
CaptureEnd CloseCapture(const std::string& path);

}  // namespace headless
