#pragma once
// Ready-made matches read from "Bin/MatchTypes.cfg", and the steps of the
// menu's arrow buttons on a match record.
//
// File layout: a title line, then per match type
//   name line
//   one line skipped (a heading for the description)
//   description lines, up to a line starting with '*'
//   one line skipped (a heading for the values)
//   14 integers, any whitespace between them: gameModeRule ringBumperRule
//     ownershipRule scoringRule drainPenaltyRule drainRule boidRule stageRule
//     pointLimit pinballs bumpers boids trainWalls bombs
//   the rest of that line and anything up to a line starting with '*'
// The five counts are held to what a match holds (config/match_settings.h),
// each count moved there named on stderr.
// and a line that is exactly "Format" in place of a name ends the list; what
// follows it is free text for whoever edits the file.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "config/match_settings.h"

namespace QUILO {

struct MatchType {
  std::string name;
  std::vector<std::string> description;
  // For 4, 6 and 8 players; they differ only in `arena`. `seed` and
  // `timeLimit` stay 0 until GetMatchSettings hands a copy out.
  MatchSettings settings4;
  MatchSettings settings6;
  MatchSettings settings8;
};

// Appends the match types of the file at `path` to `types`. A match type
// whose values are cut short (end of file, a word where a number belongs) is
// dropped and ends the reading; the ones before it stay.
void ReadMatchTypesFile(const std::string& path, std::vector<MatchType>& types);
// The same for the file's text.
void ParseMatchTypesText(std::string text, std::vector<MatchType>& types,
                         std::string_view file = "Bin/MatchTypes.cfg");

// The record handed out for (type, arena): type 0 for an unknown type, the
// 8-player record for an arena that is neither 4 nor 6. With no match types
// at all, a plain built-in match so the menu and the network still work.
MatchSettings MatchSettingsFrom(const std::vector<MatchType>& types, uint8_t type, uint8_t arena,
                                uint32_t timeLimit, uint32_t seed);

// The list held by GameConfig.
void LoadMatchTypes();  // "Bin/MatchTypes.cfg"
int GetMatchTypeCount();
std::string GetMatchTypeName(uint8_t index);
std::vector<std::string> GetMatchTypeDescription(uint8_t index);
MatchSettings GetMatchSettings(uint8_t type, uint8_t arena, uint32_t timeLimit, uint32_t seed);


enum class AdjustDirection { Down, Up };

// One press of a menu arrow on the setting named by `key` ("gamemodes",
// "arena", "timelimit", "pointlimit", "pinballs", "bumpers", "boids", "TOCW",
// "bombs"); any other key changes nothing.
void AdjustMatchSetting(MatchSettings& settings, std::string_view key, AdjustDirection direction,
                        int typeCount);

}  // namespace QUILO
