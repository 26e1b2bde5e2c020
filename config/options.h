#pragma once
// A player's own choices: flipper bindings, effects volume, window size and
// full screen, the name others see, and whether matches are recorded. They live in the player's folder,
// $XDG_CONFIG_HOME/quilo/options.cfg (~/.config/quilo/ without it), never in
// the game's Bin/, which every user of the machine shares and an update
// replaces.
//
// The file is plain text, one choice a line, '#' starting a comment:
//
//   left-keys 203 29        scan codes, 0 for an empty place
//   left-pad 9 15           controller inputs (input/input_manager.h), 255 empty
//   right-keys 205 157
//   right-pad 10 16
//   volume 100              0 to 100 in steps of 10
//   window 800 600          width and height; 0 0 is the desktop's size
//   full-screen 0           0 or 1
//   name Ana                up to 16 characters the font draws
//   computers Hard          the level of the computer players this player hosts
//   recordings 1            1: every match played is recorded, 0: none
//
// A missing file means the defaults; a line that cannot be read leaves its
// choice at the default and is named, once per file, on standard error.
#include <cstdint>
#include <string>

#include "config/computer_level.h"

namespace QUILO {

constexpr uint8_t kNoKey = 0;
constexpr uint8_t kNoPadInput = 255;
constexpr size_t kMaxNameLength = 16;

// One flipper's places: two keys and two controller inputs.
struct FlipperBinding {
  uint8_t keys[2] = {kNoKey, kNoKey};
  uint8_t pads[2] = {kNoPadInput, kNoPadInput};
  bool operator==(const FlipperBinding&) const = default;
};

struct Options {
  FlipperBinding flippers[2];  // left, right
  int32_t volume = 100;
  int32_t windowWidth = 800;
  int32_t windowHeight = 600;
  // -1: as Bin/quilo.cfg says (no choice made here yet).
  int32_t fullScreen = -1;
  std::string name;
  uint8_t computerLevel = kDefaultComputerLevel;
  bool recordings = true;
  bool operator==(const Options&) const = default;
};

// The flippers as the game has always bound them.
FlipperBinding DefaultFlipperBinding(int side);
Options DefaultOptions();

// The window sizes offered (the desktop's is added by the screen).
struct WindowSize {
  int32_t width, height;
};
inline constexpr WindowSize kWindowSizes[] = {{800, 600}, {1024, 768}, {1280, 960}};

// $XDG_CONFIG_HOME/quilo/options.cfg, or $HOME/.config/quilo/options.cfg;
// empty when neither variable names a folder.
std::string OptionsFilePath();

// Reads `text` (from the file `path`, for the message) over the defaults.
// On a line that cannot be read, `damagedLine` gets its number (the first
// one only) and reading goes on with the next.
Options ParseOptions(const std::string& text, int32_t* damagedLine = nullptr);
std::string FormatOptions(const Options& o);

// Reads the file; a missing file gives the defaults silently, a damaged one
// prints one line on standard error naming the file and the line.
Options ReadOptionsFile(const std::string& path);
// Writes the file (creating its folders); false when it cannot be written,
// with one line on standard error.
bool WriteOptionsFile(const std::string& path, const Options& o);

// The file the process's options come from and go to. None until the entry
// point names one (the game names OptionsFilePath()): a test or a tool that
// names none never reads or writes a player's file.
void UseOptionsFile(const std::string& path);
const std::string& OptionsFileInUse();
// The process's options: read from the file in use on first use (the
// defaults when there is none).
Options& CurrentOptions();
// Writes CurrentOptions() to the file in use; false when there is none or
// it cannot be written.
bool SaveCurrentOptions();
// Forget the options read, so the next use reads the file again.
void ForgetCurrentOptions();

}  // namespace QUILO
