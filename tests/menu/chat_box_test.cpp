// The chat line as a player uses it: T opens it, the typed text keeps the
// font's glyphs, Return sends it to the lobby (and it shows as the
// player's), Escape closes it unsent; while it is open the flipper keys
// move nothing and Escape does not ask to leave the match.
#include <gtest/gtest.h>

#include "config/game_config.h"
#include "input/input_manager.h"
#include "menu/chat_box.h"
#include "net/network.h"
#include "platform/clock.h"
#include "platform/input.h"
#include "platform/udp.h"
#include "platform/window.h"

namespace QUILO {
namespace {

constexpr uint8_t kT = 20, kReturn = 28, kEscape = 1, kLeftArrow = 203;

class ChatBoxTest : public ::testing::Test {
 protected:
  NetworkManager net_;
  InputManager in_;
  void SetUp() override {
    platform::SetBackend(platform::Backend::Headless);
    platform::UdpSetDisabled(true);
    static int64_t start = 0;
    start += 1000000;
    platform::UseVirtualClock(start);
    platform::ResetInputDevices();
    in_.Init();
    net_.SetLocalName("Ana");
    net_.AnnounceLobby(GetMatchSettings(0, 4, 180, 1));
  }
  void TearDown() override {
    GameChat().Close(in_);
    net_.LeaveLobby();
    net_.SetLocalName("");
    platform::ResetInputDevices();
    platform::UseRealClock();
  }
  // One lobby frame, with `code` pressed for it (0: none).
  void Frame(uint8_t code = 0) {
    if (code) platform::InjectKey(code, true);
    MenuKeys keys = in_.MenuKeysNow();
    GameChat().Frame(net_, in_, ChatPlace::kLobby, &keys);
    lastKeys_ = keys;
    if (code) platform::InjectKey(code, false);
    net_.Update();
    net_.Receive();
    platform::AdvanceVirtualClock(16);
  }
  MenuKeys lastKeys_;
};

TEST_F(ChatBoxTest, TypedLineGoesOutCleanedAndShowsAsThePlayers) {
  const size_t before = net_.ChatLog().size();
  Frame(kT);
  ASSERT_TRUE(GameChat().IsOpen());
  platform::InjectText("one more? a/b");
  Frame();
  EXPECT_EQ(GameChat().Typed(), "one more? ab");
  Frame(kReturn);
  EXPECT_FALSE(GameChat().IsOpen());
  EXPECT_FALSE(lastKeys_.select);  // the screen never saw that Return
  Frame();
  ASSERT_EQ(net_.ChatLog().size(), before + 1);
  EXPECT_EQ(net_.ChatLog().back().text, "one more? ab");
  EXPECT_EQ(ShownName(net_, net_.ChatLog().back().slot), "Ana");
}

TEST_F(ChatBoxTest, EscapeClosesUnsent) {
  const size_t before = net_.ChatLog().size();
  Frame(kT);
  platform::InjectText("never mind");
  Frame();
  Frame(kEscape);
  EXPECT_FALSE(GameChat().IsOpen());
  EXPECT_FALSE(lastKeys_.back);
  Frame();
  EXPECT_EQ(net_.ChatLog().size(), before);
}

TEST_F(ChatBoxTest, WhileTypingTheFlippersAndEscapeAreText) {
  in_.SetTyping(true);
  platform::InjectKey(kLeftArrow, true);
  platform::InjectKey(kEscape, true);
  const PlayerControls c = in_.PlayerControlsNow();
  EXPECT_EQ(c.flipperCommandCount, 0);
  EXPECT_EQ(c.controlState, ControlState::kPlaying);
  in_.SetTyping(false);
  platform::InjectKey(kEscape, false);
  const PlayerControls after = in_.PlayerControlsNow();
  EXPECT_EQ(after.flipperCommandCount, 1);  // the held flipper moves once the line is closed
}

}  // namespace
}  // namespace QUILO
