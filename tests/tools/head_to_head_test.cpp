// quilo-train --head-to-head: both kinds in the same matches, seats rotated.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <regex>
#include <set>
#include <string>
#include "tests/temp_folder.h"

namespace {

std::string Train(const std::string& options, int& status) {
  const std::string command = "cd '" + std::string(QUILO_GAME_DIR) + "' && '" + QUILO_TRAIN + "' " + options;
  std::string out;
  std::FILE* p = ::popen(command.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n = 0;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  const int s = ::pclose(p);
  status = WIFEXITED(s) ? WEXITSTATUS(s) : -1;
  return out;
}

// A player against itself: only if every seed is played with each side on
// the even seats and again on the odd ones does each side hold every seat
// once, and then both sides must come out exactly equal (a level's
// misjudgements go with the seat, not the side).
TEST(HeadToHeadTest, EverySeedIsPlayedWithTheSeatsBothWays) {
  for (const char* pair : {"rules,rules", "easy,4:easy"}) {
    SCOPED_TRACE(pair);
    int status = -1;
    const std::string out = Train(std::string("--head-to-head ") + pair +
                                      " --matches 3 --settings 0:4,5:8 --match-seconds 20 --per-match 1 --workers 2",
                                  status);
    ASSERT_EQ(status, 0) << out;
    const std::regex line(
        "\"setting\": \"([0-9:]+)\", \"seed\": ([0-9]+), \"drainsA\": ([-0-9.]+), \"drainsB\": ([-0-9.]+), "
        "\"scoreA\": ([-0-9.]+), \"scoreB\": ([-0-9.]+)");
    int matches = 0;
    bool anyDrain = false;
    std::set<std::string> seeds;
    for (auto it = std::sregex_iterator(out.begin(), out.end(), line); it != std::sregex_iterator(); ++it) {
      const std::smatch& m = *it;
      ++matches;
      seeds.insert(m[2].str());
      EXPECT_EQ(m[3].str(), m[4].str()) << m.str();
      EXPECT_EQ(m[5].str(), m[6].str()) << m.str();
      anyDrain = anyDrain || m[3].str() != "0.0";
    }
    EXPECT_EQ(matches, 6) << out;
    EXPECT_EQ(seeds.size(), 3u);  // the same held-out seeds for every setting
    EXPECT_TRUE(anyDrain) << out;
    EXPECT_NE(out.find("Hot Potato, 8"), std::string::npos) << out;
  }
}

// The ladder: each level against the one below and against the rule set,
// in that order; with flat drains every drain costs 500 and the score
// leaves them out.
TEST(HeadToHeadTest, TheLadderPlaysEachLevelAgainstTheOneBelowAndTheRuleSet) {
  int status = -1;
  const std::string out = Train(
      "--head-to-head ladder --matches 2 --settings 0:4 --match-seconds 20 --workers 2 --flat-drains 1 --per-match 1",
      status);
  ASSERT_EQ(status, 0) << out;
  std::string pairs;
  const std::regex title("A = ([a-z]+), B = ([a-z]+);");
  for (auto it = std::sregex_iterator(out.begin(), out.end(), title); it != std::sregex_iterator(); ++it)
    pairs += (*it)[1].str() + "-" + (*it)[2].str() + " ";
  EXPECT_EQ(pairs, "easy-rules normal-easy normal-rules hard-normal hard-rules expert-hard expert-rules ");
  const std::regex drains("\"drainsA\": ([-0-9.]+), \"drainsB\": ([-0-9.]+)");
  int lines = 0;
  for (auto it = std::sregex_iterator(out.begin(), out.end(), drains); it != std::sregex_iterator(); ++it) {
    ++lines;
    // Per player and match over two matches of four: a multiple of 500 / 4.
    for (int k : {1, 2}) {
      const double d = std::stod((*it)[k].str());
      EXPECT_NEAR(d / 125.0, std::round(d / 125.0), 1e-9) << (*it).str();
    }
  }
  EXPECT_EQ(lines, 14);
}

// The matches run side by side on the workers' threads, each owning all it
// plays with: the report is the same byte for byte whether one thread plays
// them all or four share them, for the look-ahead player and the network.
TEST(HeadToHeadTest, AnyNumberOfWorkersGivesTheSameReport) {
  const std::string common = "--head-to-head expert,net --matches 2 --settings 0:4,4:8 --match-seconds 15 --per-match 1 ";
  int status = -1;
  const std::string alone = Train(common + "--workers 1", status);
  ASSERT_EQ(status, 0) << alone;
  const std::string shared = Train(common + "--workers 4", status);
  ASSERT_EQ(status, 0) << shared;
  EXPECT_NE(alone.find("Multiball Madness, 8"), std::string::npos) << alone;
  EXPECT_EQ(alone, shared);
}

TEST(HeadToHeadTest, UnknownKindsAndSettingsAreRefused) {
  for (const char* bad : {"--head-to-head rules", "--head-to-head rules,robot", "--head-to-head rules,net:/no/file",
                          "--head-to-head rules,rules --settings 0:5", "--head-to-head rules,rules --settings 99:4",
                          "--head-to-head 4:genius,rules", "--head-to-head rules,0:easy",
                          "--head-to-head ladder --settings 0:5"}) {
    int status = -1;
    Train(std::string(bad) + " --matches 1 2>/dev/null", status);
    EXPECT_EQ(status, 2) << bad;
  }
}

// A search stopped and started again with its state writes what an
// unbroken one writes, generation by generation.
TEST(HeadToHeadTest, ASearchContinuedFromItsStateMatchesAnUnbrokenOne) {
  const quilo_test::TempFolder folder;
  const std::string dir = folder.Path() + "/";
  const std::string common = "--objective sphere --search cma --population 8 --matches 1 --workers 2 ";
  int status = -1;
  const std::string whole = Train(common + "--generations 5 --out " + dir + "whole.txt --state " + dir + "whole.state", status);
  ASSERT_EQ(status, 0);
  std::string split = Train(common + "--generations 2 --out " + dir + "split.txt --state " + dir + "split.state", status);
  split += Train(common + "--generations 5 --out " + dir + "split.txt --state " + dir + "split.state 2>/dev/null", status);
  EXPECT_EQ(std::count(whole.begin(), whole.end(), '\n'), 5) << whole;
  EXPECT_EQ(split, whole);
}

}  // namespace
