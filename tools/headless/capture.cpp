/*
 * Sends the game's sound to a file and measures what landed there. StartCapture has to run before
 * the audio device opens, since SDL picks its driver then; WaitForMixer gives the mixer real time
 * to reach a frame count, and CloseCapture closes the device before it sizes the file.
 */
#include "tools/headless/capture.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "platform/audio.h"

namespace headless {

void StartCapture(const std::string& path) {
  ::setenv("SDL_AUDIODRIVER", "disk", 1);
  ::setenv("SDL_DISKAUDIOFILE", path.c_str(), 1);
  ::setenv("SDL_DISKAUDIODELAY", "0", 1);  // the mixer keeps to the virtual clock itself
}

void WaitForMixer(int64_t frames, int seconds) {
  if (!platform::AudioDeviceOpen()) return;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (platform::MixedFrames() < frames && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

CaptureEnd CloseCapture(const std::string& path) {
  CaptureEnd end;
  end.produced = platform::CloseAudioDevice();
  if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
    std::fseek(f, 0, SEEK_END);
    // A 16-bit stereo frame takes 4 bytes: a 4096-byte file holds 1024 frames, so with 1000
    // produced the lead is 24.
    end.lead = std::ftell(f) / 4 - end.produced;
    std::fclose(f);
  }
  return end;
}

}  // namespace headless
