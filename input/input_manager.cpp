#include "input/input_manager.h"

#include <cstdlib>
#include <cstring>

#include "platform/input.h"

namespace QUILO {
namespace {

// One read takes at most this many mouse events; the rest wait for the next.
constexpr int kMouseEventsPerPoll = 16;

// The cursor moves over the 1024 x 768 back buffer, centre at (0, 0).
constexpr int32_t kCursorMaxX = 511;
constexpr int32_t kCursorMaxY = 383;

void AddCommand(PlayerControls& c, uint8_t bits) { c.flipperCommands[c.flipperCommandCount++] = bits; }

namespace key = platform::key;
namespace pad = platform::pad;

// A controller's inputs beyond its buttons.
enum PadInput : uint8_t {
  kPadLeftTrigger = pad::kButtonCount,
  kPadRightTrigger,
  kPadStickUp,
  kPadStickDown,
  kPadStickLeft,
  kPadStickRight,
  kPadInputEnd
};
static_assert(kPadInputEnd == kPadInputCount, "the pad's inputs and the manager's arrays of them");

// A trigger counts as pulled past a quarter of its travel and until it is
// let back under an eighth: a resting trigger of a worn pad reads a little
// above nothing, and a finger resting near the threshold must not flutter
// the flipper (every flutter is two commands on the wire).
constexpr int32_t kTriggerOn = 8192;
constexpr int32_t kTriggerOff = 4096;
// The stick points the way of its larger component once that is past half
// its travel, and keeps pointing there until that component is back under
// a quarter: one push is one move in a menu, as one press of an arrow is.
constexpr int32_t kStickOn = 16384;
constexpr int32_t kStickOff = 8192;

enum class Source : uint8_t { kKey, kMouseButton, kPad };
// Return chooses only without Alt: Alt+Return is the full-screen switch.
enum class Alt : uint8_t { kAny, kHeld, kNotHeld };

struct Binding {
  Action action;
  Source source;
  uint8_t code;  // scan code, mouse button, or pad input
  Alt alt = Alt::kAny;
  bool onlyWithDefaultKeys = false;
};

static_assert(kPadLeftTrigger == 15 && kPadRightTrigger == 16, "the options file numbers the triggers so");

// Every device's part in every action. The keys and mouse buttons are the
// game's own; the controller stands beside them.
constexpr Binding kBindings[] = {
    // The flippers' keys and controller inputs are the player's own
    // (SetFlipperBinding); the mouse buttons always work, and the Shift
    // keys as long as a flipper keeps the keys it came with.
    {Action::kLeftFlipper, Source::kMouseButton, 0},
    {Action::kLeftFlipper, Source::kKey, key::kLeftShift, Alt::kAny, true},
    {Action::kRightFlipper, Source::kMouseButton, 1},
    {Action::kRightFlipper, Source::kKey, key::kRightShift, Alt::kAny, true},

    {Action::kMenuUp, Source::kKey, key::kUp},
    {Action::kMenuUp, Source::kPad, pad::kDpadUp},
    {Action::kMenuUp, Source::kPad, kPadStickUp},
    {Action::kMenuDown, Source::kKey, key::kDown},
    {Action::kMenuDown, Source::kPad, pad::kDpadDown},
    {Action::kMenuDown, Source::kPad, kPadStickDown},
    {Action::kMenuLeft, Source::kKey, key::kLeft},
    {Action::kMenuLeft, Source::kPad, pad::kDpadLeft},
    {Action::kMenuLeft, Source::kPad, kPadStickLeft},
    {Action::kMenuRight, Source::kKey, key::kRight},
    {Action::kMenuRight, Source::kPad, pad::kDpadRight},
    {Action::kMenuRight, Source::kPad, kPadStickRight},

    {Action::kChoose, Source::kKey, key::kReturn, Alt::kNotHeld},
    {Action::kChoose, Source::kKey, key::kSpace},
    {Action::kChoose, Source::kPad, pad::kA},

    {Action::kBack, Source::kKey, key::kEscape},
    {Action::kBack, Source::kPad, pad::kB},
    {Action::kBack, Source::kPad, pad::kStart},
    {Action::kBack, Source::kPad, pad::kBack},

    // B stays a menu key: next to A, it would end a match by a slip.
    {Action::kLeaveMatch, Source::kKey, key::kEscape},
    {Action::kLeaveMatch, Source::kPad, pad::kStart},
    {Action::kLeaveMatch, Source::kPad, pad::kBack},

    {Action::kFullScreen, Source::kKey, key::kReturn, Alt::kHeld},
    {Action::kFullScreen, Source::kKey, key::kF11},
};

}  // namespace

bool InputManager::Init() {
  ResetState();
  if (!platform::CreateInputDevices()) {
    devicesCreated_ = false;
    disabled_ = true;
    return false;
  }
  devicesCreated_ = true;
  disabled_ = false;
  // Keys and buttons already held at start-up must not count as presses later.
  PollKeyboard();
  PollPad();
  fullScreenRequested_ = false;
  mouseDX_ = mouseDY_ = mouseDZ_ = 0;
  std::memset(buttons_, 0, sizeof buttons_);
  std::memset(previousButtons_, 0, sizeof previousButtons_);
  return true;
}

void InputManager::ResetState() {
  controlState_ = ControlState::kPlaying;
  cursorX_ = cursorY_ = 0;
  leftHeld_ = rightHeld_ = false;
}

void InputManager::PollKeyboard() {
  if (!Enabled()) return;
  std::memcpy(previousKeys_, keys_, sizeof keys_);
  uint8_t raw[256];
  // A failed read keeps the keys as they were, so no key shows an edge.
  if (!platform::ReadKeyboardState(raw)) return;
  for (int i = 0; i < 256; ++i) keys_[i] = (raw[i] & 0x80) ? 1 : 0;
  // Whichever screen or match reads the keyboard, the switch is seen once.
  if (ActionPressed(Action::kFullScreen)) fullScreenRequested_ = true;
}

void InputManager::PollPad() {
  if (!Enabled()) return;
  std::memcpy(previousPadInputs_, padInputs_, sizeof padInputs_);
  platform::PadState p;
  if (!platform::ReadPadState(p)) return;
  for (int b = 0; b < pad::kButtonCount; ++b) padInputs_[b] = p.buttons[b];
  auto trigger = [&](int input, int32_t v) {
    padInputs_[input] = v > (padInputs_[input] ? kTriggerOff : kTriggerOn);
  };
  trigger(kPadLeftTrigger, p.axes[pad::kLeftTrigger]);
  trigger(kPadRightTrigger, p.axes[pad::kRightTrigger]);

  // The stick's y grows towards the user.
  const int32_t x = p.axes[pad::kLeftX];
  const int32_t y = p.axes[pad::kLeftY];
  auto towards = [&](int input) {
    switch (input) {
      case kPadStickUp: return -y;
      case kPadStickDown: return y;
      case kPadStickLeft: return -x;
      default: return x;
    }
  };
  int pointing = -1;
  for (int i = kPadStickUp; i <= kPadStickRight; ++i)
    if (padInputs_[i] && towards(i) > kStickOff) pointing = i;
  if (pointing < 0) {
    const bool across = std::abs(x) > std::abs(y);
    const int way = across ? (x < 0 ? kPadStickLeft : kPadStickRight) : (y < 0 ? kPadStickUp : kPadStickDown);
    if (towards(way) > kStickOn) pointing = way;
  }
  for (int i = kPadStickUp; i <= kPadStickRight; ++i) padInputs_[i] = i == pointing;
}

void InputManager::PollMouse() {
  if (!Enabled()) return;
  std::memcpy(previousButtons_, buttons_, sizeof buttons_);
  mouseDX_ = mouseDY_ = mouseDZ_ = 0;
  platform::MouseEvent events[kMouseEventsPerPoll];
  const int n = platform::ReadMouseEvents(events, kMouseEventsPerPoll);
  for (int i = 0; i < n; ++i) {
    const platform::MouseEvent& e = events[i];
    switch (e.offset) {
      case platform::kMouseX: mouseDX_ += e.value; break;
      case platform::kMouseY: mouseDY_ += e.value; break;
      case platform::kMouseZ: mouseDZ_ += e.value; break;
      case platform::kMouseButton0: buttons_[0] = (e.value & 0x80) ? 1 : 0; break;
      case platform::kMouseButton1: buttons_[1] = (e.value & 0x80) ? 1 : 0; break;
      case platform::kMouseButton2: buttons_[2] = (e.value & 0x80) ? 1 : 0; break;
      default: break;
    }
  }
}

bool InputManager::KeyDown(uint8_t code) const { return Enabled() && keys_[code] == 1; }

bool InputManager::KeyUp(uint8_t code) const { return Enabled() && keys_[code] == 0; }

bool InputManager::KeyPressed(uint8_t code) const {
  return Enabled() && keys_[code] != previousKeys_[code] && keys_[code] == 1;
}

bool InputManager::ActionHeld(Action a) const { return AnyBinding(a, false); }

bool InputManager::ActionPressed(Action a) const { return AnyBinding(a, true); }

bool InputManager::AnyBinding(Action a, bool pressedOnly) const {
  if (!Enabled()) return false;
  const bool alt = KeyDown(key::kLeftAlt) || KeyDown(key::kRightAlt);
  if (a == Action::kLeftFlipper || a == Action::kRightFlipper) {
    const FlipperBinding& f = flippers_[a == Action::kRightFlipper ? 1 : 0];
    for (uint8_t k : f.keys)
      if (k != kNoKey && (pressedOnly ? KeyPressed(k) : KeyDown(k))) return true;
    for (uint8_t p : f.pads)
      if (p < kPadInputCount && padInputs_[p] && !(pressedOnly && previousPadInputs_[p])) return true;
  }
  for (const Binding& b : kBindings) {
    if (b.action != a || (b.alt == Alt::kHeld && !alt) || (b.alt == Alt::kNotHeld && alt)) continue;
    if (b.onlyWithDefaultKeys) {
      const int side = a == Action::kRightFlipper ? 1 : 0;
      const FlipperBinding d = DefaultFlipperBinding(side);
      if (flippers_[side].keys[0] != d.keys[0] || flippers_[side].keys[1] != d.keys[1]) continue;
    }
    bool on = false;
    switch (b.source) {
      case Source::kKey: on = pressedOnly ? KeyPressed(b.code) : KeyDown(b.code); break;
      case Source::kMouseButton: on = buttons_[b.code] && !(pressedOnly && previousButtons_[b.code]); break;
      case Source::kPad: on = padInputs_[b.code] && !(pressedOnly && previousPadInputs_[b.code]); break;
    }
    if (on) return true;
  }
  return false;
}

void InputManager::SetFlipperBinding(int side, const FlipperBinding& b) {
  if (side == 0 || side == 1) flippers_[side] = b;
}

uint8_t InputManager::FirstKeyPressed() const {
  if (!Enabled()) return kNoKey;
  for (int k = 1; k < 256; ++k)
    if (KeyPressed(static_cast<uint8_t>(k))) return static_cast<uint8_t>(k);
  return kNoKey;
}

uint8_t InputManager::FirstPadInputPressed() const {
  if (!Enabled()) return kNoPadInput;
  // Buttons and triggers; the stick's directions only move through menus.
  for (int p = 0; p < kPadStickUp; ++p)
    if (padInputs_[p] && !previousPadInputs_[p]) return static_cast<uint8_t>(p);
  return kNoPadInput;
}

bool InputManager::AnyPress() const {
  if (!Enabled()) return false;
  for (int i = 0; i < 256; ++i)
    if (KeyPressed(static_cast<uint8_t>(i))) return true;
  for (int i = 0; i < 3; ++i)
    if (buttons_[i] && !previousButtons_[i]) return true;
  for (int i = 0; i < kPadInputCount; ++i)
    if (padInputs_[i] && !previousPadInputs_[i]) return true;
  return false;
}

bool InputManager::TakeFullScreenRequest() {
  const bool requested = fullScreenRequested_;
  fullScreenRequested_ = false;
  return requested;
}

MenuKeys InputManager::MenuKeysNow() {
  PollKeyboard();
  PollPad();
  MenuKeys k;
  k.left = ActionPressed(Action::kMenuLeft);
  k.right = ActionPressed(Action::kMenuRight);
  k.up = ActionPressed(Action::kMenuUp);
  k.down = ActionPressed(Action::kMenuDown);
  k.select = ActionPressed(Action::kChoose);
  k.back = ActionPressed(Action::kBack);
  return k;
}

MouseState InputManager::MouseStateNow() {
  PollMouse();
  // A move that would leave the screen is dropped whole: a fast flick towards
  // an edge stops the cursor short of it rather than pinning it there.
  const int32_t nx = cursorX_ + mouseDX_;
  if (nx >= -kCursorMaxX && nx <= kCursorMaxX) cursorX_ = nx;
  // The mouse reports downward motion as positive; the screen's y points up.
  const int32_t ny = cursorY_ - mouseDY_;
  if (ny >= -kCursorMaxY && ny <= kCursorMaxY) cursorY_ = ny;

  MouseState s;
  s.leftDown = buttons_[0];
  s.leftReleased = !buttons_[0] && previousButtons_[0];
  s.rightDown = buttons_[1];
  s.rightReleased = previousButtons_[1] && !buttons_[1];
  s.cursorX = cursorX_;
  s.cursorY = cursorY_;
  return s;
}

PlayerControls InputManager::PlayerControlsNow() {
  PollKeyboard();
  PollMouse();
  PollPad();
  PlayerControls c;
  const bool asking = controlState_ == ControlState::kLeaveAsked;
  if ((controlState_ == ControlState::kPlaying || asking) && Enabled()) {
    // One Escape asks; a second, or Return, leaves; any other press plays on
    // (a flipper's press flips as well).
    if (typing_) {
      // The chat line has the keys.
    } else if (asking && (ActionPressed(Action::kLeaveMatch) || ActionPressed(Action::kChoose))) {
      controlState_ = ControlState::kLeaveRequested;
    } else if (asking && AnyPress()) {
      controlState_ = ControlState::kPlaying;
    } else if (!asking && ActionPressed(Action::kLeaveMatch)) {
      controlState_ = ControlState::kLeaveAsked;
    }
    const bool right = !typing_ && ActionHeld(Action::kRightFlipper);
    if (right && !rightHeld_) {
      AddCommand(c, kFlipperRightUp);
      rightHeld_ = true;
    } else if (!right && rightHeld_) {
      AddCommand(c, kFlipperRightDown);
      rightHeld_ = false;
    }
    const bool left = !typing_ && ActionHeld(Action::kLeftFlipper);
    if (left && !leftHeld_) {
      AddCommand(c, kFlipperLeftUp);
      leftHeld_ = true;
    } else if (!left && leftHeld_) {
      AddCommand(c, kFlipperLeftDown);
      leftHeld_ = false;
    }
  }
  c.controlState = controlState_;
  return c;
}

}  // namespace QUILO
