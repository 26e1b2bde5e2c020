// Runs the built quilo-headless in a folder of its own and reads its JSON.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "tests/temp_folder.h"

#ifndef QUILO_HEADLESS
#error "tests/config/CMakeLists.txt passes the path of quilo-headless"
#endif

namespace {

// Returns what the program writes to standard output, or an empty string if the pipe cannot be
// opened. Standard error is not captured. The folder becomes the working directory, because the
// program looks for its files there.
std::string RunSettings(const std::string& folder) {
  // The single quotes keep a path with spaces in one piece for the shell, so neither path may
  // contain a single quote itself.
  const std::string command = "cd '" + folder + "' && '" + QUILO_HEADLESS + "' settings";
  std::FILE* p = ::popen(command.c_str(), "r");
  if (!p) return "";
  std::string out;
  char buf[4096];
  size_t n = 0;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  // pclose waits for the program and yields its wait status. A failed exit is recorded, but the
  // output is still returned for the caller to check.
  const int status = ::pclose(p);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
  return out;
}

bool Has(const std::string& out, const std::string& piece) {
  return out.find(piece) != std::string::npos;
}

TEST(HeadlessSettingsTest, EmptyFolderPrintsTheDefaults) {
  quilo_test::TempFolder dir;
  const std::string out = RunSettings(dir.Path());
  for (const char* piece :
       {"\"port\": 2006,", "\"keepAliveMs\": 3000,", "\"fullScreen\": 0,",
        "\"directorTuning\": [200, 80, 17, 15, 20, 30, 7, 10, 60, 100, 100, 1, 200, 3, 0, 0]",
        "\"gremlinFuse\": 2,", "\"spareInt28\": 8,", "\"gravity\": 100,", "\"matchTypes\": []"}) {
    EXPECT_TRUE(Has(out, piece)) << piece << "\n" << out;
  }
}

TEST(HeadlessSettingsTest, ShippedBinListsEveryMatchType) {
  const std::string out = RunSettings(std::string(QUILO_GAME_DIR));
  EXPECT_TRUE(Has(out, "\"startDelayMs\": 2000,")) << out;
  for (const char* name : {"Classic Bumper", "Charge Up", "Boid Swarm", "Gremlin Alley",
                           "Multiball Madness", "Hot Potato", "Generator", "All or Nothing"}) {
    EXPECT_TRUE(Has(out, "{\"name\": \"" + std::string(name) + "\"")) << name;
  }
  // matchType counts from 0, so 7 belongs to the eighth type read.
  EXPECT_TRUE(Has(out, "\"settings4\": {\"arena\": 4, \"matchType\": 7,")) << out;
  // A line "Format" ends the list of types, so the word in the output would mean that reading went
  // past it.
  EXPECT_FALSE(Has(out, "Format"));
}

TEST(HeadlessSettingsTest, ReadsTheFilesOfTheWorkingFolder) {
  quilo_test::TempFolder dir;
  dir.Write("BIN/QUILO.CFG", "title\n2100 port\n");
  // A quote in the name and a backslash in the description must both come out escaped for the JSON
  // to stay valid.
  dir.Write("BIN/matchtypes.cfg",
            "t\nQuote \"me\"\n-\nback\\slash\n*\nv\n1 0 0 0 0 0 0 0 0 8 0 0 0 0\n*\n");
  const std::string out = RunSettings(dir.Path());
  EXPECT_TRUE(Has(out, "\"port\": 2100,")) << out;
  EXPECT_TRUE(Has(out, "\"keepAliveMs\": 3000,")) << out;
  EXPECT_TRUE(Has(out, "{\"name\": \"Quote \\\"me\\\"\"")) << out;
  EXPECT_TRUE(Has(out, "\"description\": [\"back\\\\slash\"]")) << out;
}

TEST(HeadlessSettingsTest, PrintsTheAddressLine) {
  quilo_test::TempFolder dir;
  std::string text = "title\n";
  // Value 6 is the full-screen flag. A 5 there would stop the reading before it got to the address
  // line.
  for (int line = 1; line <= 31; ++line) text += line == 6 ? "0\n" : "5\n";
  dir.Write("Bin/quilo.cfg", text + "10.0.1.2,\"h\".lan  machines to ask\n");
  EXPECT_TRUE(Has(RunSettings(dir.Path()), "\"hostAddresses\": [\"10.0.1.2\", \"\\\"h\\\".lan\"]"));
  const std::string shipped = RunSettings(std::string(QUILO_GAME_DIR));
  // Nine significant digits are enough to restore a float exactly, which is why 0.1 prints this
  // way.
  EXPECT_TRUE(Has(shipped, "\"drag\": 0.100000001,\n    \"hostAddresses\": []")) << shipped;
}

}  // namespace
