#pragma once
// The texture table: the images sprites name by a small index, listed in
// "Bin/Media/tex.tld" (a count, then one path per index, any white space
// between tokens), plus the loader for images taken by path.
#include <cstdint>
#include <string>
#include <vector>

#include "gfx/graphics.h"

namespace QUILO {

// One image as a 32-bit texture with alpha of its own size, opaque magenta
// made transparent; a complete box-filtered mip chain when `mipmapped`, one
// level otherwise. Null when the file cannot be loaded.
TextureHandle LoadTexture(const char* path, bool mipmapped);

// Loads the settings and the match types (through the hook below), then the
// list file. Entries whose image fails to load stay null.
void LoadTextureTable();
// Null outside 0 .. N - 1.
TextureHandle GetTexture(int32_t index);
int32_t TextureCount();
// Indices drawn at their on-screen size (menu pictures): one level only.
bool IsNoMipIndex(int32_t index);

// The configuration's LoadSettings and LoadMatchTypes run first inside
// LoadTextureTable: the table is loaded with the settings and match types.

// Reads the list from `path` instead of the game's file (tests).
void LoadTextureTableFrom(const char* path);

// The image paths of a list file's text, one per table index: a count, then
// that many paths (an empty path where the text runs out). A count that does
// not read, or is negative, gives none; one above kMaxTextureEntries is
// held there, so a damaged count cannot reserve gigabytes.
constexpr int32_t kMaxTextureEntries = 65536;
std::vector<std::string> ParseTextureList(const std::string& text);

}  // namespace QUILO
