/*
 * Holds a text in memory and reads it front to back through one shared position, by line, word or
 * number. The word and number reads skip leading blanks first, and a failed number read does not
 * go back over them. Numbers are parsed in place with std::from_chars, and the position then moves
 * to the first character not used.
 */
#include "config/text_cursor.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "platform/files.h"

namespace QUILO {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace

bool TextCursor::ReadLine(std::string* line) {
  if (AtEnd()) return false;
  size_t end = text_.find('\n', pos_);
  // Taken before end is clamped, so a last line without a break leaves the position at the text
  // size, not one past it.
  const size_t next = end == std::string::npos ? text_.size() : end + 1;
  if (end == std::string::npos) end = text_.size();
  if (line) {
    size_t len = end - pos_;
    if (len > 0 && text_[pos_ + len - 1] == '\r') --len;
    line->assign(text_, pos_, len);
  }
  pos_ = next;
  return true;
}

void TextCursor::SkipSpace() {
  while (pos_ < text_.size() && IsSpace(text_[pos_])) ++pos_;
}

// std::from_chars takes a minus but no plus; a C stream takes both.
size_t TextCursor::SignedStart() {
  SkipSpace();
  size_t p = pos_;
  // "+5" starts at the 5, while "+-5" and a lone "+" stay on the plus, which from_chars rejects.
  if (p < text_.size() && text_[p] == '+' && p + 1 < text_.size() && text_[p + 1] != '-' &&
      text_[p + 1] != '+') {
    ++p;
  }
  return p;
}

bool TextCursor::ReadWord(std::string& out) {
  SkipSpace();
  if (AtEnd()) return false;
  const size_t start = pos_;
  while (pos_ < text_.size() && !IsSpace(text_[pos_])) ++pos_;
  out.assign(text_, start, pos_ - start);
  return true;
}

bool TextCursor::ReadInt(int32_t& out, std::string* text) {
  const size_t p = SignedStart();
  if (p >= text_.size()) return false;
  const char* first = text_.data() + p;
  const char* last = text_.data() + text_.size();
  int32_t v = 0;
  const auto [end, ec] = std::from_chars(first, last, v);
  // Overflow fails here too, with out, text and the position unchanged since the blanks were
  // skipped.
  if (ec != std::errc()) return false;
  out = v;
  if (text) text->assign(first, end);
  pos_ = static_cast<size_t>(end - text_.data());
  return true;
}

bool TextCursor::ReadFloat(float& out, std::string* text) {
  const size_t p = SignedStart();
  if (p >= text_.size()) return false;
  // A plain decimal number: digits first, or a point and a digit.
  // from_chars would also take "nan", "inf" and "infinity", which are words
  // here, and a non-finite gravity or drag would poison every match.
  const size_t q = text_[p] == '-' ? p + 1 : p;
  const bool digit = q < text_.size() && IsDigit(text_[q]);
  // For "-.5" q is 1, so the point and the 5 pass; a lone "." does not.
  const bool pointDigit = q + 1 < text_.size() && text_[q] == '.' && IsDigit(text_[q + 1]);
  if (!digit && !pointDigit) return false;
  const char* first = text_.data() + p;
  const char* last = text_.data() + text_.size();
  float v = 0.0f;
  const auto [end, ec] = std::from_chars(first, last, v, std::chars_format::general);
  if (ec != std::errc() || !std::isfinite(v)) return false;
  out = v;
  if (text) text->assign(first, end);
  pos_ = static_cast<size_t>(end - text_.data());
  return true;
}

bool ReadTextFile(const std::string& path, std::string& out) {
  std::FILE* f = platform::OpenFile(path, "r");
  if (!f) return false;
  // A failed open leaves out as it was; a failed read leaves the part read so far.
  out.clear();
  char buf[4096];
  size_t n = 0;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  // fread returns 0 both at the end and on an error, and the flag must be read before fclose.
  const bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

}  // namespace QUILO
