#pragma once
// How well the look-ahead computer players a host runs play: one level for
// every computer seat of a match, chosen on the create screen and told to
// the machines in the lobby.
#include <cstdint>
#include <string>

namespace QUILO {

enum ComputerLevel : uint8_t { kEasy = 0, kNormal = 1, kHard = 2, kExpert = 3 };
inline constexpr uint8_t kComputerLevels = 4;
inline constexpr uint8_t kDefaultComputerLevel = kNormal;

// "Easy", "Normal", "Hard", "Expert"; a value beyond them reads as Normal.
const char* ComputerLevelName(uint8_t level);
// The name in any case ("expert", "Expert"); false for anything else.
bool ParseComputerLevel(const std::string& text, uint8_t& level);
// One arrow step on the create screen: up from Expert and down from Easy
// go round.
uint8_t StepComputerLevel(uint8_t level, bool up);

}  // namespace QUILO
