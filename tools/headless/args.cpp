// The command line of the game's tools, checked against each command's
// options (tools/headless/command.h); also used by quilo-host.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>

#include "platform/clock.h"
#include "platform/window.h"
#include "tools/headless/command.h"

namespace headless {

Option Flag(const std::string& name) { return {name, OptionKind::Flag, 0, 0, {}, {}}; }
Option Int(const std::string& name, int64_t min, int64_t max) { return {name, OptionKind::Int, min, max, {}, {}}; }
// The zero range is ignored here: Accepts() looks at min and max only when the list of values is
// empty.
Option OneOf(const std::string& name, std::vector<int64_t> values) {
  return {name, OptionKind::Int, 0, 0, std::move(values), {}};
}
Option IntList(const std::string& name, int64_t min, int64_t max) {
  return {name, OptionKind::IntList, min, max, {}, {}};
}
Option Text(const std::string& name, std::vector<std::string> words) {
  return {name, OptionKind::Text, 0, 0, {}, std::move(words)};
}
Option Word(std::vector<std::string> words) { return {"", OptionKind::Word, 0, 0, {}, std::move(words)}; }
// The left list is taken by value, so it can be extended and returned while the caller's own list
// stays as it was.
Options operator+(Options a, const Options& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

Option Players(const std::string& name) { return OneOf(name, {4, 6, 8}); }
// The clock counts the match's milliseconds in 32 bits.
Option Seconds(const std::string& name) { return Int(name, 0, UINT32_MAX / 1000); }
// The range is that of a uint32_t, so a command can cast the parsed int64_t down without losing
// anything.
Option Seed(const std::string& name) { return Int(name, 0, UINT32_MAX); }
// 255 is the custom match's mark, never an index.
Option MatchType(const std::string& name) { return Int(name, 0, 254); }

namespace {

// A whole decimal integer, optionally signed; nothing else may follow.
bool ParseInt(const std::string& text, int64_t& out) {
  if (text.empty()) return false;
  size_t i = (text[0] == '-' || text[0] == '+') ? 1 : 0;
  if (i == text.size()) return false;
  // Checked by hand because strtoll would skip leading blanks and stop quietly at the first stray
  // character, taking "12x" as 12.
  for (size_t k = i; k < text.size(); ++k)
    if (text[k] < '0' || text[k] > '9') return false;
  // strtoll sets errno on overflow but does not reset it on success, so an old ERANGE would
  // otherwise reject a good number.
  errno = 0;
  const long long v = std::strtoll(text.c_str(), nullptr, 10);
  if (errno == ERANGE) return false;
  out = v;
  return true;
}

// "a, b or c"
std::string Choices(const std::vector<std::string>& words) {
  std::string out;
  // The first word gets no separator, the last " or " and those between a comma: 4, 6, 8 becomes
  // "4, 6 or 8", and a single word stands alone.
  for (size_t i = 0; i < words.size(); ++i) out += (i == 0 ? "" : i + 1 == words.size() ? " or " : ", ") + words[i];
  return out;
}

std::string Expected(const Option& o) {
  if (!o.only.empty()) {
    std::vector<std::string> words;
    for (int64_t v : o.only) words.push_back(std::to_string(v));
    return Choices(words);
  }
  return "a whole number from " + std::to_string(o.min) + " to " + std::to_string(o.max);
}

// A list of allowed values takes precedence over the range; both ends of the range are included.
bool Accepts(const Option& o, int64_t v) {
  if (!o.only.empty()) return std::find(o.only.begin(), o.only.end(), v) != o.only.end();
  return v >= o.min && v <= o.max;
}

}  // namespace

// Walks the arguments from `first` on and stops at the first error, so the caller must look at
// `error` before using any value: a rejected one may already be stored.
Args::Args(int argc, char** argv, int first, const Options& options, std::string* error) {
  error->clear();
  const Option* word = nullptr;
  for (const Option& o : options)
    if (o.kind == OptionKind::Word) word = &o;
  auto fail = [&](const std::string& why) {
    if (error->empty()) *error = why;
  };
  for (int i = first; i < argc && error->empty(); ++i) {
    const std::string a = argv[i];
    if (a.rfind("--", 0) != 0) {
      // At most one bare word is taken, and only if the command declares a Word option; an empty
      // word list there accepts any word.
      if (!word || !words_.empty()) {
        fail("unexpected argument '" + a + "'");
      } else if (!word->words.empty() && std::find(word->words.begin(), word->words.end(), a) == word->words.end()) {
        fail("'" + a + "' is not one of " + Choices(word->words));
      } else {
        words_.push_back(a);
      }
      continue;
    }
    const Option* o = nullptr;
    for (const Option& c : options)
      if (c.kind != OptionKind::Word && c.name == a) o = &c;
    if (!o) {
      fail("unknown option " + a);
      continue;
    }
    // Each option met so far has an entry in options_, whatever its kind, which is what makes this
    // test and Has() work.
    if (options_.count(a)) {
      fail(a + " is given twice");
      continue;
    }
    if (o->kind == OptionKind::Flag) {
      options_[a] = "1";
      continue;
    }
    // A value may start with a minus, never with "--" (the next option).
    if (i + 1 >= argc || std::strncmp(argv[i + 1], "--", 2) == 0) {
      fail(a + " needs a value");
      continue;
    }
    // Moves past the value as well, so the loop does not read it again as a bare word.
    const std::string value = argv[++i];
    // The raw text is kept for every kind that takes a value, so Get() also works on a number; the
    // parsed forms go to ints_ and lists_.
    options_[a] = value;
    switch (o->kind) {
      case OptionKind::Int: {
        int64_t v = 0;
        if (!ParseInt(value, v) || !Accepts(*o, v)) fail(a + " takes " + Expected(*o) + ", not '" + value + "'");
        ints_[a] = v;
        break;
      }
      case OptionKind::IntList: {
        std::vector<int64_t> list;
        std::stringstream items(value);
        bool good = true;
        // An empty item, as in "4,,6", fails in ParseInt(), but getline yields no item after a
        // final comma, so "4," needs the separate test below.
        for (std::string item; std::getline(items, item, ',');) {
          int64_t v = 0;
          good = good && ParseInt(item, v) && Accepts(*o, v);
          list.push_back(v);
        }
        // The empty list is tested before value.back(), which must not be called on an empty
        // string.
        if (!good || list.empty() || value.back() == ',')
          fail(a + " takes a comma-separated list of whole numbers from " + std::to_string(o->min) + " to " +
               std::to_string(o->max) + ", not '" + value + "'");
        lists_[a] = list;
        break;
      }
      case OptionKind::Text:
        if (!o->words.empty() && std::find(o->words.begin(), o->words.end(), value) == o->words.end())
          fail(a + " takes " + Choices(o->words) + ", not '" + value + "'");
        break;
      default: break;
    }
  }
}

bool Args::Has(const std::string& key) const { return options_.count(key) != 0; }

std::string Args::Get(const std::string& key, const std::string& fallback) const {
  auto it = options_.find(key);
  return it == options_.end() ? fallback : it->second;
}

// Finds only options declared as Int; for any other kind, or an option not given, the fallback
// comes back.
int64_t Args::GetInt(const std::string& key, int64_t fallback) const {
  auto it = ints_.find(key);
  return it == ints_.end() ? fallback : it->second;
}

std::vector<int64_t> Args::GetInts(const std::string& key) const {
  auto it = lists_.find(key);
  return it == lists_.end() ? std::vector<int64_t>{} : it->second;
}

// The list is built on the first call, so code that runs before main can add to it in whatever
// order the files are initialised.
std::vector<Command>& Commands() {
  static std::vector<Command> commands;
  return commands;
}

// The arena and frame commands call this before any other work, so what they do next already runs
// on the headless backend and the virtual clock.
void EnterHeadless() {
  platform::SetBackend(platform::Backend::Headless);
  platform::UseVirtualClock(1000);
}

// True when this process's network namespace is one of those named under /run/netns. Device and
// inode together identify a namespace, so both must match.
bool InsideTestNamespace() {
  struct stat self {};
  if (::stat("/proc/self/ns/net", &self) != 0) return false;
  std::error_code ec;
  // With `ec`, a folder that cannot be opened gives an empty range instead of an exception, and
  // the answer is false.
  for (const auto& entry : std::filesystem::directory_iterator("/run/netns", ec)) {
    struct stat ns {};
    if (::stat(entry.path().c_str(), &ns) == 0 && ns.st_ino == self.st_ino && ns.st_dev == self.st_dev)
      return true;
  }
  return false;
}

}  // namespace headless
