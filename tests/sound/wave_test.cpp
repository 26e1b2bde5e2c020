// The WAV chunk walk and the loader, on small hand-made images.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/bytes.h"
#include "platform/audio.h"
#include "platform/clock.h"
#include "platform/window.h"
#include "sound/sound_manager.h"
#include "tests/sound/wave_builder.h"

namespace QUILO {
namespace {

using test::Fmt;
using test::Riff;

// Chunks are found by their tags, not their position. The first fmt chunk wins, and so does the
// first data chunk that holds any bytes.
TEST(FindWaveChunks, AcceptsAnyOrderPaddingAndSkipsEmptyData) {
  const std::string fmt = Fmt(1, 16, 22050);
  struct Case {
    const char* name;
    // A vector of pairs keeps the order given and allows the same tag twice, which the reordered
    // and repeated cases need.
    std::vector<std::pair<std::string, std::string>> chunks;
    std::string wantData;
  } cases[] = {
      {"fmt, data", {{"fmt ", fmt}, {"data", "abcd"}}, "abcd"},
      {"LIST between", {{"fmt ", fmt}, {"LIST", "INFOxxxx"}, {"data", "abcd"}}, "abcd"},
      {"data first", {{"data", "wxyz"}, {"fmt ", fmt}}, "wxyz"},
      {"odd chunk padded", {{"fmt ", fmt}, {"junk", "123"}, {"data", "ab"}}, "ab"},
      {"odd data, then fmt", {{"data", "abc"}, {"fmt ", fmt}}, "abc"},
      {"empty data skipped", {{"fmt ", fmt}, {"data", ""}, {"data", "real"}}, "real"},
      {"second fmt ignored", {{"fmt ", fmt}, {"fmt ", "short"}, {"data", "ab"}}, "ab"},
  };
  for (const Case& c : cases) {
    const std::string img = Riff(c.chunks);
    WaveChunks w;
    ASSERT_TRUE(FindWaveChunks(reinterpret_cast<const uint8_t*>(img.data()), img.size(), w))
        << c.name;
    // The size must be the chunk's own, without the filler: "abc" has to give 3 bytes, not 4.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(w.data), w.dataSize), c.wantData) << c.name;
    // The sample rate sits at byte 4 of the fmt body. For the repeated fmt this also shows that
    // the first one was kept.
    EXPECT_EQ(GetU32(w.fmt + 4), 22050u) << c.name;
  }
}

TEST(FindWaveChunks, RejectsBrokenImagesWithoutReadingPastThem) {
  const std::string fmt = Fmt(1, 16, 22050);
  std::string unpadded = Riff({{"fmt ", fmt}, {"junk", "123"}, {"data", "ab"}});
  // RIFF header 12, fmt header 8 and body 16, junk header 8 and body 3: the filler is at offset
  // 47. Without it a walk that skips to the even offset 48 lands one byte inside the data header
  // and finds no data tag.
  unpadded.erase(unpadded.begin() + 12 + 8 + 16 + 8 + 3);  // the filler byte
  // The RIFF size is brought back in line with the shorter image, so that the missing filler is
  // the only fault left.
  PutU32(reinterpret_cast<uint8_t*>(unpadded.data()) + 4, uint32_t(unpadded.size() - 8));
  std::string huge = Riff({{"fmt ", fmt}, {"LIST", "xx"}});
  // With no data chunk to stop at, a walk bounded by this claim alone would run off the end of the
  // buffer.
  PutU32(reinterpret_cast<uint8_t*>(huge.data()) + 4, 0xFFFFFFF0u);  // claims 4 GB
  std::string tiny = Riff({{"fmt ", fmt}, {"data", "ab"}});
  // Four bytes cover just the WAVE tag, so both chunks lie outside the declared size and must not
  // be found, though the buffer holds them.
  PutU32(reinterpret_cast<uint8_t*>(tiny.data()) + 4, 4);
  std::string notRiff = Riff({{"fmt ", fmt}, {"data", "ab"}});
  notRiff[0] = 'X';
  std::string notWave = Riff({{"fmt ", fmt}, {"data", "ab"}});
  notWave[8] = 'X';

  const std::pair<const char*, std::string> cases[] = {
      {"no fmt", Riff({{"data", "abcd"}})},
      {"no data", Riff({{"fmt ", fmt}})},
      {"only empty data", Riff({{"fmt ", fmt}, {"data", ""}})},
      {"fmt too short", Riff({{"fmt ", "short"}, {"data", "ab"}})},
      {"filler missing", unpadded},
      {"size beyond the file", huge},
      {"RIFF size 4", tiny},
      {"not RIFF", notRiff},
      {"not WAVE", notWave},
      {"truncated header", std::string("RIFF\x10\0\0\0WAV", 11)},
  };
  for (const auto& [name, img] : cases) {
    WaveChunks w;
    EXPECT_FALSE(FindWaveChunks(reinterpret_cast<const uint8_t*>(img.data()), img.size(), w))
        << name;
  }
}

TEST(FindWaveChunks, DataCutShortKeepsTheBytesThere) {
  std::string img = Riff({{"fmt ", Fmt(1, 16, 22050)}, {"data", "abcdef"}});
  // Both size fields still count six sample bytes, so the result has to be cut to the four that
  // remain.
  img.resize(img.size() - 2);  // the last two sample bytes never made it to disk
  WaveChunks w;
  ASSERT_TRUE(FindWaveChunks(reinterpret_cast<const uint8_t*>(img.data()), img.size(), w));
  EXPECT_EQ(w.dataSize, 4u);
}

class LoadWaveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetBackend(platform::Backend::Headless);
    platform::UseVirtualClock(1000);
    platform::CloseAudioDevice();
    Sounds().Reset();
    // A fatal failure here skips the test body, but TearDown still runs.
    ASSERT_TRUE(platform::OpenAudioDevice());
  }
  void TearDown() override {
    Sounds().Reset();
    platform::CloseAudioDevice();
  }
};

TEST_F(LoadWaveTest, ConvertsEveryFormatToTheMixerOnce) {
  const std::string dir = test::TempDir("loadwave");
  struct Case {
    int channels, bits, rate, frames;
    // Frames after conversion to 44100 Hz: frames * 44100 / rate, so 480 at 48000 give 441.
    // Refused formats leave it at 0, unchecked.
    int64_t mixerFrames;
    bool ok;
  } cases[] = {
      {1, 8, 22050, 100, 200, true},   {1, 16, 22050, 100, 200, true},
      {2, 16, 44100, 100, 100, true},  {2, 8, 11025, 10, 40, true},
      {1, 16, 48000, 480, 441, true},  {1, 24, 44100, 10, 0, false},
      {3, 16, 44100, 10, 0, false},
  };
  int channel = 0;
  for (const Case& c : cases) {
    const std::string path = dir + "/w" + std::to_string(channel) + ".wav";
    test::WriteFile(path, test::Tone(c.channels, c.bits, c.rate, c.frames));
    EXPECT_EQ(Sounds().LoadWave(channel, path), c.ok) << c.channels << "x" << c.bits;
    if (c.ok) {
      const SoundChannel& ch = Sounds().Channel(channel);
      EXPECT_EQ(platform::VoiceFrames(ch.voice), c.mixerFrames);
      EXPECT_EQ(ch.description.flags, 0x88u);
      // The description keeps the source format while the voice holds converted frames: the 48000
      // Hz case has 480 * 1 * 16 / 8 = 960 bytes here.
      EXPECT_EQ(ch.description.bufferBytes, uint32_t(c.frames * c.channels * c.bits / 8));
      EXPECT_EQ(ch.description.format.samplesPerSec, uint32_t(c.rate));
    }
    ++channel;
  }
  // Channel 0 already holds the first case's wave, and a missing file must still report failure.
  EXPECT_FALSE(Sounds().LoadWave(0, dir + "/missing.wav"));
}

}  // namespace
}  // namespace QUILO
