/*
 * Turns a player's choices into lines of plain text and back, and keeps the one copy the running
 * program uses. Reading lays each good line over the defaults, so a bad line spoils no other
 * choice. Two function statics hold the path in use and the options cached from it:
 * UseOptionsFile() sets the path and empties the cache, CurrentOptions() fills it on the next
 * call, and SaveCurrentOptions() formats it and replaces the file by a rename.
 */
#include "config/options.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "config/text_cursor.h"
#include "core/glyphs.h"

namespace QUILO {
namespace {

// The scan codes and controller inputs of the game's first table (the
// controller's: left shoulder 9, right shoulder 10, the triggers 15 and 16).
constexpr FlipperBinding kDefaults[2] = {
    {{203, 29}, {9, 15}},
    {{205, 157}, {10, 16}},
};

// The index is the side, 0 left and 1 right. ReadLine() and FormatOptions() share these words, so
// what is written can be read back.
constexpr const char* kKeyWords[2] = {"left-keys", "right-keys"};
constexpr const char* kPadWords[2] = {"left-pad", "right-pad"};

// Two numbers in 0..limit; false (and nothing set) otherwise.
bool ReadPair(std::istringstream& in, int32_t limit, uint8_t out[2]) {
  int32_t a = 0, b = 0;
  std::string rest;
  // A further word on the line refuses the whole pair, as in `203 29 7`. The numbers are read as
  // int32_t because a uint8_t would take in a single character.
  if (!(in >> a >> b) || (in >> rest) || a < 0 || b < 0 || a > limit || b > limit) return false;
  out[0] = static_cast<uint8_t>(a);
  out[1] = static_cast<uint8_t>(b);
  return true;
}

// `out` keeps its old value on failure, which lets ReadLine() pass an option's field directly.
bool ReadOne(std::istringstream& in, int32_t low, int32_t high, int32_t& out) {
  int32_t v = 0;
  std::string rest;
  if (!(in >> v) || (in >> rest) || v < low || v > high) return false;
  out = v;
  return true;
}

// A controller input a flipper may take: a button or a trigger, but not
// Back, Guide or Start (they leave the match and open the system's menu).
bool BindablePad(uint8_t p) { return p == kNoPadInput || (p <= 16 && p != 4 && p != 5 && p != 6); }

// Applies one line to `o`. An unknown word or a bad value gives false and leaves `o` as it was,
// since each branch checks before it stores. Of two good lines for one choice, the later wins.
bool ReadLine(const std::string& line, Options& o) {
  std::istringstream in(line);
  std::string word;
  in >> word;
  for (int side = 0; side < 2; ++side) {
    if (word == kKeyWords[side]) return ReadPair(in, 255, o.flippers[side].keys);
    if (word == kPadWords[side]) {
      // A scratch pair, because ReadPair() does not know the forbidden inputs: `9 4` passes it but
      // must not reach the binding.
      uint8_t p[2];
      if (!ReadPair(in, 255, p) || !BindablePad(p[0]) || !BindablePad(p[1])) return false;
      o.flippers[side].pads[0] = p[0];
      o.flippers[side].pads[1] = p[1];
      return true;
    }
  }
  if (word == "volume") {
    int32_t v = 0;
    if (!ReadOne(in, 0, 100, v) || v % 10 != 0) return false;
    o.volume = v;
    return true;
  }
  if (word == "window") {
    int32_t w = 0, h = 0;
    std::string rest;
    if (!(in >> w >> h) || (in >> rest)) return false;
    // Only the pair 0 0 means the desktop; `0 600` fails the lower bound of 320.
    const bool desktop = w == 0 && h == 0;
    if (!desktop && (w < 320 || h < 240 || w > 16384 || h > 16384)) return false;
    o.windowWidth = w;
    o.windowHeight = h;
    return true;
  }
  if (word == "full-screen") return ReadOne(in, 0, 1, o.fullScreen);
  if (word == "computers") {
    std::string level, rest;
    uint8_t l = 0;
    if (!(in >> level) || (in >> rest) || !ParseComputerLevel(level, l)) return false;
    o.computerLevel = l;
    return true;
  }
  if (word == "recordings") {
    int32_t on = 0;
    if (!ReadOne(in, 0, 1, on)) return false;
    o.recordings = on == 1;
    return true;
  }
  if (word == "name") {
    // The rest of the line, as typed: a name may hold spaces.
    std::string name;
    std::getline(in, name);
    // The text still begins with the blank after the word, so blanks at both ends are cut before
    // the comparison. A name that KeepFontGlyphs() would change is refused, not shortened.
    const std::string kept = KeepFontGlyphs(name, kMaxNameLength);
    const size_t first = name.find_first_not_of(' ');
    const std::string given = first == std::string::npos ? "" : name.substr(first);
    std::string trimmed = given;
    while (!trimmed.empty() && trimmed.back() == ' ') trimmed.pop_back();
    if (kept != trimmed) return false;
    o.name = kept;
    return true;
  }
  return false;
}

std::optional<Options>& Current() {
  static std::optional<Options> current;
  return current;
}

std::string& FileInUse() {
  static std::string path;
  return path;
}

}  // namespace

// Any side but 1 gives the left binding, so the index stays inside the table.
FlipperBinding DefaultFlipperBinding(int side) { return kDefaults[side == 1 ? 1 : 0]; }

Options DefaultOptions() {
  Options o;
  o.flippers[0] = kDefaults[0];
  o.flippers[1] = kDefaults[1];
  return o;
}

std::string OptionsFilePath() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  // The folder must be absolute to count, as the base directory rules say.
  if (xdg && xdg[0] == '/') return std::string(xdg) + "/quilo/options.cfg";
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return std::string(home) + "/.config/quilo/options.cfg";
  return "";
}

// `*damagedLine` must be 0 on entry: 0 stands for no damage so far, and any other value is left
// alone.
Options ParseOptions(const std::string& text, int32_t* damagedLine) {
  Options o = DefaultOptions();
  TextCursor in(text);
  std::string line;
  int32_t number = 0;
  while (in.ReadLine(&line)) {
    // Blank and comment lines count too, so the number matches the one an editor shows.
    ++number;
    const size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line[first] == '#') continue;
    if (!ReadLine(line, o) && damagedLine && *damagedLine == 0) *damagedLine = number;
  }
  return o;
}

std::string FormatOptions(const Options& o) {
  std::ostringstream out;
  out << "# QUILO options of this user, written by the game's OPTIONS screen\n";
  for (int side = 0; side < 2; ++side) {
    const FlipperBinding& b = o.flippers[side];
    out << kKeyWords[side] << ' ' << int(b.keys[0]) << ' ' << int(b.keys[1]) << '\n';
    out << kPadWords[side] << ' ' << int(b.pads[0]) << ' ' << int(b.pads[1]) << '\n';
  }
  out << "volume " << o.volume << '\n';
  out << "window " << o.windowWidth << ' ' << o.windowHeight << '\n';
  // -1 is left out because ReadLine() takes just 0 or 1; without the line the choice stays unmade.
  if (o.fullScreen >= 0) out << "full-screen " << o.fullScreen << '\n';
  if (!o.name.empty()) out << "name " << o.name << '\n';
  out << "computers " << ComputerLevelName(o.computerLevel) << '\n';
  out << "recordings " << (o.recordings ? 1 : 0) << '\n';
  return out.str();
}

Options ReadOptionsFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  if (path.empty() || !f) return DefaultOptions();
  std::ostringstream text;
  text << f.rdbuf();
  int32_t damaged = 0;
  Options o = ParseOptions(text.str(), &damaged);
  if (damaged > 0)
    std::fprintf(stderr, "quilo: %s line %d cannot be read; its choice stays at the default\n", path.c_str(),
                 damaged);
  return o;
}

bool WriteOptionsFile(const std::string& path, const Options& o) {
  if (path.empty()) return false;
  std::error_code ec;
  // An error here is not reported by itself: without the folder the stream below cannot open, and
  // that gives the false.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  // Written beside and renamed over, so a crash mid-write never leaves half a file.
  const std::string temporary = path + ".new";
  {
    std::ofstream f(temporary, std::ios::binary | std::ios::trunc);
    f << FormatOptions(o);
    // Closed before the test, since a full disk may show only when the buffered bytes go out.
    f.close();
    if (!f) {
      std::fprintf(stderr, "quilo: cannot write %s\n", path.c_str());
      std::filesystem::remove(temporary, ec);
      return false;
    }
  }
  std::filesystem::rename(temporary, path, ec);
  if (ec) {
    // Printed first, because remove() overwrites `ec`.
    std::fprintf(stderr, "quilo: cannot write %s: %s\n", path.c_str(), ec.message().c_str());
    std::filesystem::remove(temporary, ec);
    return false;
  }
  return true;
}

// Drops the cached options, unsaved changes included. A reference got from CurrentOptions()
// earlier must not be used after this.
void UseOptionsFile(const std::string& path) {
  FileInUse() = path;
  Current().reset();
}

const std::string& OptionsFileInUse() { return FileInUse(); }

// The reference is to the cached copy, so later callers see a change at once, but it reaches the
// disk only through SaveCurrentOptions().
Options& CurrentOptions() {
  std::optional<Options>& c = Current();
  if (!c) c = FileInUse().empty() ? DefaultOptions() : ReadOptionsFile(FileInUse());
  return *c;
}

bool SaveCurrentOptions() { return !FileInUse().empty() && WriteOptionsFile(FileInUse(), CurrentOptions()); }

void ForgetCurrentOptions() { Current().reset(); }

}  // namespace QUILO
