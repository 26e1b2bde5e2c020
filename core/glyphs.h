#pragma once
// What the game's bitmap font can draw: letters (either case, drawn as
// capitals), digits, the space and + - , : . ' ! ? ( ). Every text a player types
// or a peer sends is held to this set, so that nothing on the screen is a
// glyph the font lacks (which would draw as some other letter).
#include <cstddef>
#include <string>

namespace QUILO {

constexpr bool FontHasGlyph(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ' ' || c == '+' ||
         c == '-' || c == ',' || c == ':' || c == '.' || c == '\'' || c == '!' || c == '?' || c == '(' ||
         c == ')';
}

// `text` with every character the font lacks dropped, cut to `maxLength`,
// without leading or trailing spaces (a name of blanks is no name).
inline std::string KeepFontGlyphs(const std::string& text, size_t maxLength) {
  std::string out;
  for (char c : text)
    if (FontHasGlyph(c) && out.size() < maxLength && !(c == ' ' && out.empty())) out += c;
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

}  // namespace QUILO
