#pragma once
// The game's command line. The settings file configures everything else;
// the one option names machines to reach by address, for playing beyond
// one LAN (across subnets, over a VPN):
//
//   quilo [--host-address A[,B...]]... [--no-recordings]
//   quilo --help
//
// Each A is an IPv4 address or a host name; the option may be repeated.
// --no-recordings: the matches played are not kept (the ones kept before
// can still be watched).
#include <string>
#include <vector>

namespace QUILO {

struct CommandLine {
  std::vector<std::string> hostAddresses;
  bool noRecordings = false;
  bool help = false;  // print kCommandLineHelp and stop
};

// Empty `error` when the line is good; otherwise a one-line reason.
CommandLine ParseCommandLine(int argc, const char* const* argv, std::string* error);

extern const char* const kCommandLineUsage;
// The usage and what each option does, for --help.
extern const char* const kCommandLineHelp;

}  // namespace QUILO
