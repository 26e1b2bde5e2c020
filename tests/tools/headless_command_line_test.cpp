// quilo-headless checks a command line against the command's own options
// before it does anything: a mistyped option or a value the command cannot
// honour stops with one line on stderr, status 2 and nothing on stdout.
#include <gtest/gtest.h>

#include <unistd.h>

#include <iterator>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "tests/tools/run_headless.h"
#include "tests/temp_folder.h"

namespace {

using Outcome = QUILO::testing::HeadlessRun;

// Runs the runner beside the game's Bin/ with `line`.
Outcome RunHeadless(const std::string& line) {
  const quilo_test::TempFolder folder;
  return QUILO::testing::RunHeadless(QUILO_GAME_DIR, line, folder / "stderr.txt");
}

TEST(HeadlessCommandLineTest, RefusesWhatTheCommandCannotHonourBeforeAnyWork) {
  struct Case {
    const char* line;
    const char* says;  // a piece of the one line on stderr
  };
  const Case cases[] = {
      {"match --players 4 --time 1 --bogus-option 3", "unknown option --bogus-option"},
      {"arena --players 5", "--players takes 4, 6 or 8, not '5'"},
      {"match --players 4 --time -5", "--time"},
      {"match --players 4 --time 4294968", "--time"},  // its milliseconds overflow the clock
      {"arena --players 4 --pinballs 300", "--pinballs"},
      {"arena --players 4 --pinballs 26", "--pinballs"},  // counts are held to what a match holds
      {"match --players 4 --time 1 --boids 151", "--boids"},
      {"lan host --train-walls 151", "--train-walls"},
      {"frame --out x.png --bombs 21", "--bombs"},
      {"arena --seed 12abc", "--seed"},
      {"arena --seed -1", "--seed"},
      {"arena --players 4 --players 6", "given twice"},
      {"arena --players", "--players needs a value"},
      {"match --players 4 --time 1 --idle-local 3", "unexpected argument '3'"},
      {"run --frames 10 --png-at 3,x", "--png-at"},
      {"frame --scene pictures", "--scene takes arena, menu or sprites"},
      {"lan hots", "'hots' is not one of host, join or watch"},
      {"lan host --machines 0", "--machines"},
      {"lobby --host --arena 7", "--arena"},
      {"settings --verbose", "unknown option --verbose"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const Outcome r = RunHeadless(c.line);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
    EXPECT_EQ(r.out, "") << "no work was done";
  }
}

TEST(HeadlessCommandLineTest, GoodLinesRunAsBefore) {
  // A count at its bound, and rules the menu never offers.
  const Outcome arena = RunHeadless("arena --players 6 --seed 7 --boids 150 --point-limit -5");
  EXPECT_EQ(arena.status, 0) << arena.err;
  EXPECT_NE(arena.out.find("\"players\": 6, \"seed\": 7, \"matchType\": 255, \"built\": true"), std::string::npos)
      << arena.out;
  EXPECT_NE(arena.out.find("\"boids\": 150"), std::string::npos);
  EXPECT_EQ(arena.err, "");

  const Outcome match = RunHeadless("match --players 4 --time 0 --seed 3 --stage-rule 2 --idle-local");
  EXPECT_EQ(match.status, 0) << match.err;
  EXPECT_NE(match.out.find("\"stageRule\": 2"), std::string::npos) << match.out;
  EXPECT_NE(match.out.find("\"endCode\": 103"), std::string::npos) << match.out;
}

// sounds raises each event at its frame and the sound system starts its
// sound then: the drain's one, one of a group for the others, none for a
// code that names no event.
TEST(HeadlessSoundsTest, EventsPlayTheirSoundsAtTheirFrames) {
  const Outcome r = RunHeadless("sounds --events 20:6,40:9,60:10,80:12,100:13,120:14,140:7 --frames 200");
  ASSERT_EQ(r.status, 0) << r.err;
  struct Want {
    int frame, low, high;
  };
  const Want wants[] = {{20, 0, 0}, {40, 9, 12}, {60, 13, 17}, {80, 5, 5}, {100, 6, 8}, {120, 18, 18}};
  const std::regex play("\\{\"sound\": (\\d+), \"file\": \"[^\"]+\", \"frame\": (\\d+)\\}");
  std::vector<std::pair<int, int>> plays;  // frame, sound
  for (std::sregex_iterator i(r.out.begin(), r.out.end(), play), end; i != end; ++i)
    plays.emplace_back(std::stoi((*i)[2]), std::stoi((*i)[1]));
  ASSERT_EQ(plays.size(), std::size(wants)) << r.out;
  for (size_t k = 0; k < plays.size(); ++k) {
    EXPECT_EQ(plays[k].first, wants[k].frame) << r.out;
    EXPECT_GE(plays[k].second, wants[k].low) << r.out;
    EXPECT_LE(plays[k].second, wants[k].high) << r.out;
  }
}

}  // namespace
