/*
 * Checks how the match-type file becomes a list of types and how that list is then queried. Text
 * goes through Read, which writes a temporary file and parses it. Each block of the file yields
 * one type with three records that differ in arena only. The later tests put a parsed list into
 * the shared GameConfig or pass an empty one, and check the fallbacks for unknown types and arena
 * sizes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "config/game_config.h"
#include "config/match_types.h"
#include "tests/temp_folder.h"

namespace {

using QUILO::MatchSettings;
using QUILO::MatchType;

// The reader takes a path, so the text has to pass through a real file. Malformed text gives a
// shorter or empty list, with no error result to check.
std::vector<MatchType> Read(const std::string& text) {
  quilo_test::TempFolder dir;
  std::vector<MatchType> types;
  QUILO::ReadMatchTypesFile(dir.Write("MatchTypes.cfg", text), types);
  return types;
}

// Name, heading, description, '*', heading, 14 numbers, '*'.
std::string Block(const std::string& name, const std::string& numbers,
                  const std::string& description = "line one\nline two\n") {
  return name + "\n---\n" + description + "*\nvalues\n" + numbers + "\n*\n";
}

// In order: gameModeRule, ringBumperRule, ownershipRule, scoringRule, drainPenaltyRule, drainRule,
// boidRule, stageRule, pointLimit, pinballs, bumpers, boids, trainWalls and bombs.
const char* kNumbers = "9 8 2 1 3 1 2 7 50000 12 6 40 3 5";

TEST(MatchTypesFileTest, ReadsBlocksIntoThreeRecords) {
  const auto types = Read("title\n" + Block("First", kNumbers) +
                          Block("Second", "1 2 3 4 5 6 7 8 9\n10 11\n12 13 14 trailing words\nmore\n",
                                "\nafter an empty line\n") +
                          "Format\nFree text\nNot A Type\n---\n*\n");
  // The block after "Format" is not counted. The test stops here on a mismatch, because the lines
  // below index both types.
  ASSERT_EQ(types.size(), 2u);
  EXPECT_EQ(types[0].name, "First");
  EXPECT_EQ(types[0].description, (std::vector<std::string>{"line one", "line two"}));
  // An empty description line is kept as an empty string, not dropped.
  EXPECT_EQ(types[1].description, (std::vector<std::string>{"", "after an empty line"}));

  const MatchSettings& s = types[0].settings8;
  EXPECT_EQ(s.arena, 8);
  // matchType is the block's position in the file, from 0. The file gives no seed or time limit,
  // so both stay 0 until GetMatchSettings fills them in.
  EXPECT_EQ(s.matchType, 0);
  EXPECT_EQ(s.seed, 0u);
  EXPECT_EQ(s.timeLimit, 0u);
  EXPECT_EQ(s.gameModeRule, 9);
  EXPECT_EQ(s.ringBumperRule, 8);
  EXPECT_EQ(s.ownershipRule, 2);
  EXPECT_EQ(s.scoringRule, 1);
  EXPECT_EQ(s.drainPenaltyRule, 3);
  EXPECT_EQ(s.drainRule, 1);
  EXPECT_EQ(s.boidRule, 2);
  EXPECT_EQ(s.stageRule, 7);
  EXPECT_EQ(s.pointLimit, 50000);
  EXPECT_EQ(s.pinballs, 12);
  EXPECT_EQ(s.bumpers, 6);
  EXPECT_EQ(s.boids, 40);
  EXPECT_EQ(s.trainWalls, 3);
  EXPECT_EQ(s.bombs, 5);
  MatchSettings six = s, four = s;
  six.arena = 6;
  four.arena = 4;
  EXPECT_EQ(types[0].settings6, six);
  EXPECT_EQ(types[0].settings4, four);

  // Numbers spread over lines; the rest of the last one's line and the lines
  // up to the '*' are skipped.
  EXPECT_EQ(types[1].settings8.matchType, 1);
  // The first line of numbers ends with the ninth, 9, which is pointLimit. The last, 14, comes
  // from the third line, and the words after it are ignored.
  EXPECT_EQ(types[1].settings8.pointLimit, 9);
  EXPECT_EQ(types[1].settings8.bombs, 14);
}

TEST(MatchTypesFileTest, CountsAreHeldToWhatAMatchHoldsAndEachMoveIsNamed) {
  // Each count beyond its bound moves to the nearer end and says so on one
  // line: the file, the match type, the value's place, its text, the value used.
  ::testing::internal::CaptureStderr();
  // The bounds have to be applied before the value is narrowed to 8 bits: 256 cut to a byte would
  // be 0 and 300 would be 44, both of which look valid.
  const auto types = Read("t\n" + Block("Bytes", "0 0 0 0 0 0 0 0 -5 300 -1 256 99999 20"));
  const std::string said = ::testing::internal::GetCapturedStderr();
  ASSERT_EQ(types.size(), 1u);
  const MatchSettings& s = types[0].settings4;
  // A negative point limit is kept and draws no message.
  EXPECT_EQ(s.pointLimit, -5);
  EXPECT_EQ(s.pinballs, 25);
  EXPECT_EQ(s.bumpers, 0);
  EXPECT_EQ(s.boids, 150);
  EXPECT_EQ(s.trainWalls, 150);
  EXPECT_EQ(s.bombs, 20);  // at its bound: kept, and not named
  // Match types are numbered from 0 in the message, but values from 1, so pinballs is value 10.
  EXPECT_NE(said.find("MatchTypes.cfg: match type 0 \"Bytes\", value 10 (pinballs) \"300\" is outside 0..25; 25 used\n"),
            std::string::npos)
      << said;
  EXPECT_NE(said.find("value 11 (bumpers) \"-1\" is outside 0..15; 0 used"), std::string::npos) << said;
  EXPECT_NE(said.find("value 13 (trainWalls) \"99999\" is outside 0..150; 150 used"), std::string::npos) << said;
  // One line each for pinballs, bumpers, boids and trainWalls.
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 4) << said;
}

TEST(MatchTypesFileTest, WhereTheListEnds) {
  const std::string a = Block("A", kNumbers);
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> names;
  };
  // "Format" ends the list only as a whole line, so "Format " with a blank is a type name. A block
  // whose numbers break off is dropped and ends the list: the x in B loses C as well, since the
  // reader does not look for the next block. A block with all 14 numbers counts even if its
  // closing star is missing.
  const Case cases[] = {
      {"Format ends the list", "t\n" + a + "Format\n" + Block("B", kNumbers), {"A"}},
      {"Format at the very end, no break", "t\n" + a + "Format", {"A"}},
      {"a name that starts with Format", "t\n" + Block("Format ", kNumbers) + Block("Formats", kNumbers),
       {"Format ", "Formats"}},
      {"terminators with text after the star",
       "t\nA\n-\nd\n*** end of text\nv\n" + std::string(kNumbers) + "\n*done\nB\n-\n*x\nv\n" +
           kNumbers + "\n**\n",
       {"A", "B"}},
      {"end of file in a description", "t\n" + a + "B\n-\nhalf a description\n", {"A"}},
      {"end of file in the numbers", "t\n" + a + "B\n-\nd\n*\nv\n1 2 3", {"A"}},
      {"a word among the numbers", "t\n" + a + "B\n-\nd\n*\nv\n1 2 x 4 5 6 7 8 9 10 11 12 13 14\n*\n" +
                                       Block("C", kNumbers),
       {"A"}},
      {"numbers complete but no closing star", "t\n" + a + "B\n-\nd\n*\nv\n" + kNumbers, {"A", "B"}},
      {"no types at all", "t\nFormat\n", {}},
      {"title only", "t\n", {}},
      {"empty file", "", {}},
      {"CR LF line ends", "t\r\nA\r\n-\r\nd\r\n*\r\nv\r\n" + std::string(kNumbers) + "\r\n*\r\nFormat\r\nB\r\n",
       {"A"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> names;
    // The loop keeps the temporary list alive until it ends, so the references into it stay valid.
    for (const MatchType& t : Read(c.text)) names.push_back(t.name);
    EXPECT_EQ(names, c.names);
  }
}

TEST(MatchTypesFileTest, LoadedListAnswersNamesDescriptionsAndFallbacks) {
  QUILO::GameConfig& config = QUILO::GetGameConfig();
  // The config is shared by the whole process, so the list is put back at the end for the tests
  // that run later.
  const auto saved = config.matchTypes;
  // The first numbers 9, 1 and 2 differ, so gameModeRule tells which type a record was taken from.
  config.matchTypes = Read("t\n" + Block("Zero", kNumbers) + Block("One", "1 0 0 0 0 0 0 0 0 8 0 0 0 0") +
                           Block("Two", "2 0 0 0 0 0 0 0 0 9 0 0 0 0"));
  ASSERT_EQ(QUILO::GetMatchTypeCount(), 3);
  EXPECT_EQ(QUILO::GetMatchTypeName(1), "One");
  EXPECT_EQ(QUILO::GetMatchTypeName(3), "Unknown Match Type");
  EXPECT_EQ(QUILO::GetMatchTypeDescription(0), (std::vector<std::string>{"line one", "line two"}));
  EXPECT_EQ(QUILO::GetMatchTypeDescription(255),
            (std::vector<std::string>{"This match type is not defined on your", "computer."}));

  struct Case {
    uint8_t type, arena;
    int32_t gameModeRule;
    uint8_t arenaOut;
  };
  // Types 7 and 255 are beyond the three loaded, so type 0 answers with rule 9. Arenas 5 and 0
  // match none of the three records, so the one for 8 is used.
  const Case cases[] = {{7, 6, 9, 6}, {255, 4, 9, 4}, {2, 4, 2, 4}, {1, 5, 1, 8}, {1, 0, 1, 8}, {2, 8, 2, 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << int(c.type) << " arena " << int(c.arena));
    const MatchSettings s = QUILO::GetMatchSettings(c.type, c.arena, 180, 12345);
    EXPECT_EQ(s.gameModeRule, c.gameModeRule);
    EXPECT_EQ(s.arena, c.arenaOut);
    EXPECT_EQ(s.timeLimit, 180u);
    EXPECT_EQ(s.seed, 12345u);
    // The record names the type that was really used, so a fallback reports 0 and not the number
    // asked for.
    EXPECT_EQ(s.matchType, c.type < 3 ? c.type : 0);
  }
  config.matchTypes = saved;
}

TEST(MatchTypesFileTest, WithoutMatchTypesAPlayableMatchIsHandedOut) {
  for (uint8_t arena : {4, 6, 8, 5}) {
    // With an empty list there is not even a type 0 to fall back on, yet the arena, time and seed
    // asked for must still be honoured, and arena 5 still becomes 8.
    const MatchSettings s = QUILO::MatchSettingsFrom({}, 3, arena, 240, 7);
    EXPECT_EQ(s.arena, arena == 5 ? 8 : arena);
    EXPECT_GE(s.pinballs, s.arena);
    EXPECT_EQ(s.timeLimit, 240u);
    EXPECT_EQ(s.seed, 7u);
  }
}

}  // namespace
