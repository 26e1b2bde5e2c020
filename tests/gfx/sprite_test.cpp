// The sprite primitive: which texels a cell covers, where the quad lands,
// which quads are culled, and the colour helpers.
#include <gtest/gtest.h>

#include <cmath>

#include "gfx/graphics.h"

namespace QUILO {
namespace {

const ARGB kWhite4[4] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};

struct CellCase {
  const char* name;
  int32_t cellW, cellH, cell, sheetW, sheetH;
  float uLeft, uRight, vTop, vBottom;
};

TEST(DrawSprite, TextureCoordinatesOfCells) {
  const CellCase cases[] = {
      {"whole texture whatever the cell", 0, 32, 17, 512, 512, 0.0f, 1.0f, 0.0f, 1.0f},
      {"square cells row by row", 32, 32, 17, 512, 512, 1 / 16.0f, 2 / 16.0f, 1 / 16.0f, 2 / 16.0f},
      {"non-square cells wrap the row by cell mod rows", 128, 64, 5, 512, 128, 0.25f, 0.5f, 0.5f, 1.0f},
      {"button band 3 of five", 312, 90, 3, 312, 512, 0.0f, 1.0f, 0.6f, 0.8f},
      {"arrow button pressed state", 64, 64, 2, 128, 128, 0.0f, 0.5f, 0.5f, 1.0f},
      {"sheet smaller than a cell draws the whole texture", 64, 64, 3, 0, 0, 0.0f, 1.0f, 0.0f, 1.0f},
  };
  for (const CellCase& c : cases) {
    SpriteVertex q[4];
    ASSERT_TRUE(BuildSpriteQuad({0, 0, 10, 10}, kWhite4, 0.0f, c.cellW, c.cellH, c.cell, c.sheetW, c.sheetH,
                                false, 0.0f, q))
        << c.name;
    EXPECT_FLOAT_EQ(q[0].u, c.uLeft) << c.name;
    EXPECT_FLOAT_EQ(q[1].u, c.uRight) << c.name;
    EXPECT_FLOAT_EQ(q[0].v, c.vTop) << c.name;
    EXPECT_FLOAT_EQ(q[3].v, c.vBottom) << c.name;
    // Top-left, top-right, bottom-right, bottom-left.
    EXPECT_FLOAT_EQ(q[2].u, c.uRight) << c.name;
    EXPECT_FLOAT_EQ(q[2].v, c.vBottom) << c.name;
  }
}

TEST(DrawSprite, OddWidthCentresWithTruncation) {
  SpriteVertex q[4];
  ASSERT_TRUE(BuildSpriteQuad({0, 0, 5, 4}, kWhite4, 0.0f, 0, 0, 0, 0, 0, false, 0.0f, q));
  // Centre 2 (5 / 2 truncated), width 5: the quad runs from -0.5 to 4.5.
  EXPECT_FLOAT_EQ(q[0].x, -0.5f);
  EXPECT_FLOAT_EQ(q[1].x, 4.5f);
  EXPECT_FLOAT_EQ(q[0].y, 4.0f);  // top-left is at y2: the image is upright
  EXPECT_FLOAT_EQ(q[3].y, 0.0f);
}

TEST(DrawSprite, MirroredInOneAxisIsCulled) {
  SpriteVertex q[4];
  EXPECT_TRUE(BuildSpriteQuad({-10, -10, 10, 10}, kWhite4, 0.0f, 0, 0, 0, 0, 0, false, 0.0f, q));
  EXPECT_FALSE(BuildSpriteQuad({10, -10, -10, 10}, kWhite4, 0.0f, 0, 0, 0, 0, 0, false, 0.0f, q));
  EXPECT_FALSE(BuildSpriteQuad({-10, 10, 10, -10}, kWhite4, 0.0f, 0, 0, 0, 0, 0, false, 0.0f, q));
  // Mirrored in both axes it is only turned half round, and drawn.
  EXPECT_TRUE(BuildSpriteQuad({10, 10, -10, -10}, kWhite4, 0.0f, 0, 0, 0, 0, 0, false, 0.0f, q));
  // Turning never culls.
  EXPECT_TRUE(BuildSpriteQuad({-10, -10, 10, 10}, kWhite4, 2.5f, 0, 0, 0, 0, 0, true, 1.2f, q));
  // Nothing to draw without area.
  EXPECT_FALSE(BuildSpriteQuad({0, 0, 0, 10}, kWhite4, 0.0f, 0, 0, 0, 0, 0, false, 0.0f, q));
}

TEST(DrawSprite, ViewRotationTurnsAboutTheScreenCentre) {
  SpriteVertex q[4];
  // A 10 x 10 sprite at (100, 0); the view turned by pi puts it at (-100, 0).
  ASSERT_TRUE(BuildSpriteQuad({95, -5, 105, 5}, kWhite4, 0.0f, 0, 0, 0, 0, 0, true, kPi, q));
  const float cx = (q[0].x + q[2].x) / 2, cy = (q[0].y + q[2].y) / 2;
  EXPECT_NEAR(cx, -100.0f, 1e-3f);
  EXPECT_NEAR(cy, 0.0f, 1e-3f);
  // Without rotateWithView the view angle is ignored.
  ASSERT_TRUE(BuildSpriteQuad({95, -5, 105, 5}, kWhite4, 0.0f, 0, 0, 0, 0, 0, false, kPi, q));
  EXPECT_NEAR((q[0].x + q[2].x) / 2, 100.0f, 1e-4f);
  // The sprite's own angle turns it about its centre, counter-clockwise:
  // the top-left corner of a quarter-turned square goes to the bottom-left.
  ASSERT_TRUE(BuildSpriteQuad({-10, -10, 10, 10}, kWhite4, kPi / 2, 0, 0, 0, 0, 0, false, 0.0f, q));
  EXPECT_NEAR(q[0].x, -10.0f, 1e-3f);
  EXPECT_NEAR(q[0].y, -10.0f, 1e-3f);
}

TEST(Colours, LerpTruncatesEachChannel) {
  EXPECT_EQ(LerpColour(0xFF000000, 0xFFFFFFFF, 0.5f), 0xFF7F7F7Fu);  // 127.5 -> 127
  EXPECT_EQ(LerpColour(0x00000008, 0xFFFF0000, 0.5f), 0x7F7F0004u);
  EXPECT_EQ(LerpColour(0xFF102030, 0xFF102030, 0.3f), 0xFF102030u);
  EXPECT_EQ(LerpColour(0xFFFF0000, 0xFF00FF00, 1.0f), 0xFF00FF00u);
  EXPECT_EQ(LerpPaletteColour(0, -1, 0.0f), 0xFFFF0000u);
}

TEST(Colours, PalettesAndTheirDefaults) {
  EXPECT_EQ(PaletteColour(6), 0xFF00FFC8u);
  EXPECT_EQ(PaletteColour(8), 0xFFFFFFFFu);
  EXPECT_EQ(PaletteColour(9), 0x00000000u);
  EXPECT_EQ(PaletteColour(-1), 0xFFB0B0B0u);
  EXPECT_EQ(PaletteColour(42), 0xFFB0B0B0u);
  EXPECT_EQ(PlayerColour(7), 0xFF824600u);
  EXPECT_EQ(PlayerColour(8), 0xFFB0B0B0u);
  EXPECT_EQ(PlayerColour(9), 0xFFB0B0B0u);
}

}  // namespace
}  // namespace QUILO
