// Whole frames on the offscreen OpenGL device, read back pixel by pixel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <utility>
#include <vector>

#include "gfx/scene.h"
#include "platform/image.h"
#include "tests/gfx/gfx_fixture.h"

namespace QUILO {
namespace {

// Back-buffer pixel of the point (x, y) of the centred, y-up coordinates.
uint32_t PixelAt(const platform::Image& f, int x, int y) { return f.At(512 + x, 383 - y); }

// Filtering blends a texel or two of the neighbour at a sample: colours are
// compared channel by channel within a small margin.
::testing::AssertionResult Near(uint32_t got, uint32_t want, int margin = 16) {
  for (int shift = 0; shift < 32; shift += 8) {
    const int g = static_cast<int>((got >> shift) & 0xFF), w = static_cast<int>((want >> shift) & 0xFF);
    if (std::abs(g - w) > margin)
      return ::testing::AssertionFailure() << std::hex << got << " is not near " << want;
  }
  return ::testing::AssertionSuccess();
}

TextureHandle Quadrants() {
  platform::Image img;
  img.width = img.height = 2;
  // Top row red, green; bottom row blue, white.
  img.pixels = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};
  std::vector<platform::Image> levels{img};
  return platform::CreateTexture(levels);
}

class Frame : public ::testing::Test {
 protected:
  void SetUp() override { gm = &testing::FreshGraphics(); }
  platform::Image Draw(const std::function<void()>& draws) {
    gm->BeginFrame();
    draws();
    gm->EndFrame();
    platform::Image f;
    EXPECT_TRUE(ReadFrame(f));
    EXPECT_EQ(f.width, 1024);
    EXPECT_EQ(f.height, 768);
    return f;
  }
  GraphicsManager* gm = nullptr;
};

TEST_F(Frame, MissingTextureDrawsItsFlatColour) {
  const ARGB red[4] = {0xFFFF0000, 0xFFFF0000, 0xFFFF0000, 0xFFFF0000};
  const platform::Image f = Draw([&] { gm->DrawSprite(nullptr, {-10, -10, 10, 10}, red, 0.0f, 0, 0, 0, 0, 0, false); });
  EXPECT_EQ(PixelAt(f, 0, 0), 0xFFFF0000u);
  EXPECT_EQ(PixelAt(f, -10, 0), 0xFFFF0000u);
  EXPECT_EQ(PixelAt(f, 9, 9), 0xFFFF0000u);
  EXPECT_EQ(PixelAt(f, 10, 0), 0xFF000000u);  // the clear colour beside it
  EXPECT_EQ(PixelAt(f, 0, 12), 0xFF000000u);
}

TEST_F(Frame, SpriteLandsUprightWhereItsRectangleSays) {
  TextureHandle t = Quadrants();
  ASSERT_NE(t, nullptr);
  const ARGB white[4] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
  const platform::Image f = Draw([&] { gm->DrawSprite(t, {100, 50, 140, 90}, white, 0.0f, 0, 0, 0, 0, 0, false); });
    EXPECT_TRUE(Near(PixelAt(f, 110, 80), 0xFFFF0000u));  // the image's top row is drawn along y2
  EXPECT_TRUE(Near(PixelAt(f, 130, 80), 0xFF00FF00u));
  EXPECT_TRUE(Near(PixelAt(f, 110, 60), 0xFF0000FFu));
  EXPECT_TRUE(Near(PixelAt(f, 130, 60), 0xFFFFFFFFu));
  EXPECT_EQ(PixelAt(f, 98, 70), 0xFF000000u);
}

TEST_F(Frame, ViewTurnCellAndTintMirrorCulled) {
  TextureHandle t = Quadrants();
  const ARGB green[4] = {0xFF00FF00, 0xFF00FF00, 0xFF00FF00, 0xFF00FF00};
  gm->viewAngle = kPi;
  const platform::Image f = Draw([&] {
    // Cell 3 of a 2 x 2 sheet is the white texel, tinted green, turned half round.
    gm->DrawSprite(t, {90, -10, 110, 10}, green, 0.0f, 1, 1, 3, 2, 2, true);
    // Mirrored: culled, never seen.
    gm->DrawSprite(t, {10, 150, -10, 170}, green, 0.0f, 0, 0, 0, 0, 0, false);
  });
  EXPECT_TRUE(Near(PixelAt(f, -100, 0), 0xFF00FF00u));
  EXPECT_EQ(PixelAt(f, 100, 0), 0xFF000000u);
  EXPECT_EQ(PixelAt(f, 0, 160), 0xFF000000u);
}

TEST_F(Frame, ReducedSpritesDrawFromTheMipChain) {
  // A 64-texel checkerboard of single texels averages to grey once drawn at 8.
  platform::Image img;
  img.width = img.height = 64;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) img.pixels.push_back(((x + y) & 1) ? 0xFFFFFFFF : 0xFF000000);
  TextureHandle t = platform::CreateTexture(platform::BuildMipChain(img));
  const ARGB white[4] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
  const platform::Image f = Draw([&] { gm->DrawSprite(t, {0, 0, 8, 8}, white, 0.0f, 0, 0, 0, 0, 0, false); });
  for (int y = 2; y < 6; ++y)
    for (int x = 2; x < 6; ++x) {
      const uint32_t g = PixelAt(f, x, y) & 0xFF;
      EXPECT_NEAR(static_cast<int>(g), 128, 3) << x << "," << y;
    }
}

TEST_F(Frame, BackgroundFadeStartsFromThePreviousTarget) {
  FadeBackgroundTo(0xFFFF0000);
  platform::AdvanceVirtualClock(500);
  FadeBackgroundTo(0xFF0000FF);  // from red (the target), not from the half-way colour
  platform::AdvanceVirtualClock(500);
  const platform::Image f = Draw([] {});
  EXPECT_EQ(PixelAt(f, 0, 0), LerpColour(0xFFFF0000, 0xFF0000FF, 0.5f));
  platform::AdvanceVirtualClock(2000);
  EXPECT_EQ(PixelAt(Draw([] {}), 300, -200), 0xFF0000FFu);
}

// The shortcuts of the drawn frame give the pixels of the plain way: an
// opaque layer drawn without blending, and a backdrop left undrawn inside
// the disc that an opaque layer over it covers.
TEST_F(Frame, UndrawnAndUnblendedLayersGiveTheSamePixels) {
  platform::Image noise;
  noise.width = 256;
  noise.height = 192;
  uint32_t seed = 7;
  for (int i = 0; i < 256 * 192; ++i) {
    seed = seed * 1103515245u + 12345u;
    noise.pixels.push_back(0xFF000000u | (seed >> 8));
  }
  TextureHandle backdrop = platform::CreateTexture(platform::BuildMipChain(noise));
  platform::Image disc;
  disc.width = disc.height = 256;
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) {
      const float d = std::hypot(x + 0.5f - 128.0f, y + 0.5f - 128.0f);
      const uint32_t a = d < 100.0f ? 255u : d < 110.0f ? static_cast<uint32_t>(255.0f * (110.0f - d) / 10.0f) : 0u;
      disc.pixels.push_back((a << 24) | (static_cast<uint32_t>(x) << 16) | (static_cast<uint32_t>(y) << 8) | 0x40u);
    }
  TextureHandle floor = platform::CreateTexture(platform::BuildMipChain(disc));
  ASSERT_TRUE(backdrop && floor);
  EXPECT_TRUE(backdrop->opaque);
  EXPECT_FALSE(floor->opaque);
  EXPECT_NEAR(floor->opaqueRadius, 99.3f, 0.5f);

  const ARGB tint[4] = {0xFF90C0E0, 0xFF90C0E0, 0xFF90C0E0, 0xFF90C0E0};
  const ARGB white[4] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
  auto scene = [&](float hole) {
    return Draw([&] {
      gm->holeX = 30.0f;
      gm->holeY = -20.0f;
      gm->holeRadius = hole;
      gm->DrawSprite(backdrop, {-512, -384, 512, 384}, tint, 0.0f, 0, 0, 0, 0, 0, false);
      // The disc of 100 texels drawn 400 wide: opaque to 156 pixels, surely to 140.
      gm->DrawSprite(floor, {-170, -220, 230, 180}, white, 0.392f, 0, 0, 0, 0, 0, false);
    });
  };
  const platform::Image whole = scene(0.0f);
  const platform::Image holed = scene(140.0f);
  ASSERT_EQ(whole.pixels.size(), holed.pixels.size());
  size_t differing = 0;
  for (size_t i = 0; i < whole.pixels.size(); ++i) differing += whole.pixels[i] != holed.pixels[i];
  EXPECT_EQ(differing, 0u);

  // A translucent tint still blends with what lies below.
  const ARGB half[4] = {0x80FFFFFF, 0x80FFFFFF, 0x80FFFFFF, 0x80FFFFFF};
  FadeBackgroundTo(0xFFFF0000);
  platform::AdvanceVirtualClock(2000);
  const platform::Image over = Draw([&] { gm->DrawSprite(backdrop, {-512, -384, 512, 384}, half, 0.0f, 0, 0, 0, 0, 0, false); });
  EXPECT_GE((PixelAt(over, 0, 0) >> 16) & 0xFF, 0x7Fu);
}

// A sprite thinned nowhere is the plain sprite, seams of its bands and grid
// included (a seam drawn twice would blend twice, a gap would show the
// clear); thinned to nothing inside its focus, the clear shows there only.
TEST_F(Frame, ThinnedSpriteMatchesThePlainOneAndThinsOnlyInsideItsFocus) {
  platform::Image img;
  img.width = img.height = 64;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) img.pixels.push_back(0xFF000000u | static_cast<uint32_t>(x * 4) << 16 | static_cast<uint32_t>(y * 4) << 8 | 0x80u);
  TextureHandle t = platform::CreateTexture(platform::BuildMipChain(img));
  const ARGB half = 0x80FFFFFF;
  const ARGB corners[4] = {half, half, half, half};
  FadeBackgroundTo(0xFF204060);
  platform::AdvanceVirtualClock(2000);
  const SpriteRect rect{-200, -100, 56, 100}, focus{-120, -36, -40, 44};
  const platform::Image plain = Draw([&] { gm->DrawSprite(t, rect, corners, 0.0f, 0, 0, 0, 0, 0, false); });
  const platform::Image whole = Draw([&] {
    gm->DrawSpriteFaded(t, rect, half, 0, 0, 0, 0, 0, focus, [](float, float) { return 1.0f; }, 8);
  });
  const platform::Image gone = Draw([&] {
    gm->DrawSpriteFaded(t, rect, half, 0, 0, 0, 0, 0, focus, [](float, float) { return 0.0f; }, 8);
  });
  int worst = 0;
  for (int y = -110; y < 110; ++y)
    for (int x = -210; x < 66; ++x) {
      const uint32_t a = PixelAt(plain, x, y), b = PixelAt(whole, x, y);
      for (int shift = 0; shift < 24; shift += 8)
        worst = std::max(worst, std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)));
    }
  EXPECT_LE(worst, 1);
  EXPECT_EQ(PixelAt(gone, -80, 4), 0xFF204060u);   // inside the focus: the clear
  EXPECT_EQ(PixelAt(gone, -150, 4), PixelAt(plain, -150, 4));  // beside it: the sprite
  EXPECT_EQ(PixelAt(gone, -80, 70), PixelAt(plain, -80, 70));
}

// The levels of a texture share one device texture; each reads as a
// texture of its own would, right up to its edges (clamped there), with
// nothing of its neighbours: a level of uniform colour gives that colour
// everywhere it is drawn, shrunk, at size or enlarged, turned or not.
TEST_F(Frame, EachLevelReadsAsItsOwnTextureToItsEdges) {
  const uint32_t colours[4] = {0xFF00FF00, 0xFFFF0000, 0xFF0000FF, 0xFFFFFF00};
  std::vector<platform::Image> levels;
  for (int l = 0, size = 64; l < 4; ++l, size /= 2) {
    platform::Image img;
    img.width = img.height = size;
    img.pixels.assign(static_cast<size_t>(size * size), colours[l]);
    levels.push_back(img);
  }
  TextureHandle t = platform::CreateTexture(levels);
  ASSERT_NE(t, nullptr);
  const ARGB white[4] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
  struct Case {
    int32_t size;
    float angle;
    uint32_t colour;
  } cases[] = {{64, 0.0f, colours[0]}, {256, 0.0f, colours[0]}, {200, 0.5f, colours[0]},
               {32, 0.0f, colours[1]}, {30, 1.1f, colours[1]},  {16, 0.0f, colours[2]},
               {8, 0.0f, colours[3]}};
  for (const Case& c : cases) {
    const int32_t h = c.size / 2;
    const platform::Image f = Draw([&] { gm->DrawSprite(t, {-h, -h, h, h}, white, c.angle, 0, 0, 0, 0, 0, false); });
    // Every pixel the sprite covers: the whole square unturned (its edge
    // pixels sample the level's edge), inside its disc turned.
    int wrong = 0, seen = 0;
    for (int y = -h; y < h; ++y)
      for (int x = -h; x < h; ++x) {
        if (c.angle != 0.0f && std::hypot(x + 0.5f, y + 0.5f) > static_cast<float>(h) - 1.5f) continue;
        ++seen;
        wrong += PixelAt(f, x, y) != c.colour;
      }
    EXPECT_GT(seen, 0);
    EXPECT_EQ(wrong, 0) << c.size << " turned " << c.angle;
  }
}

// A batch is drawn whatever its size: one of 60 quads (240 vertices) used
// to be dropped whole for passing a fixed buffer.
TEST_F(Frame, ALargeBatchOfTrianglesIsDrawnWhole) {
  std::vector<platform::RenderVertex> v;
  std::vector<int32_t> indices;
  for (int q = 0; q < 60; ++q) {
    const float x0 = 100.0f + 10.0f * static_cast<float>(q), x1 = x0 + 10.0f;
    const int32_t base = static_cast<int32_t>(v.size());
    for (const auto& [x, y] : {std::pair{x0, 300.0f}, {x1, 300.0f}, {x1, 320.0f}, {x0, 320.0f}})
      v.push_back({x, y, 0xFF00FF00u, 0.0f, 0.0f});
    for (int32_t i : {0, 1, 2, 0, 2, 3}) indices.push_back(base + i);
  }
  const platform::Image f = Draw([&] {
    platform::DrawTriangles(nullptr, 0, v.data(), static_cast<int32_t>(v.size()), indices.data(),
                            static_cast<int32_t>(indices.size()));
  });
  EXPECT_EQ(f.At(105, 310), 0xFF00FF00u);
  EXPECT_EQ(f.At(695, 310), 0xFF00FF00u);
}

}  // namespace
}  // namespace QUILO
