#pragma once
// The keyboard, the mouse, the game controllers, the menu cursor and the
// local player's flippers.
//
// Every polling function reads the devices itself, so each call sees fresh
// state; a key's or button's edge is relative to the previous read of the
// same device, whoever made it. Until Init succeeds (or when the devices
// cannot be created) input is disabled: nothing is held, the cursor stays at
// the centre and no flipper command goes out.
//
// The game's one manager is made by the shell (app/main.cpp) and handed to
// whatever reads input; tools and tests make their own. The devices behind
// it are the platform's.
//
// What a key, a mouse button or a controller's button, trigger or stick
// does is written once, in the table of bindings (input_manager.cpp): the
// flippers, the menu's moves, choose and back, leaving the match and the
// full-screen switch all read it, whichever device was used.
#include <cstdint>

#include "config/options.h"
#include "core/codes.h"

namespace QUILO {

// Each true when pressed since the last read.
struct MenuKeys {
  bool left = false;
  bool right = false;
  bool up = false;
  bool down = false;
  bool select = false;
  // Escape or a controller's B, Start or Back: the screen's way back.
  bool back = false;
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
// until the caller sends them on (the match manager, to the network, as
// the commands of player kLocalPlayer).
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

// What the devices are read for.
enum class Action : uint8_t {
  kLeftFlipper,
  kRightFlipper,
  kMenuUp,
  kMenuDown,
  kMenuLeft,
  kMenuRight,
  kChoose,
  kBack,
  kLeaveMatch,
  kFullScreen,
};

// A controller read as on/off inputs: its 15 buttons, each trigger pulled
// past its threshold, the left stick pushed in one of four directions.
constexpr int kPadInputCount = 21;

class InputManager {
 public:
  bool Init();
  void ResetState();
  void PollKeyboard();
  void PollMouse();
  void PollPad();

  bool KeyDown(uint8_t code) const;
  bool KeyUp(uint8_t code) const;
  bool KeyPressed(uint8_t code) const;
  // Any of the action's bindings held / pressed since its device's last read.
  bool ActionHeld(Action a) const;
  bool ActionPressed(Action a) const;
  // Any key, mouse button or controller input pressed since its last read.
  bool AnyPress() const;
  // True once for every press of a full-screen key seen by a keyboard read
  // (the shell's: the window is its, whichever screen read the keys).
  bool TakeFullScreenRequest();

  // The keys and controller inputs of the left (0) or right (1) flipper.
  void SetFlipperBinding(int side, const FlipperBinding& b);
  const FlipperBinding& GetFlipperBinding(int side) const { return flippers_[side == 1 ? 1 : 0]; }
  // What the last reads saw pressed first: a scan code (kNoKey for none), a
  // controller button or trigger (kNoPadInput for none). For binding.
  uint8_t FirstKeyPressed() const;
  uint8_t FirstPadInputPressed() const;
  // While a chat line is typed the keys are text: no flipper moves (a held
  // one is let go) and Escape does not ask to leave the match.
  void SetTyping(bool on) { typing_ = on; }
  bool Typing() const { return typing_; }

  MenuKeys MenuKeysNow();
  MouseState MouseStateNow();
  PlayerControls PlayerControlsNow();

  bool Disabled() const { return disabled_; }

 private:
  bool Enabled() const { return !disabled_ && devicesCreated_; }
  bool AnyBinding(Action a, bool pressedOnly) const;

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
  bool padInputs_[kPadInputCount] = {};
  bool previousPadInputs_[kPadInputCount] = {};
  bool fullScreenRequested_ = false;
  FlipperBinding flippers_[2] = {DefaultFlipperBinding(0), DefaultFlipperBinding(1)};
  bool typing_ = false;
};

}  // namespace QUILO
