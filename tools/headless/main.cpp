// quilo-headless: the game's libraries driven from the command line, with the
// headless backends and the virtual clock.
#include <cstdio>
#include <cstring>

#include "tools/headless/command.h"

static void Usage() {
  std::fprintf(stderr, "usage: quilo-headless COMMAND [options]\n\ncommands:\n");
  for (const auto& c : headless::Commands()) std::fprintf(stderr, "  %-10s %s\n", c.name, c.usage);
}

int main(int argc, char** argv) {
  if (argc < 2 || !std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "help")) {
    Usage();
    return argc < 2 ? 2 : 0;
  }
  for (const auto& c : headless::Commands()) {
    if (std::strcmp(c.name, argv[1]) == 0) {
      // A line the command cannot honour stops here, before it does anything.
      std::string error;
      const headless::Args args(argc, argv, 2, c.options, &error);
      if (!error.empty()) {
        std::fprintf(stderr, "quilo-headless %s: %s\n", c.name, error.c_str());
        return 2;
      }
      return c.run(args);
    }
  }
  std::fprintf(stderr, "quilo-headless: unknown command '%s'\n", argv[1]);
  Usage();
  return 2;
}
