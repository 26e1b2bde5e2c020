// The player's options file: what is written reads back the same, a missing
// file is the game as it always was, and a damaged line costs only its own
// choice, with one line on standard error naming the file and the line.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "config/options.h"
#include "tests/temp_folder.h"

namespace QUILO {
namespace {

// XDG_CONFIG_HOME pointed at a folder of the test's own for its lifetime.
class OwnConfigHome {
 public:
  OwnConfigHome() {
    const char* old = std::getenv("XDG_CONFIG_HOME");
    if (old) old_ = old;
    had_ = old != nullptr;
    ::setenv("XDG_CONFIG_HOME", folder_.Path().c_str(), 1);
    UseOptionsFile(OptionsFilePath());
  }
  ~OwnConfigHome() {
    if (had_) ::setenv("XDG_CONFIG_HOME", old_.c_str(), 1);
    else ::unsetenv("XDG_CONFIG_HOME");
    UseOptionsFile("");
  }
  const quilo_test::TempFolder& Folder() const { return folder_; }

 private:
  quilo_test::TempFolder folder_;
  std::string old_;
  bool had_ = false;
};

TEST(OptionsFile, RoundTripsEveryChoice) {
  OwnConfigHome home;
  EXPECT_EQ(OptionsFilePath(), home.Folder().Path() + "/quilo/options.cfg");
  Options o = DefaultOptions();
  o.flippers[0] = {{30, 0}, {0, kNoPadInput}};
  o.flippers[1] = {{38, 39}, {16, 3}};
  o.volume = 30;
  o.windowWidth = 1280;
  o.windowHeight = 960;
  o.fullScreen = 1;
  o.name = "Ana de la Cruz";
  o.computerLevel = kExpert;
  o.recordings = false;
  CurrentOptions() = o;
  ASSERT_TRUE(SaveCurrentOptions());
  ForgetCurrentOptions();
  testing::internal::CaptureStderr();
  EXPECT_EQ(CurrentOptions(), o);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(OptionsFile, MissingFileIsTheDefaults) {
  OwnConfigHome home;
  testing::internal::CaptureStderr();
  EXPECT_EQ(CurrentOptions(), DefaultOptions());
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(CurrentOptions().flippers[0], DefaultFlipperBinding(0));
  EXPECT_EQ(CurrentOptions().fullScreen, -1);  // Bin/quilo.cfg decides
  EXPECT_FALSE(std::filesystem::exists(OptionsFilePath()));  // reading writes nothing
}

TEST(OptionsFile, DamagedLinesKeepTheirDefaults) {
  struct Case {
    const char* text;
    int32_t line;  // the first damaged line, 0 for none
    int32_t volume;
    const char* name;
  };
  const Case cases[] = {
      {"volume 40\nname Bo\n", 0, 40, "Bo"},
      {"# comment\n\nvolume 45\nname Bo\n", 3, 100, "Bo"},     // not a step of 10
      {"volume 120\n", 1, 100, ""},                            // out of range
      {"volume forty\nname Bo\n", 1, 100, "Bo"},
      {"colour red\nvolume 20\n", 1, 20, ""},                  // unknown choice
      {"name Ana/Bo\nvolume 20\n", 1, 20, ""},                 // a glyph the font lacks
      {"name ABCDEFGHIJKLMNOPQ\n", 1, 100, ""},                // 17 characters
      {"volume 20\nwindow 10 10\nleft-pad 6 9\n", 2, 20, ""},  // too small; Start is not a flipper
      {"volume 20 30\n", 1, 100, ""},
      {"name A\x01" "B\n", 1, 100, ""},                         // unprintable
      {"computers genius\nvolume 20\n", 1, 20, ""},             // no such level
      {"computers hard easy\n", 1, 100, ""},
      {"recordings 2\nvolume 20\n", 1, 20, ""},                 // only 0 or 1
      {"recordings off\n", 1, 100, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    int32_t damaged = 0;
    const Options o = ParseOptions(c.text, &damaged);
    EXPECT_EQ(damaged, c.line);
    EXPECT_EQ(o.volume, c.volume);
    EXPECT_EQ(o.name, c.name);
    EXPECT_EQ(o.flippers[0], DefaultFlipperBinding(0));
    EXPECT_EQ(o.computerLevel, kDefaultComputerLevel);
    EXPECT_TRUE(o.recordings);
  }
  EXPECT_EQ(ParseOptions("computers hard\n").computerLevel, kHard);
  EXPECT_FALSE(ParseOptions("recordings 0\n").recordings);
}

TEST(OptionsFile, DamagedFileSaysOnceWhereAndReadsTheRest) {
  OwnConfigHome home;
  const std::string path = home.Folder().Write("quilo/options.cfg", "volume 7\nwindow 1024 768\nname \xff\xfe\n");
  testing::internal::CaptureStderr();
  const Options& o = CurrentOptions();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(o.volume, 100);
  EXPECT_EQ(o.windowWidth, 1024);
  EXPECT_EQ(o.name, "");
  EXPECT_NE(err.find(path), std::string::npos) << err;
  EXPECT_NE(err.find("line 1"), std::string::npos) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
}

}  // namespace
}  // namespace QUILO
