#pragma once
// A read position in a whole text file, with the reads our plain-text data
// files are made of: whole lines, and whitespace-delimited numbers read the
// way a C stream reads them ("C" locale, whatever the process locale is).
#include <cstddef>
#include <cstdint>
#include <string>

namespace QUILO {

class TextCursor {
 public:
  explicit TextCursor(std::string text) : text_(std::move(text)) {}

  bool AtEnd() const { return pos_ >= text_.size(); }

  // The next line without its line break; false at the end of the text. A
  // carriage return before the break is dropped too, so files saved with
  // CR LF line ends read the same as ours.
  bool ReadLine(std::string* line);
  bool SkipLine() { return ReadLine(nullptr); }

  // Skips blanks and line breaks, then reads one decimal number with an
  // optional sign. On failure the position is left after the blanks.
  // With `text`, also the characters the number was read from.
  bool ReadInt(int32_t& out, std::string* text = nullptr);
  // A float may have a fraction and an exponent; it is always finite: nan,
  // inf and a number too large for a float do not read.
  bool ReadFloat(float& out, std::string* text = nullptr);
  // Skips blanks and line breaks, then reads the run of characters up to
  // the next blank or line break; false at the end of the text.
  bool ReadWord(std::string& out);

 private:
  void SkipSpace();
  size_t SignedStart();

  std::string text_;
  size_t pos_ = 0;
};

// The whole file through the game's case-insensitive path lookup.
bool ReadTextFile(const std::string& path, std::string& out);

}  // namespace QUILO
