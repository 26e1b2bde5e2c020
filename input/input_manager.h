#pragma once
// The keyboard, the mouse, the menu cursor and the local player's flippers.
//
// Every polling function reads the devices itself, so each call sees fresh
// state; a key's or button's edge is relative to the previous read of the
// same device, whoever made it. Until InitInput succeeds (or when the
// devices cannot be created) input is disabled: nothing is held, the cursor
// stays at the centre and no flipper command goes out.
#include <cstdint>

#include "core/codes.h"

namespace QUILO {

struct MenuKeys {
  bool left = false;
  bool right = false;
  bool up = false;
  bool down = false;
  bool select = false;
};

struct MouseState {
  bool leftDown = false;
  bool leftReleased = false;
  bool rightDown = false;
  bool rightReleased = false;
  int32_t cursorX = 0;
  int32_t cursorY = 0;
};

// One read of the local player's controls. Reading sends nothing: the
// flipper commands the read produced wait here, in the order they go out,
// until the caller hands them to SendPlayerControls.
struct PlayerControls {
  ControlState controlState = ControlState::kPlaying;
  uint8_t flipperCommands[2] = {};
  uint8_t flipperCommandCount = 0;
};

// Flipper commands: 0x10 for a press, plus 0x20 for the right flipper.
constexpr uint8_t kFlipperLeftDown = 0;
constexpr uint8_t kFlipperLeftUp = 16;
constexpr uint8_t kFlipperRightDown = 32;
constexpr uint8_t kFlipperRightUp = 48;
// The player byte that stands for the local player.
constexpr uint8_t kLocalPlayer = 255;

class InputManager {
 public:
  static InputManager& Get();

  bool Init();
  void ResetState();
  void PollKeyboard();
  void PollMouse();

  bool KeyDown(uint8_t code) const;
  bool KeyUp(uint8_t code) const;
  bool KeyPressed(uint8_t code) const;

  MenuKeys MenuKeysNow();
  MouseState MouseStateNow();
  PlayerControls PlayerControlsNow();

  bool Disabled() const { return disabled_; }

 private:
  bool Enabled() const { return !disabled_ && devicesCreated_; }

  bool devicesCreated_ = false;
  uint8_t keys_[256] = {};
  uint8_t previousKeys_[256] = {};
  int32_t mouseDX_ = 0;
  int32_t mouseDY_ = 0;
  int32_t mouseDZ_ = 0;
  uint8_t buttons_[3] = {};
  uint8_t previousButtons_[3] = {};
  bool disabled_ = true;
  ControlState controlState_ = ControlState::kPlaying;
  int32_t cursorX_ = 0;
  int32_t cursorY_ = 0;
  bool leftHeld_ = false;
  bool rightHeld_ = false;
};

bool InitInput();
void ResetInputState();
MenuKeys GetMenuKeys();
MouseState GetMouseState();
PlayerControls GetPlayerControls();
// The flipper commands of one read, out through sim_out::SendFlipperInput
// (sim/outward.h): the network layer's SendFlipperInput in the game.
void SendPlayerControls(const PlayerControls& controls);

// Tests: a fresh, disabled manager (the devices are the platform's to reset).
void ResetInputManagerForTest();

}  // namespace QUILO
