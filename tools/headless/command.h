#pragma once
// Subcommands of quilo-headless. Each lives in its own file and registers
// itself with QUILO_HEADLESS_COMMAND, so adding one touches no shared list.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace headless {

// What a command takes on its command line. Each command declares its own
// options where it registers itself; main() checks a command line against
// them before the command runs, so a mistyped option or an impossible value
// stops with a one-line message and status 2 before any work is done.
enum class OptionKind {
  Flag,     // --name alone
  Int,      // --name N, a decimal integer within [min, max] (or one of `only`)
  IntList,  // --name N,N,..., each within [min, max]
  Text,     // --name WORD, any word (or one of `words`)
  Word,     // a bare word, one of `words` (the command's verb, as "lan host"), any if none
};

struct Option {
  std::string name;
  OptionKind kind = OptionKind::Text;
  int64_t min = 0, max = 0;
  std::vector<int64_t> only;
  std::vector<std::string> words;
};

using Options = std::vector<Option>;

Option Flag(const std::string& name);
Option Int(const std::string& name, int64_t min, int64_t max);
Option OneOf(const std::string& name, std::vector<int64_t> values);
Option IntList(const std::string& name, int64_t min, int64_t max);
Option Text(const std::string& name, std::vector<std::string> words = {});
Option Word(std::vector<std::string> words);
Options operator+(Options a, const Options& b);

// Shared declarations: an arena size, a match time in seconds (whose
// milliseconds must fit the match clock), a seed, a match-type index.
Option Players(const std::string& name);
Option Seconds(const std::string& name);
Option Seed(const std::string& name);
Option MatchType(const std::string& name);

// A command line checked against a command's options.
class Args {
 public:
  // Empty `error` when the line is good; otherwise a one-line reason.
  Args(int argc, char** argv, int first, const Options& options, std::string* error);
  bool Has(const std::string& key) const;
  std::string Get(const std::string& key, const std::string& fallback = "") const;
  int64_t GetInt(const std::string& key, int64_t fallback) const;
  std::vector<int64_t> GetInts(const std::string& key) const;
  const std::vector<std::string>& Words() const { return words_; }

 private:
  std::map<std::string, std::string> options_;
  std::map<std::string, int64_t> ints_;
  std::map<std::string, std::vector<int64_t>> lists_;
  std::vector<std::string> words_;
};

using CommandFn = int (*)(const Args&);

struct Command {
  const char* name;
  const char* usage;
  CommandFn run;
  Options options;
};

std::vector<Command>& Commands();

struct Registrar {
  Registrar(const char* name, const char* usage, CommandFn fn, Options options) {
    Commands().push_back({name, usage, fn, std::move(options)});
  }
};

// Puts the platform into its headless backends on the virtual clock.
void EnterHeadless();

// True inside a network namespace made by `ip netns add` (the test
// networks). Commands that broadcast refuse to run anywhere else.
bool InsideTestNamespace();

}  // namespace headless

#define QUILO_HEADLESS_CAT2(a, b) a##b
#define QUILO_HEADLESS_CAT(a, b) QUILO_HEADLESS_CAT2(a, b)
// QUILO_HEADLESS_COMMAND(name, usage, fn, options): `options` is an Options
// list, e.g. {headless::Players("--players"), headless::Flag("--quiet")}.
#define QUILO_HEADLESS_COMMAND(name, usage, fn, ...) \
  static ::headless::Registrar QUILO_HEADLESS_CAT(registrar_, __LINE__)(name, usage, fn, __VA_ARGS__)
