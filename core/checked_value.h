#pragma once
// Values read from the game's text files, held to the ranges the game can
// play. A value outside its range is replaced, and one line on stderr says
// which file, where in it, what was written there, and what is used now:
//
//   Bin/quilo.cfg: line 2 "-1" is outside 0..60000; 3000 used
//
// Every file that a player may edit goes through these, so a typing slip
// never stops the game without a word.
#include <cstdint>
#include <string>
#include <string_view>

namespace QUILO {

// Where a value was read: the file, its place there as the file's reader
// names it ("line 8", "match type 2 \"Big\", value 10"), and its text.
struct ValueSource {
  std::string_view file;
  std::string position;
  std::string_view text;
};

// `value` when it lies within [low, high]; otherwise `used`, with the line
// on stderr.
int64_t HoldInt(const ValueSource& at, int64_t value, int64_t low, int64_t high, int64_t used);
// The same for a real number; NaN and the infinities are never within range.
double HoldReal(const ValueSource& at, double value, double low, double high, double used);
// `value` moved to the nearer end of [low, high], reported when it moved.
int64_t ClampInt(const ValueSource& at, int64_t value, int64_t low, int64_t high);

// The line itself, for a reader that rejects a value for a reason of its own.
void ReportValue(const ValueSource& at, const std::string& why, const std::string& used);

}  // namespace QUILO
