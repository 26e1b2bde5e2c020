/*
 * Turns sprite calls into back-buffer vertices for the platform's render device, and fades the
 * background between colours. BuildSpriteQuad places the corners and picks the sheet cell in
 * centre-origin units; SpriteToDevice shows the call to the observer and converts the corners to
 * top-left pixels; DrawSprite and DrawSpriteFaded submit the result. InitGraphics must store the
 * requested device before InitDevice reads it, and until deviceReady is set sprites reach only the
 * observer.
 */
#include "gfx/graphics.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "gfx/matrix.h"
#include "gfx/textures.h"

namespace QUILO {
namespace {

platform::RenderDeviceKind g_requestedDevice = platform::RenderDeviceKind::None;

}  // namespace

ARGB PaletteColour(int32_t index) {
  switch (index) {
    case 0: return 0xFFFF0000;
    case 1: return 0xFF00FF00;
    case 2: return 0xFF0000FF;
    case 3: return 0xFFFFFF00;
    case 4: return 0xFF3F3F3F;
    case 5: return 0xFFAA00FF;
    case 6: return 0xFF00FFC8;
    case 7: return 0xFF824600;
    case 8: return 0xFFFFFFFF;
    case 9: return 0x00000000;
    default: return 0xFFB0B0B0;
  }
}

ARGB PlayerColour(int32_t index) {
  // The palette's own entries 8 and 9 are not player colours: here they give the same grey as any
  // index outside 0..7.
  return (index >= 0 && index <= 7) ? PaletteColour(index) : 0xFFB0B0B0;
}

ARGB LerpColour(ARGB a, ARGB b, float t) {
  ARGB out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const float ca = static_cast<float>((a >> shift) & 0xFF);
    const float cb = static_cast<float>((b >> shift) & 0xFF);
    // The cast truncates: halfway from 0 to 255 is 127.5 and gives 127. t is not clamped, so a
    // value outside 0..1 can wrap a channel in the mask below.
    const int32_t c = static_cast<int32_t>(ca * (1.0f - t) + cb * t);
    out |= (static_cast<uint32_t>(c) & 0xFFu) << shift;
  }
  return out;
}

ARGB LerpPaletteColour(int32_t i, int32_t j, float t) {
  return LerpColour(PaletteColour(i), PaletteColour(j), t);
}

bool BuildSpriteQuad(const SpriteRect& rect, const ARGB corners[4], float angle, int32_t cellWidth,
                     int32_t cellHeight, int32_t cell, int32_t sheetWidth, int32_t sheetHeight,
                     bool rotateWithView, float viewAngle, SpriteVertex out[4]) {
  float uLeft = 0.0f, uRight = 1.0f, vTop = 0.0f, vBottom = 1.0f;
  if (cellWidth != 0 && cellHeight != 0) {
    const int32_t columns = sheetWidth / cellWidth;
    const int32_t rows = sheetHeight / cellHeight;
    // A sheet smaller than one cell has no cells: the whole texture is drawn
    // rather than dividing by zero.
    if (columns > 0 && rows > 0) {
      // A 256 x 128 sheet of 64 x 64 cells has 4 columns and 2 rows: cell 6 is column 2, row 1, so
      // u runs 0.5..0.75 and v 0.5..1. The remainders wrap cell 8 back to the first.
      const int32_t column = cell % columns;
      // Non-square cells are addressed down a single column (or along a row).
      const int32_t row = (cellWidth == cellHeight) ? (cell / columns) % rows : cell % rows;
      uLeft = static_cast<float>(column) / static_cast<float>(columns);
      uRight = static_cast<float>(column + 1) / static_cast<float>(columns);
      vTop = static_cast<float>(row) / static_cast<float>(rows);
      vBottom = static_cast<float>(row + 1) / static_cast<float>(rows);
    }
  }

  // The order is top-left, top-right, bottom-right, bottom-left; the winding test below and
  // DrawSpriteFaded's use of the corners depend on it.
  const SpriteVertex unit[4] = {
      {-0.5f, 0.5f, 1.0f, corners[0], uLeft, vTop},
      {0.5f, 0.5f, 1.0f, corners[1], uRight, vTop},
      {0.5f, -0.5f, 1.0f, corners[2], uRight, vBottom},
      {-0.5f, -0.5f, 1.0f, corners[3], uLeft, vBottom},
  };

  const int32_t w = rect.x2 - rect.x1;
  const int32_t h = rect.y2 - rect.y1;
  const int32_t cx = rect.x1 + w / 2;
  const int32_t cy = rect.y1 + h / 2;
  // The order matters: the quad is scaled and turned while its centre is at the origin, then moved
  // into place. Turning after the move would swing it round the screen centre, which is what the
  // view's rotation does last.
  Matrix m = Matrix::Scaling(static_cast<float>(w), static_cast<float>(h), 1.0f);
  if (angle != 0.0f) m = m * Matrix::RotationZ(angle);
  m = m * Matrix::Translation(static_cast<float>(cx), static_cast<float>(cy), 0.0f);
  // About the screen centre, which is the arena centre.
  if (rotateWithView) m = m * Matrix::RotationZ(viewAngle);

  for (int i = 0; i < 4; ++i) {
    out[i] = unit[i];
    m.Transform(unit[i].x, unit[i].y, unit[i].z, out[i].x, out[i].y);
  }
  // The quad winds clockwise on the screen; mirrored in one axis it winds
  // counter-clockwise and the device's back-face rule drops it.
  const float cross = (out[1].x - out[0].x) * (out[2].y - out[0].y) -
                      (out[1].y - out[0].y) * (out[2].x - out[0].x);
  // With y upwards an unturned 2 x 2 quad gives -4; a quad without area gives 0, which the strict
  // comparison drops too.
  return cross < 0.0f;
}

GraphicsManager::GraphicsManager() {
  for (int k = 0; k < 8; ++k) {
    scores[k].player = k;
    scores[k].points = 0;
  }
}

bool GraphicsManager::InitDevice(bool fullScreen) {
  // On failure the queues stay as they were and deviceReady keeps its value.
  if (!platform::CreateRenderDevice(g_requestedDevice, static_cast<int32_t>(displayWidth),
                                    static_cast<int32_t>(displayHeight), fullScreen))
    return false;
  textQueue.clear();
  spriteQueue.clear();
  popupList.clear();
  queuedSprites = 0;
  livePopups = 0;
  queuedTexts = 0;
  fadeActive = false;
  // Set before the first frame, because BeginFrame and EndFrame return at once without it.
  deviceReady = true;
  BeginFrame();
  EndFrame();
  return true;
}

ARGB GraphicsManager::BackgroundColour() const {
  // The fade takes one second from the last FadeBackgroundTo; after that t stays at 1 and the
  // colour rests at backgroundTo.
  float t = static_cast<float>(backgroundClock.Elapsed()) * 0.001f;
  if (t > 1.0f) t = 1.0f;
  return LerpColour(backgroundFrom, backgroundTo, t);
}

bool GraphicsManager::SpritesSeen() const {
  return static_cast<bool>(spriteObserver) || (deviceReady && platform::RenderDeviceDraws());
}

void GraphicsManager::BeginFrame() {
  if (!deviceReady) return;
  platform::ClearBackBuffer(BackgroundColour());
}

void GraphicsManager::BeginFrameClearedTo(ARGB colour) {
  if (!deviceReady) return;
  platform::ClearBackBuffer(colour);
}

void GraphicsManager::EndFrame() {
  if (!deviceReady) return;
  platform::PresentBackBuffer();
}

bool GraphicsManager::SpriteToDevice(TextureHandle texture, const SpriteRect& rect, const ARGB corners[4],
                                     float angle, int32_t cellWidth, int32_t cellHeight, int32_t cell,
                                     int32_t sheetWidth, int32_t sheetHeight, bool rotateWithView,
                                     platform::RenderVertex out[4]) {
  // The observer comes before the device checks, so it also sees hidden and culled sprites.
  if (spriteObserver) {
    SpriteCall c;
    c.texture = texture;
    c.rect = rect;
    for (int i = 0; i < 4; ++i) c.corners[i] = corners[i];
    c.angle = angle;
    c.cellWidth = cellWidth;
    c.cellHeight = cellHeight;
    c.cell = cell;
    c.sheetWidth = sheetWidth;
    c.sheetHeight = sheetHeight;
    c.rotateWithView = rotateWithView;
    spriteObserver(c);
  }
  if (!deviceReady || layerHidden || !platform::RenderDeviceDraws()) return false;
  SpriteVertex q[4];
  if (!BuildSpriteQuad(rect, corners, angle, cellWidth, cellHeight, cell, sheetWidth, sheetHeight,
                       rotateWithView, viewAngle, q))
    return false;
  // The orthographic projection and the viewport together: centre origin and
  // y up become the back buffer's top-left origin and y down.
  const float halfW = static_cast<float>(displayWidth) * 0.5f;
  const float halfH = static_cast<float>(displayHeight) * 0.5f;
  for (int i = 0; i < 4; ++i) {
    out[i].x = q[i].x + halfW;
    out[i].y = halfH - q[i].y;
    out[i].colour = q[i].diffuse;
    out[i].u = q[i].u;
    out[i].v = q[i].v;
  }
  return true;
}

void GraphicsManager::DrawSprite(TextureHandle texture, const SpriteRect& rect, const ARGB corners[4],
                                 float angle, int32_t cellWidth, int32_t cellHeight, int32_t cell,
                                 int32_t sheetWidth, int32_t sheetHeight, bool rotateWithView) {
  // Taken and cleared before the early return, so that a hole meant for a hidden or culled sprite
  // does not pass to the next one.
  const float hole = holeRadius;
  holeRadius = 0.0f;
  platform::RenderVertex v[4];
  if (!SpriteToDevice(texture, rect, corners, angle, cellWidth, cellHeight, cell, sheetWidth, sheetHeight,
                      rotateWithView, v))
    return;
  const float halfW = static_cast<float>(displayWidth) * 0.5f;
  const float halfH = static_cast<float>(displayHeight) * 0.5f;
  if (hole > 0.0f) platform::DrawQuadAroundHole(texture, v, holeX + halfW, halfH - holeY, hole);
  else platform::DrawQuad(texture, v);
}

void GraphicsManager::DrawSpriteFaded(TextureHandle texture, const SpriteRect& rect, ARGB colour,
                                      int32_t cellWidth, int32_t cellHeight, int32_t cell, int32_t sheetWidth,
                                      int32_t sheetHeight, const SpriteRect& focus,
                                      const std::function<float(float, float)>& alphaAt, int32_t step) {
  const ARGB corners[4] = {colour, colour, colour, colour};
  // No hole is cut here, but one that was set is used up all the same, or the next DrawSprite
  // would take it.
  holeRadius = 0.0f;
  platform::RenderVertex whole[4];
  if (!SpriteToDevice(texture, rect, corners, 0.0f, cellWidth, cellHeight, cell, sheetWidth, sheetHeight, false,
                      whole))
    return;
  // The whole sprite's mip level for every piece, so that the pieces sample
  // as the one quad would.
  const int32_t level = texture ? platform::ChooseMipLevel(*texture, whole) : 0;
  if (step < 1) step = 1;
  const float halfW = static_cast<float>(displayWidth) * 0.5f;
  const float halfH = static_cast<float>(displayHeight) * 0.5f;
  // Corner 0 is the top-left on the back buffer, corner 2 the bottom-right.
  const float left = whole[0].x, top = whole[0].y, right = whole[2].x, bottom = whole[2].y;
  const uint32_t alpha = colour >> 24;
  // A point of the sprite with the sprite's own texture mapping.
  auto at = [&](float x, float y, uint32_t a) {
    platform::RenderVertex v;
    v.x = x;
    v.y = y;
    v.colour = (colour & 0x00FFFFFFu) | (a << 24);
    // Since the sprite is unturned, u follows x alone and v follows y alone. Neither divisor is
    // zero, because SpriteToDevice returns false for a sprite without area.
    v.u = whole[0].u + (whole[1].u - whole[0].u) * (x - left) / (right - left);
    v.v = whole[0].v + (whole[3].v - whole[0].v) * (y - top) / (bottom - top);
    return v;
  };
  // Only `focus` needs the grid; the rest goes in up to four plain bands
  // round it, which meet it edge to edge.
  const float fl = std::clamp(static_cast<float>(focus.x1) + halfW, left, right);
  const float fr = std::clamp(static_cast<float>(focus.x2) + halfW, left, right);
  // The y axis turns over, so the focus's upper edge y2 gives the smaller value: on a 768 high
  // display y2 = 100 becomes 284.
  const float ft = std::clamp(halfH - static_cast<float>(focus.y2), top, bottom);
  const float fb = std::clamp(halfH - static_cast<float>(focus.y1), top, bottom);
  static constexpr int32_t kQuad[6] = {0, 1, 2, 0, 2, 3};
  auto band = [&](float x1, float y1, float x2, float y2) {
    if (x2 <= x1 || y2 <= y1) return;
    const platform::RenderVertex q[4] = {at(x1, y1, alpha), at(x2, y1, alpha), at(x2, y2, alpha), at(x1, y2, alpha)};
    platform::DrawTriangles(texture, level, q, 4, kQuad, 6);
  };
  // The upper and lower bands take the full width and the side bands only the focus's height, so
  // that no part of a translucent sprite is blended twice.
  band(left, top, right, ft);
  band(left, fb, right, bottom);
  band(left, ft, fl, fb);
  band(fr, ft, right, fb);
  if (fr <= fl || fb <= ft) return;

  // Rounded up so that no cell is wider than step: 100 units at a step of 16 give 7 columns of
  // about 14.3.
  const int32_t columns = std::max(1, static_cast<int32_t>(std::ceil((fr - fl) / static_cast<float>(step))));
  const int32_t rows = std::max(1, static_cast<int32_t>(std::ceil((fb - ft) / static_cast<float>(step))));
  // Kept between frames: the panels thin every frame something lies under them.
  static std::vector<platform::RenderVertex> verts;
  static std::vector<int32_t> indices;
  // These lists are shared by all calls, so alphaAt must not draw a faded sprite itself.
  verts.clear();
  indices.clear();
  for (int32_t r = 0; r <= rows; ++r) {
    // The last row and column land exactly on the bands' edges.
    const float y = r == rows ? fb : ft + (fb - ft) * static_cast<float>(r) / static_cast<float>(rows);
    for (int32_t c = 0; c <= columns; ++c) {
      const float x = c == columns ? fr : fl + (fr - fl) * static_cast<float>(c) / static_cast<float>(columns);
      float k = alphaAt(x - halfW, halfH - y);
      k = k < 0.0f ? 0.0f : k > 1.0f ? 1.0f : k;
      // Adding 0.5 rounds to the nearest: alpha 255 at a factor of 0.5 gives 128.
      verts.push_back(at(x, y, static_cast<uint32_t>(static_cast<float>(alpha) * k + 0.5f)));
    }
  }
  for (int32_t r = 0; r < rows; ++r)
    for (int32_t c = 0; c < columns; ++c) {
      // A row holds columns + 1 vertices, so d lies directly below a. With 7 columns, the cell at
      // row 1, column 2 has a = 10, b = 11, d = 18 and e = 19; its two triangles share the
      // diagonal from a to e.
      const int32_t a = r * (columns + 1) + c, b = a + 1, d = a + columns + 1, e = d + 1;
      for (int32_t i : {a, b, e, a, e, d}) indices.push_back(i);
    }
  platform::DrawTriangles(texture, level, verts.data(), static_cast<int32_t>(verts.size()), indices.data(),
                          static_cast<int32_t>(indices.size()));
}

GraphicsManager& GetGraphicsManager() {
  static GraphicsManager manager;
  return manager;
}

void InitGraphics(const GraphicsOptions& options) {
  GraphicsManager& gm = GetGraphicsManager();
  g_requestedDevice = options.device;
  gm.InitDevice(options.fullScreen);
  LoadTextureTable();
}

void SetViewAngle(float radians) { GetGraphicsManager().viewAngle = radians; }
float GetViewAngle() { return GetGraphicsManager().viewAngle; }

// This uses the palette itself, so 8 fades to white, where PlayerColour would give grey.
void FadeBackgroundToPlayer(int32_t index) { FadeBackgroundTo(PaletteColour(index)); }

void FadeBackgroundTo(ARGB colour) {
  GraphicsManager& gm = GetGraphicsManager();
  gm.backgroundClock.Restart();
  // The old target has to be copied before it is overwritten. A fade begun during another starts
  // from that one's target, not from the mixture then on the screen.
  gm.backgroundFrom = gm.backgroundTo;
  gm.backgroundTo = colour;
}

bool ReadFrame(platform::Image& out) {
  if (!platform::ReadBackBuffer(out)) return false;
  for (uint32_t& p : out.pixels) p |= 0xFF000000u;
  return true;
}

bool SaveFrame(const std::string& path) {
  platform::Image img;
  // Reading comes first, so no file is written when there is no frame to read.
  if (!ReadFrame(img)) return false;
  return platform::SavePng(path, img);
}

}  // namespace QUILO
