#pragma once
// JSON as every tool prints it, from one writer: each string escaped (a
// match type may be named `Say "hi" \ bye`), and no number JSON has no word
// for: a value that is not finite is written null and the writer remembers
// it, so no output ever holds nan or inf.
//
//   Json j;
//   j.Object().Field("name", name).Key("scores").Array();
//   for (int s : scores) j.Value(s);
//   j.End().End();
//   j.Print();  // {"name": "...", "scores": [1, 2]}
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace QUILO::tools {

class Json {
 public:
  Json& Object() { return Open('{'); }
  Json& Array() { return Open('['); }
  // Closes the innermost open object or array.
  Json& End() {
    if (open_.empty()) return *this;
    text_ += breakBefore_;
    breakBefore_.clear();
    text_ += open_.back().close;
    open_.pop_back();
    return *this;
  }
  Json& Key(std::string_view key) {
    Separate();
    Quote(key);
    text_ += ": ";
    afterKey_ = true;
    return *this;
  }

  Json& Value(std::string_view s) {
    Separate();
    Quote(s);
    return *this;
  }
  Json& Value(const char* s) { return Value(std::string_view(s ? s : "")); }
  Json& Value(const std::string& s) { return Value(std::string_view(s)); }
  Json& Value(bool b) { return Plain(b ? "true" : "false"); }
  Json& Null() { return Plain("null"); }
  template <typename T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>, int> = 0>
  Json& Value(T v) {
    if constexpr (std::is_signed_v<T>) return Plain(std::to_string(static_cast<long long>(v)));
    else return Plain(std::to_string(static_cast<unsigned long long>(v)));
  }
  // Enough digits to read back the same float or double.
  Json& Value(float v) { return Real(v, 9); }
  Json& Value(double v) { return Real(v, 17); }
  // A real number with `digits` after the point (3: milliseconds as seconds).
  Json& Fixed(double v, int digits) {
    if (!std::isfinite(v)) return NonFinite();
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", digits, v);
    return Plain(buf);
  }

  // What comes next (an element, a key or the close) starts a new line
  // indented by `indent`: long lists read one entry a line.
  Json& NewLine(std::string_view indent = "") {
    breakBefore_.assign(1, '\n');
    breakBefore_.append(indent.data(), indent.size());
    return *this;
  }

  template <typename T>
  Json& Field(std::string_view key, const T& v) {
    Key(key);
    return Value(v);
  }

  // True when a number that is not finite was met (and written null).
  bool HadNonFinite() const { return nonFinite_; }
  const std::string& Text() const { return text_; }
  // The text and a line break on `out`; the writer starts empty again.
  void Print(std::FILE* out = stdout) {
    std::fputs(text_.c_str(), out);
    std::fputc('\n', out);
    text_.clear();
    open_.clear();
    afterKey_ = false;
    breakBefore_.clear();
  }

 private:
  struct Level {
    char close;
    bool first = true;
  };

  Json& Open(char c) {
    Separate();
    text_ += c;
    open_.push_back({c == '{' ? '}' : ']'});
    return *this;
  }
  Json& Plain(const std::string& s) {
    Separate();
    text_ += s;
    return *this;
  }
  Json& Real(double v, int digits) {
    if (!std::isfinite(v)) return NonFinite();
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*g", digits, v);
    return Plain(buf);
  }
  Json& NonFinite() {
    nonFinite_ = true;
    return Plain("null");
  }
  // The comma before every element but the first of its object or array.
  void Separate() {
    if (afterKey_) {
      afterKey_ = false;
      return;
    }
    if (open_.empty()) return;
    const bool first = open_.back().first;
    open_.back().first = false;
    if (!first) text_ += ',';
    if (!breakBefore_.empty()) {
      text_ += breakBefore_;
      breakBefore_.clear();
    } else if (!first) {
      text_ += ' ';
    }
  }
  void Quote(std::string_view s) {
    text_ += '"';
    for (unsigned char c : s) {
      switch (c) {
        case '"': text_ += "\\\""; break;
        case '\\': text_ += "\\\\"; break;
        case '\n': text_ += "\\n"; break;
        case '\r': text_ += "\\r"; break;
        case '\t': text_ += "\\t"; break;
        default:
          if (c < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            text_ += buf;
          } else {
            text_ += static_cast<char>(c);
          }
      }
    }
    text_ += '"';
  }

  std::string text_;
  std::vector<Level> open_;
  bool afterKey_ = false;
  bool nonFinite_ = false;
  std::string breakBefore_;
};

}  // namespace QUILO::tools
