#pragma once
// The keyboard, mouse and game controller devices the game's input reads.
//
// Keys are numbered by the classic PC keyboard scan code (Escape 1, Return 28,
// Space 57, Left Ctrl 29, the arrows 200/203/205/208, extended keys with 128
// added), so the game's key tests read the same on every backend. The
// keyboard answers with an immediate state of all 256 keys (top bit set while
// held); the mouse with a buffer of relative events that the reader drains a
// few at a time, leaving the rest for its next read. Game controllers
// (gamepads) are read as one pad: a button is held while any connected
// controller holds it, and each axis reads the controller pushed farthest.
//
// Real backend: SDL2 keyboard and mouse events, taken from SDL's queue here
// (the window's message pump leaves them queued). SDL hands key events only
// to the focused window and releases every held key when focus goes, so
// unlike a background device, keys are not seen while another window is in
// front. Controllers through SDL's game controller API: opened when plugged
// in (at any time), forgotten when pulled out, their buttons released with
// them; read in the background, as the game's keyboard device was meant to
// be.
//
// Headless backend: only what is injected, by a test directly or by a script
// of timed events played against the virtual clock. Script format, one event
// a line, '#' starts a comment, times in milliseconds of virtual time since
// the script was loaded, lines in any order (events of the same time keep
// their order):
//
//   <ms> key down <scan code>
//   <ms> key up <scan code>
//   <ms> mouse move <dx> <dy>        (dy > 0: the mouse moved towards the user)
//   <ms> mouse wheel <dz>
//   <ms> mouse button <0|1|2> down   (0 left, 1 right, 2 middle)
//   <ms> mouse button <0|1|2> up
//   <ms> pad button <name> down      (a b x y back guide start leftstick
//   <ms> pad button <name> up         rightstick leftshoulder rightshoulder
//                                     dpup dpdown dpleft dpright)
//   <ms> pad axis <name> <value>     (leftx lefty rightx righty: -32768..32767,
//                                     y < 0 pushed away from the user;
//                                     lefttrigger righttrigger: 0..32767)
//   <ms> text <characters>           (typed text: the rest of the line after
//                                     one blank; seen only while text input is on)
//
// An event is delivered by the first device read at or after its time.
#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

// Scan codes the game names.
namespace key {
constexpr uint8_t kEscape = 1;
constexpr uint8_t kTab = 15;
constexpr uint8_t kW = 17;
constexpr uint8_t kReturn = 28;
constexpr uint8_t kLeftCtrl = 29;
constexpr uint8_t kLeftShift = 42;
constexpr uint8_t kRightShift = 54;
constexpr uint8_t kLeftAlt = 56;
constexpr uint8_t kSpace = 57;
constexpr uint8_t kF11 = 87;
constexpr uint8_t kRightCtrl = 157;
constexpr uint8_t kRightAlt = 184;
constexpr uint8_t kUp = 200;
constexpr uint8_t kLeft = 203;
constexpr uint8_t kRight = 205;
constexpr uint8_t kDown = 208;
}  // namespace key

// Where an event lands in the mouse's data record: the three axes as 32-bit
// values, then one byte per button.
enum MouseOffset : uint32_t {
  kMouseX = 0,
  kMouseY = 4,
  kMouseZ = 8,
  kMouseButton0 = 12,
  kMouseButton1 = 13,
  kMouseButton2 = 14,
};

// A game controller's buttons and axes, numbered as SDL's game controller
// API numbers them.
namespace pad {
enum Button : uint8_t {
  kA,
  kB,
  kX,
  kY,
  kBack,
  kGuide,
  kStart,
  kLeftStick,
  kRightStick,
  kLeftShoulder,
  kRightShoulder,
  kDpadUp,
  kDpadDown,
  kDpadLeft,
  kDpadRight,
  kButtonCount
};
enum Axis : uint8_t { kLeftX, kLeftY, kRightX, kRightY, kLeftTrigger, kRightTrigger, kAxisCount };
}  // namespace pad

// Every connected controller read as one.
struct PadState {
  bool buttons[pad::kButtonCount] = {};
  int16_t axes[pad::kAxisCount] = {};
};

struct MouseEvent {
  uint32_t offset = kMouseX;
  // Relative motion for an axis; for a button 0x80 when pressed, 0 when released.
  int32_t value = 0;
};

// Creates both devices. Real backend: needs the window; relative mouse mode
// is switched on. On failure prints one line on standard error and returns
// false; nothing is created then.
bool CreateInputDevices();
bool InputDevicesCreated();

// The immediate state of all 256 keys. False (and `keys` untouched) when the
// devices were not created.
bool ReadKeyboardState(uint8_t keys[256]);

// Up to `max` buffered mouse events, oldest first; the rest stay buffered.
// Returns how many were written, or -1 when the devices were not created.
int ReadMouseEvents(MouseEvent* out, int max);

// The connected controllers as one pad. False (and `out` untouched) when the
// devices were not created.
bool ReadPadState(PadState& out);

// The scan code of an SDL scancode, 0 for a key the game's keyboard lacks.
uint8_t ScanCodeFromSdl(int sdlScancode);

// Injection (both backends): what a device would report next.
void InjectKey(uint8_t code, bool down);
void InjectMouseMove(int32_t dx, int32_t dy);
void InjectMouseWheel(int32_t dz);
void InjectMouseButton(int button, bool down);
// Controller `id` (any number; the script's is 0) comes into being with its
// first event and goes with InjectPadRemoved.
void InjectPadButton(int32_t id, pad::Button button, bool down);
void InjectPadAxis(int32_t id, pad::Axis axis, int16_t value);
void InjectPadRemoved(int32_t id);
// Text as the keyboard's text input delivers it (UTF-8), apart from the keys.
void InjectText(const std::string& utf8);

// Text input (the system's composition of characters from keys, with its
// layouts and dead keys) on or off; off drops whatever was typed and not read.
void SetTextInput(bool on);
bool TextInputOn();
// What was typed since the last call (UTF-8); empty while text input is off.
std::string TakeTypedText();

// The keyboard's own name of a scan code ("Left Ctrl", "A", "Keypad 5");
// empty for a code the keyboard lacks.
std::string KeyNameOf(uint8_t code);

// Replaces any script; false with a message in `error` (line number and
// text) when a line cannot be read, and then nothing is loaded.
bool LoadInputScript(const std::string& text, std::string* error = nullptr);
bool LoadInputScriptFile(const std::string& path, std::string* error = nullptr);
// Script events not yet delivered.
size_t PendingScriptEvents();

// Tests: forget devices, keys, buffered events, controllers and the script; with
// `failCreation` the next CreateInputDevices fails as if no device existed.
void ResetInputDevices(bool failCreation = false);

}  // namespace platform
