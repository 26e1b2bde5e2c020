/*
 * Works out where the HUD panels stand so that they keep clear of the arena's rim. LayOutHud
 * starts from the full-size rectangles, and Fit shrinks each panel towards its anchor until its
 * rectangle, grown by the clearance, meets no segment or disc. The panels are fitted one by one
 * against the rim, not against each other. Callers then map their own full-size coordinates
 * through the scale that Fit left in the panel.
 */
#include "gfx/hud_layout.h"

#include <algorithm>
#include <cmath>

namespace QUILO {

SpriteRect HudPanel::Rect() const {
  return SpriteRect{PlaceX(full.x1), PlaceY(full.y1), PlaceX(full.x2), PlaceY(full.y2)};
}

int32_t HudPanel::PlaceX(int32_t x) const {
  // The anchor maps to itself at any scale. With anchor -500 and scale 0.5, x -244 lands at -500 +
  // 256 * 0.5 = -372.
  return static_cast<int32_t>(std::lround(anchorX + (static_cast<float>(x) - anchorX) * scale));
}

int32_t HudPanel::PlaceY(int32_t y) const {
  return static_cast<int32_t>(std::lround(anchorY + (static_cast<float>(y) - anchorY) * scale));
}

int32_t HudPanel::Size(int32_t size, int32_t least) const {
  return std::max(least, static_cast<int32_t>(std::lround(static_cast<float>(size) * scale)));
}

HudLayout FullSizeHud() {
  HudLayout l;
  l.scores.full = SpriteRect{-500, 115, -244, 371};
  l.scores.anchorX = -500.0f;
  l.scores.anchorY = 371.0f;
  l.clock.full = SpriteRect{-500, -360, -264, -224};
  l.clock.anchorX = -500.0f;
  l.clock.anchorY = -360.0f;
  l.place.full = SpriteRect{280, -380, 500, -130};
  l.place.anchorX = 500.0f;
  l.place.anchorY = -380.0f;
  // Eight rows under a title, seven characters wide, a margin all round.
  l.scoreList.full = SpriteRect{-508, 380 - kScoreListTitle - 8 * kScoreListPitch - 6, -508 + 7 * kScoreListText + 12, 380};
  l.scoreList.anchorX = -508.0f;
  l.scoreList.anchorY = 380.0f;
  return l;
}

namespace {

bool SegmentMeetsRect(const Segment& s, float x1, float y1, float x2, float y2) {
  // Liang-Barsky: the part of the segment inside the rectangle, if any.
  const float dx = s.x2 - s.x1, dy = s.y2 - s.y1;
  float t0 = 0.0f, t1 = 1.0f;
  const float p[4] = {-dx, dx, -dy, dy};
  const float q[4] = {s.x1 - x1, x2 - s.x1, s.y1 - y1, y2 - s.y1};
  for (int k = 0; k < 4; ++k) {
    // Parallel to this edge: the segment lies wholly outside it, or the edge sets no limit.
    // Dividing by p would fail here.
    if (p[k] == 0.0f) {
      if (q[k] < 0.0f) return false;
      continue;
    }
    const float t = q[k] / p[k];
    // A negative p enters across the edge, a positive one leaves. For x running 0 to 10 against a
    // rectangle from 4 to 6, t0 becomes 0.4 and t1 0.6.
    if (p[k] < 0.0f) t0 = std::max(t0, t);
    else t1 = std::min(t1, t);
    if (t0 > t1) return false;
  }
  return true;
}

}  // namespace

bool RectMeetsRim(const SpriteRect& r, const HudRim& rim) {
  const float x1 = static_cast<float>(r.x1), y1 = static_cast<float>(r.y1);
  const float x2 = static_cast<float>(r.x2), y2 = static_cast<float>(r.y2);
  for (const Segment& s : rim.segments)
    if (SegmentMeetsRect(s, x1, y1, x2, y2)) return true;
  for (const HudDisc& d : rim.discs) {
    // Distance to the nearest point of the rectangle, 0 on an axis where the centre lies within
    // its span.
    const float dx = std::max({x1 - d.centre.x, 0.0f, d.centre.x - x2});
    const float dy = std::max({y1 - d.centre.y, 0.0f, d.centre.y - y2});
    if (dx * dx + dy * dy <= d.radius * d.radius) return true;
  }
  return false;
}

namespace {

SpriteRect Grown(const SpriteRect& r, float by) {
  const int32_t g = static_cast<int32_t>(std::ceil(by));
  return SpriteRect{r.x1 - g, r.y1 - g, r.x2 + g, r.y2 + g};
}

// The first clear step wins, so the panel is as large as the steps allow. If none is clear it
// stays at the last one tried, 0.4.
void Fit(HudPanel& p, const HudRim& rim) {
  // Whole steps of 2 %: the same rim gives the same panel, frame after frame.
  for (int32_t percent = 100; percent >= static_cast<int32_t>(kLeastHudScale * 100.0f); percent -= 2) {
    p.scale = static_cast<float>(percent) / 100.0f;
    if (!RectMeetsRim(Grown(p.Rect(), kHudClearance), rim)) return;
  }
}

}  // namespace

HudLayout LayOutHud(const HudRim& rim) {
  HudLayout l = FullSizeHud();
  if (rim.Empty()) return l;
  Fit(l.scores, rim);
  Fit(l.clock, rim);
  Fit(l.place, rim);
  // With steps of 2 %, 0.76 still shows the panel and 0.74 folds it. Unless folded, scoreList
  // stays unfitted at full size.
  if (l.scores.scale < kFoldScoresBelow) {
    l.scoresFolded = true;
    Fit(l.scoreList, rim);
  }
  return l;
}

}  // namespace QUILO
