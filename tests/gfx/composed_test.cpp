// The window's compositor against the GL renderer: a fixture of sprites of
// every kind drawn both ways at once must come out alike, within the GL
// driver's rounding (2 levels; a little more where an edge rounds the
// other way).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "platform/render.h"
#include "tests/gfx/gfx_fixture.h"
#include "tests/picture_difference.h"

namespace QUILO {
namespace {

platform::Image Noise(int32_t w, int32_t h, uint32_t seed, bool opaque) {
  platform::Image img;
  img.width = w;
  img.height = h;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      seed = seed * 1103515245u + 12345u;
      // A soft disc in the translucent one, so that edges fade out.
      const float d = std::hypot(x + 0.5f - w * 0.5f, y + 0.5f - h * 0.5f) / (0.5f * static_cast<float>(w));
      const uint32_t a = opaque ? 255u : d < 0.6f ? 255u : d < 1.0f ? static_cast<uint32_t>(255.0f * (1.0f - d) / 0.4f) : 0u;
      img.pixels.push_back((a << 24) | ((seed >> 8) & 0xFFFFFFu));
    }
  return img;
}

TEST(Composed, SpritesOfEveryKindMatchTheRenderer) {
  GraphicsManager& gm = testing::FreshGraphics();
  TextureHandle soft = platform::CreateTexture(platform::BuildMipChain(Noise(64, 64, 3, false)));
  TextureHandle solid = platform::CreateTexture(platform::BuildMipChain(Noise(128, 96, 5, true)));
  std::vector<platform::Image> one{Noise(4, 4, 9, false)};
  TextureHandle tiny = platform::CreateTexture(one);
  ASSERT_TRUE(soft && solid && tiny);
  ASSERT_TRUE(solid->opaque);

  ASSERT_TRUE(platform::SetDrawPath(platform::DrawPath::Both));
  FadeBackgroundTo(0xFF203040);
  platform::AdvanceVirtualClock(2000);
  gm.BeginFrame();
  const ARGB white[4] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
  const ARGB tint[4] = {0xC0FF8040, 0xC0FF8040, 0xC0FF8040, 0xC0FF8040};
  const ARGB corners[4] = {0xFFFF0000, 0x8000FF00, 0xFF0000FF, 0x40FFFFFF};
  // An opaque layer, drawn into, then shown under everything else.
  platform::Texture* layer = platform::CreateLayerTexture(true);
  ASSERT_NE(layer, nullptr);
  platform::DrawInto(layer);
  platform::ClearBackBuffer(0xFF102030);
  gm.DrawSprite(solid, {-512, -384, 512, 384}, white, 0.0f, 0, 0, 0, 0, 0, false);
  gm.holeX = 40.0f;
  gm.holeY = 10.0f;
  gm.holeRadius = 120.0f;
  gm.DrawSprite(soft, {-300, -250, 300, 250}, tint, 0.0f, 0, 0, 0, 0, 0, false);
  platform::DrawInto(nullptr);
  const float w = static_cast<float>(platform::BackBufferWidth()), h = static_cast<float>(platform::BackBufferHeight());
  const platform::RenderVertex whole[4] = {
      {0, 0, 0xFFFFFFFF, 0, 0}, {w, 0, 0xFFFFFFFF, 1, 0}, {w, h, 0xFFFFFFFF, 1, 1}, {0, h, 0xFFFFFFFF, 0, 1}};
  platform::DrawQuad(layer, whole);
  // Sizes from a texel per 16 pixels to 8 texels a pixel (each mip level),
  // turned and not, tinted evenly and not, opaque and translucent.
  int k = 0;
  for (int size : {6, 11, 24, 40, 64, 100, 150})
    for (float angle : {0.0f, 0.3f, 1.5707964f, 2.7f}) {
      const int x = -480 + (k % 14) * 68, y = 320 - (k / 14) * 150;
      ++k;
      gm.DrawSprite(k % 3 == 0 ? solid : soft, {x, y - size, x + size, y}, k % 2 ? tint : white, angle, 0, 0, 0, 0, 0,
                    false);
      gm.DrawSprite(tiny, {x, y - 140, x + size / 2, y - 140 + size / 2}, corners, angle, 0, 0, 0, 0, 0, false);
      gm.DrawSprite(nullptr, {x + 30, y - 60, x + 30 + size / 4, y - 60 + size / 3}, k % 2 ? corners : tint, angle,
                    0, 0, 0, 0, 0, false);
    }
  // A cell of a sheet, and a sprite thinned across its middle.
  gm.DrawSprite(soft, {-100, -380, 60, -220}, white, 0.0f, 32, 32, 3, 64, 64, false);
  gm.DrawSpriteFaded(solid, {100, -380, 400, -200}, 0xE0FFFFFF, 0, 0, 0, 0, 0, {150, -340, 300, -260},
                     [](float x, float) { return std::fabs(x - 220.0f) / 100.0f; }, 8);
  platform::SyncBackBuffer();
  platform::Image drawn, composed;
  ASSERT_TRUE(ReadFrame(drawn));
  ASSERT_TRUE(platform::ReadComposedPicture(composed));
  platform::SetDrawPath(platform::DrawPath::Renderer);
  platform::DestroyTexture(layer);
  ASSERT_EQ(drawn.width, composed.width);
  ASSERT_EQ(drawn.height, composed.height);
  for (uint32_t& p : composed.pixels) p |= 0xFF000000u;

  const quilo_test::PictureDifference d = quilo_test::Difference(drawn, composed);
  std::printf("%lld of %zu pixels differ, at most by %d levels; %lld by more than 2\n",
              static_cast<long long>(d.differing), drawn.pixels.size(), d.most, static_cast<long long>(d.aboveTwo));
  EXPECT_LE(d.most, 4);
  EXPECT_LE(d.aboveTwo, 60);
}

}  // namespace
}  // namespace QUILO
