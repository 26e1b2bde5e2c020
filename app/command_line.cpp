/*
 * Turns argv into a CommandLine in one left-to-right pass and holds the texts main prints: the
 * short usage after an error, the full help for --help. The first bad argument ends the pass with
 * a partly filled result, so callers must test the error text before using any field.
 */
#include "app/command_line.h"

#include "config/game_config.h"

namespace QUILO {

const char* const kCommandLineUsage = "usage: quilo [--host-address A[,B...]] [--no-recordings]";

const char* const kCommandLineHelp =
    "usage: quilo [--host-address A[,B...]] [--no-recordings]\n"
    "\n"
    "QUILO, a pinball arena for up to eight players on a LAN. Everything else\n"
    "is set in Bin/quilo.cfg below the folder the game starts in.\n"
    "\n"
    "  --host-address A[,B...]  also look for games on these machines (IPv4\n"
    "                           addresses or host names), beyond the LAN's\n"
    "                           broadcast; the option may be repeated\n"
    "  --no-recordings          keep no recordings of the matches played\n"
    "  --help                   show this and stop";

CommandLine ParseCommandLine(int argc, const char* const* argv, std::string* error) {
  CommandLine line;
  error->clear();
  static const std::string kOption = "--host-address";
  for (int i = 1; i < argc; ++i) {
    // A null entry becomes an empty string, which matches no option and is reported as unknown.
    const std::string arg = argv[i] ? argv[i] : "";
    std::string value;
    if (arg == "--no-recordings") {
      line.noRecordings = true;
      continue;
    }
    if (arg == "--help" || arg == "-h") {
      // Parsing goes on after --help, so a bad argument later in the line still sets the error,
      // which main checks first.
      line.help = true;
      continue;
    }
    if (arg == kOption) {
      if (i + 1 >= argc) {
        *error = kOption + " needs a list of addresses";
        return line;
      }
      // Takes the next argument whatever it looks like and steps past it, so the loop does not
      // read it again as an option.
      value = argv[++i];
    } else if (arg.rfind(kOption + "=", 0) == 0) {
      // The extra 1 skips the equals sign: "--host-address=A,B" drops 14 + 1 characters and leaves
      // "A,B".
      value = arg.substr(kOption.size() + 1);
    } else {
      *error = "unknown option " + arg;
      return line;
    }
    const std::vector<std::string> list = SplitAddressList(value);
    if (list.empty()) {
      *error = kOption + " needs a list of addresses";
      return line;
    }
    // Appending lets a repeated option add up in order: "A,B" and then "C" give A, B, C.
    line.hostAddresses.insert(line.hostAddresses.end(), list.begin(), list.end());
  }
  return line;
}

}  // namespace QUILO
