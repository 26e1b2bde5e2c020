/*
 * Checks AdjustMatchSetting, which moves one match setting, picked by a text key, one step up or
 * down. The table test sets a start value, makes one step and compares the whole record with an
 * expected copy, so a side effect on another field shows up as well as a wrong step. Field and
 * SetField map the text key to the struct member, which lets one table cover fields of different
 * widths. The other tests cover the link from arena to pinballs over a series of steps, and the
 * inputs that must leave the record as it was.
 */
#include <gtest/gtest.h>

#include <string>

#include "config/match_types.h"

namespace {

using QUILO::AdjustDirection;
using QUILO::AdjustMatchSetting;
using QUILO::MatchSettings;

constexpr AdjustDirection Up = AdjustDirection::Up;
constexpr AdjustDirection Down = AdjustDirection::Down;

// matchType 1 lies inside the list of 5 types that most calls below pass, and pinballs starts
// equal to arena, which is its lower bound for a step down. Fields not set here keep the struct's
// defaults.
MatchSettings Base() {
  MatchSettings s;
  s.arena = 6;
  s.matchType = 1;
  s.timeLimit = 180;
  s.pinballs = 6;
  return s;
}

// The field the key moves, read back as a number.
int64_t Field(const MatchSettings& s, const std::string& key) {
  if (key == "gamemodes") return s.matchType;
  if (key == "arena") return s.arena;
  if (key == "timelimit") return s.timeLimit;
  if (key == "pointlimit") return s.pointLimit;
  if (key == "pinballs") return s.pinballs;
  if (key == "bumpers") return s.bumpers;
  if (key == "boids") return s.boids;
  // The key does not resemble the field name here, and keys are case-sensitive: "tocw" is not
  // accepted by AdjustMatchSetting.
  if (key == "TOCW") return s.trainWalls;
  return s.bombs;
}

// Writes the value directly, cast to the field's own width, without the bounds that a step keeps.
// That is how the table can start from 30 pinballs or match type 255.
void SetField(MatchSettings& s, const std::string& key, int64_t v) {
  if (key == "gamemodes") s.matchType = uint8_t(v);
  else if (key == "arena") s.arena = uint8_t(v);
  else if (key == "timelimit") s.timeLimit = uint32_t(v);
  else if (key == "pointlimit") s.pointLimit = int32_t(v);
  else if (key == "pinballs") s.pinballs = uint8_t(v);
  else if (key == "bumpers") s.bumpers = uint8_t(v);
  else if (key == "boids") s.boids = uint8_t(v);
  else if (key == "TOCW") s.trainWalls = uint8_t(v);
  else s.bombs = uint8_t(v);
}

TEST(AdjustMatchSettingTest, StepsAndBounds) {
  struct Case {
    const char* key;
    AdjustDirection dir;
    int64_t from, to;
  };
  // Match types wrap: up from 4 gives 0, down from 0 gives 4, and 255 enters at 0 or 4 depending
  // on direction. Arena moves by 2 within 4..8. Time moves by 30 below 240 and by 60 from 240 on,
  // in both directions, so 240 goes down to 180. Points move by 5000, but by 10000 when going up
  // from 100000 or down from above it, so 100000 goes down to 95000.
  const Case cases[] = {
      {"gamemodes", Up, 1, 2},     {"gamemodes", Up, 4, 0},      {"gamemodes", Down, 0, 4},
      {"gamemodes", Down, 3, 2},   {"gamemodes", Up, 255, 0},    {"gamemodes", Down, 255, 4},
      {"arena", Up, 4, 6},         {"arena", Up, 6, 8},          {"arena", Up, 8, 8},
      {"arena", Down, 8, 6},       {"arena", Down, 6, 4},        {"arena", Down, 4, 4},
      {"timelimit", Up, 180, 210}, {"timelimit", Up, 210, 240},  {"timelimit", Up, 240, 300},
      {"timelimit", Up, 225, 255}, {"timelimit", Down, 240, 180}, {"timelimit", Down, 300, 240},
      {"timelimit", Down, 210, 180}, {"timelimit", Down, 30, 30}, {"timelimit", Down, 45, 30},
      {"timelimit", Down, 0, 30},  {"pointlimit", Up, 0, 5000},  {"pointlimit", Up, 95000, 100000},
      {"pointlimit", Up, 100000, 110000}, {"pointlimit", Down, 110000, 100000},
      {"pointlimit", Down, 100000, 95000}, {"pointlimit", Down, 5000, 0},
      {"pointlimit", Down, 3000, 0}, {"pointlimit", Down, 0, 0},
      {"pinballs", Up, 24, 25},    {"pinballs", Up, 25, 25},     {"pinballs", Down, 7, 6},
      {"pinballs", Down, 6, 6},    {"bumpers", Up, 14, 15},      {"bumpers", Up, 15, 15},
      {"bumpers", Down, 1, 0},     {"bumpers", Down, 0, 0},      {"boids", Up, 0, 5},
      {"boids", Up, 150, 150},     {"boids", Up, 148, 150},      {"boids", Down, 0, 0},
      {"boids", Down, 3, 0},       {"boids", Down, 10, 5},       {"TOCW", Up, 149, 150},
      {"TOCW", Up, 150, 150},      {"TOCW", Down, 0, 0},         {"bombs", Up, 19, 20},
      {"bombs", Up, 20, 20},       {"bombs", Down, 1, 0},        {"bombs", Down, 0, 0},
      // A match type may hold values outside the arrows' range: a step goes
      // its own way from there and never jumps to the far bound.
      {"pinballs", Down, 30, 29},  {"pinballs", Up, 30, 30},     {"pinballs", Up, 2, 3},
      {"pinballs", Down, 3, 3},    {"bumpers", Down, 20, 19},    {"bumpers", Up, 20, 20},
      {"boids", Down, 200, 195},   {"boids", Up, 200, 200},      {"boids", Down, 152, 147},
      {"bombs", Down, 25, 24},     {"bombs", Up, 255, 255},      {"TOCW", Down, 200, 199},
      {"TOCW", Up, 151, 151},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.key << (c.dir == Up ? " up from " : " down from ") << c.from);
    MatchSettings s = Base();
    SetField(s, c.key, c.from);
    // Copied after the start value is set and before the step, so the two records may differ in
    // the stepped field only.
    MatchSettings expected = s;
    SetField(expected, c.key, c.to);
    // Raising the arena may raise pinballs too: 6 to 8 lifts the 6 pinballs of Base to 8, while 4
    // to 6 leaves them. Up from 8 keeps the arena at 8 but still expects 8 pinballs.
    if (std::string(c.key) == "arena" && c.dir == Up) expected.pinballs = std::max<uint8_t>(s.pinballs, uint8_t(c.to));
    AdjustMatchSetting(s, c.key, c.dir, 5);
    EXPECT_EQ(Field(s, c.key), c.to);
    EXPECT_EQ(s, expected) << "another field changed";
  }
}

TEST(AdjustMatchSettingTest, ArenaRaisesPinballsButNeverLowersThem) {
  MatchSettings s = Base();  // 6 players, 6 pinballs
  // The lower bound for pinballs is the arena, so 6 cannot go down to 5 here.
  AdjustMatchSetting(s, "pinballs", Down, 5);
  EXPECT_EQ(s.pinballs, 6);
  AdjustMatchSetting(s, "arena", Up, 5);
  EXPECT_EQ(s.arena, 8);
  EXPECT_EQ(s.pinballs, 8);
  // Two steps take the arena from 8 through 6 to 4, and the pinballs gained on the way up stay.
  AdjustMatchSetting(s, "arena", Down, 5);
  AdjustMatchSetting(s, "arena", Down, 5);
  EXPECT_EQ(s.arena, 4);
  EXPECT_EQ(s.pinballs, 8);
  s.pinballs = 12;
  // The arena goes from 4 to 6, and 12 pinballs already cover that, so there is nothing to raise.
  AdjustMatchSetting(s, "arena", Up, 5);
  EXPECT_EQ(s.pinballs, 12);
}

TEST(AdjustMatchSettingTest, OtherKeysAndAnEmptyListChangeNothing) {
  for (const char* key : {"none", "", "Arena", "tocw", "seed"}) {
    MatchSettings s = Base();
    AdjustMatchSetting(s, key, Up, 5);
    AdjustMatchSetting(s, key, Down, 5);
    EXPECT_EQ(s, Base()) << key;
  }
  MatchSettings s = Base();
  // With a count of 0 there is no type to wrap to, so matchType must stay 1 in both directions.
  AdjustMatchSetting(s, "gamemodes", Up, 0);
  AdjustMatchSetting(s, "gamemodes", Down, 0);
  EXPECT_EQ(s, Base());
}

}  // namespace
