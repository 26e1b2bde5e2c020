#pragma once
// The render device: our stand-in for the 3D device the game draws through.
//
// The game draws every sprite as two tinted, textured triangles into a back
// buffer of fixed size (1024 x 768). Three kinds of device:
//   Window    the picture composed on the processor at the window's size
//             (platform/compositor.h) and shown through SDL2's OpenGL
//             renderer as one opaque layer, texel for texel, with vsync;
//             with QUILO_COMPOSE=gl in the environment, drawn by the
//             renderer itself straight into the window, as it used to be.
//   Offscreen the same renderer under SDL's "offscreen" video driver (Mesa
//             through EGL, no display needed), for headless frames that are
//             saved as PNG. Presenting does not wait for anything.
//   None      draws nothing: runs that show nothing need no OpenGL at all.
// Vertex positions are back-buffer pixels: origin at the top-left, y down.
#include <array>
#include <cstdint>
#include <vector>

#include "platform/image.h"

namespace platform {

enum class RenderDeviceKind { None, Window, Offscreen };

struct RenderVertex {
  float x = 0.0f;
  float y = 0.0f;
  uint32_t colour = 0xFFFFFFFF;  // 0xAARRGGBB, multiplies the texel
  float u = 0.0f;
  float v = 0.0f;
};

// A texture with its mip chain. Level 0 is the image as loaded.
struct Texture {
  int32_t width = 0;
  int32_t height = 0;
  int32_t levelCount = 0;      // mip levels, level 0 included
  std::vector<void*> levels;   // device textures (empty on the None device)
  // Where each level lies (x, y, width, height in texels) when every level
  // shares one device texture of atlasWidth x atlasHeight; empty when the
  // texture has one level, which its device texture holds alone.
  std::vector<std::array<int32_t, 4>> places;
  int32_t atlasWidth = 0, atlasHeight = 0;
  // Every texel has alpha 255 (so has every reduced level): drawn with an
  // opaque tint it covers what lies below, and needs no blending.
  bool opaque = false;
  // The largest disc about the image's centre, in level-0 texels, inside
  // which every texel is opaque (0 when the centre texel is not).
  float opaqueRadius = 0.0f;
  // The box, in texture coordinates, outside which every level-0 texel is
  // fully transparent: a quad that maps the whole texture is drawn cut to it.
  float contentU0 = 0.0f, contentV0 = 0.0f, contentU1 = 1.0f, contentV1 = 1.0f;
  // The texels as the compositor reads them (all levels, laid out as in the
  // device texture, with a spare tail), texelsWidth x texelsHeight; a layer
  // made for the compositor has only these. Empty on the None device.
  std::vector<uint32_t> texels;
  int32_t texelsWidth = 0, texelsHeight = 0;
};

// Creates the one device of the process (a second call replaces nothing and
// returns whether the first succeeded). Window draws into the window of
// platform/window.h; Offscreen starts the video system itself under the
// "offscreen" driver. On failure prints one line on standard error, returns
// false and leaves the None device in place.
bool CreateRenderDevice(RenderDeviceKind kind, int32_t width, int32_t height, bool fullScreen);
RenderDeviceKind GetRenderDeviceKind();
// False on the None device (or one that failed to start): nothing is drawn,
// so neither texels nor sprites need any work.
bool RenderDeviceDraws();
// The window's device ends before the window does: a present through a
// renderer whose window is gone can hang inside the GL driver. Afterwards
// the device draws nothing, as the None device.
void ReleaseWindowRenderDevice();
int32_t BackBufferWidth();
int32_t BackBufferHeight();

// Takes over the levels (level 0 first). Null when `levels` is empty.
Texture* CreateTexture(std::vector<Image> levels);
// A texture of this size and level count with no texels, for a device that
// draws nothing. Null for an empty size.
Texture* CreateTextureShape(int32_t width, int32_t height, int32_t levelCount);

void ClearBackBuffer(uint32_t argb);
// A texture over the whole back buffer that draws can be sent into
// (DrawInto) and that is then drawn like any other, marked opaque when its
// maker covers it whole. It has the picture's size as shown (a window's
// share, at the window's scale; else the back buffer's), so that drawn
// over the back buffer it is sampled texel for texel. Null on the None
// device.
Texture* CreateLayerTexture(bool opaque);
// Whether a layer still has the picture's size (a window keeps its size
// unless it is resized or goes full screen). False for null.
bool LayerTextureFits(const Texture* layer);
// Releases a texture (a layer that no longer fits) and its device textures.
void DestroyTexture(Texture* texture);
// Sends the draws and clears that follow into `layer` (one that
// CreateLayerTexture made), in the back buffer's coordinates, or back into
// the back buffer for null.
void DrawInto(Texture* layer);
// The mip level is chosen from the quad's size on the screen against the
// texels it covers: floor(log2(texels / pixels)) on its more reduced side.
// A null texture draws the quad in its vertex colours. Triangles 0-1-2 and
// 0-2-3; both windings are drawn (culling is the caller's). An opaque
// texture under opaque vertex colours is drawn without blending: the same
// pixels, without reading the back buffer.
void DrawQuad(Texture* texture, const RenderVertex quad[4]);
// An axis-aligned quad of uniform colour drawn everywhere but inside a disc
// (centre and radius in back-buffer pixels): for a layer whose middle the
// next layer covers opaquely. Each pixel outside the disc gets what DrawQuad
// would give it; a quad that is turned, tinted unevenly or does not hold
// the disc is drawn whole.
void DrawQuadAroundHole(Texture* texture, const RenderVertex quad[4], float holeX, float holeY, float holeRadius);
// Triangles from one mip level of a texture, under the same blending rule.
void DrawTriangles(Texture* texture, int32_t level, const RenderVertex* vertices, int32_t count,
                   const int32_t* indices, int32_t indexCount);
// Window: shows the frame and waits for the retrace (or, where the swap
// does not wait, for the frame's deadline, before the swap when composed). Offscreen: waits until
// the frame is drawn.
void PresentBackBuffer();
// Waits until every draw so far has reached the back buffer (benchmarks).
void SyncBackBuffer();
// Which way the draws that follow go: through the GL renderer (the
// offscreen device's way), into the picture composed on the processor (the
// window's way), or both at once, so that a test can compare the two
// pictures of the same draws. Offscreen, the composed picture has the back
// buffer's size. A layer made for one way does not fit another. False when
// the device draws nothing.
enum class DrawPath { Renderer, Compositor, Both };
bool SetDrawPath(DrawPath path);
DrawPath GetDrawPath();
// The composed picture as it stands; false when nothing is composed.
bool ReadComposedPicture(Image& out);
// The back buffer as it stands (after the last draws). False on the None device.
bool ReadBackBuffer(Image& out);

// The level DrawQuad takes for a quad; exposed for tests.
int32_t ChooseMipLevel(const Texture& texture, const RenderVertex quad[4]);

}  // namespace platform
