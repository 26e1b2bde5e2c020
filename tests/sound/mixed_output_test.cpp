// The game's own sounds through the mixer into SDL's file-writing audio
// driver: the captured samples must be silent until a frame starts a sound
// and loud from exactly that frame on.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio.h"
#include "platform/clock.h"
#include "platform/window.h"
#include "sound/sound_manager.h"
#include "tests/temp_folder.h"

namespace QUILO {
namespace {

constexpr int64_t kFrameMs = 16;

// The capture: interleaved 16-bit stereo, no header.
std::vector<int16_t> ReadCapture(const std::string& path) {
  std::vector<int16_t> s;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return s;
  int16_t buf[4096];
  size_t n;
  while ((n = std::fread(buf, sizeof(int16_t), 4096, f)) > 0) s.insert(s.end(), buf, buf + n);
  std::fclose(f);
  return s;
}

// RMS over mixer frames [from, to) of the capture; -1 when not captured.
double Rms(const std::vector<int16_t>& s, int64_t from, int64_t to) {
  if (to * 2 > static_cast<int64_t>(s.size()) || from < 0) return -1;
  double sum = 0;
  for (int64_t i = from * 2; i < to * 2; ++i) sum += double(s[i]) * s[i];
  return std::sqrt(sum / double((to - from) * 2)) / 32768.0;
}

int64_t FirstSound(const std::vector<int16_t>& s, int64_t from, int64_t to) {
  for (int64_t i = from; i < to && i * 2 + 1 < static_cast<int64_t>(s.size()); ++i)
    if (s[i * 2] != 0 || s[i * 2 + 1] != 0) return i;
  return -1;
}

struct Capture {
  std::vector<int16_t> samples;
  std::vector<int64_t> starts;  // mixer frame of each request, in order
};

// Runs `frames` frames of 16 ms, calling play(frame) at the start of each,
// and returns what the file-writing driver captured.
template <typename Play>
Capture CaptureRun(int frames, Play play) {
  Capture c;
  const quilo_test::TempFolder folder;
  const std::string path = folder / "capture.raw";
  ::setenv("SDL_AUDIODRIVER", "disk", 1);
  ::setenv("SDL_DISKAUDIOFILE", path.c_str(), 1);
  ::setenv("SDL_DISKAUDIODELAY", "0", 1);  // the mixer keeps to the virtual clock itself
  platform::SetBackend(platform::Backend::Headless);
  platform::UseVirtualClock(1000);
  const auto oldDir = std::filesystem::current_path();
  std::filesystem::current_path(QUILO_GAME_DIR);
  Sounds().Reset();
  platform::CloseAudioDevice();
  const bool started = InitSound();
  EXPECT_TRUE(started);
  const int64_t openedMs = platform::AudioOpenedAtMs();
  for (int frame = 0; frame < frames && started; ++frame) {
    const int64_t ms = platform::PerformanceCounter() / (platform::PerformanceFrequency() / 1000);
    if (play(frame)) c.starts.push_back((ms - openedMs) * platform::kMixRate / 1000);
    platform::AdvanceVirtualClock(kFrameMs);
  }
  const int64_t endFrame = (frames * kFrameMs) * platform::kMixRate / 1000 - 1024;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (started && platform::MixedFrames() < endFrame &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  const int64_t produced = platform::CloseAudioDevice();
  Sounds().Reset();
  std::filesystem::current_path(oldDir);
  c.samples = ReadCapture(path);
  std::filesystem::remove(path);
  // Skip the driver's own lead-in, written before the mixer first ran.
  const int64_t lead = static_cast<int64_t>(c.samples.size()) / 2 - produced;
  EXPECT_GE(lead, 0);
  EXPECT_EQ(FirstSound(c.samples, 0, lead), -1);
  c.samples.erase(c.samples.begin(), c.samples.begin() + std::max<int64_t>(lead, 0) * 2);
  EXPECT_GE(produced, endFrame);
  return c;
}

TEST(MixedOutput, EventSoundsSoundFromTheFrameThatStartsThem) {
  // Frame -> event code: a drain, a flipper, a train wall.
  const std::pair<int, int32_t> events[] = {{10, 6}, {60, 10}, {90, 12}};
  const Capture c = CaptureRun(110, [&](int frame) {
    for (auto [at, code] : events)
      if (at == frame) {
        PlayEventSound(code, Vec2{});
        return true;
      }
    return false;
  });
  ASSERT_EQ(c.starts.size(), 3u);
  const std::vector<int16_t>& s = c.samples;
  const int64_t perFrame = kFrameMs * platform::kMixRate / 1000;
  const int64_t drain = c.starts[0], flip = c.starts[1], click = c.starts[2];
  // Silence before the first sound; each sound begins within a millisecond
  // of its frame (its own attack may start a few samples soft).
  EXPECT_EQ(FirstSound(s, 0, drain), -1);
  for (int64_t at : {drain, flip, click}) {
    const int64_t first = FirstSound(s, at, at + perFrame);
    EXPECT_GE(first, at);
    EXPECT_LT(first, at + 44);
    EXPECT_GT(Rms(s, at, at + perFrame), 0.02) << "frame starting at " << at;
  }
  // The drain (0.7 s) has ended before the flipper; the flipper (0.12 s)
  // before the click.
  EXPECT_EQ(FirstSound(s, drain + platform::kMixRate * 75 / 100, flip), -1);
  EXPECT_EQ(FirstSound(s, flip + platform::kMixRate * 15 / 100, click), -1);
}

TEST(MixedOutput, EverySoundAtOnceStaysUnderTheCeiling) {
  const Capture c = CaptureRun(40, [](int frame) {
    if (frame != 5) return false;
    for (int n = 0; n < kSoundChannels; ++n) PlaySound(n, Vec2{});
    return true;
  });
  int peak = 0;
  for (int16_t v : c.samples) peak = std::max(peak, std::abs(int(v)));
  EXPECT_LE(peak, 29205);  // -1 dBFS
  EXPECT_GE(peak, 26000);  // held down, not muted
}

TEST(MixedOutput, VolumeScalesTheMix) {
  // The same drain at each volume: its level follows the volume, and 0 is silence.
  const int volumes[] = {100, 50, 10, 0};
  double level[4] = {};
  for (int i = 0; i < 4; ++i) {
    platform::SetMixVolume(volumes[i]);
    int64_t at = 0;
    const Capture c = CaptureRun(40, [](int frame) {
      if (frame != 5) return false;
      PlayEventSound(6, Vec2{});
      return true;
    });
    ASSERT_EQ(c.starts.size(), 1u);
    at = c.starts[0];
    level[i] = Rms(c.samples, at, at + platform::kMixRate / 4);
  }
  platform::SetMixVolume(100);
  ASSERT_GT(level[0], 0.02);
  EXPECT_NEAR(level[1] / level[0], 0.5, 0.01);
  EXPECT_NEAR(level[2] / level[0], 0.1, 0.01);
  EXPECT_EQ(level[3], 0.0);
}

}  // namespace
}  // namespace QUILO
