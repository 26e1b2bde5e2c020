#pragma once
// The window's picture composed on the processor.
//
// Under a software rasteriser the window costs far more than its pixels: a
// sprite pays the rasteriser's setup and its compiled shaders, a blended
// pixel about 12 ns. So the window's draws are composed here into one ARGB
// picture, which the rasteriser then only has to show: one opaque layer,
// texel for texel. The rules are the GL driver's, so the same draws cover
// the same pixels with the same colours, within a level of rounding:
//   - vertices snapped to 1/256 of a pixel; a pixel is covered when its
//     centre (+0.5) is inside, and a centre on an edge belongs to the
//     triangle for which that edge is a top or a left one (two triangles
//     that share an edge never both draw a pixel of it);
//   - texture coordinates and colours taken at the pixel's centre;
//   - bilinear filtering with 8-bit weights, clamped to the texels' edge;
//   - texel times vertex colour (8-bit products), blended as
//     rgb = src * a + dst * (1 - a), alpha = a + dstA * (1 - a); written as
//     it is where the caller says the texture and its tint are opaque.
#include <cstdint>
#include <vector>

#include "platform/render.h"

namespace platform {

// Where draws go: 0xAARRGGBB pixels, row by row from the top, held by the
// caller (NewPixels), so that a canvas can be drawn from as a TexelSource.
struct Canvas {
  int32_t width = 0;
  int32_t height = 0;
  uint32_t* pixels = nullptr;
};

// Room for a canvas of w x h (transparent black) and the spare tail a
// TexelSource needs.
std::vector<uint32_t> NewPixels(int32_t w, int32_t h);

// What a draw samples. `texels` has `height` rows of `width`, followed by
// at least width + 8 spare texels, so that a filter's right and lower
// neighbours can be read unchecked (they are weighted 0 at the edge).
// A draw's texture coordinates (0..1 over the level) land on texel
// coordinates offsetX + u * scaleX, offsetY + v * scaleY: a level's place
// in the texels that hold every level. Null texels: untextured.
struct TexelSource {
  const uint32_t* texels = nullptr;
  int32_t width = 0;
  int32_t height = 0;
  float offsetX = 0.0f, offsetY = 0.0f, scaleX = 1.0f, scaleY = 1.0f;
};

// Texels laid out for a TexelSource: the rows as given and the spare tail.
std::vector<uint32_t> WithSpareTexels(const uint32_t* texels, int32_t width, int32_t height);

// Every pixel set to `argb` as it is (no blending), like a device clear.
void ComposeClear(Canvas& into, uint32_t argb);

// Triangles (each three indices) with positions in the caller's units,
// scaled by (scaleX, scaleY) into the canvas's pixels. `opaque`: the texture
// is opaque and every colour too, so the pixels are written unblended.
void ComposeTriangles(Canvas& into, float scaleX, float scaleY, const TexelSource& source, bool opaque,
                      const RenderVertex* vertices, int32_t count, const int32_t* indices, int32_t indexCount);

// Two triangles 0-1-2 and 0-2-3, as ComposeTriangles draws them; an
// axis-aligned quad with one texture mapping and one colour (nearly every
// sprite) goes straight to its rows.
void ComposeQuad(Canvas& into, float scaleX, float scaleY, const TexelSource& source, bool opaque,
                 const RenderVertex quad[4]);

// Whether runs go eight pixels a step where the processor can (AVX2), the
// default; off, every run takes the SSE2 steps, which must give the same
// bytes (tests compare the two).
void UseWideSteps(bool on);

}  // namespace platform
