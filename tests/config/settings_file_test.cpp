/*
 * Checks how the settings file is read into Settings, and how the values are handed out in groups
 * from the shared GameConfig. The file has a title line, 31 values in a fixed order, one to a
 * line, and an optional line of addresses. Two kinds of bad value are told apart throughout: one
 * that cannot be read ends the reading, while one that reads but is out of range gives way to its
 * default and the reading goes on. Values that are not read leave the struct as it was, so most
 * tests start from a fresh Settings and compare with its defaults.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "config/game_config.h"
#include "tests/temp_folder.h"

namespace {

using QUILO::ReadSettingsFile;
using QUILO::Settings;

// Gives the exact bit pattern of a float. memcpy is the well-defined way to do this, as reading a
// float through an integer pointer breaks the aliasing rules.
uint32_t Bits(float f) {
  uint32_t u = 0;
  std::memcpy(&u, &f, sizeof u);
  return u;
}

// A title line and the 31 values, each with a comment after it.
std::string FullFile() {
  std::string text = "my settings\n";
  // Values 7 to 22 count from 1 to 16, so director tuning i must read i + 1 and a shift by one
  // place shows. Value 6 is a flag and has to be 0 or 1. "1.5e1" and "+0.5" try an exponent and a
  // plus sign.
  const char* values[31] = {"5000", "2500",  "900",  "20", "1500", "1",   "1",  "2",
                            "3",    "4",     "5",    "6",  "7",    "8",   "9",  "10",
                            "11",   "12",    "13",   "14", "15",   "16",  "1.5e1",
                            "3",    "-7",    "+0.5", "9",  "4",    "0.2", "50", "0.25"};
  // The number in the comment would be taken as the next value by a reader that did not skip the
  // rest of the line.
  for (const char* v : values) text += std::string(v) + "\tcomment words 123\n";
  return text;
}

TEST(SettingsFileTest, DefaultsMatchTheShippedTable) {
  const Settings s;
  EXPECT_EQ(s.port, 2006);
  EXPECT_EQ(s.keepAliveMs, 3000);
  EXPECT_EQ(s.ackTimeoutMs, 1000);
  EXPECT_EQ(s.fullScreen, 0);
  EXPECT_FLOAT_EQ(s.directorTuning[QUILO::kTuneTrainWallCooldown], 3.0f);
  EXPECT_EQ(s.spareInt28, 8);
  // Compared bit by bit, because EXPECT_FLOAT_EQ accepts neighbouring floats.
  EXPECT_EQ(Bits(s.flipperPivotAngle), 0x3E3BA83Fu);
  EXPECT_FLOAT_EQ(s.gravity, 100.0f);
  EXPECT_FLOAT_EQ(s.drag, 0.1f);
}

TEST(SettingsFileTest, ReadsEveryValueAndIgnoresComments) {
  quilo_test::TempFolder dir;
  Settings s;
  ReadSettingsFile(dir.Write("Bin/quilo.cfg", FullFile()), s);
  EXPECT_EQ(s.port, 5000);
  EXPECT_EQ(s.keepAliveMs, 2500);
  EXPECT_EQ(s.ackTimeoutMs, 900);
  EXPECT_EQ(s.snapshotIntervalMs, 20);
  EXPECT_EQ(s.startDelayMs, 1500);
  EXPECT_EQ(s.fullScreen, 1);
  for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(s.directorTuning[i], float(i + 1)) << i;
  EXPECT_FLOAT_EQ(s.gremlinFuse, 15.0f);
  EXPECT_EQ(s.controllerKind, 3);
  EXPECT_EQ(s.spareInt25, -7);
  EXPECT_FLOAT_EQ(s.flipperHalfSwing, 0.5f);
  EXPECT_FLOAT_EQ(s.flipperSpeed, 9.0f);
  EXPECT_EQ(s.spareInt28, 4);
  EXPECT_FLOAT_EQ(s.flipperPivotAngle, 0.2f);
  EXPECT_FLOAT_EQ(s.gravity, 50.0f);
  EXPECT_FLOAT_EQ(s.drag, 0.25f);
}

// Each file stops being read somewhere; what comes before is taken, the rest
// keeps its default.
TEST(SettingsFileTest, StopsAtTheFirstUnreadableValue) {
  struct Case {
    const char* name;
    std::string text;
    int32_t port, keepAlive, startDelay;
    uint8_t fullScreen;
    float firstTuning;
  };
  // A number may have text glued to it: "5000abc" gives 5000, and "200.5" gives 200 for an int,
  // with the rest of the line skipped. A flag other than 0 or 1 stops the reading, so the 7 after
  // it never gets to the tuning, while the 5 before it is kept. A number too big for an int also
  // stops it, which leaves port at 2006 and the 200 unread.
  const Case cases[] = {
      {"word after value", "t\n5000 port\n", 5000, 3000, 0, 0, 200},
      {"value glued to word", "t\n5000abc\n4000\n", 5000, 4000, 0, 0, 200},
      {"short file, no final break", "t\n1\n200\n300\n4\n5\n1\n7", 1, 200, 5, 1, 7},
      {"empty lines and blanks skipped", "t\n\n   1\n\n\t200\n", 1, 200, 0, 0, 200},
      {"CR LF line ends", "t\r\n1 a\r\n200 b\r\n", 1, 200, 0, 0, 200},
      {"flag of 2", "t\n1\n200\n300\n4\n5\n2\n7\n", 1, 200, 5, 0, 200},
      {"flag of -1", "t\n1\n200\n300\n4\n5\n-1\n7\n", 1, 200, 5, 0, 200},
      {"comment line between values", "t\n1\n# note\n3\n", 1, 3000, 0, 0, 200},
      {"number too big for an int", "t\n99999999999\n200\n", 2006, 3000, 0, 0, 200},
      {"float where an int belongs", "t\n1\n200.5\n3\n", 1, 200, 0, 0, 200},
      {"title only", "t\n", 2006, 3000, 0, 0, 200},
      {"value on the title line is not read", "1234\n", 2006, 3000, 0, 0, 200},
      {"empty file", "", 2006, 3000, 0, 0, 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    quilo_test::TempFolder dir;
    Settings s;
    ReadSettingsFile(dir.Write("quilo.cfg", c.text), s);
    EXPECT_EQ(s.port, c.port);
    EXPECT_EQ(s.keepAliveMs, c.keepAlive);
    EXPECT_EQ(s.startDelayMs, c.startDelay);
    EXPECT_EQ(s.fullScreen, c.fullScreen);
    EXPECT_FLOAT_EQ(s.directorTuning[0], c.firstTuning);
    // Gravity is value 30, and no text in the table gets that far.
    EXPECT_FLOAT_EQ(s.gravity, 100.0f);
  }
}

// A float value is a plain decimal number: the words a C library would also
// take for a float (nan, inf, infinity) stop the reading like any other word,
// so a non-finite gravity or drag never becomes a setting.
TEST(SettingsFileTest, FloatsAreDecimalNumbersOnly) {
  struct Case {
    int line;  // 1-based value line
    const char* value;
    bool taken;
    float read;
  };
  // "1e999" is written as a number but overflows to infinity, so it is refused. "." and "-.e1"
  // have no digit before the exponent. "2.5e-1x" is taken as 0.25, with the x skipped like a
  // comment.
  const Case cases[] = {
      {30, "nan", false, 0},      {30, "NaN", false, 0},      {30, "-nan", false, 0},
      {30, "inf", false, 0},      {30, "-Infinity", false, 0}, {31, "INF", false, 0},
      {30, "nan(1)", false, 0},   {30, "1e999", false, 0},    {7, "infinity", false, 0},
      {30, "+.5", true, 0.5f},    {30, "-7.", true, -7.0f},   {30, "2.5e-1x", true, 0.25f},
      {30, "1E2", true, 100.0f},  {30, ".", false, 0},        {30, "-.e1", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("line ") + std::to_string(c.line) + ": " + c.value);
    std::string text = "my settings\n";
    for (int line = 1; line <= 31; ++line)
      text += (line == c.line ? std::string(c.value) : (line == 6 ? "1" : "3")) + "\n";
    quilo_test::TempFolder dir;
    Settings s;
    ReadSettingsFile(dir.Write("quilo.cfg", text), s);
    EXPECT_TRUE(std::isfinite(s.gravity) && std::isfinite(s.drag));
    // The accepted cases all use value 30. Drag, the value after it, shows that the reading went
    // on.
    if (c.taken) {
      EXPECT_FLOAT_EQ(s.gravity, c.read);
      EXPECT_FLOAT_EQ(s.drag, 3.0f);
    } else if (c.line == 7) {
      EXPECT_FLOAT_EQ(s.directorTuning[0], 200.0f) << "the default stays";
      EXPECT_FLOAT_EQ(s.directorTuning[1], 80.0f) << "and so do all later values";
      EXPECT_FLOAT_EQ(s.gravity, 100.0f);
    } else {
      // If value 30 is refused, gravity and drag both keep their defaults. If it is value 31,
      // gravity has already been read as 3.
      EXPECT_FLOAT_EQ(s.gravity, c.line == 30 ? 100.0f : 3.0f);
      EXPECT_FLOAT_EQ(s.drag, 0.1f);
    }
    EXPECT_EQ(s.port, 3) << "the values before it are read";
  }
}

TEST(SettingsFileTest, LaterLoadKeepsWhatItDoesNotRead) {
  quilo_test::TempFolder dir;
  Settings s;
  // Three reads go into the same struct: a full file, one with only a port, and one that does not
  // exist. The later ones must not reset anything to the defaults.
  ReadSettingsFile(dir.Write("a.cfg", FullFile()), s);
  ReadSettingsFile(dir.Write("b.cfg", "t\n7000\n"), s);
  ReadSettingsFile(dir.Path() + "/missing.cfg", s);
  EXPECT_EQ(s.port, 7000);
  EXPECT_EQ(s.keepAliveMs, 2500);
  EXPECT_FLOAT_EQ(s.drag, 0.25f);
}

TEST(SettingsFileTest, FindsTheFileWhateverTheCaseOfItsPath) {
  quilo_test::TempFolder dir;
  dir.Write("BIN/Quilo.CFG", "t\n4321\n");
  Settings s;
  // The folder and the file name on disk both differ from this path in upper and lower case.
  ReadSettingsFile(dir.Path() + "/Bin/quilo.cfg", s);
  EXPECT_EQ(s.port, 4321);
}

// A value the game cannot play with is a slip of the keyboard: its default
// is used, and one line on stderr names the file, the value's place, its
// text and the default. The values after it are read as usual.
TEST(SettingsFileTest, ValuesOutsideTheirRangeGiveWayToTheDefaultWithOneLine) {
  struct Case {
    int line;  // 1-based value line
    const char* text;
    const char* says;
  };
  // 3e38 still fits a float, so it is read as a number and only the range check turns it away.
  // Director values have ranges of their own: value 7 is tuning 0 with default 200, value 10 is
  // tuning 3 with default 15, and value 15 is tuning 8 with default 60.
  const Case cases[] = {
      {5, "-1", "value 5 (startDelayMs) \"-1\" is outside 0..60000; 0 used"},
      {5, "2147483647", "value 5 (startDelayMs) \"2147483647\" is outside 0..60000; 0 used"},
      {1, "0", "value 1 (port) \"0\" is outside 1..65535; 2006 used"},
      {3, "5", "value 3 (ackTimeoutMs) \"5\" is outside 100..60000; 1000 used"},
      {7, "3e38", "value 7 (director) \"3e38\" is outside 0..2000; 200 used"},
      {15, "-3e38", "value 15 (director) \"-3e38\" is outside 0..1000; 60 used"},
      {10, "3e38", "value 10 (director) \"3e38\" is outside -1000000..1000000; 15 used"},
      {24, "9", "value 24 (controllerKind) \"9\" is outside 0..4; 0 used"},
      {30, "3e38", "value 30 (gravity) \"3e38\" is outside -10000..10000; 100 used"},
      {31, "-3e38", "value 31 (drag) \"-3e38\" is outside 0..100; 0.1 used"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("line ") + std::to_string(c.line) + ": " + c.text);
    std::string text = "my settings\n";
    const char* values[31] = {"5000", "2500", "900", "20", "1500", "0", "1", "2", "3", "4", "5",
                              "6",    "7",    "8",   "9",  "10",   "11", "12", "13", "14", "15", "16",
                              "1.5",  "3",    "-7",  "0.5", "9",   "4",  "0.2", "50", "0.25"};
    // The std::string on the right is what makes the plus join text; with a plain literal there
    // would be two pointers to add, which does not compile.
    for (int line = 1; line <= 31; ++line) text += (line == c.line ? c.text : values[line - 1]) + std::string("\n");
    quilo_test::TempFolder dir;
    Settings s;
    ::testing::internal::CaptureStderr();
    const std::string path = dir.Write("quilo.cfg", text);
    ReadSettingsFile(path, s);
    const std::string said = ::testing::internal::GetCapturedStderr();
    // Comparing the whole output also proves that no second line was written, so the 30 other
    // values have to be in range.
    EXPECT_EQ(said, path + ": " + c.says + "\n");
    const Settings defaults;
    // A fresh Settings supplies the expected default, and the other cases must show the value from
    // the file.
    EXPECT_EQ(s.startDelayMs, c.line == 5 ? defaults.startDelayMs : 1500);
    EXPECT_EQ(s.directorTuning[0], c.line == 7 ? defaults.directorTuning[0] : 1.0f);
    EXPECT_EQ(s.gravity, c.line == 30 ? defaults.gravity : 50.0f);
    EXPECT_FLOAT_EQ(s.drag, c.line == 31 ? defaults.drag : 0.25f) << "read on past it";
  }
}

TEST(SettingsFileTest, GroupsHandOutTheRightLines) {
  quilo_test::TempFolder dir;
  QUILO::GameConfig& config = QUILO::GetGameConfig();
  // The getters read the shared config, so the settings are saved here and put back at the end.
  const Settings saved = config.settings;
  ReadSettingsFile(dir.Write("quilo.cfg", FullFile()), config.settings);

  const QUILO::NetworkSettings n = QUILO::GetNetworkSettings();
  EXPECT_EQ(n.port, 5000);
  EXPECT_EQ(n.startDelayMs, 1500);
  EXPECT_TRUE(QUILO::GetFullScreen());
  const QUILO::DirectorSettings d = QUILO::GetDirectorSettings();
  // Tuning i holds i + 1, so the expected number gives away the index: 12 is tuning 11, 13 is
  // tuning 12 and 16 is tuning 15.
  EXPECT_FLOAT_EQ(d.values[11], 12.0f);
  EXPECT_FLOAT_EQ(d.pairA.first, 13.0f);
  EXPECT_FLOAT_EQ(d.pairB.second, 16.0f);
  // This is tuning 13, which lies between the two director pairs checked above.
  EXPECT_FLOAT_EQ(QUILO::GetTrainWallSettings().second, 14.0f);
  EXPECT_FLOAT_EQ(QUILO::GetGremlinFuse(), 15.0f);
  EXPECT_EQ(QUILO::GetControllerSettings().first, 3);
  const QUILO::FlipperSettings f = QUILO::GetFlipperSettings();
  EXPECT_FLOAT_EQ(f.halfSwing, 0.5f);
  EXPECT_EQ(f.spare, 4);
  EXPECT_FLOAT_EQ(f.pivotAngle, 0.2f);
  EXPECT_FLOAT_EQ(QUILO::GetGravityAndDrag().second, 0.25f);
  config.settings = saved;
}

}  // namespace

namespace {

// The address line after the 31 values is optional: without it a file reads
// as it always did, and an unreadable value before it stops the reading
// before it, as for any other value.
TEST(SettingsFileTest, TheAddressLineAfterTheValues) {
  struct Case {
    const char* name;
    std::string after;  // what follows the 31 value lines
    bool breakValue6;   // line 6 unreadable, so reading stops there
    std::vector<std::string> addresses;
  };
  // A lone "-" stands for no addresses. Commas separate the entries, an empty entry is dropped,
  // and the first blank ends the list, so an address inside the comment is not taken. Blank lines,
  // leading blanks and a CR at the end do not matter.
  const Case cases[] = {
      {"no line", "", false, {}},
      {"none", "-   hostAddresses: none\n", false, {}},
      {"one address", "10.0.1.2\n", false, {"10.0.1.2"}},
      {"list and comment", "10.0.1.2,host.lan,,192.168.4.4 comment, 1.2.3.4\n", false,
       {"10.0.1.2", "host.lan", "192.168.4.4"}},
      {"after empty lines", "\n\n  10.0.1.2\r\n", false, {"10.0.1.2"}},
      {"not reached", "10.0.1.2\n", true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text = "t\n";
    for (int line = 1; line <= 31; ++line) {
      // A 2 is no valid flag, so it ends the reading at value 6. The other lines hold 3, which
      // differs from the default drag of 0.1 and so shows whether value 31 was reached.
      text += line == 6 ? (c.breakValue6 ? "2" : "1") : "3";
      text += '\n';
    }
    quilo_test::TempFolder dir;
    Settings s;
    ReadSettingsFile(dir.Write("quilo.cfg", text + c.after), s);
    EXPECT_EQ(s.hostAddresses, c.addresses);
    EXPECT_FLOAT_EQ(s.drag, c.breakValue6 ? 0.1f : 3.0f);
  }
}

TEST(SettingsFileTest, CommandLineAddressesJoinTheFilesAndOutliveARead) {
  QUILO::GameConfig& config = QUILO::GetGameConfig();
  const Settings saved = config.settings;
  quilo_test::TempFolder dir;
  std::string text = "t\n";
  for (int line = 1; line <= 31; ++line) text += line == 6 ? "0\n" : "3\n";
  // These are kept in GameConfig beside the settings, not inside them, so reading a file does not
  // overwrite them.
  config.commandLineHostAddresses = {"10.0.2.2", "10.0.1.2"};
  ReadSettingsFile(dir.Write("quilo.cfg", text + "10.0.1.2,10.0.3.3\n"), config.settings);
  // Reading the same file again must neither list its addresses twice nor lose those from the
  // command line.
  ReadSettingsFile(dir.Path() + "/quilo.cfg", config.settings);
  // The file's addresses come first in their own order, then those from the command line. The one
  // given in both places appears once, in the file's position.
  EXPECT_EQ(QUILO::GetHostAddresses(), (std::vector<std::string>{"10.0.1.2", "10.0.3.3", "10.0.2.2"}));
  // Restoring the settings does not touch this list, so it has to be cleared on its own for the
  // final check and for later tests.
  config.commandLineHostAddresses.clear();
  config.settings = saved;
  EXPECT_TRUE(QUILO::GetHostAddresses().empty());
}

}  // namespace
