#pragma once
// Subcommands of quilo-headless. Each lives in its own file and registers
// itself with QUILO_HEADLESS_COMMAND, so adding one touches no shared list.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace headless {

// "--key value" options and bare words, in order.
class Args {
 public:
  Args(int argc, char** argv, int first);
  bool Has(const std::string& key) const;
  std::string Get(const std::string& key, const std::string& fallback = "") const;
  int64_t GetInt(const std::string& key, int64_t fallback) const;
  const std::vector<std::string>& Words() const { return words_; }
  // Options nobody asked for, to report typos.
  std::vector<std::string> Unused() const;

 private:
  std::map<std::string, std::string> options_;
  mutable std::map<std::string, bool> used_;
  std::vector<std::string> words_;
};

using CommandFn = int (*)(const Args&);

struct Command {
  const char* name;
  const char* usage;
  CommandFn run;
};

std::vector<Command>& Commands();

struct Registrar {
  Registrar(const char* name, const char* usage, CommandFn fn) {
    Commands().push_back({name, usage, fn});
  }
};

// Puts the platform into its headless backends on the virtual clock.
void EnterHeadless();

// True inside a network namespace made by `ip netns add` (the test
// networks). Commands that broadcast refuse to run anywhere else.
bool InsideTestNamespace();

// Minimal JSON output helpers.
std::string JsonString(const std::string& s);

}  // namespace headless

#define QUILO_HEADLESS_CAT2(a, b) a##b
#define QUILO_HEADLESS_CAT(a, b) QUILO_HEADLESS_CAT2(a, b)
#define QUILO_HEADLESS_COMMAND(name, usage, fn) \
  static ::headless::Registrar QUILO_HEADLESS_CAT(registrar_, __LINE__)(name, usage, fn)
