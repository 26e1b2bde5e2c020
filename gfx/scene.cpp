#include "gfx/scene.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "gfx/hud_layout.h"
#include "gfx/text.h"
#include "gfx/textures.h"
#include "platform/render.h"
#include "sim/entities/interfaces.h"
#include "sim/entities/flipper.h"
#include "sim/entities/walls.h"
#include "sim/registry/registry.h"

namespace QUILO {
namespace {

constexpr ARGB kWhite[4] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};

void Fill(ARGB out[4], ARGB c) {
  for (int i = 0; i < 4; ++i) out[i] = c;
}

void LoadIfMissing(TextureHandle& t, const char* path) {
  if (!t) t = LoadTexture(path, true);
}

constexpr int32_t kPinballSheet = 0;

void DrawRecord(GraphicsManager& gm, const RenderInfo& info, bool rotateWithView) {
  ARGB corners[4];
  ARGB colour = LerpPaletteColour(info.colourFrom, info.colourTo, info.blend);
  // A pinball in a dark player colour (dark grey, blue, brown) would sink
  // into the dark floor: lifted towards white as far as it takes to show.
  if (info.texture == kPinballSheet && rotateWithView) colour = ReadableTint(colour, kFloorColour, kVisibleContrast);
  Fill(corners, colour);
  gm.DrawSprite(GetTexture(info.texture), RenderInfoRect(info), corners, info.angle, info.cellWidth,
                info.cellHeight, info.frame, info.sheetWidth, info.sheetHeight, rotateWithView);
}

// The white detail drawn over an entity's tinted body, by its sheet.
void DrawOverlay(GraphicsManager& gm, const RenderInfo& info) {
  int32_t cell = 0;
  float angle = info.angle;
  switch (info.texture) {
    case 0:
      // The highlight keeps its place on the screen whatever the view.
      cell = 1;
      angle = -gm.viewAngle;
      break;
    case 3: case 8: case 11: case 12: case 23:
      cell = 1;
      break;
    case 4:
      cell = info.frame + 2;
      break;
    case 25:
      cell = info.frame + 8;
      break;
    default:
      return;
  }
  gm.DrawSprite(GetTexture(info.texture), RenderInfoRect(info), kWhite, angle, info.cellWidth,
                info.cellHeight, cell, info.sheetWidth, info.sheetHeight, true);
}

// The radius on the screen of the disc about a sprite's centre where it is
// surely opaque (any turn of the sprite alike): the image's opaque disc in
// its texels, less the reach of the filter of the mip level it is drawn
// from, in the sprite's scale, less two pixels. 0 when there is none.
float OpaqueDiscRadius(TextureHandle t, const SpriteRect& r) {
  if (!t || t->width <= 0 || t->height <= 0) return 0.0f;
  const float w = static_cast<float>(r.x2 - r.x1), h = static_cast<float>(r.y2 - r.y1);
  if (w <= 0.0f || h <= 0.0f) return 0.0f;
  const float reduce = std::max(static_cast<float>(t->width) / w, static_cast<float>(t->height) / h);
  float level = 1.0f;
  while (level * 2.0f <= reduce) level *= 2.0f;
  const float texels = t->opaqueRadius - 2.0f * level - 2.0f;
  const float pixels = texels * std::min(w / static_cast<float>(t->width), h / static_cast<float>(t->height)) - 2.0f;
  return pixels > 0.0f ? pixels : 0.0f;
}

// Where an arena entity lies on the screen: its sprite's box, turned.
struct ScreenBox {
  float cx = 0.0f, cy = 0.0f;     // centre, before the view turn
  float halfW = 0.0f, halfH = 0.0f;
  float cosA = 1.0f, sinA = 0.0f;  // the sprite's own turn and the view's together
};

constexpr int32_t kFlipperSheet = 1;

ScreenBox BoxOf(const RenderInfo& info, float viewAngle) {
  const SpriteRect r = RenderInfoRect(info);
  const int32_t w = r.x2 - r.x1, h = r.y2 - r.y1;
  // The centre as the sprite quad takes it, turned by the view about the
  // screen centre.
  float x = static_cast<float>(r.x1 + w / 2), y = static_cast<float>(r.y1 + h / 2);
  float halfW = std::abs(static_cast<float>(w)) * 0.5f, halfH = std::abs(static_cast<float>(h)) * 0.5f;
  if (info.texture == kFlipperSheet) {
    // The flipper's square sprite turns about the pivot at its centre and
    // holds the blade in its right half only: the blade's own box.
    x += 0.5f * halfW * std::cos(info.angle);
    y += 0.5f * halfW * std::sin(info.angle);
    halfW = 0.5f * halfW + 3.0f;
    halfH *= 0.15f;
  }
  const float cv = std::cos(viewAngle), sv = std::sin(viewAngle);
  ScreenBox b;
  b.cx = x * cv - y * sv;
  b.cy = x * sv + y * cv;
  b.halfW = halfW;
  b.halfH = halfH;
  b.cosA = std::cos(info.angle + viewAngle);
  b.sinA = std::sin(info.angle + viewAngle);
  return b;
}

// Distance from a screen point to a box; 0 inside it.
float DistanceTo(const ScreenBox& b, float x, float y) {
  const float dx = x - b.cx, dy = y - b.cy;
  const float lx = std::abs(dx * b.cosA + dy * b.sinA) - b.halfW;
  const float ly = std::abs(-dx * b.sinA + dy * b.cosA) - b.halfH;
  const float ox = lx > 0.0f ? lx : 0.0f, oy = ly > 0.0f ? ly : 0.0f;
  return std::sqrt(ox * ox + oy * oy);
}

// The HUD lies over the arena's corners, and in the larger arenas over
// players' flippers: where an entity lies under a panel the panel thins to
// kSeeThrough of its alpha, back to whole over kSeeThroughReach units, so
// the entity shows through and the rest of the panel keeps its place.
constexpr float kSeeThrough = 0.15f;
constexpr float kSeeThroughReach = 20.0f;
constexpr int32_t kSeeThroughStep = 16;
constexpr float kDigitSeeThrough = 0.4f;

// Draws an unturned HUD sprite, thinned over the entities under it.
void DrawHudSprite(GraphicsManager& gm, const std::vector<ScreenBox>& under, TextureHandle t,
                   const SpriteRect& r, ARGB colour, int32_t cellW, int32_t cellH, int32_t cell, int32_t sheetW,
                   int32_t sheetH, float seeThrough = kSeeThrough) {
  // The entities near enough to thin the sprite, and the rectangle about
  // them that holds every point they thin.
  std::vector<const ScreenBox*> near;
  float x1 = 1e9f, y1 = 1e9f, x2 = -1e9f, y2 = -1e9f;
  for (const ScreenBox& b : under) {
    const float reach = std::sqrt(b.halfW * b.halfW + b.halfH * b.halfH) + kSeeThroughReach;
    if (b.cx + reach > static_cast<float>(r.x1) && b.cx - reach < static_cast<float>(r.x2) &&
        b.cy + reach > static_cast<float>(r.y1) && b.cy - reach < static_cast<float>(r.y2)) {
      near.push_back(&b);
      x1 = std::min(x1, b.cx - reach);
      y1 = std::min(y1, b.cy - reach);
      x2 = std::max(x2, b.cx + reach);
      y2 = std::max(y2, b.cy + reach);
    }
  }
  if (near.empty()) {
    const ARGB c[4] = {colour, colour, colour, colour};
    gm.DrawSprite(t, r, c, 0.0f, cellW, cellH, cell, sheetW, sheetH, false);
    return;
  }
  // Whole cells of the grid's step from the sprite's corner, so the grid
  // falls on the same points wherever the entities stand.
  auto snapDown = [&](float v, int32_t from) {
    return from + kSeeThroughStep * static_cast<int32_t>(std::floor((v - static_cast<float>(from)) / kSeeThroughStep));
  };
  auto snapUp = [&](float v, int32_t from) {
    return from + kSeeThroughStep * static_cast<int32_t>(std::ceil((v - static_cast<float>(from)) / kSeeThroughStep));
  };
  const SpriteRect focus{std::max(r.x1, snapDown(x1, r.x1)), std::max(r.y1, snapDown(y1, r.y1)),
                         std::min(r.x2, snapUp(x2, r.x1)), std::min(r.y2, snapUp(y2, r.y1))};
  gm.DrawSpriteFaded(
      t, r, colour, cellW, cellH, cell, sheetW, sheetH, focus,
      [&](float x, float y) {
        float d = kSeeThroughReach;
        for (const ScreenBox* b : near) d = std::min(d, DistanceTo(*b, x, y));
        const float s = d / kSeeThroughReach;
        return seeThrough + (1.0f - seeThrough) * s * s * (3.0f - 2.0f * s);
      },
      kSeeThroughStep);
}

constexpr ARGB kScoreListPlate = 0xE0141420;

// The flipper's rounded pivot end and the blade's half thickness.
constexpr float kFlipperCap = 8.0f;

// Where the HUD panels stood in the last frame drawn, and what of the
// match they were fitted to.
HudLayout g_hudLayout = FullSizeHud();
struct HudKey {
  uint8_t players = 0;
  float viewAngle = 0.0f;
  const EntityRegistry* arena = nullptr;
  size_t flippers = 0, drains = 0;
  bool operator==(const HudKey&) const = default;
};
HudKey g_hudKey;

// The arena's rim as the HUD must keep clear of it, turned with the view:
// every drain (they are not drawn, but a panel over one hides where a
// player's pinballs are lost), every wall, and each flipper's blade at each
// angle of its swing with the pivot's cap.
HudRim RimOf(EntityRegistry& registry, float viewAngle) {
  const float cv = std::cos(viewAngle), sv = std::sin(viewAngle);
  auto turned = [&](Vec2 p) { return Vec2{p.x * cv - p.y * sv, p.x * sv + p.y * cv}; };
  auto segment = [&](const Segment& s) {
    const Vec2 a = turned({s.x1, s.y1}), b = turned({s.x2, s.y2});
    return Segment{a.x, a.y, b.x, b.y};
  };
  HudRim rim;
  for (Drain& d : registry.Drains()) rim.segments.push_back(segment(d.GetSegmentAt(0.0f)));
  for (Wall& w : registry.Walls()) rim.segments.push_back(segment(w.GetSegmentAt(0.0f)));
  for (const Flipper& f : registry.Flippers()) {
    const float length = std::hypot(f.blade.x2 - f.blade.x1, f.blade.y2 - f.blade.y1);
    constexpr int kSteps = 8;
    for (int k = 0; k <= kSteps; ++k) {
      const float a = f.restAngle + (f.raisedAngle - f.restAngle) * static_cast<float>(k) / kSteps;
      rim.segments.push_back(segment(
          Segment{f.pivot.x, f.pivot.y, f.pivot.x + length * std::cos(a), f.pivot.y + length * std::sin(a)}));
    }
    rim.discs.push_back({turned(f.pivot), kFlipperCap});
  }
  return rim;
}

}  // namespace

namespace {
// A float beyond the int32 range has no int32 value (the conversion is
// undefined): edges from a far-off widget or a hostile record stop at the
// limits, and a NaN edge is 0.
int32_t EdgeOf(float v) {
  if (v != v) return 0;
  if (v <= -2147483648.0f) return INT32_MIN;
  if (v >= 2147483648.0f) return INT32_MAX;
  return static_cast<int32_t>(v);
}
}  // namespace

SpriteRect RenderInfoRect(const RenderInfo& i) {
  return SpriteRect{EdgeOf(i.x - i.width / 2), EdgeOf(i.y - i.height / 2), EdgeOf(i.x + i.width / 2),
                    EdgeOf(i.y + i.height / 2)};
}

uint32_t FadeAlpha(uint32_t elapsedMs, uint32_t durationMs, bool toColour) {
  float t = durationMs ? static_cast<float>(elapsedMs) / static_cast<float>(durationMs) : 0.99f;
  if (t < 0.01f) t = 0.01f;
  if (t > 0.99f) t = 0.99f;
  return static_cast<uint32_t>(toColour ? 255.0f * t : 255.0f * (1.0f - t));
}

void RenderFrame() {
  GraphicsManager& gm = GetGraphicsManager();
  const bool seen = gm.SpritesSeen();

  // 1. Direct textures still missing are looked for again every frame.
  LoadIfMissing(gm.backdropTexture, "Bin/Media/Textures/backdrop.bmp");
  LoadIfMissing(gm.spiralTexture, "Bin/Media/Textures/GUIbackgroundLargeSpiralCentred0.png");
  LoadIfMissing(gm.splash2Texture, "Bin/Media/Textures/Splash2_HLX.png");
  LoadIfMissing(gm.splash3Texture, "Bin/Media/Textures/Splash3_Quilo.png");

  // The arena floor (4). It does not turn with the view: each floor image
  // looks the same after a turn by one side.
  int32_t floorIndex = -1;
  SpriteRect floorRect;
  float floorAngle = 0.0f;
  switch (gm.matchPlayers) {
    case 8: floorIndex = 34; floorRect = {-340, -340, 340, 340}; floorAngle = 0.392f; break;
    case 6: floorIndex = 35; floorRect = {-340, -380, 340, 380}; floorAngle = 0.0f; break;
    case 4: floorIndex = 36; floorRect = {-285, -285, 285, 285}; floorAngle = 0.784f; break;
    default: break;
  }
  // An opaque backdrop under an opaque tint covers the whole screen: what
  // lies below it (the clear, a splash, the spiral) is never seen. In black
  // it is nothing but a clear to black.
  const bool backdropCovers = floorIndex >= 0 && gm.backdropTexture && gm.backdropTexture->opaque &&
                              (gm.backgroundFrom >> 24) == 0xFF;
  const bool backdropIsBlack = backdropCovers && (gm.backgroundFrom & 0x00FFFFFFu) == 0;

  // On a device that draws and with nobody watching the calls, a covering
  // backdrop and the floor are one layer made ahead (4); nothing under it
  // needs a clear.
  bool composed = backdropCovers && !gm.spriteObserver && gm.deviceReady && platform::RenderDeviceDraws();
  if (composed && gm.groundLayer && !platform::LayerTextureFits(gm.groundLayer)) {
    platform::DestroyTexture(gm.groundLayer);  // made for a picture of another size
    gm.groundLayer = nullptr;
  }
  if (composed && !gm.groundLayer) {
    gm.groundLayer = platform::CreateLayerTexture(true);
    gm.groundValid = false;
  }
  composed = composed && gm.groundLayer;

  // 2.
  if (composed) {
    // The layer covers every pixel.
  } else if (backdropIsBlack) {
    gm.BeginFrameClearedTo(0xFF000000);
  } else {
    gm.BeginFrame();
  }
  gm.layerHidden = backdropCovers;

  // 3. At most one full-screen background, for this frame only.
  if (gm.splashRequested != 0) {
    TextureHandle t = gm.splashRequested == 1   ? GetTexture(26)
                      : gm.splashRequested == 2 ? gm.splash2Texture
                                                : gm.splash3Texture;
    gm.DrawSprite(t, SpriteRect{-256, -246, 256, 266}, kWhite, 0.0f, 0, 0, 0, 0, 0, true);
    gm.splashRequested = 0;
  } else if (gm.spiralRequested) {
    gm.spiralAngle += 0.03f;
    gm.DrawSprite(gm.spiralTexture, SpriteRect{-650, -650, 650, 650}, kWhite, gm.spiralAngle, 0, 0, 0, 0,
                  0, true);
    gm.spiralRequested = false;
  }

  gm.layerHidden = false;

  // 4.
  if (floorIndex >= 0) {
    gm.scoreboardVisible = true;
    ARGB c[4];
    Fill(c, gm.backgroundFrom);
    const ARGB floorTint = LerpColour(0xFFD0D0D0, gm.backgroundFrom, 0.45f);
    GraphicsManager::GroundKey key{gm.backdropTexture, GetTexture(floorIndex), gm.backgroundFrom, floorTint,
                                   floorIndex, platform::BackBufferWidth(), platform::BackBufferHeight()};
    const bool intoLayer = composed && !(gm.groundValid && gm.groundKey == key);
    const bool skip = composed && !intoLayer;
    if (intoLayer) {
      platform::DrawInto(gm.groundLayer);
      // What the frame's own clear gave the backdrop's hole and a black one.
      platform::ClearBackBuffer(backdropIsBlack ? 0xFF000000 : gm.BackgroundColour());
      gm.groundKey = key;
      gm.groundValid = true;
    }
    gm.layerHidden = backdropIsBlack || skip;
    // The floor's opaque middle hides the backdrop there: leave it undrawn.
    if ((floorTint >> 24) == 0xFF) {
      gm.holeRadius = OpaqueDiscRadius(GetTexture(floorIndex), floorRect);
      gm.holeX = static_cast<float>(floorRect.x1 + (floorRect.x2 - floorRect.x1) / 2);
      gm.holeY = static_cast<float>(floorRect.y1 + (floorRect.y2 - floorRect.y1) / 2);
    }
    gm.DrawSprite(gm.backdropTexture, SpriteRect{-512, -384, 512, 384}, c, 0.0f, 0, 0, 0, 0, 0, false);
    gm.holeRadius = 0.0f;
    gm.layerHidden = skip;
    Fill(c, floorTint);
    gm.DrawSprite(GetTexture(floorIndex), floorRect, c, floorAngle, 0, 0, 0, 0, 0, false);
    gm.layerHidden = false;
    if (intoLayer) platform::DrawInto(nullptr);
    if (composed) {
      const float w = static_cast<float>(platform::BackBufferWidth());
      const float h = static_cast<float>(platform::BackBufferHeight());
      const platform::RenderVertex whole[4] = {
          {0, 0, 0xFFFFFFFF, 0, 0}, {w, 0, 0xFFFFFFFF, 1, 0}, {w, h, 0xFFFFFFFF, 1, 1}, {0, h, 0xFFFFFFFF, 0, 1}};
      platform::DrawQuad(gm.groundLayer, whole);
    }
  }

  // 5. Queued sprites (menu widgets), in screen coordinates.
  for (int32_t i = 0; seen && i < gm.queuedSprites && i < static_cast<int32_t>(gm.spriteQueue.size()); ++i)
    DrawRecord(gm, gm.spriteQueue[static_cast<size_t>(i)], false);
  std::vector<RenderInfo>().swap(gm.spriteQueue);
  gm.queuedSprites = 0;

  // 6. The arena's entities, turned with the view, each with its overlay.
  // Asked even when nothing is drawn: taking a record advances the
  // entity's colour blend, which its replicated state carries.
  // Where each lies on the screen is kept for the HUD drawn over them.
  // Where nothing is seen (a headless match) the records are taken and no
  // list is made, nor anything placed.
  std::vector<ScreenBox> underHud;
  if (!seen) {
    if (gm.drawnArena) gm.drawnArena->TakeDrawnRecords();
  } else {
    const std::vector<oGraphics*> drawn = gm.drawnArena ? gm.drawnArena->DrawingList() : std::vector<oGraphics*>{};
    for (oGraphics* e : drawn) {
      RenderInfo info = e->GetRenderInfo();
      if (info.upright) info.angle = -gm.viewAngle;
      if (gm.matchPlayers != 0) underHud.push_back(BoxOf(info, gm.viewAngle));
      DrawRecord(gm, info, true);
      DrawOverlay(gm, info);
    }
  }
  // The panels stand clear of the rim as it is drawn this frame. The rim
  // holds still through a match (a flipper's whole swing counts), so the
  // layout is worked out again only when the match or the view changes.
  if (gm.matchPlayers == 0 || !gm.drawnArena) {
    g_hudLayout = FullSizeHud();
    g_hudKey = {};
  } else if (seen) {
    EntityRegistry& arena = *gm.drawnArena;
    const HudKey key{gm.matchPlayers, gm.viewAngle, &arena, arena.Flippers().size(), arena.Drains().size()};
    if (!(key == g_hudKey)) {
      g_hudLayout = LayOutHud(RimOf(arena, gm.viewAngle));
      g_hudKey = key;
    }
  }
  const HudLayout& hud = g_hudLayout;

  // 7. HUD panels.
  if (gm.matchPlayers != 0) {
    DrawHudSprite(gm, underHud, GetTexture(49), hud.clock.Rect(), kWhite[0], 0, 0, 0, 0, 0);
    DrawHudSprite(gm, underHud, GetTexture(50), hud.place.Rect(), kWhite[0], 0, 0, 0, 0, 0);
  }

  // 9. Particles before the texts: a winner's fireworks go off behind the
  // result, not over it. The update draws from the particles' own stream whether
  // or not anything is shown.
  gm.particles.UpdateParticles();
  if (seen) gm.particles.DrawParticles(gm);

  // 8. Queued texts, shown for this one frame, over their plates.
  for (const auto& [rect, colour] : gm.plateQueue) {
    const ARGB c[4] = {colour, colour, colour, colour};
    if (seen) gm.DrawSprite(nullptr, rect, c, 0.0f, 0, 0, 0, 0, 0, false);
  }
  gm.plateQueue.clear();
  for (int32_t i = 0; seen && i < gm.queuedTexts && i < static_cast<int32_t>(gm.textQueue.size()); ++i) {
    const TextRecord& t = gm.textQueue[static_cast<size_t>(i)];
    gm.DrawText(t.x, t.y, t.text.c_str(), 0, t.colour, t.size);
  }
  std::vector<TextRecord>().swap(gm.textQueue);
  gm.queuedTexts = 0;


  // 10. Score popups; a finished one leaves the list at once.
  for (size_t i = 0; i < gm.popupList.size();) {
    if (gm.DrawPopup(gm.popupList[i])) {
      gm.popupList.erase(gm.popupList.begin() + static_cast<std::ptrdiff_t>(i));
      --gm.livePopups;
    } else {
      ++i;
    }
  }

  // 11. Scoreboard: the rows are sorted in place, so points are always
  // read by player, never by row.
  const int32_t rows = gm.scoreboardRows > 8 ? 8 : gm.scoreboardRows;
  if (gm.scoreTable)
    for (int32_t k = 0; k < rows; ++k) {
      const int32_t player = gm.scores[k].player;
      gm.scores[k].points = player >= 0 && player < kMaxPlayers ? gm.scoreTable[player] : 0;
    }
  SortScoreboard(gm.scores, rows);
  if (gm.scoreboardVisible && hud.scoresFolded) {
    // The list: a dark plate, the title, the totals right-aligned, one row
    // each, in the players' colours lightened to read on the plate.
    const HudPanel& list = hud.scoreList;
    const SpriteRect r = list.Rect();
    const ARGB plate[4] = {kScoreListPlate, kScoreListPlate, kScoreListPlate, kScoreListPlate};
    if (seen) gm.DrawSprite(nullptr, r, plate, 0.0f, 0, 0, 0, 0, 0, false);
    const int32_t size = list.Size(kScoreListText, 10), pitch = list.Size(kScoreListPitch, 12);
    gm.DrawText(r.x1 + 6, r.y2 - list.Size(kScoreListTitle, 14) + 4, "Scores", 0, 0xFFFFD070, list.Size(12, 10));
    for (int32_t k = 0; seen && k < rows; ++k) {
      const std::string text = FormatPoints(gm.scores[k].points, false);
      const int32_t y = r.y2 - list.Size(kScoreListTitle, 14) - pitch * (k + 1);
      gm.DrawText(r.x2 - 6 - size * static_cast<int32_t>(text.size()), y, text.c_str(), 0,
                  ReadableTint(PlayerColour(gm.scores[k].player), kScoreListPlate), size);
    }
  } else if (gm.scoreboardVisible) {
    const HudPanel& panel = hud.scores;
    DrawHudSprite(gm, underHud, GetTexture(32), panel.Rect(), kWhite[0], 0, 0, 0, 0, 0);
    // Totals no smaller than 10: a row of a shrunk panel still holds one.
    const int32_t size = panel.Size(16, 10), labelSize = panel.Size(12, 8);
    for (int32_t k = 0; seen && k < rows; ++k) {
      const std::string text = FormatPoints(gm.scores[k].points, false);
      // Row k's place in the full-size panel: the total ends at x -300.
      const int32_t y = panel.PlaceY(20 * (k - rows) + 292);
      gm.DrawText(panel.PlaceX(-300) - size * (static_cast<int32_t>(text.size()) - 1), y, text.c_str(), 0,
                  ReadableTint(PlayerColour(gm.scores[k].player), kScoreRowColour), size);
      // The labels sit at the row's other end, clear of any total up to
      // seven characters.
      const int32_t player = gm.scores[k].player;
      const bool labelled = player >= 0 && player < 8 &&
                            (((gm.markedWinners >> player) & 1) || player == gm.markedLocalPlayer);
      if (!labelled && player >= 0 && player < 8 && !gm.scoreboardNames[player].empty()) {
        // Left of the total, in what room it leaves on the panel as it
        // stands (a panel shrunk clear of the arena shrinks the names too).
        const int32_t nameSize = panel.Size(11, 7);
        const int32_t nameLeft = panel.PlaceX(-490);
        const int32_t totalLeft = panel.PlaceX(-300) - size * (static_cast<int32_t>(text.size()) - 1);
        const int32_t room = (totalLeft - nameSize / 2 - nameLeft) / nameSize;
        if (room >= 3) {
          const std::string shown = ShortenedName(gm.scoreboardNames[player], static_cast<size_t>(room));
          gm.DrawText(nameLeft, y + (size - nameSize) / 2, shown.c_str(), 0,
                      ReadableTint(PlayerColour(player), kScoreRowColour), nameSize);
        }
      }
      if (player >= 0 && player < 8 && (gm.markedWinners >> player) & 1) {
        gm.DrawText(panel.PlaceX(-475), y + 1, "Win", 0, 0xFF000000, labelSize);
        gm.DrawText(panel.PlaceX(-476), y + 2, "Win", 0, 0xFFFFFFFF, labelSize);
      }
      if (player == gm.markedLocalPlayer) {
        gm.DrawText(panel.PlaceX(-433), y + 1, "You", 0, 0xFF000000, labelSize);
        gm.DrawText(panel.PlaceX(-434), y + 2, "You", 0, 0xFFFFE040, labelSize);
      }
    }
  }

  gm.markedLocalPlayer = -1;
  gm.markedWinners = 0;

  // 12. The local player's placing over the player count, on the right panel.
  if (seen && gm.matchPlayers != 0) {
    // The digits, half transparent already, thin less than the panel: a
    // digit with a piece gone would read wrong.
    TextureHandle digits = GetTexture(48);
    const ARGB half = LerpColour(0x00000008, gm.backgroundFrom, 0.5f);
    const HudPanel& panel = hud.place;
    auto on = [&panel](SpriteRect r) {
      return SpriteRect{panel.PlaceX(r.x1), panel.PlaceY(r.y1), panel.PlaceX(r.x2), panel.PlaceY(r.y2)};
    };
    if (gm.placingClock.Elapsed() > 0) {
      DrawHudSprite(gm, underHud, digits, on({285, -295, 435, -145}), half, 128, 128, gm.placingDigit, 512, 512,
                    kDigitSeeThrough);
    } else {
      DrawHudSprite(gm, underHud, digits, on({275, -295, 450, -120}), LerpColour(0x00000008, gm.backgroundFrom, 0.75f),
                    128, 128, gm.placingDigit, 512, 512, kDigitSeeThrough);
    }
    DrawHudSprite(gm, underHud, digits, on({380, -290, 460, -220}), half, 128, 128, 0, 512, 512, kDigitSeeThrough);
    DrawHudSprite(gm, underHud, digits, on({420, -300, 490, -230}), half, 128, 128, gm.matchPlayers, 512, 512,
                  kDigitSeeThrough);
  }

  // 13. The screen fade keeps its final alpha until the next fade replaces
  // it; a fade away from the colour ends all but clear (alpha 2, at most two
  // levels of any pixel), and a layer over the whole screen for that costs
  // more than anything else in the frame: once over, it is no longer drawn.
  if (gm.fadeActive && !gm.fadeToColour && gm.fadeClock.Elapsed() >= gm.fadeDurationMs)
    gm.fadeActive = false;
  if (gm.fadeActive) {
    const uint32_t alpha = FadeAlpha(gm.fadeClock.Elapsed(), gm.fadeDurationMs, gm.fadeToColour);
    if (!gm.fadeTextureTried) {
      gm.fadeTextureTried = true;
      gm.fadeTexture = LoadTexture("Bin/Media/Textures/SOLID2.png", true);
    }
    ARGB c[4];
    Fill(c, gm.fadeColour + (alpha << 24));
    gm.DrawSprite(gm.fadeTexture, SpriteRect{-1000, -1000, 1000, 1000}, c, 0.0f, 0, 0, 0, 0, 0, true);
  }

  // 14.
  gm.EndFrame();
}

void SetScoreboardNames(const std::string names[8]) {
  GraphicsManager& gm = GetGraphicsManager();
  for (int i = 0; i < 8; ++i) gm.scoreboardNames[i] = names[i];
}

std::string ShortenedName(const std::string& name, size_t chars) {
  if (name.size() <= chars) return name;
  if (chars == 0) return "";
  std::string cut = name.substr(0, chars - 1);
  // A remark in brackets that does not fit goes whole: "Computer (Normal)"
  // reads "Computer", never "Computer (.".
  const size_t bracket = name.find(" (");
  if (bracket != std::string::npos && bracket <= chars && bracket < cut.size() + 1) {
    cut = name.substr(0, bracket);
    return cut;
  }
  while (!cut.empty() && cut.back() == ' ') cut.pop_back();
  return cut + ".";
}

const HudLayout& LastHudLayout() { return g_hudLayout; }

HudText MatchClockPlace() {
  // The clock's digits on its panel as the last frame placed it.
  const HudPanel& p = g_hudLayout.clock;
  return HudText{p.PlaceX(-448), p.PlaceY(-339), p.Size(26, 8)};
}

void MarkScoreboard(int32_t localPlayer, uint8_t winnerBits) {
  GraphicsManager& gm = GetGraphicsManager();
  gm.markedLocalPlayer = localPlayer;
  gm.markedWinners = winnerBits;
}

std::vector<ScoreboardRow> ShownScoreboard() {
  const GraphicsManager& gm = GetGraphicsManager();
  const int32_t rows = gm.scoreboardRows > 8 ? 8 : gm.scoreboardRows;
  std::vector<ScoreboardRow> shown;
  for (int32_t k = rows - 1; k >= 0; --k) shown.push_back({gm.scores[k].player, gm.scores[k].points});
  return shown;
}

void ShowScoreTable(const int32_t* scores) { GetGraphicsManager().scoreTable = scores; }

void ShowArena(EntityRegistry* arena) { GetGraphicsManager().drawnArena = arena; }

void SetMatchPlayers(uint8_t n) {
  GraphicsManager& gm = GetGraphicsManager();
  gm.matchPlayers = n;
  if (n != 0) gm.scoreboardRows = n;
}

void QueueSprite(RenderInfo info) {
  GraphicsManager& gm = GetGraphicsManager();
  gm.spriteQueue.push_back(info);
  ++gm.queuedSprites;
}

void QueuePlate(SpriteRect rect, ARGB colour) { GetGraphicsManager().plateQueue.emplace_back(rect, colour); }

void ShowSplash(int32_t n) { GetGraphicsManager().splashRequested = n; }

void ShowSpiralBackground() {
  GraphicsManager& gm = GetGraphicsManager();
  gm.splashRequested = 0;
  gm.spiralRequested = true;
}

void ToggleScoreboard() {
  GraphicsManager& gm = GetGraphicsManager();
  gm.scoreboardVisible = !gm.scoreboardVisible;
}

void SetPlacing(uint8_t placing) {
  GraphicsManager& gm = GetGraphicsManager();
  gm.placingDigit = placing;
  gm.placingClock.Restart(1000);
}

void StartScreenFade(uint32_t durationMs, bool toColour, ARGB colour) {
  GraphicsManager& gm = GetGraphicsManager();
  gm.fadeActive = true;
  gm.fadeClock.Restart();
  gm.fadeToColour = toColour;
  gm.fadeDurationMs = durationMs;
  gm.fadeColour = colour;
}

}  // namespace QUILO
