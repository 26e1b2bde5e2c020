#include "config/match_types.h"

#include <algorithm>

#include "config/game_config.h"
#include "config/text_cursor.h"
#include "core/checked_value.h"

namespace QUILO {

namespace {

bool StartsWithStar(const std::string& line) { return !line.empty() && line[0] == '*'; }

// One block after its name line; false when the file ends or a value does
// not parse before the 14 values are in. The counts are held to what a match
// holds: a count far beyond it builds an arena that takes seconds, and once
// stored as its low byte alone (99999 as 159, -5 as 251) it was a number
// nobody wrote.
bool ReadBlock(TextCursor& in, MatchType& type, uint8_t index, std::string_view file) {
  if (!in.SkipLine()) return false;
  std::string line;
  for (;;) {
    if (!in.ReadLine(&line)) return false;
    if (StartsWithStar(line)) break;
    type.description.push_back(line);
  }
  if (!in.SkipLine()) return false;
  int32_t v[14];
  std::string text[14];
  for (int i = 0; i < 14; ++i) {
    if (!in.ReadInt(v[i], &text[i])) return false;
  }
  static constexpr const char* kCountNames[5] = {"pinballs", "bumpers", "boids", "trainWalls", "bombs"};
  static constexpr int kMost[5] = {kMostPinballs, kMostBumpers, kMostBoids, kMostTrainWalls, kMostBombs};
  for (int k = 0; k < 5; ++k) {
    const ValueSource at{file, "match type " + std::to_string(index) + " \"" + type.name + "\", value " +
                                   std::to_string(10 + k) + " (" + kCountNames[k] + ")",
                         text[9 + k]};
    v[9 + k] = static_cast<int32_t>(ClampInt(at, v[9 + k], 0, kMost[k]));
  }
  MatchSettings s;
  s.arena = 8;
  s.matchType = index;
  s.gameModeRule = v[0];
  s.ringBumperRule = v[1];
  s.ownershipRule = v[2];
  s.scoringRule = v[3];
  s.drainPenaltyRule = v[4];
  s.drainRule = v[5];
  s.boidRule = v[6];
  s.stageRule = v[7];
  s.pointLimit = v[8];
  s.pinballs = static_cast<uint8_t>(v[9]);
  s.bumpers = static_cast<uint8_t>(v[10]);
  s.boids = static_cast<uint8_t>(v[11]);
  s.trainWalls = static_cast<uint8_t>(v[12]);
  s.bombs = static_cast<uint8_t>(v[13]);
  type.settings8 = s;
  s.arena = 6;
  type.settings6 = s;
  s.arena = 4;
  type.settings4 = s;
  return true;
}

MatchType* FindType(uint8_t index) {
  auto& types = GetGameConfig().matchTypes;
  return index < types.size() ? &types[index] : nullptr;
}

}  // namespace

void ReadMatchTypesFile(const std::string& path, std::vector<MatchType>& types) {
  std::string text;
  if (ReadTextFile(path, text)) ParseMatchTypesText(std::move(text), types, path);
}

void ParseMatchTypesText(std::string text, std::vector<MatchType>& types, std::string_view file) {
  TextCursor in(std::move(text));
  std::string line;
  if (!in.SkipLine()) return;  // title
  // The index travels in a byte, and 255 means a hand-made match.
  while (types.size() < CustomMatchType && in.ReadLine(&line)) {
    if (line == "Format") return;
    MatchType type;
    type.name = line;
    if (!ReadBlock(in, type, static_cast<uint8_t>(types.size()), file)) return;
    types.push_back(std::move(type));
    // The rest of the numbers' line, then up to the block's closing '*'.
    if (!in.SkipLine()) return;
    do {
      if (!in.ReadLine(&line)) return;
    } while (!StartsWithStar(line));
  }
}

MatchSettings MatchSettingsFrom(const std::vector<MatchType>& types, uint8_t type, uint8_t arena,
                                uint32_t timeLimit, uint32_t seed) {
  MatchSettings s;
  if (types.empty()) {
    // Without a match-type file: pinballs come back from the drains and each
    // drain costs a little, so the match runs to its time limit.
    s.arena = (arena == 4 || arena == 6) ? arena : 8;
    s.matchType = 0;
    s.drainPenaltyRule = 2;
    s.drainRule = 1;
    s.pinballs = s.arena;
  } else {
    const MatchType& t = types[type < types.size() ? type : 0];
    s = arena == 4 ? t.settings4 : arena == 6 ? t.settings6 : t.settings8;
  }
  s.timeLimit = timeLimit;
  s.seed = seed;
  return s;
}

void LoadMatchTypes() { ReadMatchTypesFile("Bin/MatchTypes.cfg", GetGameConfig().matchTypes); }

int GetMatchTypeCount() { return static_cast<int>(GetGameConfig().matchTypes.size()); }

std::string GetMatchTypeName(uint8_t index) {
  const MatchType* t = FindType(index);
  return t ? t->name : "Unknown Match Type";
}

std::vector<std::string> GetMatchTypeDescription(uint8_t index) {
  const MatchType* t = FindType(index);
  if (t) return t->description;
  return {"This match type is not defined on your", "computer."};
}

MatchSettings GetMatchSettings(uint8_t type, uint8_t arena, uint32_t timeLimit, uint32_t seed) {
  return MatchSettingsFrom(GetGameConfig().matchTypes, type, arena, timeLimit, seed);
}

namespace {

// One arrow step of a count. The bound is the step's own limit, not a clamp
// of the value: a match type may hold a count beyond the arrows' range, and
// from there a step goes its own way (a down step from 30 pinballs gives 29,
// an up step from 2 gives 3) and one that would go past its bound stays.
uint8_t StepByte(uint8_t value, bool up, int step, int low, int high) {
  const int v = value;
  if (up) return static_cast<uint8_t>(v >= high ? v : std::min(v + step, high));
  return static_cast<uint8_t>(v <= low ? v : std::max(v - step, low));
}

}  // namespace

void AdjustMatchSetting(MatchSettings& s, std::string_view key, AdjustDirection direction,
                        int typeCount) {
  const bool up = direction == AdjustDirection::Up;
  if (key == "gamemodes") {
    if (typeCount <= 0) return;
    const int last = std::min(typeCount, 255) - 1;
    // A hand-made match (or a type this machine lacks) steps back into the list.
    if (up) {
      s.matchType = s.matchType >= last ? 0 : static_cast<uint8_t>(s.matchType + 1);
    } else {
      s.matchType = (s.matchType == 0 || s.matchType > last) ? static_cast<uint8_t>(last)
                                                             : static_cast<uint8_t>(s.matchType - 1);
    }
  } else if (key == "arena") {
    if (up) {
      s.arena = s.arena < 6 ? 6 : 8;
      if (s.pinballs < s.arena) s.pinballs = s.arena;
    } else {
      s.arena = s.arena > 6 ? 6 : 4;
    }
  } else if (key == "timelimit") {
    const int64_t t = s.timeLimit;
    int64_t next = up ? t + (t < 240 ? 30 : 60) : t - (t >= 240 ? 60 : 30);
    next = std::clamp<int64_t>(next, 30, UINT32_MAX);
    s.timeLimit = static_cast<uint32_t>(next);
  } else if (key == "pointlimit") {
    const int64_t p = s.pointLimit;
    int64_t next = up ? p + (p < 100000 ? 5000 : 10000) : p - (p > 100000 ? 10000 : 5000);
    next = std::clamp<int64_t>(next, 0, INT32_MAX);
    s.pointLimit = static_cast<int32_t>(next);
  } else if (key == "pinballs") {
    s.pinballs = StepByte(s.pinballs, up, 1, std::min<int>(s.arena, kMostPinballs), kMostPinballs);
  } else if (key == "bumpers") {
    s.bumpers = StepByte(s.bumpers, up, 1, 0, kMostBumpers);
  } else if (key == "boids") {
    s.boids = StepByte(s.boids, up, 5, 0, kMostBoids);
  } else if (key == "TOCW") {
    s.trainWalls = StepByte(s.trainWalls, up, 1, 0, kMostTrainWalls);
  } else if (key == "bombs") {
    s.bombs = StepByte(s.bombs, up, 1, 0, kMostBombs);
  }
}

}  // namespace QUILO
