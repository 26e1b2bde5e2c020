// The OPTIONS screen driven by keys as a player presses them: a flipper's
// new key moves it and the old one no longer does, a key already in use
// is refused with a word, Escape leaves a place as it was, Backspace
// empties it, Defaults brings the first keys back, and a name takes only
// what the font draws.
#include <gtest/gtest.h>

#include "config/options.h"
#include "input/input_manager.h"
#include "menu/options_screen.h"
#include "platform/clock.h"
#include "platform/input.h"
#include "platform/window.h"
#include "net/network_manager.h"

namespace QUILO {
namespace {

constexpr uint8_t kA = 30, kLeftArrow = 203, kLeftCtrl = 29, kEscape = 1, kBackspace = 14, kReturn = 28,
                  kDown = 208;

class OptionsScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetBackend(platform::Backend::Headless);
    platform::UseVirtualClock(1000);
    platform::ResetInputDevices();
    in_.Init();
    UseOptionsFile("");  // nothing of a player's is read or written here
    ApplyOptions(CurrentOptions(), net_, in_);
    screen_.Enter();
  }
  void TearDown() override {
    platform::SetTextInput(false);
    platform::ResetInputDevices();
    ForgetCurrentOptions();
    platform::UseRealClock();
  }
  // One frame with `code` pressed (and released before the next).
  void Press(uint8_t code) {
    platform::InjectKey(code, true);
    Step();
    platform::InjectKey(code, false);
    Step();
  }
  void Step() { screen_.Frame(in_.MenuKeysNow(), in_.MouseStateNow(), false); }
  // The left flipper's command while `code` is held, then released.
  bool LeftFlipperMovesWith(uint8_t code) {
    platform::InjectKey(code, true);
    const PlayerControls down = in_.PlayerControlsNow();
    platform::InjectKey(code, false);
    in_.PlayerControlsNow();
    return down.flipperCommandCount == 1 && down.flipperCommands[0] == kFlipperLeftUp;
  }
  NetworkManager net_;
  InputManager in_;
  OptionsScreen screen_{net_, in_};
};

TEST_F(OptionsScreenTest, ANewKeyMovesTheFlipperAndTheOldOneNoLonger) {
  ASSERT_TRUE(LeftFlipperMovesWith(kLeftArrow));
  Press(kReturn);  // the left flipper's first place
  ASSERT_TRUE(screen_.Capturing());
  Press(kA);
  EXPECT_FALSE(screen_.Capturing());
  EXPECT_EQ(CurrentOptions().flippers[0].keys[0], kA);
  EXPECT_TRUE(LeftFlipperMovesWith(kA));
  EXPECT_FALSE(LeftFlipperMovesWith(kLeftArrow));
  EXPECT_TRUE(LeftFlipperMovesWith(kLeftCtrl));  // the second place kept its key
}

TEST_F(OptionsScreenTest, AKeyInUseIsRefusedWithAWord) {
  Press(kDown);    // the right flipper's row
  Press(kReturn);  // its first place
  Press(kLeftCtrl);
  EXPECT_TRUE(screen_.Capturing());
  EXPECT_NE(screen_.Message().find("already moves the left flipper"), std::string::npos) << screen_.Message();
  Press(kEscape);
  EXPECT_FALSE(screen_.Capturing());
  EXPECT_EQ(CurrentOptions().flippers[1], DefaultFlipperBinding(1));
  Press(kReturn);
  Press(kEscape);  // Escape itself is never a flipper's
  EXPECT_EQ(CurrentOptions().flippers[1], DefaultFlipperBinding(1));
}

TEST_F(OptionsScreenTest, BackspaceClearsAndDefaultsRestores) {
  Press(kReturn);
  Press(kBackspace);
  EXPECT_EQ(CurrentOptions().flippers[0].keys[0], kNoKey);
  EXPECT_FALSE(LeftFlipperMovesWith(kLeftArrow));
  Press(kDown);
  Press(kDown);  // Defaults
  Press(kReturn);
  EXPECT_EQ(CurrentOptions().flippers[0], DefaultFlipperBinding(0));
  EXPECT_TRUE(LeftFlipperMovesWith(kLeftArrow));
  EXPECT_EQ(in_.GetFlipperBinding(0), DefaultFlipperBinding(0));
}

TEST_F(OptionsScreenTest, TheControllerAloneBindsAButtonByPressingIt) {
  auto press = [&](platform::pad::Button b) {
    platform::InjectPadButton(0, b, true);
    Step();
    platform::InjectPadButton(0, b, false);
    Step();
  };
  auto leftMovesWith = [&](platform::pad::Button b) {
    platform::InjectPadButton(0, b, true);
    const PlayerControls down = in_.PlayerControlsNow();
    platform::InjectPadButton(0, b, false);
    in_.PlayerControlsNow();
    return down.flipperCommandCount == 1 && down.flipperCommands[0] == kFlipperLeftUp;
  };
  ASSERT_TRUE(leftMovesWith(platform::pad::kLeftShoulder));
  press(platform::pad::kDpadRight);
  press(platform::pad::kDpadRight);  // the first controller place
  press(platform::pad::kA);
  ASSERT_TRUE(screen_.Capturing());
  press(platform::pad::kStart);  // Start is no flipper's: it empties the place
  EXPECT_EQ(CurrentOptions().flippers[0].pads[0], kNoPadInput);
  press(platform::pad::kA);
  press(platform::pad::kRightShoulder);  // the right flipper's
  EXPECT_TRUE(screen_.Capturing());
  EXPECT_NE(screen_.Message().find("already moves the right flipper"), std::string::npos) << screen_.Message();
  press(platform::pad::kY);
  EXPECT_FALSE(screen_.Capturing());
  EXPECT_EQ(CurrentOptions().flippers[0].pads[0], platform::pad::kY);
  EXPECT_TRUE(leftMovesWith(platform::pad::kY));
  EXPECT_FALSE(leftMovesWith(platform::pad::kLeftShoulder));
}

TEST_F(OptionsScreenTest, RecordingsTurnOffAndOnWithReturnOrTheArrows) {
  for (int i = 0; i < 7; ++i) Press(kDown);  // the recordings' row
  ASSERT_TRUE(CurrentOptions().recordings);
  Press(kReturn);
  EXPECT_FALSE(CurrentOptions().recordings);
  Press(kLeftArrow);
  EXPECT_TRUE(CurrentOptions().recordings);
}

TEST_F(OptionsScreenTest, ANameTakesOnlyTheFontsGlyphs) {
  for (int i = 0; i < 6; ++i) Press(kDown);  // the name's row
  Press(kReturn);
  ASSERT_TRUE(screen_.EditingName());
  platform::InjectText("Ana/\xc3\xa9 Bo! the very long name");
  Step();
  EXPECT_EQ(CurrentOptions().name, "Ana Bo! the very");
  EXPECT_NE(screen_.Message(), "");
  Press(kBackspace);
  Press(kReturn);
  EXPECT_FALSE(screen_.EditingName());
  EXPECT_EQ(CurrentOptions().name, "Ana Bo! the ver");
}

}  // namespace
}  // namespace QUILO
