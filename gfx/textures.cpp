/*
 * Loads the textures named in a list file into one table, where a texture's index is its place in
 * the list. ParseTextureList turns the text into paths, LoadTexture makes a handle from each, and
 * GetTexture looks the handles up afterwards. Until LoadTextureTable or LoadTextureTableFrom has
 * run, the table is empty and lookups give null.
 */
#include "gfx/textures.h"

#include <locale>
#include <sstream>
#include <string>
#include <vector>

#include "config/game_config.h"
#include "config/match_types.h"
#include "platform/files.h"
#include "platform/image.h"
#include "platform/render.h"

namespace QUILO {
namespace {

std::vector<TextureHandle> g_table;

// These are places in the texture list, so reordering the list means changing them too.
constexpr int32_t kNoMip[] = {19, 20, 21, 22, 29, 31, 39, 40, 42, 43, 44, 45, 46, 47};

}  // namespace

bool IsNoMipIndex(int32_t index) {
  for (int32_t i : kNoMip)
    if (i == index) return true;
  return false;
}

TextureHandle LoadTexture(const char* path, bool mipmapped) {
  if (!path) return nullptr;
  if (!platform::RenderDeviceDraws()) {
    // Nothing will sample it: the size and level count are all anyone reads.
    int32_t w = 0, h = 0;
    if (!platform::ReadImageSize(path, w, h)) return nullptr;
    return platform::CreateTextureShape(w, h, mipmapped ? platform::MipLevelCount(w, h) : 1);
  }
  platform::Image img;
  if (!platform::LoadImageFile(path, img)) return nullptr;
  std::vector<platform::Image> levels;
  if (mipmapped) {
    levels = platform::BuildMipChain(img);
  } else {
    levels.push_back(std::move(img));
  }
  return platform::CreateTexture(std::move(levels));
}

// "3 a.png b.png" gives a.png, b.png and an empty path: a short list still yields the stated
// count. Paths end at white space, and an unreadable or negative count yields none.
std::vector<std::string> ParseTextureList(const std::string& text) {
  std::istringstream in(text);
  in.imbue(std::locale::classic());
  int32_t n = 0;
  if (!(in >> n)) n = 0;
  if (n < 0) n = 0;
  if (n > kMaxTextureEntries) n = kMaxTextureEntries;
  std::vector<std::string> paths(static_cast<size_t>(n));
  for (std::string& file : paths)
    if (!(in >> file)) file.clear();
  return paths;
}

void LoadTextureTableFrom(const char* path) {
  // A file that cannot be read reads as no text: N is 0, the table is empty.
  std::string text;
  if (!platform::ReadWholeFile(path, text)) text.clear();
  const std::vector<std::string> paths = ParseTextureList(text);
  g_table.assign(paths.size(), nullptr);
  // A failed load leaves null in its slot, so the textures after it keep their indices.
  for (size_t i = 0; i < paths.size(); ++i)
    g_table[i] = LoadTexture(paths[i].c_str(), !IsNoMipIndex(static_cast<int32_t>(i)));
}

void LoadTextureTable() {
  LoadSettings();
  LoadMatchTypes();
  LoadTextureTableFrom("Bin/Media/tex.tld");
}

TextureHandle GetTexture(int32_t index) {
  if (index < 0 || static_cast<size_t>(index) >= g_table.size()) return nullptr;
  return g_table[static_cast<size_t>(index)];
}

int32_t TextureCount() { return static_cast<int32_t>(g_table.size()); }

}  // namespace QUILO
