#include "input/input_manager.h"

#include <cstring>
#include <optional>

#include "platform/input.h"
#include "sim/outward.h"

namespace QUILO {
namespace {

// One read takes at most this many mouse events; the rest wait for the next.
constexpr int kMouseEventsPerPoll = 16;

// The cursor moves over the 1024 x 768 back buffer, centre at (0, 0).
constexpr int32_t kCursorMaxX = 511;
constexpr int32_t kCursorMaxY = 383;

void AddCommand(PlayerControls& c, uint8_t bits) { c.flipperCommands[c.flipperCommandCount++] = bits; }

// The process's one input manager, made on first use; a test may drop it
// for a fresh one.
std::optional<InputManager>& Instance() {
  static std::optional<InputManager> instance;
  return instance;
}

}  // namespace

InputManager& InputManager::Get() {
  std::optional<InputManager>& instance = Instance();
  if (!instance) instance.emplace();
  return *instance;
}

bool InputManager::Init() {
  ResetState();
  if (!platform::CreateInputDevices()) {
    devicesCreated_ = false;
    disabled_ = true;
    return false;
  }
  devicesCreated_ = true;
  disabled_ = false;
  // Keys already held at start-up must not count as presses later.
  PollKeyboard();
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

MenuKeys InputManager::MenuKeysNow() {
  PollKeyboard();
  MenuKeys k;
  k.left = KeyPressed(platform::key::kLeft);
  k.right = KeyPressed(platform::key::kRight);
  k.up = KeyPressed(platform::key::kUp);
  k.down = KeyPressed(platform::key::kDown);
  k.select = KeyPressed(platform::key::kReturn) || KeyPressed(platform::key::kSpace);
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
  PlayerControls c;
  if (controlState_ == ControlState::kPlaying && Enabled()) {
    const bool right = KeyDown(platform::key::kRight) || KeyDown(platform::key::kRightCtrl) ||
                       KeyDown(platform::key::kRightShift) || buttons_[1];
    if (right && !rightHeld_) {
      AddCommand(c, kFlipperRightUp);
      rightHeld_ = true;
    } else if (!right && rightHeld_) {
      AddCommand(c, kFlipperRightDown);
      rightHeld_ = false;
    }
    const bool left = KeyDown(platform::key::kLeft) || KeyDown(platform::key::kLeftCtrl) ||
                      KeyDown(platform::key::kLeftShift) || buttons_[0];
    if (left && !leftHeld_) {
      AddCommand(c, kFlipperLeftUp);
      leftHeld_ = true;
    } else if (!left && leftHeld_) {
      AddCommand(c, kFlipperLeftDown);
      leftHeld_ = false;
    }
    if (KeyDown(platform::key::kEscape)) controlState_ = ControlState::kLeaveRequested;
  }
  c.controlState = controlState_;
  return c;
}

bool InitInput() { return InputManager::Get().Init(); }
void ResetInputState() { InputManager::Get().ResetState(); }
MenuKeys GetMenuKeys() { return InputManager::Get().MenuKeysNow(); }
MouseState GetMouseState() { return InputManager::Get().MouseStateNow(); }
PlayerControls GetPlayerControls() { return InputManager::Get().PlayerControlsNow(); }

void SendPlayerControls(const PlayerControls& controls) {
  for (uint8_t i = 0; i < controls.flipperCommandCount; ++i)
    sim_out::SendFlipperInput(controls.flipperCommands[i], kLocalPlayer);
}

void ResetInputManagerForTest() {
  Instance().reset();
}

}  // namespace QUILO
