// The composition of a frame: what is drawn, in which order, and for how long.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "gfx/scene.h"
#include "gfx/text.h"
#include "gfx/textures.h"
#include "sim/entities/entities.h"
#include "sim/match/world.h"
#include "sim/registry/registry.h"
#include "tests/gfx/gfx_fixture.h"

namespace QUILO {
namespace {

using testing::FreshGraphics;
using testing::SpriteRecorder;

bool Is(const SpriteCall& c, SpriteRect r) {
  return c.rect.x1 == r.x1 && c.rect.y1 == r.y1 && c.rect.x2 == r.x2 && c.rect.y2 == r.y2;
}

TEST(ScreenFade, AlphaIsClampedAndHeld) {
  const struct {
    uint32_t elapsed;
    bool toColour;
    uint32_t alpha;
  } cases[] = {{0, true, 2},     {375, true, 127},  {743, true, 252}, {5000, true, 252},
               {0, false, 252},  {375, false, 127}, {5000, false, 2}};
  for (const auto& c : cases) EXPECT_EQ(FadeAlpha(c.elapsed, 750, c.toColour), c.alpha) << c.elapsed;

  GraphicsManager& gm = FreshGraphics();
  StartScreenFade(750, true, 0x00FFFFFF);
  platform::AdvanceVirtualClock(375);
  SpriteRecorder rec(gm);
  RenderFrame();
  ASSERT_FALSE(rec.calls.empty());
  const SpriteCall& last = rec.calls.back();
  EXPECT_TRUE(Is(last, {-1000, -1000, 1000, 1000}));
  EXPECT_EQ(last.corners[0], 0x7FFFFFFFu);
  EXPECT_TRUE(last.rotateWithView);
}

// A fade to the colour holds its layer for good; a fade away from it stops
// drawing one once over (it would only tint every pixel by alpha 2).
TEST(ScreenFade, OnlyAFadeToTheColourOutlivesItsDuration) {
  for (const bool toColour : {true, false}) {
    GraphicsManager& gm = FreshGraphics();
    StartScreenFade(750, toColour, 0x00000000);
    SpriteRecorder rec(gm);
    auto fadeLayers = [&] {
      rec.calls.clear();
      RenderFrame();
      int n = 0;
      for (const SpriteCall& c : rec.calls) n += Is(c, {-1000, -1000, 1000, 1000}) ? 1 : 0;
      return n;
    };
    platform::AdvanceVirtualClock(740);
    EXPECT_EQ(fadeLayers(), 1) << toColour;
    platform::AdvanceVirtualClock(10);
    EXPECT_EQ(fadeLayers(), toColour ? 1 : 0) << toColour;
    platform::AdvanceVirtualClock(5000);
    EXPECT_EQ(fadeLayers(), toColour ? 1 : 0) << toColour;
    // A new fade brings the layer back.
    StartScreenFade(750, false, 0x00000000);
    EXPECT_EQ(fadeLayers(), 1) << toColour;
  }
}

TEST(Scene, SplashShowsForOneFrame) {
  GraphicsManager& gm = FreshGraphics();
  ShowSplash(1);
  SpriteRecorder rec(gm);
  RenderFrame();
  ASSERT_EQ(rec.calls.size(), 1u);
  EXPECT_TRUE(Is(rec.calls[0], {-256, -246, 256, 266}));
  rec.calls.clear();
  RenderFrame();
  EXPECT_TRUE(rec.calls.empty());

  ShowSpiralBackground();
  RenderFrame();
  ASSERT_EQ(rec.calls.size(), 1u);
  EXPECT_TRUE(Is(rec.calls[0], {-650, -650, 650, 650}));
  EXPECT_FLOAT_EQ(rec.calls[0].angle, gm.spiralAngle);
}

TEST(Scene, MatchFloorHudAndPlacing) {
  GraphicsManager& gm = FreshGraphics();
  gm.viewAngle = 1.0471967f;
  gm.backgroundFrom = 0xFF00FF00;
  SetMatchPlayers(6);
  SetPlacing(2);
  SpriteRecorder rec(gm);
  RenderFrame();
  EXPECT_TRUE(gm.scoreboardVisible);
  EXPECT_EQ(gm.scoreboardRows, 6);
  ASSERT_GE(rec.calls.size(), 2u);
  // Backdrop tinted by the colour the background fade started from, then the
  // floor, unturned whatever the view angle.
  EXPECT_TRUE(Is(rec.calls[0], {-512, -384, 512, 384}));
  EXPECT_EQ(rec.calls[0].corners[1], 0xFF00FF00u);
  EXPECT_TRUE(Is(rec.calls[1], {-340, -380, 340, 380}));
  EXPECT_FLOAT_EQ(rec.calls[1].angle, 0.0f);
  EXPECT_FALSE(rec.calls[1].rotateWithView);
  EXPECT_EQ(rec.calls[1].corners[0], LerpColour(0xFFD0D0D0, 0xFF00FF00, 0.45f));

  auto find = [&](SpriteRect r) {
    for (const auto& c : rec.calls)
      if (Is(c, r)) return true;
    return false;
  };
  EXPECT_TRUE(find({-500, -360, -264, -224}));
  EXPECT_TRUE(find({280, -380, 500, -130}));
  // The first second after a change the placing is drawn large.
  EXPECT_TRUE(find({275, -295, 450, -120}));
  EXPECT_TRUE(find({420, -300, 490, -230}));
  rec.calls.clear();
  platform::AdvanceVirtualClock(1001);
  RenderFrame();
  EXPECT_TRUE(find({285, -295, 435, -145}));
  EXPECT_FALSE(find({275, -295, 450, -120}));

  SetMatchPlayers(0);
  EXPECT_EQ(gm.scoreboardRows, 6);
}

TEST(Scene, QueuedSpritesAreTintedAndLastOneFrame) {
  GraphicsManager& gm = FreshGraphics();
  gm.viewAngle = 2.0f;
  RenderInfo info;
  info.texture = 40;
  info.x = 10.5f;
  info.y = -3.0f;
  info.width = 21.0f;
  info.height = 9.0f;
  info.colourFrom = 0;
  info.colourTo = 8;
  info.blend = 0.5f;
  info.sheetWidth = 207;
  info.sheetHeight = 512;
  info.cellWidth = 207;
  info.cellHeight = 128;
  info.frame = 2;
  QueueSprite(info);
  SpriteRecorder rec(gm);
  RenderFrame();
  ASSERT_EQ(rec.calls.size(), 1u);
  // Each bound truncated on its own: 0 .. 21 and -7 .. 1.
  EXPECT_TRUE(Is(rec.calls[0], {0, -7, 21, 1}));
  EXPECT_EQ(rec.calls[0].corners[3], LerpPaletteColour(0, 8, 0.5f));
  EXPECT_EQ(rec.calls[0].cell, 2);
  EXPECT_FALSE(rec.calls[0].rotateWithView);
  EXPECT_EQ(gm.queuedSprites, 0);
  rec.calls.clear();
  RenderFrame();
  EXPECT_TRUE(rec.calls.empty());
}

TEST(Scene, EntitiesTurnWithTheViewUnderTheirOverlays) {
  GraphicsManager& gm = FreshGraphics();
  MatchWorld world;
  EntityRegistry& reg = world.registry;
  ShowArena(&reg);
  ASSERT_TRUE(reg.AddPinball(Pinball(100.0f, 0.0f, true)));
  Bumper swallow(-100.0f, 0.0f, false, 6, true);
  swallow.charge = 3;
  ASSERT_TRUE(reg.AddBumper(swallow));
  reg.AddFlipper(Flipper(0, -64.876f, -350.039f, 0.0f, 0.6f, 12.0f, 0));
  gm.viewAngle = 0.7f;
  SpriteRecorder rec(gm);
  RenderFrame();
  ShowArena(nullptr);
  // Registry drawing order: flippers, bumpers, pinballs; overlays follow their body.
  ASSERT_EQ(rec.calls.size(), 5u);
  const SpriteCall& flipper = rec.calls[0];
  EXPECT_TRUE(Is(flipper, {-114, -400, -14, -300}));
  EXPECT_EQ(flipper.corners[0], 0xFFFF0000u);
  EXPECT_TRUE(flipper.rotateWithView);

  const SpriteCall& body = rec.calls[1];
  const SpriteCall& overlay = rec.calls[2];
  EXPECT_EQ(body.cell, 3);  // holding three pinballs
  EXPECT_EQ(overlay.cell, 11);
  EXPECT_EQ(overlay.corners[0], 0xFFFFFFFFu);
  EXPECT_FLOAT_EQ(overlay.angle, body.angle);

  const SpriteCall& ball = rec.calls[3];
  const SpriteCall& light = rec.calls[4];
  EXPECT_TRUE(Is(ball, {88, -12, 112, 12}));
  EXPECT_EQ(ball.cell, 0);
  EXPECT_EQ(ball.corners[2], 0xFFB0B0B0u);  // nobody's ball is neutral grey
  EXPECT_TRUE(Is(light, {88, -12, 112, 12}));
  EXPECT_EQ(light.cell, 1);
  EXPECT_EQ(light.corners[2], 0xFFFFFFFFu);
  // The light keeps its place on the screen whatever the view.
  EXPECT_FLOAT_EQ(light.angle, -0.7f);
  EXPECT_TRUE(light.rotateWithView);
}

TEST(TextureTable, ListTokensAndCounts) {
  ASSERT_TRUE(testing::EnsureOffscreenDevice());
  // One real image, written here; the rest of the paths do not exist.
  platform::Image img;
  img.width = 8;
  img.height = 4;
  img.pixels.assign(32, 0xFF336699);
  ASSERT_TRUE(platform::SavePng("table_image.png", img));
  auto levels = [](TextureHandle t) {
    return t ? t->levelCount : -1;
  };
  const struct {
    const char* list;
    int32_t count;
  } lists[] = {{"2 table_image.png missing.png", 2},
               {"2\ntable_image.png\nmissing.png\n", 2},
               {"-3 table_image.png", 0},
               {"0", 0},
               {"x", 0}};
  for (const auto& l : lists) {
    std::FILE* f = std::fopen("list.tld", "w");
    std::fputs(l.list, f);
    std::fclose(f);
    LoadTextureTableFrom("list.tld");
    EXPECT_EQ(TextureCount(), l.count) << l.list;
    if (l.count == 2) {
      EXPECT_EQ(levels(GetTexture(0)), 4);  // 8x4, 4x2, 2x1, 1x1
      EXPECT_EQ(GetTexture(1), nullptr);
    }
    EXPECT_EQ(GetTexture(-1), nullptr);
    EXPECT_EQ(GetTexture(l.count), nullptr);
  }
  // A count beyond the paths leaves null entries; index 19 loads one level
  // even where the same file is mip-mapped at another index.
  std::FILE* f = std::fopen("list.tld", "w");
  for (int i = 0; i < 21; ++i) std::fputs(i == 0 ? "25 table_image.png\n" : "table_image.png\n", f);
  std::fclose(f);
  LoadTextureTableFrom("list.tld");
  EXPECT_EQ(TextureCount(), 25);
  EXPECT_EQ(levels(GetTexture(18)), 4);
  EXPECT_EQ(levels(GetTexture(19)), 1);
  EXPECT_EQ(levels(GetTexture(20)), 1);
  EXPECT_EQ(levels(GetTexture(17)), 4);
  EXPECT_EQ(GetTexture(21), nullptr);
  LoadTextureTableFrom("no_such_list.tld");
  EXPECT_EQ(TextureCount(), 0);
  std::remove("list.tld");
  std::remove("table_image.png");
}

TEST(DirectTextures, BackdropRetriedEveryFrameFontOnce) {
  GraphicsManager& gm = FreshGraphics();
  gm.backdropTexture = nullptr;
  gm.fontTried = false;
  gm.fontTexture = nullptr;
  DrawText(0, 0, "A", 0, 0xFFFFFFFF, 16);
  EXPECT_TRUE(gm.fontTried);
  RenderFrame();
  EXPECT_EQ(gm.backdropTexture, nullptr);
  // Both files appear; only the backdrop is picked up.
  platform::Image img;
  img.width = img.height = 2;
  img.pixels.assign(4, 0xFFFFFFFF);
  std::filesystem::create_directories("Bin/Media/Textures");
  ASSERT_TRUE(platform::SavePng("Bin/Media/Textures/Font1.png", img));
  ASSERT_TRUE(platform::SavePng("Bin/Media/Textures/backdrop.png", img));
  std::rename("Bin/Media/Textures/backdrop.png", "Bin/Media/Textures/backdrop.bmp");
  RenderFrame();
  DrawText(0, 0, "A", 0, 0xFFFFFFFF, 16);
  EXPECT_NE(gm.backdropTexture, nullptr);  // the loader goes by content, not by name
  EXPECT_EQ(gm.fontTexture, nullptr);
  std::filesystem::remove_all("Bin");
  gm.backdropTexture = nullptr;
}

// The result's labels land on the rows of their players, wherever the sort
// put them, for that one frame; a dark total gets its light ring first.
TEST(Scoreboard, MarkedRowsAreLabelledForOneFrame) {
  GraphicsManager& gm = FreshGraphics();
  gm.scoreboardVisible = true;
  gm.scoreboardRows = 6;
  const int32_t points[8] = {300, 1200, 5000, 0, 700, 100};
  ShowScoreTable(points);
  MarkScoreboard(4, 1u << 2);
  auto labelRows = [&](const std::vector<SpriteCall>& calls, int32_t x) {
    std::vector<int32_t> ys;
    for (const SpriteCall& c : calls)
      if (c.texture == gm.fontTexture && c.rect.x1 == x && c.rect.x2 == x + 12) ys.push_back(c.rect.y1);
    return ys;
  };
  SpriteRecorder rec(gm);
  RenderFrame();
  // Sorted: 5000 (player 2) on the top row (y 272), 700 (player 4) third.
  const std::vector<int32_t> win = labelRows(rec.calls, -476), you = labelRows(rec.calls, -434);
  EXPECT_EQ(win, std::vector<int32_t>{274});
  EXPECT_EQ(you, std::vector<int32_t>{234});
  // Player 4's dark grey total is drawn once, in its grey lightened to read
  // on the row.
  int total = 0;
  for (const SpriteCall& c : rec.calls)
    total += c.texture == gm.fontTexture && c.corners[0] == ReadableTint(PlayerColour(4), kScoreRowColour);
  EXPECT_EQ(total, 3);  // "700"
  rec.calls.clear();
  RenderFrame();
  EXPECT_TRUE(labelRows(rec.calls, -476).empty());
  EXPECT_TRUE(labelRows(rec.calls, -434).empty());
}

// The same labels in the drawn frame: the "You" cells of the local row
// hold its yellow, which an unmarked frame lacks there, and the "Win"
// cells of the winner's row change (here, without the game's art, the
// panel itself is a white square: the label's dark shadow shows).
TEST(Scoreboard, MarkedRowsShowInTheFrame) {
  GraphicsManager& gm = FreshGraphics();
  gm.scoreboardVisible = true;
  gm.scoreboardRows = 8;
  int32_t points[8];
  for (int k = 0; k < 8; ++k) points[k] = 100 * k;  // player 7 on top, player 0 at the bottom
  ShowScoreTable(points);
  // Whether any pixel of the cells of a 3-character label at (x, y) is near `colour`.
  auto shows = [](const platform::Image& f, int32_t x, int32_t y, uint32_t colour) {
    for (int32_t py = y; py < y + 12; ++py)
      for (int32_t px = x; px < x + 36; ++px) {
        const uint32_t p = f.At(512 + px, 383 - py);
        bool near = true;
        for (int shift = 0; shift < 24; shift += 8)
          near = near && std::abs(static_cast<int>((p >> shift) & 0xFF) - static_cast<int>((colour >> shift) & 0xFF)) < 24;
        if (near) return true;
      }
    return false;
  };
  // Rows from the top at y 152 + 20 k: player 7's on top (y 292 - 20 = 272 ...).
  const int32_t winnerRow = 272 + 2, localRow = 272 - 20 * 5 + 2;  // player 7, player 2
  MarkScoreboard(2, 1u << 7);
  RenderFrame();
  platform::Image marked;
  ASSERT_TRUE(ReadFrame(marked));
  EXPECT_TRUE(shows(marked, -434, localRow, 0xFFFFE040));
  RenderFrame();
  platform::Image plain;
  ASSERT_TRUE(ReadFrame(plain));
  EXPECT_FALSE(shows(plain, -434, localRow, 0xFFFFE040));
  int changed = 0;
  for (int32_t py = winnerRow - 1; py < winnerRow + 12; ++py)
    for (int32_t px = -476; px < -476 + 37; ++px) changed += marked.At(512 + px, 383 - py) != plain.At(512 + px, 383 - py);
  EXPECT_GT(changed, 36);
}

}  // namespace
}  // namespace QUILO
