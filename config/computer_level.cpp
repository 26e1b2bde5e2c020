/*
 * Turns a computer level into its name and back and steps it round the list, with one name table,
 * indexed by level, serving both directions.
 */
#include "config/computer_level.h"

#include <cctype>

namespace QUILO {

namespace {
constexpr const char* kNames[kComputerLevels] = {"Easy", "Normal", "Hard", "Expert"};
}

const char* ComputerLevelName(uint8_t level) {
  return level < kComputerLevels ? kNames[level] : kNames[kDefaultComputerLevel];
}

bool ParseComputerLevel(const std::string& text, uint8_t& level) {
  for (uint8_t l = 0; l < kComputerLevels; ++l) {
    const std::string name = kNames[l];
    if (name.size() != text.size()) continue;
    bool same = true;
    // Equal sizes let one index serve both strings; the casts keep tolower defined for negative
    // chars.
    for (size_t i = 0; i < name.size() && same; ++i)
      same = std::tolower(static_cast<unsigned char>(name[i])) == std::tolower(static_cast<unsigned char>(text[i]));
    if (same) {
      level = l;
      return true;
    }
  }
  return false;
}

uint8_t StepComputerLevel(uint8_t level, bool up) {
  if (level >= kComputerLevels) return kDefaultComputerLevel;
  if (up) return static_cast<uint8_t>((level + 1) % kComputerLevels);
  // Adding the count first avoids a negative remainder: Easy gives (0 + 4 - 1) % 4 = 3, Expert.
  return static_cast<uint8_t>((level + kComputerLevels - 1) % kComputerLevels);
}

}  // namespace QUILO
