#include "platform/render.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/compositor.h"
#include "platform/window.h"

namespace platform {
namespace {

struct Device {
  RenderDeviceKind kind = RenderDeviceKind::None;
  bool created = false;
  bool ok = false;
  int32_t width = 1024;
  int32_t height = 768;
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* target = nullptr;
  bool ownsWindow = false;
  // The swap of a driver without vsync returns at once: the pacer stands in
  // for the retrace the game's frame loop relies on.
  FramePacer pacer;
  // Which way draws go: the GL renderer, the compositor or both (tests).
  // Composed on the processor: the picture, where the draws go now (the
  // picture or a layer) and the scale from the back buffer's coordinates
  // to it. In a window the picture is shown through `stream` at `shown`.
  bool gl = true;
  bool composing = false;
  std::vector<uint32_t> picturePixels;
  Canvas picture;
  Canvas into;
  float intoScaleX = 1.0f, intoScaleY = 1.0f;
  SDL_Texture* stream = nullptr;
  SDL_Rect shown{0, 0, 0, 0};
  bool bars = false;
  int32_t outputW = 0, outputH = 0;
  // Whether the window's swap waits for the retrace, as far as the last
  // swaps tell (PresentPicture).
  bool swapWaits = true;
  int32_t quickSwaps = 0;
};

Device g_device;

void Fail(const char* what) {
  std::fprintf(stderr, "quilo: cannot start the render device (%s): %s\n", what, SDL_GetError());
  if (g_device.target) SDL_DestroyTexture(g_device.target);
  if (g_device.renderer) SDL_DestroyRenderer(g_device.renderer);
  if (g_device.ownsWindow && g_device.window) SDL_DestroyWindow(g_device.window);
  g_device.target = nullptr;
  g_device.renderer = nullptr;
  g_device.window = nullptr;
  g_device.kind = RenderDeviceKind::None;
}

SDL_Color ToSdl(uint32_t argb) {
  return SDL_Color{static_cast<Uint8>(argb >> 16), static_cast<Uint8>(argb >> 8),
                   static_cast<Uint8>(argb), static_cast<Uint8>(argb >> 24)};
}

void DrawIntoPicture() {
  g_device.into = g_device.picture;
  g_device.intoScaleX = static_cast<float>(g_device.picture.width) / static_cast<float>(g_device.width);
  g_device.intoScaleY = static_cast<float>(g_device.picture.height) / static_cast<float>(g_device.height);
}

void MakePicture(int32_t w, int32_t h) {
  g_device.picturePixels = NewPixels(w, h);
  g_device.picture = Canvas{w, h, g_device.picturePixels.data()};
  ComposeClear(g_device.picture, 0xFF000000u);
  DrawIntoPicture();
}

// The window's picture at the window's size: the back buffer scaled to fit
// (its shape kept, black bars beside), shown one texel to a pixel through a
// streaming texture of its size. Redone when the window's size changes.
bool FitPictureToWindow() {
  int ow = 0, oh = 0;
  if (SDL_GetRendererOutputSize(g_device.renderer, &ow, &oh) != 0 || ow <= 0 || oh <= 0) return false;
  if (ow == g_device.outputW && oh == g_device.outputH && g_device.stream) return true;
  const double scale = std::min(static_cast<double>(ow) / g_device.width, static_cast<double>(oh) / g_device.height);
  const auto pw = std::clamp(static_cast<int32_t>(std::lround(g_device.width * scale)), 1, ow);
  const auto ph = std::clamp(static_cast<int32_t>(std::lround(g_device.height * scale)), 1, oh);
  SDL_Texture* stream =
      SDL_CreateTexture(g_device.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, pw, ph);
  if (!stream) return false;
  SDL_SetTextureBlendMode(stream, SDL_BLENDMODE_NONE);
  SDL_SetTextureScaleMode(stream, SDL_ScaleModeNearest);
  if (g_device.stream) SDL_DestroyTexture(g_device.stream);
  g_device.stream = stream;
  g_device.outputW = ow;
  g_device.outputH = oh;
  g_device.shown = SDL_Rect{(ow - pw) / 2, (oh - ph) / 2, pw, ph};
  g_device.bars = pw != ow || ph != oh;
  const bool intoPicture = g_device.into.pixels == g_device.picture.pixels;
  MakePicture(pw, ph);
  if (!intoPicture) g_device.into = Canvas{};  // a layer is being drawn: it no longer fits
  return true;
}

}  // namespace

bool CreateRenderDevice(RenderDeviceKind kind, int32_t width, int32_t height, bool fullScreen) {
  if (g_device.created) return g_device.ok;
  g_device.created = true;
  g_device.width = width;
  g_device.height = height;
  g_device.kind = kind;
  if (kind == RenderDeviceKind::None) {
    g_device.ok = true;
    return true;
  }

  // Only the OpenGL renderer draws rotated, filtered quads faithfully; naming
  // the driver turns SDL's batching off unless it is asked for explicitly.
  SDL_SetHint(SDL_HINT_RENDER_DRIVER, "opengl");
  SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
  Uint32 flags = SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE;
  if (kind == RenderDeviceKind::Offscreen) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      Fail("video");
      return false;
    }
    g_device.window = SDL_CreateWindow("QUILO", 0, 0, width, height, SDL_WINDOW_HIDDEN);
    g_device.ownsWindow = true;
    if (!g_device.window) {
      Fail("window");
      return false;
    }
  } else {
    g_device.window = static_cast<SDL_Window*>(NativeWindow());
    if (!g_device.window) {
      Fail("no window");
      return false;
    }
    flags |= SDL_RENDERER_PRESENTVSYNC;
    if (fullScreen) SetFullScreen(true);
    SDL_DisplayMode mode{};
    const int display = SDL_GetWindowDisplayIndex(g_device.window);
    if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0)
      g_device.pacer.SetRate(mode.refresh_rate);
  }
  g_device.renderer = SDL_CreateRenderer(g_device.window, -1, flags);
  if (!g_device.renderer) {
    Fail("renderer");
    return false;
  }
  const char* compose = std::getenv("QUILO_COMPOSE");
  const std::string way = compose ? compose : "";
  g_device.composing = kind == RenderDeviceKind::Window ? way != "gl" : way == "cpu";
  g_device.gl = !g_device.composing;
  if (kind == RenderDeviceKind::Window && g_device.composing) {
    if (!FitPictureToWindow()) {
      Fail("a picture for the window");
      return false;
    }
  } else if (kind == RenderDeviceKind::Window) {
    // The window is drawn straight in, at its own size: the back buffer's
    // coordinates are scaled to it (its shape kept, black bars beside), so
    // every layer costs the window's pixels, and no scaled copy of a larger
    // picture is made each frame.
    if (SDL_RenderSetLogicalSize(g_device.renderer, width, height) != 0) {
      Fail("scaling to the window");
      return false;
    }
    SDL_SetRenderDrawColor(g_device.renderer, 0, 0, 0, 255);
    SDL_RenderClear(g_device.renderer);
  } else {
    g_device.target = SDL_CreateTexture(g_device.renderer, SDL_PIXELFORMAT_ARGB8888,
                                        SDL_TEXTUREACCESS_TARGET, width, height);
    if (!g_device.target) {
      Fail("back buffer");
      return false;
    }
    SDL_SetTextureBlendMode(g_device.target, SDL_BLENDMODE_NONE);
    SDL_SetRenderTarget(g_device.renderer, g_device.target);
    if (g_device.composing) MakePicture(width, height);
  }
  // Untextured quads (missing textures) blend like textured ones.
  SDL_SetRenderDrawBlendMode(g_device.renderer, SDL_BLENDMODE_BLEND);
  g_device.ok = true;
  return true;
}

RenderDeviceKind GetRenderDeviceKind() { return g_device.kind; }
bool RenderDeviceDraws() { return g_device.renderer != nullptr; }

void ReleaseWindowRenderDevice() {
  if (g_device.kind != RenderDeviceKind::Window || !g_device.renderer) return;
  // The renderer's textures go with it; the game never touches them again,
  // as every draw and every new texture asks for the renderer first.
  SDL_DestroyRenderer(g_device.renderer);
  g_device.renderer = nullptr;
  g_device.target = nullptr;
  g_device.stream = nullptr;
  g_device.window = nullptr;
}

bool SetDrawPath(DrawPath path) {
  if (!g_device.renderer) return false;
  const bool compose = path != DrawPath::Renderer, gl = path != DrawPath::Compositor;
  if (compose && !g_device.picture.pixels) {
    if (g_device.kind == RenderDeviceKind::Window) {
      if (!FitPictureToWindow()) return false;
    } else {
      MakePicture(g_device.width, g_device.height);
    }
  }
  if (compose) DrawIntoPicture();
  if (g_device.kind == RenderDeviceKind::Window) {
    // Drawn by the renderer, the window is scaled by the renderer itself.
    SDL_RenderSetLogicalSize(g_device.renderer, gl ? g_device.width : 0, gl ? g_device.height : 0);
    if (!gl) SDL_RenderSetScale(g_device.renderer, 1.0f, 1.0f);
  }
  if (gl) SDL_SetRenderTarget(g_device.renderer, g_device.target);
  g_device.composing = compose;
  g_device.gl = gl;
  return true;
}

DrawPath GetDrawPath() {
  return !g_device.composing ? DrawPath::Renderer : g_device.gl ? DrawPath::Both : DrawPath::Compositor;
}

bool ReadComposedPicture(Image& out) {
  out = Image{};
  if (!g_device.renderer || !g_device.composing) return false;
  const Canvas& p = g_device.picture;
  out.width = p.width;
  out.height = p.height;
  out.pixels.assign(p.pixels, p.pixels + static_cast<size_t>(p.width) * static_cast<size_t>(p.height));
  return true;
}

int32_t BackBufferWidth() { return g_device.width; }
int32_t BackBufferHeight() { return g_device.height; }

Texture* CreateTexture(std::vector<Image> levels) {
  if (levels.empty() || levels[0].Empty()) return nullptr;
  Texture* t = new Texture;
  t->width = levels[0].width;
  t->height = levels[0].height;
  t->levelCount = static_cast<int32_t>(levels.size());
  // Nothing is drawn on the None device: the texels are not kept.
  if (!g_device.renderer) return t;
  {
    const Image& base = levels[0];
    const float cx = static_cast<float>(base.width) * 0.5f;
    const float cy = static_cast<float>(base.height) * 0.5f;
    float nearest2 = cx * cx + cy * cy + 1.0f;
    bool opaque = true;
    for (int32_t y = 0; y < base.height; ++y)
      for (int32_t x = 0; x < base.width; ++x) {
        if ((base.At(x, y) >> 24) == 0xFF) continue;
        opaque = false;
        const float dx = static_cast<float>(x) + 0.5f - cx;
        const float dy = static_cast<float>(y) + 0.5f - cy;
        const float d2 = dx * dx + dy * dy;
        if (d2 < nearest2) nearest2 = d2;
      }
    t->opaque = opaque;
    int32_t x0 = base.width, y0 = base.height, x1 = -1, y1 = -1;
    for (int32_t y = 0; y < base.height; ++y)
      for (int32_t x = 0; x < base.width; ++x) {
        if ((base.At(x, y) >> 24) == 0) continue;
        x0 = std::min(x0, x);
        x1 = std::max(x1, x);
        y0 = std::min(y0, y);
        y1 = std::max(y1, y);
      }
    if (x1 >= 0) {
      t->contentU0 = static_cast<float>(x0) / static_cast<float>(base.width);
      t->contentU1 = static_cast<float>(x1 + 1) / static_cast<float>(base.width);
      t->contentV0 = static_cast<float>(y0) / static_cast<float>(base.height);
      t->contentV1 = static_cast<float>(y1 + 1) / static_cast<float>(base.height);
    }
    // Less the half diagonal of a texel: the disc holds only whole opaque texels.
    const float r = std::sqrt(nearest2) - 0.7072f;
    t->opaqueRadius = opaque ? std::min(cx, cy) : (r > 0.0f ? r : 0.0f);
  }
  if (levels.size() == 1) {
    const Image& img = levels[0];
    SDL_Texture* tex = SDL_CreateTexture(g_device.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC,
                                         img.width, img.height);
    if (!tex) {
      delete t;
      return nullptr;
    }
    SDL_UpdateTexture(tex, nullptr, img.pixels.data(), img.width * 4);
    SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(tex, SDL_ScaleModeLinear);
    t->levels.push_back(tex);
    t->texels = WithSpareTexels(img.pixels.data(), img.width, img.height);
    t->texelsWidth = img.width;
    t->texelsHeight = img.height;
    return t;
  }
  // Every level in one device texture: sprites drawn from different levels
  // of an image (a body and its overlay turned apart, sparks of two sizes,
  // texts of two sizes) then share one texture, and the device draws a run
  // of them as one batch instead of switching textures between them, the
  // dearest thing a software rasteriser does per sprite. Level 0 on the
  // left, the smaller ones down a column to its right, each ringed by a
  // copy of its edge texels: a bilinear sample never reaches more than one
  // texel past a level's edge, so it reads what a texture of its own would
  // give there (its edge, clamped).
  const int32_t w0 = levels[0].width + 2, h0 = levels[0].height + 2;
  int32_t columnW = 0, columnH = 0;
  for (size_t l = 1; l < levels.size(); ++l) {
    columnW = std::max(columnW, levels[l].width + 2);
    columnH += levels[l].height + 2;
  }
  const int32_t aw = w0 + columnW, ah = std::max(h0, columnH);
  std::vector<uint32_t> atlas(static_cast<size_t>(aw) * static_cast<size_t>(ah), 0u);
  int32_t columnY = 0;
  for (size_t l = 0; l < levels.size(); ++l) {
    const Image& img = levels[l];
    const int32_t ox = l == 0 ? 1 : w0 + 1, oy = l == 0 ? 1 : columnY + 1;
    if (l > 0) columnY += img.height + 2;
    for (int32_t y = -1; y <= img.height; ++y)
      for (int32_t x = -1; x <= img.width; ++x)
        atlas[static_cast<size_t>(oy + y) * static_cast<size_t>(aw) + static_cast<size_t>(ox + x)] =
            img.At(std::clamp(x, 0, img.width - 1), std::clamp(y, 0, img.height - 1));
    t->places.push_back({ox, oy, img.width, img.height});
  }
  SDL_Texture* tex = SDL_CreateTexture(g_device.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, aw, ah);
  if (!tex) {
    delete t;
    return nullptr;
  }
  SDL_UpdateTexture(tex, nullptr, atlas.data(), aw * 4);
  SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(tex, SDL_ScaleModeLinear);
  t->atlasWidth = aw;
  t->atlasHeight = ah;
  t->levels.assign(levels.size(), tex);
  t->texels = WithSpareTexels(atlas.data(), aw, ah);
  t->texelsWidth = aw;
  t->texelsHeight = ah;
  t->levelCount = static_cast<int32_t>(t->levels.size());
  return t;
}

Texture* CreateTextureShape(int32_t width, int32_t height, int32_t levelCount) {
  if (width <= 0 || height <= 0 || levelCount <= 0) return nullptr;
  Texture* t = new Texture;
  t->width = width;
  t->height = height;
  t->levelCount = levelCount;
  return t;
}

void ClearBackBuffer(uint32_t argb) {
  if (!g_device.renderer) return;
  if (g_device.composing && g_device.into.pixels) ComposeClear(g_device.into, argb);
  if (!g_device.gl) return;
  const SDL_Color c = ToSdl(argb);
  // Clearing writes the colour as it is, alpha included, like a device clear.
  SDL_SetRenderDrawBlendMode(g_device.renderer, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(g_device.renderer, c.r, c.g, c.b, c.a);
  // Drawn straight into the window, the picture is filled and the bars
  // beside it stay black.
  if (g_device.kind == RenderDeviceKind::Window && !SDL_GetRenderTarget(g_device.renderer))
    SDL_RenderFillRect(g_device.renderer, nullptr);
  else
    SDL_RenderClear(g_device.renderer);
  SDL_SetRenderDrawBlendMode(g_device.renderer, SDL_BLENDMODE_BLEND);
}

namespace {

// The picture's size in pixels as the back buffer is shown: in a window,
// the back buffer at the window's scale (drawn straight in); elsewhere the
// back buffer's own size. Read while the draws go to the window.
void PictureSize(int32_t& w, int32_t& h) {
  w = g_device.width;
  h = g_device.height;
  if (g_device.composing && g_device.picture.pixels) {
    w = g_device.picture.width;
    h = g_device.picture.height;
    return;
  }
  if (g_device.kind != RenderDeviceKind::Window || !g_device.renderer || SDL_GetRenderTarget(g_device.renderer))
    return;
  float sx = 1.0f, sy = 1.0f;
  SDL_RenderGetScale(g_device.renderer, &sx, &sy);
  const auto pw = static_cast<int32_t>(std::lround(static_cast<double>(g_device.width) * sx));
  const auto ph = static_cast<int32_t>(std::lround(static_cast<double>(g_device.height) * sy));
  if (pw > 0 && ph > 0) {
    w = pw;
    h = ph;
  }
}

}  // namespace

Texture* CreateLayerTexture(bool opaque) {
  if (!g_device.renderer) return nullptr;
  // At the picture's own size, so that it is shown one texel to a pixel:
  // a copy, where a layer of the back buffer's size would be filtered down
  // to the window's size every frame.
  int32_t w = 0, h = 0;
  PictureSize(w, h);
  if (!g_device.gl) {
    Texture* t = new Texture;
    t->width = t->texelsWidth = w;
    t->height = t->texelsHeight = h;
    t->levelCount = 1;
    t->opaque = opaque;
    t->opaqueRadius = opaque ? 0.5f * static_cast<float>(std::min(w, h)) : 0.0f;
    t->texels = NewPixels(w, h);
    return t;
  }
  SDL_Texture* tex = SDL_CreateTexture(g_device.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
  if (!tex) return nullptr;
  SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(tex, SDL_ScaleModeNearest);
  Texture* t = new Texture;
  t->width = w;
  t->height = h;
  t->levelCount = 1;
  t->opaque = opaque;
  t->opaqueRadius = opaque ? 0.5f * static_cast<float>(std::min(t->width, t->height)) : 0.0f;
  t->levels.push_back(tex);
  if (g_device.composing) {
    t->texelsWidth = w;
    t->texelsHeight = h;
    t->texels = NewPixels(w, h);
  }
  return t;
}

bool LayerTextureFits(const Texture* layer) {
  if (!layer) return false;
  int32_t w = 0, h = 0;
  PictureSize(w, h);
  // A layer of the compositor holds texels, one of the renderer a device texture.
  const bool composed = !layer->texels.empty(), drawn = !layer->levels.empty();
  return layer->width == w && layer->height == h && composed == g_device.composing && drawn == g_device.gl;
}

void DestroyTexture(Texture* texture) {
  if (!texture) return;
  // The levels may share one device texture.
  if (g_device.renderer)
    for (size_t i = 0; i < texture->levels.size(); ++i)
      if (i == 0 || texture->levels[i] != texture->levels[i - 1])
        SDL_DestroyTexture(static_cast<SDL_Texture*>(texture->levels[i]));
  delete texture;
}

void DrawInto(Texture* layer) {
  if (!g_device.renderer) return;
  if (g_device.composing) {
    if (!layer) {
      DrawIntoPicture();
    } else if (!layer->texels.empty()) {
      g_device.into = Canvas{layer->texelsWidth, layer->texelsHeight, layer->texels.data()};
      g_device.intoScaleX = static_cast<float>(layer->texelsWidth) / static_cast<float>(g_device.width);
      g_device.intoScaleY = static_cast<float>(layer->texelsHeight) / static_cast<float>(g_device.height);
    } else {
      g_device.into = Canvas{};  // not one of ours: its draws go nowhere
    }
  }
  if (!g_device.gl) return;
  SDL_Texture* into = layer && !layer->levels.empty() ? static_cast<SDL_Texture*>(layer->levels[0]) : g_device.target;
  SDL_SetRenderTarget(g_device.renderer, into);
  // Drawn in the back buffer's coordinates whatever the layer's size.
  if (into && into != g_device.target)
    SDL_RenderSetScale(g_device.renderer, static_cast<float>(layer->width) / static_cast<float>(g_device.width),
                       static_cast<float>(layer->height) / static_cast<float>(g_device.height));
}

int32_t ChooseMipLevel(const Texture& texture, const RenderVertex q[4]) {
  const int32_t count = texture.levelCount;
  if (count <= 1) return 0;
  // Texels per pixel along the quad's two edges from corner 0.
  auto ratio = [&](const RenderVertex& a, const RenderVertex& b) {
    const double px = std::hypot(b.x - a.x, b.y - a.y);
    const double tx = std::hypot((b.u - a.u) * texture.width, (b.v - a.v) * texture.height);
    return px > 0.0 ? tx / px : 0.0;
  };
  const double r = std::max(ratio(q[0], q[1]), ratio(q[0], q[3]));
  if (r < 2.0) return 0;
  const int32_t level = static_cast<int32_t>(std::floor(std::log2(r)));
  return level < count ? level : count - 1;
}

namespace {

// What the compositor samples for a level of `texture` (null: untextured).
TexelSource SourceOf(const Texture* texture, int32_t level) {
  TexelSource s;
  if (!texture || texture->texels.empty()) return s;
  s.texels = texture->texels.data();
  s.width = texture->texelsWidth;
  s.height = texture->texelsHeight;
  if (!texture->places.empty()) {
    const auto& p = texture->places[static_cast<size_t>(std::clamp(level, 0, static_cast<int32_t>(texture->places.size()) - 1))];
    s.offsetX = static_cast<float>(p[0]);
    s.offsetY = static_cast<float>(p[1]);
    s.scaleX = static_cast<float>(p[2]);
    s.scaleY = static_cast<float>(p[3]);
  } else {
    s.scaleX = static_cast<float>(s.width);
    s.scaleY = static_cast<float>(s.height);
  }
  return s;
}

bool OpaqueDraw(const Texture* texture, const RenderVertex* q, int32_t count) {
  if (!texture || !texture->opaque || texture->texels.empty()) return false;
  for (int32_t i = 0; i < count; ++i)
    if ((q[i].colour >> 24) != 0xFF) return false;
  return true;
}

void Submit(Texture* texture, SDL_Texture* tex, int32_t level, const RenderVertex* q, int32_t count,
            const int32_t* indices, int32_t indexCount) {
  if (g_device.composing && g_device.into.pixels && count > 0) {
    const TexelSource s = SourceOf(texture, level);
    const bool opaque = OpaqueDraw(texture, q, count);
    static const int32_t kQuad[6] = {0, 1, 2, 0, 2, 3};
    const bool isQuad = count == 4 && indexCount == 6 && std::equal(indices, indices + 6, kQuad);
    if (isQuad)
      ComposeQuad(g_device.into, g_device.intoScaleX, g_device.intoScaleY, s, opaque, q);
    else
      ComposeTriangles(g_device.into, g_device.intoScaleX, g_device.intoScaleY, s, opaque, q, count, indices,
                       indexCount);
  }
  if (!g_device.gl) return;
  // Kept between calls, so a frame allocates nothing once the largest batch
  // has been seen; a batch of any size is drawn, none dropped.
  static std::vector<SDL_Vertex> v;
  if (count <= 0) return;
  if (v.size() < static_cast<size_t>(count)) v.resize(static_cast<size_t>(count));
  // A level's texture coordinates, moved to where it lies in the texture
  // that holds every level.
  float su = 1.0f, sv = 1.0f, ou = 0.0f, ov = 0.0f;
  if (tex && texture && !texture->places.empty()) {
    const auto& p = texture->places[static_cast<size_t>(std::clamp(level, 0, static_cast<int32_t>(texture->places.size()) - 1))];
    const float aw = static_cast<float>(texture->atlasWidth), ah = static_cast<float>(texture->atlasHeight);
    su = static_cast<float>(p[2]) / aw;
    sv = static_cast<float>(p[3]) / ah;
    ou = static_cast<float>(p[0]) / aw;
    ov = static_cast<float>(p[1]) / ah;
  }
  bool opaqueColours = true;
  for (int32_t i = 0; i < count; ++i) {
    v[i].position = SDL_FPoint{q[i].x, q[i].y};
    v[i].color = ToSdl(q[i].colour);
    v[i].tex_coord = SDL_FPoint{ou + q[i].u * su, ov + q[i].v * sv};
    opaqueColours = opaqueColours && (q[i].colour >> 24) == 0xFF;
  }
  // Alpha 255 everywhere: blending would give back the source exactly.
  const bool noBlend = tex && texture->opaque && opaqueColours;
  if (noBlend) SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_NONE);
  SDL_RenderGeometry(g_device.renderer, tex, v.data(), count, indices, indexCount);
  if (noBlend) SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
}

}  // namespace

namespace {

// A quad that maps a texture's texels along its edges (corner 1 along u from
// corner 0, corner 3 along v), cut down to the part that maps the texture's
// content, widened by two texels of `level` for the filter's reach. The
// pixels left out would blend texels of alpha 0, which change nothing.
// False when there is nothing to cut.
bool CutToContent(const Texture& t, int32_t level, const RenderVertex q[4], RenderVertex out[4]) {
  const bool mapsAlongEdges = q[1].v == q[0].v && q[3].u == q[0].u && q[2].u == q[1].u && q[2].v == q[3].v;
  const bool uniform = q[1].colour == q[0].colour && q[2].colour == q[0].colour && q[3].colour == q[0].colour;
  // The sides must be parallel for the corners to be found by interpolation.
  const bool parallelogram = std::fabs((q[0].x + q[2].x) - (q[1].x + q[3].x)) < 0.01f &&
                             std::fabs((q[0].y + q[2].y) - (q[1].y + q[3].y)) < 0.01f;
  const float du = q[1].u - q[0].u, dv = q[3].v - q[0].v;
  if (!mapsAlongEdges || !uniform || !parallelogram || du == 0.0f || dv == 0.0f) return false;
  const float reachU = 2.0f * static_cast<float>(1 << level) / static_cast<float>(t.width);
  const float reachV = 2.0f * static_cast<float>(1 << level) / static_cast<float>(t.height);
  const float cu0 = t.contentU0 - reachU, cu1 = t.contentU1 + reachU;
  const float cv0 = t.contentV0 - reachV, cv1 = t.contentV1 + reachV;
  // Where along each edge (0 .. 1 from corner 0) the content begins and ends.
  float s0 = (cu0 - q[0].u) / du, s1 = (cu1 - q[0].u) / du;
  float t0 = (cv0 - q[0].v) / dv, t1 = (cv1 - q[0].v) / dv;
  if (s0 > s1) std::swap(s0, s1);
  if (t0 > t1) std::swap(t0, t1);
  s0 = std::max(s0, 0.0f);
  s1 = std::min(s1, 1.0f);
  t0 = std::max(t0, 0.0f);
  t1 = std::min(t1, 1.0f);
  // Worth it only when it leaves out a good part of the quad.
  if ((s1 - s0) * (t1 - t0) > 0.8f) return false;
  if (s1 <= s0 || t1 <= t0) return false;
  auto at = [&](float s, float tt) {
    RenderVertex v;
    v.x = q[0].x + s * (q[1].x - q[0].x) + tt * (q[3].x - q[0].x);
    v.y = q[0].y + s * (q[1].y - q[0].y) + tt * (q[3].y - q[0].y);
    v.colour = q[0].colour;
    v.u = q[0].u + s * du;
    v.v = q[0].v + tt * dv;
    return v;
  };
  out[0] = at(s0, t0);
  out[1] = at(s1, t0);
  out[2] = at(s1, t1);
  out[3] = at(s0, t1);
  return true;
}

}  // namespace

void DrawQuad(Texture* texture, const RenderVertex q[4]) {
  if (!g_device.renderer) return;
  static const int kIndices[6] = {0, 1, 2, 0, 2, 3};
  SDL_Texture* tex = nullptr;
  int32_t level = 0;
  if (texture && !texture->levels.empty()) {
    level = ChooseMipLevel(*texture, q);
    tex = static_cast<SDL_Texture*>(texture->levels[static_cast<size_t>(level)]);
    RenderVertex cut[4];
    if (!texture->opaque && CutToContent(*texture, level, q, cut)) {
      Submit(texture, tex, level, cut, 4, kIndices, 6);
      return;
    }
  }
  Submit(texture, tex, level, q, 4, kIndices, 6);
}

void DrawTriangles(Texture* texture, int32_t level, const RenderVertex* vertices, int32_t count,
                   const int32_t* indices, int32_t indexCount) {
  if (!g_device.renderer) return;
  SDL_Texture* tex = nullptr;
  if (texture && !texture->levels.empty()) {
    if (level < 0) level = 0;
    if (level >= static_cast<int32_t>(texture->levels.size())) level = static_cast<int32_t>(texture->levels.size()) - 1;
    tex = static_cast<SDL_Texture*>(texture->levels[static_cast<size_t>(level)]);
  }
  Submit(texture, tex, level, vertices, count, indices, indexCount);
}

void DrawQuadAroundHole(Texture* texture, const RenderVertex q[4], float hx, float hy, float radius) {
  if (!g_device.renderer) return;
  // Corners 0..3: top-left, top-right, bottom-right, bottom-left on the screen.
  const float x0 = q[0].x, y0 = q[0].y, x1 = q[2].x, y1 = q[2].y;
  const bool aligned = q[1].x == x1 && q[1].y == y0 && q[3].x == x0 && q[3].y == y1 && x1 > x0 && y1 > y0;
  const bool uniform = q[1].colour == q[0].colour && q[2].colour == q[0].colour && q[3].colour == q[0].colour;
  // The disc, and the polygon inside it, must keep clear of the quad's edges.
  const bool inside = radius > 4.0f && hx - radius > x0 + 1.0f && hx + radius < x1 - 1.0f &&
                      hy - radius > y0 + 1.0f && hy + radius < y1 - 1.0f;
  if (!aligned || !uniform || !inside) {
    DrawQuad(texture, q);
    return;
  }
  const int32_t level = texture ? ChooseMipLevel(*texture, q) : 0;
  // The quad's own texture mapping, so each pixel samples where it did.
  auto at = [&](float x, float y) {
    RenderVertex v;
    v.x = x;
    v.y = y;
    v.colour = q[0].colour;
    v.u = q[0].u + (x - x0) / (x1 - x0) * (q[1].u - q[0].u);
    v.v = q[0].v + (y - y0) / (y1 - y0) * (q[3].v - q[0].v);
    return v;
  };
  // A polygon inscribed in the disc; each of its corners joined to the point
  // straight out from the centre on the quad's edge, and the quad's own
  // corners put into the wedge they fall in.
  constexpr int32_t kSides = 24;
  RenderVertex verts[2 * kSides + 4];
  int32_t outer[kSides];
  int32_t n = 0;
  for (int32_t i = 0; i < kSides; ++i) {
    const double a = 2.0 * 3.14159265358979 * i / kSides;
    const double dx = std::cos(a), dy = std::sin(a);
    verts[n++] = at(static_cast<float>(hx + radius * dx), static_cast<float>(hy + radius * dy));
    // Out along the ray to the first edge it meets.
    double t = 1e30;
    if (dx > 1e-9) t = std::min(t, (x1 - hx) / dx);
    if (dx < -1e-9) t = std::min(t, (x0 - hx) / dx);
    if (dy > 1e-9) t = std::min(t, (y1 - hy) / dy);
    if (dy < -1e-9) t = std::min(t, (y0 - hy) / dy);
    float ox = static_cast<float>(hx + t * dx), oy = static_cast<float>(hy + t * dy);
    ox = std::clamp(ox, x0, x1);
    oy = std::clamp(oy, y0, y1);
    // Exactly on the edge it reached.
    if (dx > 1e-9 && (x1 - hx) / dx <= t) ox = x1;
    if (dx < -1e-9 && (x0 - hx) / dx <= t) ox = x0;
    if (dy > 1e-9 && (y1 - hy) / dy <= t) oy = y1;
    if (dy < -1e-9 && (y0 - hy) / dy <= t) oy = y0;
    outer[i] = n;
    verts[n++] = at(ox, oy);
  }
  const float cornerX[4] = {x1, x0, x0, x1};
  const float cornerY[4] = {y1, y1, y0, y0};
  int32_t cornerIndex[4];
  double cornerAngle[4];
  for (int32_t c = 0; c < 4; ++c) {
    cornerIndex[c] = n;
    verts[n++] = at(cornerX[c], cornerY[c]);
    double a = std::atan2(cornerY[c] - hy, cornerX[c] - hx);
    if (a < 0) a += 2.0 * 3.14159265358979;
    cornerAngle[c] = a;
  }
  int32_t idx[3 * (2 * kSides + 4)];
  int32_t m = 0;
  auto tri = [&](int32_t a, int32_t b, int32_t c) {
    idx[m++] = a;
    idx[m++] = b;
    idx[m++] = c;
  };
  for (int32_t i = 0; i < kSides; ++i) {
    const int32_t j = (i + 1) % kSides;
    const int32_t pi = 2 * i, pj = 2 * j;
    const double a0 = 2.0 * 3.14159265358979 * i / kSides, a1 = 2.0 * 3.14159265358979 * (i + 1) / kSides;
    int32_t corner = -1;
    for (int32_t c = 0; c < 4; ++c)
      if (cornerAngle[c] > a0 && cornerAngle[c] < a1) corner = cornerIndex[c];
    if (corner < 0) {
      tri(pi, outer[i], outer[j]);
      tri(pi, outer[j], pj);
    } else {
      tri(pi, outer[i], corner);
      tri(pi, corner, pj);
      tri(pj, corner, outer[j]);
    }
  }
  SDL_Texture* tex = nullptr;
  if (texture && !texture->levels.empty()) tex = static_cast<SDL_Texture*>(texture->levels[static_cast<size_t>(level)]);
  Submit(texture, tex, level, verts, n, idx, m);
}

namespace {

// The composed picture, handed to the streaming texture and drawn
// unblended, one texel to a pixel: all the rasteriser does for a frame.
// Handed straight from the picture: locking the texture would copy the
// picture once more into SDL's own buffer before the driver takes it.
void PresentPicture() {
  const Canvas& p = g_device.picture;
  if (g_device.stream) SDL_UpdateTexture(g_device.stream, nullptr, p.pixels, p.width * 4);
  if (g_device.bars) {
    SDL_SetRenderDrawColor(g_device.renderer, 0, 0, 0, 255);
    SDL_RenderClear(g_device.renderer);
  }
  SDL_RenderCopy(g_device.renderer, g_device.stream, nullptr, &g_device.shown);
  // The frame is finished before it is shown, so that the swap is only a
  // copy. A swap that does not wait for the retrace is then paced before it
  // is made, so that frames reach the screen a period apart, whatever their
  // cost (paced after it, each frame's own cost moved its swap). A swap
  // that waits is paced after it, as it was: a pacer ahead of the retrace
  // could make it miss one.
  SyncBackBuffer();
  const bool paceFirst = !g_device.swapWaits;
  if (paceFirst) g_device.pacer.Wait();
  const int64_t before = PerformanceCounter();
  SDL_RenderPresent(g_device.renderer);
  const int64_t took = (PerformanceCounter() - before) * 1000000000 / PerformanceFrequency();
  // Thirty quick swaps in a row show a swap that does not wait; one of half
  // a period or more, a swap that does.
  const int64_t period = g_device.pacer.PeriodNs();
  if (took * 4 < period) {
    if (++g_device.quickSwaps >= 30) g_device.swapWaits = false;
  } else {
    g_device.quickSwaps = 0;
    if (took * 2 >= period) g_device.swapWaits = true;
  }
  if (!paceFirst) g_device.pacer.Wait();
  // A window resized or made full screen: the next frame is composed at its new size.
  FitPictureToWindow();
}

}  // namespace

void PresentBackBuffer() {
  if (!g_device.renderer) return;
  if (g_device.kind != RenderDeviceKind::Window) {
    // Nothing is swapped here, and a swap is what would hold the caller back
    // until the rasteriser catches up: without the wait every frame's
    // commands pile up in its queue unfinished (memory grew by most of a
    // megabyte a frame).
    SyncBackBuffer();
    return;
  }
  if (g_device.composing) {
    PresentPicture();
    return;
  }
  SDL_RenderPresent(g_device.renderer);
  g_device.pacer.Wait();
  // The bars beside the picture (a window of another shape) stay black: the
  // next frame's first layer may cover only the picture.
  SDL_SetRenderDrawBlendMode(g_device.renderer, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(g_device.renderer, 0, 0, 0, 255);
  SDL_RenderClear(g_device.renderer);
  SDL_SetRenderDrawBlendMode(g_device.renderer, SDL_BLENDMODE_BLEND);
}

void SyncBackBuffer() {
  if (!g_device.renderer || (!g_device.gl && g_device.kind != RenderDeviceKind::Window)) return;
  // Reading one pixel cannot finish before the draws that cover it.
  uint32_t px = 0;
  SDL_Rect one{0, 0, 1, 1};
  SDL_RenderReadPixels(g_device.renderer, &one, SDL_PIXELFORMAT_ARGB8888, &px, 4);
}

bool ReadBackBuffer(Image& out) {
  out = Image{};
  if (!g_device.renderer) return false;
  if (!g_device.gl) return ReadComposedPicture(out);
  Image img;
  img.width = g_device.width;
  img.height = g_device.height;
  img.pixels.resize(static_cast<size_t>(img.width) * img.height);
  if (SDL_RenderReadPixels(g_device.renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, img.pixels.data(),
                           img.width * 4) != 0)
    return false;
  out = std::move(img);
  return true;
}

}  // namespace platform
