// quilo-headless: the game's libraries driven from the command line, with the
// headless backends and the virtual clock.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/clock.h"
#include "platform/window.h"
#include "tools/headless/command.h"

namespace headless {

Args::Args(int argc, char** argv, int first) {
  for (int i = first; i < argc; ++i) {
    std::string a = argv[i];
    if (a.rfind("--", 0) == 0) {
      std::string value = "1";
      if (i + 1 < argc && std::strncmp(argv[i + 1], "--", 2) != 0) value = argv[++i];
      options_[a] = value;
    } else {
      words_.push_back(a);
    }
  }
}

bool Args::Has(const std::string& key) const {
  used_[key] = true;
  return options_.count(key) != 0;
}

std::string Args::Get(const std::string& key, const std::string& fallback) const {
  used_[key] = true;
  auto it = options_.find(key);
  return it == options_.end() ? fallback : it->second;
}

int64_t Args::GetInt(const std::string& key, int64_t fallback) const {
  used_[key] = true;
  auto it = options_.find(key);
  if (it == options_.end()) return fallback;
  return std::strtoll(it->second.c_str(), nullptr, 0);
}

std::vector<std::string> Args::Unused() const {
  std::vector<std::string> out;
  for (const auto& [k, v] : options_)
    if (!used_.count(k)) out.push_back(k);
  return out;
}

std::vector<Command>& Commands() {
  static std::vector<Command> commands;
  return commands;
}

void EnterHeadless() {
  platform::SetBackend(platform::Backend::Headless);
  platform::UseVirtualClock(1000);
}

bool InsideTestNamespace() {
  struct stat self {};
  if (::stat("/proc/self/ns/net", &self) != 0) return false;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/run/netns", ec)) {
    struct stat ns {};
    if (::stat(entry.path().c_str(), &ns) == 0 && ns.st_ino == self.st_ino && ns.st_dev == self.st_dev)
      return true;
  }
  return false;
}

std::string JsonString(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

}  // namespace headless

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
      headless::Args args(argc, argv, 2);
      const int rc = c.run(args);
      for (const auto& k : args.Unused()) std::fprintf(stderr, "quilo-headless: unknown option %s\n", k.c_str());
      return rc;
    }
  }
  std::fprintf(stderr, "quilo-headless: unknown command '%s'\n", argv[1]);
  Usage();
  return 2;
}
