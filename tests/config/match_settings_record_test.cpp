/*
 * Pins the byte form of MatchSettings: a fixed 56-byte little-endian record with reserved bytes.
 * One test compares SerialiseMatchSettings with a table written out by hand, and the other sends
 * default, extreme and shipped records through SerialiseMatchSettings and ParseMatchSettings and
 * expects them back unchanged. The table is needed as well, since a round trip alone would pass if
 * both functions shared the same wrong layout.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

#include "config/match_settings.h"
#include "config/match_types.h"

#ifndef QUILO_SOURCE_DIR
#error "tests/config/CMakeLists.txt passes the source folder"
#endif

namespace {

using QUILO::MatchSettings;

// Uses the ends of the integer ranges, negative numbers and values above 127, so that a lost sign
// or a field written too narrow shows up.
MatchSettings Extreme() {
  MatchSettings s;
  s.arena = 255;
  s.matchType = QUILO::CustomMatchType;
  s.seed = 0xFFFFFFFFu;
  s.gameModeRule = INT32_MIN;
  s.ringBumperRule = INT32_MAX;
  s.ownershipRule = -1;
  // Four different bytes make the byte order visible: little-endian gives 4, 3, 2, 1.
  s.scoringRule = 0x01020304;
  s.drainPenaltyRule = -2;
  s.drainRule = 5;
  s.boidRule = 6;
  s.stageRule = -7;
  s.timeLimit = 0x80000000u;
  // As a 32-bit two's complement number this is 0xFFFE7960, stored as 60 79 FE FF.
  s.pointLimit = -100000;
  s.pinballs = 25;
  s.bumpers = 254;
  s.boids = 150;
  s.trainWalls = 1;
  s.bombs = 255;
  return s;
}

TEST(MatchSettingsRecordTest, LayoutIsLittleEndianWithZeroedReserves) {
  uint8_t bytes[QUILO::kMatchSettingsSize];
  // Filled with a non-zero pattern first, so a reserved byte that the writer skipped would show as
  // 0xAB and not pass for a zero.
  std::memset(bytes, 0xAB, sizeof bytes);
  QUILO::SerialiseMatchSettings(Extreme(), bytes);
  const uint8_t expect[QUILO::kMatchSettingsSize] = {
      255,  255,  0,    0,    0xFF, 0xFF, 0xFF, 0xFF,  // arena, type, reserved, seed
      0,    0,    0,    0x80, 0xFF, 0xFF, 0xFF, 0x7F,  // gameModeRule, ringBumperRule
      0xFF, 0xFF, 0xFF, 0xFF, 4,    3,    2,    1,     // ownershipRule, scoringRule
      0xFE, 0xFF, 0xFF, 0xFF, 5,    0,    0,    0,     // drainPenaltyRule, drainRule
      6,    0,    0,    0,    0xF9, 0xFF, 0xFF, 0xFF,  // boidRule, stageRule
      0,    0,    0,    0x80, 0x60, 0x79, 0xFE, 0xFF,  // timeLimit, pointLimit
      25,   254,  150,  1,    255,  0,    0,    0};    // counts, reserved
  EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + sizeof bytes),
            std::vector<uint8_t>(expect, expect + sizeof expect));
}

TEST(MatchSettingsRecordTest, EveryRecordSurvivesTheBytes) {
  std::vector<MatchSettings> records = {MatchSettings{}, Extreme()};
  std::vector<QUILO::MatchType> types;
  QUILO::ReadMatchTypesFile(std::string(QUILO_SOURCE_DIR) + "/content/Bin/MatchTypes.cfg", types);
  // An unreadable file leaves the list empty, and the loop would then check no shipped record
  // without anyone noticing.
  ASSERT_FALSE(types.empty());
  for (const auto& t : types) {
    records.push_back(t.settings4);
    records.push_back(t.settings6);
    records.push_back(t.settings8);
  }
  for (const MatchSettings& s : records) {
    uint8_t bytes[QUILO::kMatchSettingsSize];
    QUILO::SerialiseMatchSettings(s, bytes);
    EXPECT_EQ(QUILO::ParseMatchSettings(bytes), s);
  }
  // Whatever the reserved bytes hold on the way in is ignored.
  uint8_t bytes[QUILO::kMatchSettingsSize];
  QUILO::SerialiseMatchSettings(Extreme(), bytes);
  // Bytes 2 and 3 fill the gap before seed at offset 4, and 53 to 55 round the record up to 56
  // bytes.
  bytes[2] = bytes[3] = bytes[53] = bytes[54] = bytes[55] = 0x5A;
  EXPECT_EQ(QUILO::ParseMatchSettings(bytes), Extreme());
}

}  // namespace
