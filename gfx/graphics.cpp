#include "gfx/graphics.h"

#include "gfx/matrix.h"
#include "gfx/textures.h"
#include "sim/outward.h"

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
  return (index >= 0 && index <= 7) ? PaletteColour(index) : 0xFFB0B0B0;
}

ARGB LerpColour(ARGB a, ARGB b, float t) {
  ARGB out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const float ca = static_cast<float>((a >> shift) & 0xFF);
    const float cb = static_cast<float>((b >> shift) & 0xFF);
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
      const int32_t column = cell % columns;
      // Non-square cells are addressed down a single column (or along a row).
      const int32_t row = (cellWidth == cellHeight) ? (cell / columns) % rows : cell % rows;
      uLeft = static_cast<float>(column) / static_cast<float>(columns);
      uRight = static_cast<float>(column + 1) / static_cast<float>(columns);
      vTop = static_cast<float>(row) / static_cast<float>(rows);
      vBottom = static_cast<float>(row + 1) / static_cast<float>(rows);
    }
  }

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
  return cross < 0.0f;
}

GraphicsManager::GraphicsManager() {
  for (int k = 0; k < 8; ++k) {
    scores[k].player = k;
    scores[k].points = 0;
  }
}

bool GraphicsManager::InitDevice(bool fullScreen) {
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
  deviceReady = true;
  BeginFrame();
  EndFrame();
  return true;
}

ARGB GraphicsManager::BackgroundColour() const {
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

void GraphicsManager::DrawSprite(TextureHandle texture, const SpriteRect& rect, const ARGB corners[4],
                                 float angle, int32_t cellWidth, int32_t cellHeight, int32_t cell,
                                 int32_t sheetWidth, int32_t sheetHeight, bool rotateWithView) {
  const float hole = holeRadius;
  holeRadius = 0.0f;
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
  if (!deviceReady || layerHidden || !platform::RenderDeviceDraws()) return;
  SpriteVertex q[4];
  if (!BuildSpriteQuad(rect, corners, angle, cellWidth, cellHeight, cell, sheetWidth, sheetHeight,
                       rotateWithView, viewAngle, q))
    return;
  // The orthographic projection and the viewport together: centre origin and
  // y up become the back buffer's top-left origin and y down.
  const float halfW = static_cast<float>(displayWidth) * 0.5f;
  const float halfH = static_cast<float>(displayHeight) * 0.5f;
  platform::RenderVertex v[4];
  for (int i = 0; i < 4; ++i) {
    v[i].x = q[i].x + halfW;
    v[i].y = halfH - q[i].y;
    v[i].colour = q[i].diffuse;
    v[i].u = q[i].u;
    v[i].v = q[i].v;
  }
  if (hole > 0.0f) platform::DrawQuadAroundHole(texture, v, holeX + halfW, halfH - holeY, hole);
  else platform::DrawQuad(texture, v);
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

void FadeBackgroundToPlayer(int32_t index) { FadeBackgroundTo(PaletteColour(index)); }

void FadeBackgroundTo(ARGB colour) {
  GraphicsManager& gm = GetGraphicsManager();
  gm.backgroundClock.Restart();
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
  if (!ReadFrame(img)) return false;
  return platform::SavePng(path, img);
}

}  // namespace QUILO
