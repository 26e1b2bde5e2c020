// What plays for each request, watched through the headless recorder.
#include "sound/sound_manager.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/random.h"
#include "sim/match/world.h"
#include "platform/audio.h"
#include "platform/clock.h"
#include "platform/window.h"
#include "tests/sound/wave_builder.h"

namespace QUILO {
namespace {

class SoundTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetBackend(platform::Backend::Headless);
    platform::UseVirtualClock(1000);
    platform::CloseAudioDevice();
    platform::KeepRecordedPlays(true);
    Sounds().Reset();
    oldDir_ = std::filesystem::current_path();
  }
  void TearDown() override {
    std::filesystem::current_path(oldDir_);
    Sounds().Reset();
    platform::CloseAudioDevice();
  }
  bool StartIn(const std::string& dir) {
    std::filesystem::current_path(dir);
    return InitSound();
  }
  // The sounds started since the last call; the clock then moves past every
  // test sound (10 ms each) so the next request finds its voice free.
  std::vector<int32_t> Played() {
    std::vector<int32_t> out;
    for (const auto& p : platform::RecordedPlays()) out.push_back(p.tag);
    platform::ClearRecordedPlays();
    platform::AdvanceVirtualClock(50);
    return out;
  }
  std::filesystem::path oldDir_;
};

using Numbers = std::vector<int32_t>;

TEST_F(SoundTest, EventCodesPickTheirSoundsWithTheirOwnStream) {
  ASSERT_TRUE(StartIn(test::GameFolder("events")));
  struct Case {
    int32_t code;
    int32_t first, variants;  // variants 0: nothing plays
  } cases[] = {{6, 0, 1},  {9, 9, 4},  {10, 13, 5}, {12, 5, 1}, {13, 6, 3},
               {14, 18, 1}, {7, 0, 0}, {8, 0, 0},   {11, 0, 0}, {0, 0, 0}, {-3, 0, 0}};
  for (const Case& c : cases) {
    for (uint32_t seed : {1u, 77u, 4242u}) {
      RandomStream mine(seed);
      int32_t expect = c.first;
      if (c.variants > 1) expect += mine.Next() % c.variants;
      RandomStream& variants = Sounds().VariantStream();
      variants.Seed(seed);
      PlayEventSound(c.code, Vec2{10, 20});
      // Only a choice among variants draws, and exactly once, from the
      // sound's own stream.
      EXPECT_EQ(variants.State(), mine.State()) << "code " << c.code;
      EXPECT_EQ(Played(), c.variants ? Numbers{expect} : Numbers{}) << "code " << c.code;
    }
  }
}

TEST_F(SoundTest, ChimesByLevelAndTheCountdown) {
  ASSERT_TRUE(StartIn(test::GameFolder("chimes")));
  struct Chime {
    int32_t code, level;
    Numbers want;
  } chimes[] = {{11, 0, {1}},  {11, 1, {1}},  {11, 2, {2}},  {11, 3, {3}}, {11, 4, {4}},
                {11, 9, {4}},  {11, -1, {4}}, {12, 0, {}},   {6, 2, {}}};
  for (const Chime& c : chimes) {
    PlayBumperChime(c.code, c.level, Vec2{});
    EXPECT_EQ(Played(), c.want) << c.code << "/" << c.level;
  }
  const std::pair<int, Numbers> counts[] = {{5, {19}}, {4, {20}}, {3, {21}}, {2, {22}},
                                            {1, {23}}, {0, {24}}, {6, {}},   {255, {}}};
  for (const auto& [seconds, want] : counts) {
    PlayCountdown(static_cast<uint8_t>(seconds));
    EXPECT_EQ(Played(), want) << seconds;
  }
  for (int32_t n : {-1, 25}) {
    PlaySound(n, Vec2{});
    EXPECT_EQ(Played(), Numbers{}) << n;
  }
}

TEST_F(SoundTest, ASoundStillPlayingIsNotStartedAgain) {
  ASSERT_TRUE(StartIn(test::GameFolder("busy")));
  PlaySound(5, Vec2{});
  platform::AdvanceVirtualClock(5);
  PlaySound(5, Vec2{});  // 5 of its 10 ms still to go: ignored
  PlaySound(6, Vec2{});  // another sound is free
  platform::AdvanceVirtualClock(6);
  PlaySound(5, Vec2{});  // finished: starts again from the beginning
  const auto plays = platform::RecordedPlays();
  ASSERT_EQ(plays.size(), 3u);
  EXPECT_EQ(plays[0].tag, 5);
  EXPECT_EQ(plays[1].tag, 6);
  EXPECT_EQ(plays[2].tag, 5);
  EXPECT_EQ(plays[2].ms - plays[0].ms, 11);
}

// A long headless run that never reads the starts keeps none of them.
TEST_F(SoundTest, StartsAreKeptOnlyForAReader) {
  ASSERT_TRUE(StartIn(test::GameFolder("busy")));
  platform::KeepRecordedPlays(false);
  for (int i = 0; i < 1000; ++i) {
    PlaySound(5, Vec2{});
    platform::AdvanceVirtualClock(20);
  }
  EXPECT_TRUE(platform::RecordedPlays().empty());
  platform::KeepRecordedPlays(true);
  PlaySound(5, Vec2{});
  EXPECT_EQ(platform::RecordedPlays().size(), 1u);
}

TEST_F(SoundTest, AnyFailedFileSilencesEverySound) {
  const char* broken[] = {"Count3.wav", "Chime1.wav", "CountEnd.wav"};
  for (const char* file : broken) {
    Sounds().Reset();
    platform::CloseAudioDevice();
    EXPECT_FALSE(StartIn(test::GameFolder("missing", file))) << file;
    for (int n = 0; n < kSoundChannels; ++n) PlaySound(n, Vec2{});
    PlayEventSound(6, Vec2{});
    PlayEventSound(10, Vec2{});
    PlayBumperChime(11, 0, Vec2{});
    PlayCountdown(3);
    EXPECT_EQ(Played(), Numbers{}) << file;
  }
  // A format the mixer refuses counts as a failed file.
  Sounds().Reset();
  platform::CloseAudioDevice();
  const std::string dir = test::GameFolder("refused");
  test::WriteFile(dir + "/Bin/Media/Sounds/flipper2.wav", test::Tone(1, 24, 44100, 100));
  EXPECT_FALSE(StartIn(dir));
  PlaySound(1, Vec2{});
  EXPECT_EQ(Played(), Numbers{});
}

TEST_F(SoundTest, FileNamesMatchInAnyCase) {
  // A folder copied from a system that ignores case still loads.
  const std::string dir = test::GameFolder("case");
  std::filesystem::rename(dir + "/Bin/Media/Sounds/kaBoom.wav", dir + "/Bin/Media/Sounds/KABOOM.WAV");
  std::filesystem::rename(dir + "/Bin/Media", dir + "/Bin/media");
  EXPECT_TRUE(StartIn(dir));
}

}  // namespace
}  // namespace QUILO
