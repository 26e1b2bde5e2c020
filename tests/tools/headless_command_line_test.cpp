// quilo-headless checks a command line against the command's own options
// before it does anything: a mistyped option or a value the command cannot
// honour stops with one line on stderr, status 2 and nothing on stdout.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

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
      {"lan hots", "'hots' is not one of host or join"},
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

}  // namespace
