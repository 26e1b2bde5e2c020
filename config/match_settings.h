#pragma once
// The 56-byte record that describes one match completely: the same bytes in
// the menu, on the wire, in the match types and in the match.
#include <cstdint>

namespace QUILO {

constexpr uint8_t CustomMatchType = 255;
constexpr int kMatchSettingsSize = 56;

struct MatchSettings {
  uint8_t arena = 0;       // players and sides: 4, 6 or 8
  uint8_t matchType = 0;   // index in the list; CustomMatchType for a hand-made one
  uint32_t seed = 0;
  int32_t gameModeRule = 0;
  int32_t ringBumperRule = 0;
  int32_t ownershipRule = 0;
  int32_t scoringRule = 0;
  int32_t drainPenaltyRule = 0;
  int32_t drainRule = 0;
  int32_t boidRule = 0;
  int32_t stageRule = 0;
  uint32_t timeLimit = 0;  // seconds
  int32_t pointLimit = 0;  // 0: none
  uint8_t pinballs = 0;
  uint8_t bumpers = 0;
  uint8_t boids = 0;
  uint8_t trainWalls = 0;
  uint8_t bombs = 0;

  bool operator==(const MatchSettings&) const = default;
};

// The most of each count a match holds: the menu's arrows go no further, and
// an arena of these builds well within a frame. Counts from a file or a
// command line are held to them; a record from the wire beyond them is
// refused, since building it otherwise than its host would part the match.
constexpr int kMostPinballs = 25;
constexpr int kMostBumpers = 15;
constexpr int kMostBoids = 150;
constexpr int kMostTrainWalls = 150;
constexpr int kMostBombs = 20;
bool CountsWithinBounds(const MatchSettings& s);
MatchSettings WithCountsHeld(MatchSettings s);

// Byte layout (little-endian, packed):
//   0 arena, 1 matchType, 2-3 reserved, 4 seed, 8 gameModeRule,
//   12 ringBumperRule, 16 ownershipRule, 20 scoringRule, 24 drainPenaltyRule,
//   28 drainRule, 32 boidRule, 36 stageRule, 40 timeLimit, 44 pointLimit,
//   48 pinballs, 49 bumpers, 50 boids, 51 trainWalls, 52 bombs, 53-55 reserved.
void SerialiseMatchSettings(const MatchSettings& s, uint8_t out[kMatchSettingsSize]);
MatchSettings ParseMatchSettings(const uint8_t in[kMatchSettingsSize]);

}  // namespace QUILO
