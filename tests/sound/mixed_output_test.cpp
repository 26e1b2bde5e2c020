// The game's own sounds through the mixer into SDL's file-writing audio
// driver: the captured samples must be silent until a frame starts a sound
// and loud from exactly that frame on.
#include <gtest/gtest.h>
#include <unistd.h>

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
#include "sim/outward.h"
#include "sound/sound_manager.h"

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

TEST(MixedOutput, EventSoundsSoundFromTheFrameThatStartsThem) {
  const std::string capture = (std::filesystem::temp_directory_path() /
                               ("quilo-capture-" + std::to_string(::getpid()) + ".raw"))
                                  .string();
  ::setenv("SDL_AUDIODRIVER", "disk", 1);
  ::setenv("SDL_DISKAUDIOFILE", capture.c_str(), 1);
  ::setenv("SDL_DISKAUDIODELAY", "0", 1);  // the mixer keeps to the virtual clock itself
  platform::SetBackend(platform::Backend::Headless);
  platform::UseVirtualClock(1000);
  const auto oldDir = std::filesystem::current_path();
  std::filesystem::current_path(QUILO_GAME_DIR);
  Sounds().Reset();
  ASSERT_TRUE(InitSound());
  const int64_t openedMs = platform::AudioOpenedAtMs();

  // Frame -> event code: a drain, a flipper, a train wall.
  const std::pair<int, int32_t> events[] = {{10, 6}, {60, 10}, {90, 12}};
  const int kFrames = 110;
  std::vector<int64_t> startMs;
  for (int frame = 0; frame < kFrames; ++frame) {
    for (auto [at, code] : events)
      if (at == frame) {
        startMs.push_back(platform::PerformanceCounter() / 1000);
        sim_out::PlayEventSound(code, Vec2{});
      }
    platform::AdvanceVirtualClock(kFrameMs);
  }
  const int64_t endFrame = (kFrames * kFrameMs) * platform::kMixRate / 1000 - 1024;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (platform::MixedFrames() < endFrame && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  platform::CloseAudioDevice();
  Sounds().Reset();
  Outward() = SimOutward{};
  std::filesystem::current_path(oldDir);

  const std::vector<int16_t> s = ReadCapture(capture);
  std::filesystem::remove(capture);
  ASSERT_GE(static_cast<int64_t>(s.size()) / 2, endFrame);
  ASSERT_EQ(startMs.size(), 3u);
  auto mixerFrame = [&](int64_t ms) { return (ms - openedMs) * platform::kMixRate / 1000; };
  const int64_t perFrame = kFrameMs * platform::kMixRate / 1000;

  const int64_t drain = mixerFrame(startMs[0]);
  const int64_t flip = mixerFrame(startMs[1]);
  const int64_t click = mixerFrame(startMs[2]);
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

}  // namespace
}  // namespace QUILO
