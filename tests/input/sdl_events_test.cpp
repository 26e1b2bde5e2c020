// The real backend's devices read SDL's keyboard, mouse and game controller
// events, which the window's message pump leaves queued for them.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <utility>
#include <vector>

#include "app/frames.h"
#include "app/shell.h"
#include "input/input_manager.h"
#include "match/match_manager.h"
#include "net/network_manager.h"
#include "menu/menu_manager.h"
#include "sim/match/world.h"
#include "platform/clock.h"
#include "platform/input.h"
#include "platform/udp.h"
#include "platform/window.h"

namespace QUILO {
namespace {

void PushKey(SDL_Scancode code, bool down) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.scancode = code;
  SDL_PushEvent(&e);
}

void PushMotion(int dx, int dy) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.xrel = dx;
  e.motion.yrel = dy;
  SDL_PushEvent(&e);
}

void PushButton(Uint8 button, bool down) {
  SDL_Event e{};
  e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.button = button;
  e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  SDL_PushEvent(&e);
}

TEST(SdlInput, WindowPumpLeavesInputEventsForTheDevices) {
  ::setenv("SDL_VIDEODRIVER", "dummy", 1);
  platform::SetBackend(platform::Backend::Real);
  ASSERT_TRUE(platform::CreateMainWindow("QUILO", 800, 600));
  platform::ResetInputDevices();
  InputManager in;
  ASSERT_TRUE(in.Init());

  PushKey(SDL_SCANCODE_RETURN, true);
  PushButton(SDL_BUTTON_RIGHT, true);
  PushMotion(30, 40);
  // The pump takes only window messages: nothing of the above is one.
  platform::Message m;
  while (platform::PeekMessage(m)) {
  }
  EXPECT_TRUE(in.MenuKeysNow().select);
  MouseState s = in.MouseStateNow();
  EXPECT_TRUE(s.rightDown);
  EXPECT_EQ(s.cursorX, 30);
  EXPECT_EQ(s.cursorY, -40);

  PushKey(SDL_SCANCODE_RETURN, false);
  PushKey(SDL_SCANCODE_RCTRL, true);
  PushButton(SDL_BUTTON_RIGHT, false);
  PushButton(SDL_BUTTON_LEFT, true);
  EXPECT_FALSE(in.MenuKeysNow().select);
  EXPECT_TRUE(in.KeyDown(platform::key::kRightCtrl));
  s = in.MouseStateNow();
  EXPECT_TRUE(s.rightReleased);
  EXPECT_TRUE(s.leftDown);

  platform::ResetInputDevices();
  platform::DestroyMainWindow();
  platform::SetBackend(platform::Backend::Headless);
}

// The real backend under SDL's dummy video driver, with a controller that
// SDL's virtual joystick plays: plugged in after the devices started, as a
// player plugs one in while the game runs.
class VirtualPadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("SDL_VIDEODRIVER", "dummy", 1);
    platform::SetBackend(platform::Backend::Real);
    platform::UseVirtualClock(5000);
    ASSERT_TRUE(platform::CreateMainWindow("QUILO", 800, 600));
    platform::ResetInputDevices();
    ASSERT_TRUE(in_.Init());
    sent.clear();
    Plug();
  }
  void TearDown() override {
    Unplug();
    platform::ResetInputDevices();
    platform::DestroyMainWindow();
    platform::SetBackend(platform::Backend::Headless);
    platform::UseRealClock();
  }
  void Plug() {
    device_ = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                        SDL_CONTROLLER_BUTTON_MAX, 0);
    ASSERT_GE(device_, 0) << SDL_GetError();
    stick_ = SDL_JoystickOpen(device_);
    ASSERT_NE(stick_, nullptr) << SDL_GetError();
  }
  void Unplug() {
    if (stick_) SDL_JoystickClose(stick_);
    stick_ = nullptr;
    if (device_ >= 0) SDL_JoystickDetachVirtual(device_);
    device_ = -1;
  }
  void Button(SDL_GameControllerButton b, bool down) { SDL_JoystickSetVirtualButton(stick_, b, down); }
  void Axis(SDL_GameControllerAxis a, int16_t v) { SDL_JoystickSetVirtualAxis(stick_, a, v); }
  // The virtual joystick's raw axis spans the whole range; the controller
  // reads a trigger at its lowest as released.
  void Trigger(SDL_GameControllerAxis a, bool pulled) { Axis(a, pulled ? 32767 : -32768); }
  std::vector<uint8_t> Flip() {
    sent.clear();
    const PlayerControls c = in_.PlayerControlsNow();
    sent.assign(c.flipperCommands, c.flipperCommands + c.flipperCommandCount);
    return sent;
  }

  static inline std::vector<uint8_t> sent;
  InputManager in_;
  int device_ = -1;
  SDL_Joystick* stick_ = nullptr;
};

TEST_F(VirtualPadTest, ShouldersAndTriggersPressAndReleaseBothFlippers) {
  using Cmds = std::vector<uint8_t>;
  Flip();  // the controller is announced and opened
  Button(SDL_CONTROLLER_BUTTON_LEFTSHOULDER, true);
  EXPECT_EQ(Flip(), (Cmds{kFlipperLeftUp}));
  Trigger(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, true);
  EXPECT_EQ(Flip(), (Cmds{kFlipperRightUp}));
  EXPECT_EQ(Flip(), Cmds{});
  Button(SDL_CONTROLLER_BUTTON_LEFTSHOULDER, false);
  Trigger(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, false);
  EXPECT_EQ(Flip(), (Cmds{kFlipperRightDown, kFlipperLeftDown}));

  Trigger(SDL_CONTROLLER_AXIS_TRIGGERLEFT, true);
  Button(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, true);
  EXPECT_EQ(Flip(), (Cmds{kFlipperRightUp, kFlipperLeftUp}));
  // Pulled out with both held: the flippers come down.
  Unplug();
  EXPECT_EQ(Flip(), (Cmds{kFlipperRightDown, kFlipperLeftDown}));
  // Plugged in again, it plays again.
  Plug();
  Flip();
  Button(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, true);
  EXPECT_EQ(Flip(), (Cmds{kFlipperRightUp}));
}

TEST_F(VirtualPadTest, WalksTheMainMenu) {
  platform::UdpSetDisabled(true);
  MatchWorld world;
  NetworkManager net;
  MenuManager menu{world, net, in_};
  MatchManager match{world, net, in_};
  ParseMenuDescription(menu.widgets,
                       "button 0 100 312 90 -900 100 -900 100 none main buttonCreateGame ; "
                       "button 0 0 312 90 -900 0 -900 0 none main buttonCredits ; "
                       "button 0 -100 312 90 -900 -100 -900 -100 none main buttonQuitGame ; "
                       "button -340 -320 177 96 -340 -700 -340 -700 none create buttonReturnToMenu ; "
                       "button 340 -320 207 128 340 -700 340 -700 none create buttonStartGame ; "
                       "button -340 -320 177 96 -340 -700 -340 -700 none credit buttonReturnToMenu d");
  menu.widgets.screen = kScreenMain;
  selectedWidget = 0;
  auto frames = [&](int n) {
    for (int i = 0; i < n; ++i) {
      EXPECT_EQ(MenuPass(menu, match), kModeMenu);
      platform::AdvanceVirtualClock(16);
    }
  };
  // A press held for a few frames, then the slide it starts let run out.
  auto press = [&](auto set, auto unset) {
    set();
    frames(3);
    unset();
    frames(3);
    for (int i = 0; i < 200 && menu.transitionActive; ++i) frames(1);
  };
  auto button = [&](SDL_GameControllerButton b) {
    press([&] { Button(b, true); }, [&] { Button(b, false); });
  };
  frames(2);

  // The stick down, held over: one move, to Credits; A takes it.
  press([&] { Axis(SDL_CONTROLLER_AXIS_LEFTY, 32767); }, [&] { Axis(SDL_CONTROLLER_AXIS_LEFTY, 0); });
  EXPECT_EQ(selectedWidget, 1);
  button(SDL_CONTROLLER_BUTTON_A);
  EXPECT_EQ(menu.widgets.screen, kScreenCredits);
  // Start goes back to the main menu, whose focus is on Create Game again;
  // the d-pad goes down the column and the stick and the d-pad climb it.
  button(SDL_CONTROLLER_BUTTON_START);
  EXPECT_EQ(menu.widgets.screen, kScreenMain);
  EXPECT_EQ(selectedWidget, 0);
  button(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
  button(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
  EXPECT_EQ(selectedWidget, 2);
  press([&] { Axis(SDL_CONTROLLER_AXIS_LEFTY, -32768); }, [&] { Axis(SDL_CONTROLLER_AXIS_LEFTY, 0); });
  EXPECT_EQ(selectedWidget, 1);
  button(SDL_CONTROLLER_BUTTON_DPAD_UP);
  EXPECT_EQ(selectedWidget, 0);
  button(SDL_CONTROLLER_BUTTON_A);
  EXPECT_EQ(menu.widgets.screen, kScreenCreate);
  // B backs out of the create screen; on the main menu it does nothing.
  button(SDL_CONTROLLER_BUTTON_B);
  EXPECT_EQ(menu.widgets.screen, kScreenMain);
  button(SDL_CONTROLLER_BUTTON_B);
  EXPECT_EQ(menu.widgets.screen, kScreenMain);
  platform::UdpSetDisabled(false);
}

// Alt+Return and F11 through SDL's key events and the shell's loop: the
// window goes to desktop full screen and back to its 800 x 600, and the
// Return of Alt+Return chooses nothing.
TEST(SdlWindow, FullScreenKeysSwitchTheWindow) {
  ::setenv("SDL_VIDEODRIVER", "dummy", 1);
  platform::SetBackend(platform::Backend::Real);
  ASSERT_TRUE(platform::CreateMainWindow("QUILO", 800, 600));
  platform::ResetInputDevices();
  InputManager in;
  ASSERT_TRUE(in.Init());
  auto* window = static_cast<SDL_Window*>(platform::NativeWindow());

  int chosen = 0;
  ShellHooks hooks;
  hooks.menuFrame = [&] {
    chosen += in.MenuKeysNow().select;
    return kModeMenu;
  };
  hooks.takeFullScreenRequest = [&in] { return in.TakeFullScreenRequest(); };
  auto pass = [&](std::vector<std::pair<SDL_Scancode, bool>> keys) {
    for (auto [code, down] : keys) PushKey(code, down);
    int n = 0;
    hooks.afterPass = [&n] {
      if (++n == 2) platform::PostQuitMessage(0);
    };
    RunModeLoop(hooks);
  };
  pass({{SDL_SCANCODE_LALT, true}, {SDL_SCANCODE_RETURN, true}});
  EXPECT_TRUE(platform::IsFullScreen());
  EXPECT_TRUE(SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP);
  EXPECT_EQ(chosen, 0);
  pass({{SDL_SCANCODE_RETURN, false}, {SDL_SCANCODE_LALT, false}, {SDL_SCANCODE_F11, true}});
  EXPECT_FALSE(platform::IsFullScreen());
  int w = 0, h = 0;
  SDL_GetWindowSize(window, &w, &h);
  EXPECT_EQ(std::make_pair(w, h), std::make_pair(800, 600));
  pass({{SDL_SCANCODE_F11, false}, {SDL_SCANCODE_RETURN, true}});
  EXPECT_FALSE(platform::IsFullScreen());
  EXPECT_EQ(chosen, 1);

  platform::ResetInputDevices();
  platform::DestroyMainWindow();
  platform::SetBackend(platform::Backend::Headless);
}

}  // namespace
}  // namespace QUILO

namespace QUILO {
namespace {

TEST(SdlWindow, PictureFitsAnyWindowWithBlackBars) {
  struct Case {
    int w, h;
    platform::PictureRect expected;
  };
  const Case cases[] = {
      {800, 600, {0, 0, 800, 600}},        // the first window: exact
      {1600, 900, {200, 0, 1200, 900}},    // wide: bars left and right
      {1000, 1000, {0, 125, 1000, 750}},   // tall: bars above and below
      {1281, 960, {0, 0, 1280, 960}},      // a pixel too wide is no bar
  };
  for (const Case& c : cases) {
    const platform::PictureRect r = platform::FitPicture(c.w, c.h, 1024, 768);
    EXPECT_EQ(r.x, c.expected.x) << c.w << "x" << c.h;
    EXPECT_EQ(r.y, c.expected.y) << c.w << "x" << c.h;
    EXPECT_EQ(r.w, c.expected.w) << c.w << "x" << c.h;
    EXPECT_EQ(r.h, c.expected.h) << c.w << "x" << c.h;
  }
}

TEST(SdlWindow, AResizedWindowScalesTheMouseWithThePicture) {
  ::setenv("SDL_VIDEODRIVER", "dummy", 1);
  platform::SetBackend(platform::Backend::Real);
  ASSERT_TRUE(platform::CreateMainWindow("QUILO", 800, 600));
  platform::ResetInputDevices();
  InputManager in;
  ASSERT_TRUE(in.Init());
  auto* window = static_cast<SDL_Window*>(platform::NativeWindow());
  in.MouseStateNow();
  // The cursor crosses the same part of the picture as the hand crosses of
  // the window: 100 pixels at 800 x 600, 200 once it is twice the size, and
  // a drag to 1600 x 900 leaves the picture 1200 wide, so 150 there.
  struct Case {
    int w, h, pixels, units;
  };
  const Case cases[] = {{800, 600, 100, 100}, {1600, 1200, 200, 100}, {1600, 900, 150, 100}, {1600, 1200, 3, 1}};
  int32_t x = in.MouseStateNow().cursorX;
  for (const Case& c : cases) {
    SDL_SetWindowSize(window, c.w, c.h);
    SDL_PumpEvents();
    SDL_FlushEvent(SDL_WINDOWEVENT);
    PushMotion(c.pixels, 0);
    const int32_t now = in.MouseStateNow().cursorX;
    EXPECT_EQ(now - x, c.units) << c.w << "x" << c.h;
    x = now;
  }
  platform::ResetInputDevices();
  platform::DestroyMainWindow();
  platform::SetBackend(platform::Backend::Headless);
}

}  // namespace
}  // namespace QUILO
