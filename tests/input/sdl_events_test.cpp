// The real backend's devices read SDL's keyboard and mouse events, which the
// window's message pump leaves queued for them.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "input/input_manager.h"
#include "platform/input.h"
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
  ResetInputManagerForTest();
  ASSERT_TRUE(InitInput());

  PushKey(SDL_SCANCODE_RETURN, true);
  PushButton(SDL_BUTTON_RIGHT, true);
  PushMotion(30, 40);
  // The pump takes only window messages: nothing of the above is one.
  platform::Message m;
  while (platform::PeekMessage(m)) {
  }
  EXPECT_TRUE(GetMenuKeys().select);
  MouseState s = GetMouseState();
  EXPECT_TRUE(s.rightDown);
  EXPECT_EQ(s.cursorX, 30);
  EXPECT_EQ(s.cursorY, -40);

  PushKey(SDL_SCANCODE_RETURN, false);
  PushKey(SDL_SCANCODE_RCTRL, true);
  PushButton(SDL_BUTTON_RIGHT, false);
  PushButton(SDL_BUTTON_LEFT, true);
  EXPECT_FALSE(GetMenuKeys().select);
  auto& in = InputManager::Get();
  EXPECT_TRUE(in.KeyDown(platform::key::kRightCtrl));
  s = GetMouseState();
  EXPECT_TRUE(s.rightReleased);
  EXPECT_TRUE(s.leftDown);

  ResetInputManagerForTest();
  platform::ResetInputDevices();
  platform::DestroyMainWindow();
  platform::SetBackend(platform::Backend::Headless);
}

}  // namespace
}  // namespace QUILO
