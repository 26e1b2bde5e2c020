// quilo-headless match with computer players of chosen kinds, run in a
// folder of its own with the shipped match types and settings.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "tests/temp_folder.h"
#include "tests/tools/run_headless.h"

namespace {

namespace fs = std::filesystem;

using QUILO::testing::HeadlessRun;

HeadlessRun Headless(const std::string& folder, const std::string& options) {
  return QUILO::testing::RunHeadless(folder, "match " + options, folder + "/stderr.txt");
}

// The shipped settings and match types with controllerKind set to `kind`,
// and no weight file.
void GameFolder(const quilo_test::TempFolder& dir, int kind) {
  std::ifstream types(std::string(QUILO_GAME_DIR) + "/Bin/MatchTypes.cfg");
  std::stringstream t;
  t << types.rdbuf();
  dir.Write("Bin/MatchTypes.cfg", t.str());
  std::ifstream cfg(std::string(QUILO_GAME_DIR) + "/Bin/quilo.cfg");
  std::string line, text;
  while (std::getline(cfg, line)) {
    if (line.find("controllerKind") != std::string::npos) line = std::to_string(kind) + " controllerKind";
    text += line + "\n";
  }
  dir.Write("Bin/quilo.cfg", text);
}

std::string Kinds(const std::string& out) {
  std::string kinds;
  const std::regex kind("\"kind\": (-?[0-9]+)");
  for (auto it = std::sregex_iterator(out.begin(), out.end(), kind); it != std::sregex_iterator(); ++it)
  {
    if (!kinds.empty()) kinds += ',';
    kinds += (*it)[1].str();
  }
  return kinds;
}

std::string Scores(const std::string& out) {
  std::smatch m;
  return std::regex_search(out, m, std::regex("\"scores\": \\[[^\\]]*\\]")) ? m.str() : "";
}

TEST(HeadlessMatchTest, ControllersGoToTheSeatsNoPersonHoldsInOrder) {
  quilo_test::TempFolder dir;
  GameFolder(dir, 0);
  const struct {
    const char* options;
    const char* kinds;
  } cases[] = {
      {"--controllers 1,0,2,0", "1,0,2,0"},
      // The idle local seat is a person's; the list starts at seat 1, and
      // seats beyond it get the settings file's kind.
      {"--idle-local --controllers 2,1", "-1,2,1,0"},
      {"--players 8 --controllers 0,1,0,1,0,1,0,1", "0,1,0,1,0,1,0,1"},
  };
  for (const auto& c : cases) {
    const HeadlessRun r = Headless(dir.Path(), std::string("--time 1 --seed 3 ") + c.options);
    EXPECT_EQ(r.status, 0) << c.options << r.err;
    EXPECT_EQ(Kinds(r.out), c.kinds) << c.options << "\n" << r.out;
  }
  for (const char* bad : {"1,x", "1,,0", "-1", "300", ""}) {
    const HeadlessRun r = Headless(dir.Path(), std::string("--time 1 --controllers '") + bad + "'");
    EXPECT_EQ(r.status, 2) << bad;
    EXPECT_NE(r.err.find("--controllers"), std::string::npos) << r.err;
  }
}

std::string Levels(const std::string& out) {
  std::string levels;
  const std::regex kind("\"kind\": (-?[0-9]+)(, \"level\": \"([A-Za-z]+)\")?");
  for (auto it = std::sregex_iterator(out.begin(), out.end(), kind); it != std::sregex_iterator(); ++it) {
    if (!levels.empty()) levels += ',';
    levels += (*it)[3].matched ? (*it)[3].str() : "-";
  }
  return levels;
}

void ShippedPlanner(const quilo_test::TempFolder& dir) {
  std::ifstream planner(std::string(QUILO_GAME_DIR) + "/Bin/planner.txt");
  std::stringstream p;
  p << planner.rdbuf();
  dir.Write("Bin/planner.txt", p.str());
}

// A level goes with kind 4 alone; left out, the seat plays the lobby's
// level (Normal, or the one --level sets), as the settings file's kind 4 does.
TEST(HeadlessMatchTest, LevelsGoToTheLookAheadSeatsTheyAreGivenTo) {
  quilo_test::TempFolder dir;
  GameFolder(dir, 4);
  ShippedPlanner(dir);
  const struct {
    const char* options;
    const char* kinds;
    const char* levels;
  } cases[] = {
      {"--controllers 4:easy,4:EXPERT,0,4", "4,4,0,4", "Easy,Expert,-,Normal"},
      {"--level hard --controllers 4:normal,1", "4,1,4,4", "Normal,-,Hard,Hard"},
      {"--players 6 --controllers 4:hard,4:expert", "4,4,4,4,4,4", "Hard,Expert,Normal,Normal,Normal,Normal"},
  };
  for (const auto& c : cases) {
    const HeadlessRun r = Headless(dir.Path(), std::string("--time 1 --seed 3 ") + c.options);
    EXPECT_EQ(r.status, 0) << c.options << r.err;
    EXPECT_EQ(Kinds(r.out), c.kinds) << c.options << "\n" << r.out;
    EXPECT_EQ(Levels(r.out), c.levels) << c.options << "\n" << r.out;
  }
  for (const char* bad : {"4:genius", "0:easy", "1:hard", "4:", "4:easy:hard"}) {
    const HeadlessRun r = Headless(dir.Path(), std::string("--time 1 --controllers '") + bad + "'");
    EXPECT_EQ(r.status, 2) << bad;
    EXPECT_NE(r.err.find("--controllers"), std::string::npos) << r.err;
  }
}

// Over a whole match with many balls, every level keeps a blade pressed and
// released for at least its least press and release (never a press and a
// release on consecutive frames), and presses no faster than fingers do.
TEST(HeadlessMatchTest, NoLevelTwitchesOverAMatch) {
  quilo_test::TempFolder dir;
  GameFolder(dir, 4);
  ShippedPlanner(dir);
  const HeadlessRun r =
      Headless(dir.Path(), "--match-type 4 --time 60 --seed 5 --presses --controllers 4:easy,4:normal,4:hard,4:expert");
  ASSERT_EQ(r.status, 0) << r.err;
  const std::regex player("\"level\": \"([A-Za-z]+)\", \"presses\": ([0-9]+), \"shortestPress\": (-?[0-9]+), "
                          "\"shortestRelease\": (-?[0-9]+)");
  int seen = 0;
  for (auto it = std::sregex_iterator(r.out.begin(), r.out.end(), player); it != std::sregex_iterator(); ++it) {
    const std::string level = (*it)[1].str();
    const int presses = std::stoi((*it)[2].str());
    const int shortestPress = std::stoi((*it)[3].str());
    const int shortestRelease = std::stoi((*it)[4].str());
    EXPECT_GT(presses, 20) << level;       // it does play
    EXPECT_LT(presses, 60 * 8) << level;   // under eight presses a second, both blades together
    EXPECT_GE(shortestPress, 4) << level;  // 64 ms
    EXPECT_GE(shortestRelease, 4) << level;
    ++seen;
  }
  EXPECT_EQ(seen, 4) << r.out;
}

// Without a weight file every network plays the random weights it drew, so
// the match shows when those draws happen. Chosen kinds must draw exactly
// as the settings file's kind does in a host's order: every computer seat
// at the start message, before the arena is seeded and built.
TEST(HeadlessMatchTest, ChosenKindsDrawAsTheHostDoes) {
  quilo_test::TempFolder byFile, chosen;
  GameFolder(byFile, 1);
  GameFolder(chosen, 0);
  for (const char* seats : {"--players 4", "--players 6 --idle-local"}) {
    const std::string options = std::string("--time 8 --seed 7 ") + seats;
    const HeadlessRun a = Headless(byFile.Path(), options);
    const HeadlessRun b = Headless(chosen.Path(), options + " --controllers 1,1,1,1,1,1");
    ASSERT_EQ(a.status, 0) << a.err;
    ASSERT_FALSE(Scores(a.out).empty()) << a.out;
    EXPECT_EQ(Scores(a.out), Scores(b.out)) << seats;
  }
}

// A damaged weight file: one line on standard error naming it and what is
// wrong; the match plays on; kind 3 leaves the file as it was.
TEST(HeadlessMatchTest, DamagedWeightFileIsReportedAndLeftAlone) {
  std::ostringstream n78, nonFinite, word;
  for (int i = 0; i < 78; ++i) n78 << "0.5 ";
  for (int i = 0; i < 79; ++i) nonFinite << (i == 30 ? "1e40" : "0.5") << ' ';
  for (int i = 0; i < 79; ++i) word << (i == 5 ? "half" : "0.5") << ' ';
  const struct {
    std::string text;
    const char* says;
  } cases[] = {
      {n78.str(), "holds 78 numbers where 79 are needed"},
      {nonFinite.str(), "value 31 \"1e40\" is not a finite number (30 of 79 read)"},
      {word.str(), "value 6 \"half\" is not a number (5 of 79 read)"},
      {"", "holds 0 numbers where 79 are needed"},
  };
  for (const auto& c : cases) {
    quilo_test::TempFolder dir;
    GameFolder(dir, 3);
    const std::string path = dir.Write("Bin/simpleBP7.nnw", c.text);
    const HeadlessRun r = Headless(dir.Path(), "--time 2 --seed 4");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "quilo: Bin/simpleBP7.nnw " + std::string(c.says) +
                         "; the computer players play with random weights and leave the file as it is\n");
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    EXPECT_EQ(s.str(), c.text);
  }
  // A missing file is no one's data: kind 3 writes its weights there.
  quilo_test::TempFolder dir;
  GameFolder(dir, 3);
  const HeadlessRun r = Headless(dir.Path(), "--time 2 --seed 4");
  EXPECT_EQ(r.err, "quilo: Bin/simpleBP7.nnw is missing; the computer players play with random weights\n");
  EXPECT_TRUE(fs::exists(dir.Path() + "/Bin/simpleBP7.nnw"));
}

// Kind 4 reads its own tuning file with the same checks; when the file is
// not sound the player falls back to the network of kind 1.
TEST(HeadlessMatchTest, KindFourFallsBackToKindOneWithoutItsTuning) {
  std::ifstream shipped(std::string(QUILO_GAME_DIR) + "/Bin/simpleBP7.nnw");
  std::stringstream weights;
  weights << shipped.rdbuf();
  std::ostringstream sound, trailing;
  for (int i = 0; i < 9; ++i) sound << "1 ";
  trailing << sound.str() << "x";
  const struct {
    const char* text;  // null: no file
    const char* says;  // empty: sound
  } cases[] = {
      {nullptr, "is missing"},
      {"1 2 3", "holds 3 numbers where 9 are needed"},
      {"1 2 nan 4 5 6 7 8 9", "value 3 \"nan\" is not a finite number (2 of 9 read)"},
      {"", "holds 0 numbers where 9 are needed"},
      // The former tuning's twelve numbers meant other things.
      {"0.01 68 -0.05 0.49 0.1 0.09 73 186 7.2 -0.4 -12.7 -0.1", "holds 12 numbers where 9 are needed"},
  };
  for (const auto& c : cases) {
    quilo_test::TempFolder dir;
    GameFolder(dir, 0);
    dir.Write("Bin/simpleBP7.nnw", weights.str());
    if (c.text) dir.Write("Bin/planner.txt", c.text);
    const HeadlessRun r = Headless(dir.Path(), "--time 2 --seed 4 --controllers 4,0,4,0");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Kinds(r.out), "1,0,1,0") << c.says;
    EXPECT_EQ(r.err, "quilo: Bin/planner.txt " + std::string(c.says) +
                         "; computer players of kind 4 play as kind 1\n");
  }
  // Trailing words are not ours either: the file is refused as a whole.
  quilo_test::TempFolder dir;
  GameFolder(dir, 4);
  dir.Write("Bin/simpleBP7.nnw", weights.str());
  dir.Write("Bin/planner.txt", trailing.str());
  EXPECT_EQ(Kinds(Headless(dir.Path(), "--time 2 --seed 4").out), "1,1,1,1");
  dir.Write("Bin/planner.txt", sound.str());
  const HeadlessRun r = Headless(dir.Path(), "--time 2 --seed 4");
  EXPECT_EQ(Kinds(r.out), "4,4,4,4");
  EXPECT_EQ(r.err, "");
}

}  // namespace

// Sound picks its variants from a stream of its own: the same match played
// with a working sound device (every start captured) and without one ends
// the same, point for point and frame for frame.
TEST(HeadlessMatchTest, AMatchWithSoundPlaysAsTheSameMatchWithout) {
  // Without the sound files the game plays silent.
  quilo_test::TempFolder silent, sounding;
  GameFolder(silent, 0);
  GameFolder(sounding, 0);
  fs::create_directory_symlink(std::string(QUILO_GAME_DIR) + "/Bin/Media", sounding.Path() + "/Bin/Media");
  for (const char* options : {"--match-type 0 --players 4 --time 12 --seed 11",
                              "--match-type 5 --players 8 --time 12 --seed 12"}) {
    const HeadlessRun quiet = Headless(silent.Path(), options);
    const HeadlessRun heard =
        Headless(sounding.Path(), std::string(options) + " --capture '" + sounding.Path() + "/sound.raw'");
    ASSERT_EQ(quiet.status, 0) << quiet.err;
    ASSERT_EQ(heard.status, 0) << heard.err;
    const size_t capture = heard.out.find(", \"capture\": {");
    ASSERT_NE(capture, std::string::npos) << "no sound was played: " << heard.out;
    EXPECT_NE(heard.out.find("\"starts\": [["), std::string::npos) << heard.out.substr(capture, 200);
    std::string report = heard.out;
    report.erase(capture, report.rfind('}') - capture);
    EXPECT_EQ(report, quiet.out) << options;
  }
}
