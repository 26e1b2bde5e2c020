// The lettering the build draws: the game sets each character in a square as
// wide as it is tall, so a glyph that does not fill its cell reads as wide
// letter-spacing, and one that reaches the cell's edge bleeds into its
// neighbour once the sheet is filtered down.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/image.h"

namespace {

constexpr int kCell = 32;

struct Extent {
  int x0 = kCell, x1 = -1, y0 = kCell, y1 = -1;
};

// Texels of one cell with alpha above `minAlpha` (and, when `white`, bright).
Extent ExtentOf(const platform::Image& img, int cell, uint32_t minAlpha, bool white) {
  Extent e;
  const int cx = (cell % 16) * kCell, cy = (cell / 16) * kCell;
  for (int y = 0; y < kCell; ++y)
    for (int x = 0; x < kCell; ++x) {
      const uint32_t p = img.At(cx + x, cy + y);
      const uint32_t a = p >> 24, g = (p >> 8) & 0xFF;
      if (a <= minAlpha || (white && g < 128)) continue;
      e.x0 = std::min(e.x0, x);
      e.x1 = std::max(e.x1, x);
      e.y0 = std::min(e.y0, y);
      e.y1 = std::max(e.y1, y);
    }
  return e;
}

TEST(FontSheetTest, GlyphsFillTheirCellsAndKeepAMargin) {
  platform::Image img;
  ASSERT_TRUE(platform::LoadImageFile(std::string(QUILO_TEXTURE_DIR) + "/Font1.png", img));
  ASSERT_EQ(img.width, 512);
  ASSERT_EQ(img.height, 512);
  for (int cell = 0; cell <= 43; ++cell) {
    SCOPED_TRACE("cell " + std::to_string(cell));
    const Extent any = ExtentOf(img, cell, 0, false);
    if (cell == 26) {  // the space
      EXPECT_LT(any.x1, 0);
      continue;
    }
    ASSERT_GE(any.x1, 0);
    EXPECT_GE(any.x0, 1);
    EXPECT_LE(any.x1, kCell - 2);
    EXPECT_GE(any.y0, 1);
    EXPECT_LE(any.y1, kCell - 2);
    if (cell > 36) continue;  // punctuation keeps its own width
    const Extent body = ExtentOf(img, cell, 128, true);
    EXPECT_GE(body.x1 - body.x0 + 1, 22);
    EXPECT_NEAR((body.x0 + body.x1) / 2.0, 15.5, 1.5);
  }
}

}  // namespace
