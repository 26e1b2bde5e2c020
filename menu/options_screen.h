#pragma once
// The OPTIONS screen: the flippers' keys and controller inputs, the effects
// volume, the window, the player's name, the recordings. Every change applies at once; the
// choices are written to the player's options file when the screen is left.
//
// Rows, top to bottom: left flipper, right flipper (two keys, two controller
// inputs each), Defaults, volume, window size, full screen, name, whether
// matches are recorded, and the screen's RETURN TO MENU button. Up and down move between rows, left and
// right between a flipper's places or through a row's values; choosing a
// place waits for a key or a controller input ("press a key"): Escape or
// the controller's Back cancels, Backspace or the controller's Start
// clears. The mouse points at a row's place or value and clicks it.
#include <cstdint>
#include <string>

#include "config/options.h"
#include "input/input_manager.h"

namespace QUILO {

class NetworkManager;

// Applies options to the devices: bindings (to `input`), volume, window,
// and the name the network tells the lobby.
void ApplyOptions(const Options& o, NetworkManager& net, InputManager& input);

// "Left Ctrl", "A", "Pad A", "Left Trigger": a binding as the screen shows it,
// in the font's glyphs; "-" for an empty place.
std::string KeyLabel(uint8_t scanCode);
std::string PadLabel(uint8_t padInput);

class OptionsScreen {
 public:
  // The options it applies name this machine's player to `net` and bind
  // the flippers of `input`, which it reads for a key or a name.
  OptionsScreen(NetworkManager& net, InputManager& input) : net_(net), input_(input) {}
  // One frame. `keys` and `mouse` are this frame's; answers true when the
  // screen is to be left (its options saved). `returnButtonChosen` tells
  // that the screen's RETURN TO MENU button was activated this frame.
  bool Frame(const MenuKeys& keys, const MouseState& mouse, bool returnButtonChosen);
  // Whether the menu's own widgets may take this frame's keys: only when
  // the return row has the focus and nothing waits for a key or a name.
  bool KeysForWidgets() const { return row_ == kReturnRow && !Capturing() && !editingName_; }
  bool Capturing() const { return capturingSide_ >= 0; }
  bool EditingName() const { return editingName_; }
  const std::string& Message() const { return message_; }
  int32_t Row() const { return row_; }
  void Enter();

  static constexpr int32_t kReturnRow = 8;

 private:
  NetworkManager& net_;
  InputManager& input_;
  void Capture();
  void EditName(const MenuKeys& keys);
  void Activate(int32_t row, int32_t cell, int32_t step);
  void Draw() const;
  // Which row and cell the cursor stands on; false when none.
  bool HitRow(const MouseState& mouse, int32_t& row, int32_t& cell, int32_t& step) const;
  // A refusal's reason, or "" when `code` may go in the capturing place.
  std::string KeyRefusal(uint8_t code) const;
  std::string PadRefusal(uint8_t input) const;
  void ChangeWindow(int32_t step);

  int32_t row_ = 0;
  int32_t cell_ = 0;
  int32_t capturingSide_ = -1;
  int32_t capturingPlace_ = 0;  // 0-1 keys, 2-3 controller inputs
  bool editingName_ = false;
  std::string nameBefore_;
  std::string message_;
  bool havePreviousMouse_ = false;
  MouseState previousMouse_{};
};

}  // namespace QUILO
