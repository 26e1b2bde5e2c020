// The window's compositor on its own: which pixels a draw covers, and that
// it never writes outside its canvas.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/compositor.h"

namespace platform {
namespace {

// A canvas between two guard rows: a write before its first pixel or past
// its last lands on a guard that must stay as it was. (A write past a side
// would land in the next row: the draws below count what they cover.)
struct Guarded {
  static constexpr uint32_t kGuard = 0x12345678u;
  static constexpr uint32_t kBlack = 0xFF000000u;
  int32_t w, h;
  std::vector<uint32_t> buffer;
  Canvas canvas;
  Guarded(int32_t width, int32_t height)
      : w(width), h(height), buffer(static_cast<size_t>(w * (h + 2)), kBlack), canvas{w, h, buffer.data() + w} {
    std::fill(buffer.begin(), buffer.begin() + w, kGuard);
    std::fill(buffer.end() - w, buffer.end(), kGuard);
  }
  uint32_t& At(int32_t x, int32_t y) { return buffer[static_cast<size_t>((y + 1) * w + x)]; }
  bool GuardsIntact() const {
    return std::all_of(buffer.begin(), buffer.begin() + w, [](uint32_t p) { return p == kGuard; }) &&
           std::all_of(buffer.end() - w, buffer.end(), [](uint32_t p) { return p == kGuard; });
  }
  int Drawn() {
    int n = 0;
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) n += At(x, y) != kBlack;
    return n;
  }
};

RenderVertex V(float x, float y, uint32_t colour) { return RenderVertex{x, y, colour, 0.0f, 0.0f}; }

// Half-transparent white over black: a pixel drawn once is 0x80 (rounded
// 255 * 128 / 255), drawn twice 0xC0.
constexpr uint32_t kHalf = 0x80FFFFFFu;

// Counts the canvas's pixels by their red level.
void Count(Guarded& g, int& once, int& more) {
  once = more = 0;
  for (int32_t y = 0; y < g.h; ++y)
    for (int32_t x = 0; x < g.w; ++x) {
      const uint32_t red = (g.At(x, y) >> 16) & 0xFF;
      once += red == 0x80;
      more += red > 0x80;
    }
}

TEST(Compositor, QuadsCoverEachPixelOnceAsTwoTrianglesOrAsRows) {
  // Corners on pixel centres (.5), on pixel edges and in between; a quad
  // mirrored and one turned, whose diagonal crosses many centres.
  const struct {
    float x0, y0, x1, y1;
    int covered;  // pixel centres inside, left and top edges included
  } cases[] = {
      {2.0f, 3.0f, 10.0f, 9.0f, 48},   {2.5f, 3.5f, 10.5f, 9.5f, 48}, {2.3f, 3.7f, 9.6f, 9.2f, 40},
      {10.5f, 9.5f, 2.5f, 3.5f, 48},   {0.5f, 0.5f, 1.5f, 1.5f, 1},
  };
  const int32_t idx[6] = {0, 1, 2, 0, 2, 3};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.x0);
    const RenderVertex q[4] = {V(c.x0, c.y0, kHalf), V(c.x1, c.y0, kHalf), V(c.x1, c.y1, kHalf), V(c.x0, c.y1, kHalf)};
    Guarded rows(16, 16), tris(16, 16);
    ComposeQuad(rows.canvas, 1.0f, 1.0f, TexelSource{}, false, q);
    ComposeTriangles(tris.canvas, 1.0f, 1.0f, TexelSource{}, false, q, 4, idx, 6);
    int once = 0, more = 0;
    Count(tris, once, more);
    EXPECT_EQ(more, 0) << "a pixel on the shared diagonal drawn twice";
    EXPECT_EQ(once, c.covered);
    EXPECT_EQ(rows.buffer, tris.buffer) << "the quick path covers what the triangles do";
  }
  // A turned square, and a fan round a centre: shared edges at every angle.
  Guarded g(32, 32);
  const RenderVertex turned[4] = {V(16.0f, 2.5f, kHalf), V(29.5f, 16.0f, kHalf), V(16.0f, 29.5f, kHalf),
                                  V(2.5f, 16.0f, kHalf)};
  ComposeTriangles(g.canvas, 1.0f, 1.0f, TexelSource{}, false, turned, 4, idx, 6);
  int once = 0, more = 0;
  Count(g, once, more);
  EXPECT_EQ(more, 0);
  EXPECT_NEAR(once, 2 * 13.5 * 13.5, 14);
  Guarded outline(32, 32);
  ComposeQuad(outline.canvas, 1.0f, 1.0f, TexelSource{}, false, turned);
  EXPECT_EQ(outline.buffer, g.buffer) << "turned, the quad as one outline covers what its triangles do";
  Guarded fan(32, 32);
  std::vector<RenderVertex> v{V(16.25f, 15.75f, kHalf)};
  std::vector<int32_t> fi;
  for (int i = 0; i < 7; ++i) {
    static const float px[7] = {2.0f, 30.0f, 30.0f, 16.5f, 2.0f, 2.0f, 2.0f};
    static const float py[7] = {2.0f, 2.0f, 30.0f, 30.0f, 30.0f, 16.5f, 2.0f};
    v.push_back(V(px[i], py[i], kHalf));
    if (i > 0) fi.insert(fi.end(), {0, i, i + 1});
  }
  ComposeTriangles(fan.canvas, 1.0f, 1.0f, TexelSource{}, false, v.data(), static_cast<int32_t>(v.size()), fi.data(),
                   static_cast<int32_t>(fi.size()));
  Count(fan, once, more);
  EXPECT_EQ(more, 0);
  EXPECT_EQ(once, 28 * 28);
}

TEST(Compositor, DrawsOffThePictureAreClippedToIt) {
  // A texture of four colours, none black, read far past its edges too.
  const uint32_t texels[4] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu};
  const std::vector<uint32_t> t = WithSpareTexels(texels, 2, 2);
  const TexelSource source{t.data(), 2, 2, 0.0f, 0.0f, 2.0f, 2.0f};
  const struct {
    float x0, y0, x1, y1, turn;
    int drawn;  // on the 10 x 8 canvas; -1: turned, only the guards count
  } cases[] = {{-20.0f, -20.0f, 6.0f, 6.0f, 0.0f, 36},   {3.0f, 4.0f, 40.0f, 30.0f, 0.0f, 28},
               {-5.0f, 2.0f, 2.0f, 5.0e5f, 0.0f, 12},    {-3.0f, -3.0f, 13.0f, 11.0f, 0.0f, 80},
               {-100.0f, -100.0f, 100.0f, 100.0f, 0.3f, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.x1);
    for (bool opaque : {true, false}) {
      Guarded g(10, 8);
      const float dx = c.turn * (c.y1 - c.y0), dy = c.turn * (c.x1 - c.x0);
      const RenderVertex q[4] = {{c.x0, c.y0, 0xFFFFFFFFu, 0, 0},
                                 {c.x1, c.y0 + dy, 0xFFFFFFFFu, 1, 0},
                                 {c.x1 - dx, c.y1 + dy, 0xFFFFFFFFu, 1, 1},
                                 {c.x0 - dx, c.y1, 0xFFFFFFFFu, 0, 1}};
      ComposeQuad(g.canvas, 1.0f, 1.0f, source, opaque, q);
      EXPECT_TRUE(g.GuardsIntact());
      if (c.drawn >= 0) {
        EXPECT_EQ(g.Drawn(), c.drawn);
      }
    }
  }
}

TEST(Compositor, ZeroAreaDrawsNothing) {
  const int32_t idx[6] = {0, 1, 2, 0, 2, 3};
  const RenderVertex collinear[3] = {V(1.0f, 1.0f, 0xFFFFFFFFu), V(5.0f, 5.0f, 0xFFFFFFFFu), V(9.0f, 9.0f, 0xFFFFFFFFu)};
  const RenderVertex flat[4] = {V(2.0f, 3.0f, 0xFFFFFFFFu), V(9.0f, 3.0f, 0xFFFFFFFFu), V(9.0f, 3.0f, 0xFFFFFFFFu),
                                V(2.0f, 3.0f, 0xFFFFFFFFu)};
  // Apart by less than the 1/256 of a pixel the corners are snapped to.
  const RenderVertex sliver[3] = {V(1.0f, 1.0f, 0xFFFFFFFFu), V(9.0f, 1.001f, 0xFFFFFFFFu),
                                  V(9.0f, 1.0f, 0xFFFFFFFFu)};
  Guarded g(12, 12);
  ComposeTriangles(g.canvas, 1.0f, 1.0f, TexelSource{}, false, collinear, 3, idx, 3);
  ComposeQuad(g.canvas, 1.0f, 1.0f, TexelSource{}, false, flat);
  ComposeTriangles(g.canvas, 1.0f, 1.0f, TexelSource{}, false, flat, 4, idx, 6);
  ComposeTriangles(g.canvas, 1.0f, 1.0f, TexelSource{}, false, sliver, 3, idx, 3);
  for (int32_t y = 0; y < g.h; ++y)
    for (int32_t x = 0; x < g.w; ++x) EXPECT_EQ(g.At(x, y), Guarded::kBlack) << x << "," << y;
}

// Eight pixels a step (AVX2) and one or two (SSE2) are the same arithmetic:
// the same bytes for sprites of every kind, runs of every length.
TEST(Compositor, WideAndNarrowStepsGiveTheSameBytes) {
  std::vector<uint32_t> noise(64 * 48);
  uint32_t seed = 11;
  for (uint32_t& t : noise) {
    seed = seed * 1103515245u + 12345u;
    t = seed;
  }
  const std::vector<uint32_t> texels = WithSpareTexels(noise.data(), 64, 48);
  // Blocks of clear texels, as round the edge of a spark, which a run may
  // step over.
  for (size_t i = 0; i < noise.size(); ++i)
    if ((i % 64 / 5 + i / 64 / 3) % 3 == 0) noise[i] &= 0x00FFFFFFu;
  const std::vector<uint32_t> clear = WithSpareTexels(noise.data(), 64, 48);
  // As a level placed in a larger texture, and as a whole texture.
  const TexelSource sources[3] = {{texels.data(), 64, 48, 1.0f, 1.0f, 30.0f, 20.0f},
                                  {texels.data(), 64, 48, 0.0f, 0.0f, 64.0f, 48.0f},
                                  {clear.data(), 64, 48, 0.0f, 0.0f, 64.0f, 48.0f}};
  auto draw = [&](bool wide) {
    UseWideSteps(wide);
    std::vector<uint32_t> pixels = NewPixels(120, 90);
    Canvas c{120, 90, pixels.data()};
    ComposeClear(c, 0xFF336699u);
    uint32_t r = 5;
    for (int i = 0; i < 60; ++i) {
      r = r * 1103515245u + 12345u;
      const float x = static_cast<float>(r % 130) - 10.0f, y = static_cast<float>((r >> 8) % 100) - 10.0f;
      const float w = 1.0f + static_cast<float>((r >> 16) % 50), h = 1.0f + static_cast<float>((r >> 20) % 40);
      const float turn = (i % 3 == 0) ? 0.0f : 0.1f * static_cast<float>(i % 7);
      const uint32_t colour = i % 4 == 0 ? 0xFFFFFFFFu : (r & 0x00FFFFFFu) | ((64u + (r >> 24) % 192u) << 24);
      const RenderVertex q[4] = {{x, y, colour, 0.0f, 0.0f},
                                 {x + w, y + turn * w, colour, 1.0f, 0.0f},
                                 {x + w - turn * h, y + turn * w + h, colour, 1.0f, 1.0f},
                                 {x - turn * h, y + h, colour, 0.0f, 1.0f}};
      ComposeQuad(c, 0.9f, 0.9f, sources[i % 3], false, q);
    }
    // Texel for texel at whole pixels (texts), cut by the picture's edges.
    for (int i = 0; i < 12; ++i) {
      r = r * 1103515245u + 12345u;
      const float x = static_cast<float>(r % 120) - 30.0f, y = static_cast<float>((r >> 8) % 90) - 20.0f;
      const float w = 2.0f + static_cast<float>((r >> 16) % 40), h = 1.0f + static_cast<float>((r >> 22) % 30);
      const uint32_t colour = i % 2 == 0 ? 0xFFFFFFFFu : (r & 0x00FFFFFFu) | 0xC0000000u;
      const float u0 = 3.0f / 64.0f, v0 = 5.0f / 48.0f, u1 = u0 + w / 64.0f, v1 = v0 + h / 48.0f;
      const RenderVertex q[4] = {
          {x, y, colour, u0, v0}, {x + w, y, colour, u1, v0}, {x + w, y + h, colour, u1, v1}, {x, y + h, colour, u0, v1}};
      ComposeQuad(c, 1.0f, 1.0f, sources[1 + i % 2], false, q);
    }
    UseWideSteps(true);
    return pixels;
  };
  EXPECT_EQ(draw(true), draw(false));
}

}  // namespace
}  // namespace platform
