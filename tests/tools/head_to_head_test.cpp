// quilo-train --head-to-head: both kinds in the same matches, seats rotated.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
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

// The rule set against itself: only if every seed is played with each side
// on the even seats and again on the odd ones does each side hold every
// seat once, and then both sides must come out exactly equal.
TEST(HeadToHeadTest, EverySeedIsPlayedWithTheSeatsBothWays) {
  int status = -1;
  const std::string out = Train(
      "--head-to-head rules,rules --matches 3 --settings 0:4,5:8 --match-seconds 20 --per-match 1 --workers 2",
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

TEST(HeadToHeadTest, UnknownKindsAndSettingsAreRefused) {
  for (const char* bad : {"--head-to-head rules", "--head-to-head rules,robot", "--head-to-head rules,net:/no/file",
                          "--head-to-head rules,rules --settings 0:5", "--head-to-head rules,rules --settings 99:4"}) {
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
