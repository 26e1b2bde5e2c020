/*
 * Runs the command line parser over a table of argument lists and compares the addresses, the
 * recordings flag and the error text it gives back.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/command_line.h"

namespace {

TEST(CommandLineTest, HostAddressesAndMistakes) {
  struct Case {
    std::vector<const char*> args;
    std::vector<std::string> addresses;
    std::string error;
    bool noRecordings = false;
  };
  // The third row mixes both spellings: the comma list gives two addresses and the = form adds a
  // third, in order. A lone comma holds no address, so it fails like a missing value.
  const Case cases[] = {
      {{}, {}, ""},
      {{"--host-address", "10.0.1.2"}, {"10.0.1.2"}, ""},
      {{"--host-address", "10.0.1.2,h.lan", "--host-address=10.0.2.2"}, {"10.0.1.2", "h.lan", "10.0.2.2"}, ""},
      {{"--host-address"}, {}, "--host-address needs a list of addresses"},
      {{"--host-address", ","}, {}, "--host-address needs a list of addresses"},
      {{"--host-adress", "10.0.1.2"}, {}, "unknown option --host-adress"},
      {{"10.0.1.2"}, {}, "unknown option 10.0.1.2"},
      {{"--no-recordings", "--host-address", "10.0.1.2"}, {"10.0.1.2"}, "", true},
      {{"--no-recordings=1"}, {}, "unknown option --no-recordings=1"},
  };
  for (const Case& c : cases) {
    std::vector<const char*> argv = {"quilo"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    std::string error;
    const QUILO::CommandLine line = QUILO::ParseCommandLine(static_cast<int>(argv.size()), argv.data(), &error);
    EXPECT_EQ(error, c.error) << c.args.size();
    // Where an error is expected only its text is compared; the parsed line goes unchecked.
    if (c.error.empty()) {
      EXPECT_EQ(line.hostAddresses, c.addresses);
      EXPECT_EQ(line.noRecordings, c.noRecordings);
    }
  }
}

}  // namespace
