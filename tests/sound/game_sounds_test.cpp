// The sound files the build synthesises: short, prompt, unclipped and level.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/bytes.h"
#include "platform/files.h"
#include "sound/sound_manager.h"

namespace QUILO {
namespace {

struct Decoded {
  int rate = 0;
  std::vector<float> mono;  // channels averaged by power below
  float peak = 0;
};

bool Decode(const std::string& image, Decoded& out) {
  WaveChunks w;
  if (!FindWaveChunks(reinterpret_cast<const uint8_t*>(image.data()), image.size(), w)) return false;
  const int channels = GetU16(w.fmt + 2), bits = GetU16(w.fmt + 14);
  out.rate = static_cast<int>(GetU32(w.fmt + 4));
  const int block = channels * bits / 8;
  // A partial frame at the end of the data is dropped.
  for (uint32_t at = 0; at + block <= w.dataSize; at += block) {
    double power = 0;
    for (int c = 0; c < channels; ++c) {
      const uint8_t* p = w.data + at + c * bits / 8;
      // 8-bit samples are unsigned around 128, so 56 becomes -0.5625; 16-bit ones are signed, so
      // -32768 becomes -1.
      const float v = bits == 8 ? (p[0] - 128) / 128.0f : int16_t(GetU16(p)) / 32768.0f;
      out.peak = std::max(out.peak, std::fabs(v));
      power += double(v) * v;
    }
    // The root mean square over the channels, so mono holds levels of zero or more, not a
    // waveform: 0.6 and 0 in stereo give 0.42.
    out.mono.push_back(static_cast<float>(std::sqrt(power / channels)));
  }
  return !out.mono.empty();
}

// The floor keeps silence finite, at -180 dB, where log10(0) would be minus infinity.
double Db(double v) { return 20 * std::log10(std::max(v, 1e-9)); }

TEST(GameSounds, ShortPromptUnclippedAndLevel) {
  for (int n = 0; n < kSoundChannels; ++n) {
    const std::string name = SoundFileName(n);
    std::string image;
    ASSERT_TRUE(platform::ReadWholeFile(std::string(QUILO_GAME_DIR) + "/Bin/Media/Sounds/" + name,
                                        image))
        << name;
    Decoded d;
    ASSERT_TRUE(Decode(image, d)) << name;
    const double seconds = double(d.mono.size()) / d.rate;
    EXPECT_LE(seconds, 1.5) << name;
    EXPECT_LE(Db(d.peak), -0.9) << name << " peaks too near full scale";

    // Loudest 50 ms: every effect within a few dB of the others.
    const size_t win = d.rate / 20;
    double sum = 0, loudest = 0;
    for (size_t i = 0; i < d.mono.size(); ++i) {
      sum += double(d.mono[i]) * d.mono[i];
      if (i >= win) sum -= double(d.mono[i - win]) * d.mono[i - win];
      // Dividing by i + 1 until the window fills lets a sound shorter than 50 ms be measured too.
      // Repeated adding and subtracting can round sum to just below zero, which the inner max
      // catches before the square root.
      loudest = std::max(loudest, std::sqrt(std::max(0.0, sum) / double(std::min(i + 1, win))));
    }
    EXPECT_GE(Db(loudest), -16.0) << name;
    EXPECT_LE(Db(loudest), -9.0) << name;

    // It sounds at once: above -30 dBFS within its first 15 ms.
    size_t first = 0;
    while (first < d.mono.size() && d.mono[first] < 0.0316f) ++first;
    // A sound that never reaches the threshold leaves first at the end, so its whole length is
    // held against the 15 ms.
    EXPECT_LE(double(first) / d.rate, 0.015) << name;
  }
}

}  // namespace
}  // namespace QUILO
