// The arena floors. Each image is computed from the arena's own geometry
// (flipper pivots, wall corners, drain corners and tips, for the default
// pivot angle) through the inverse of the transform the renderer draws it
// with, so that on the screen it lies exactly under the walls and flippers.
// The floor does not turn with the view, so it carries nothing that differs
// from one player's side to the next.
#include <algorithm>
#include <cmath>
#include <vector>

#include "content/art/art.h"

namespace art {
namespace {

constexpr float kPi = 3.14159265f;

struct Arena {
  int n = 0;
  float rf = 0, rc = 0, rd = 0, beta = 0, tip = 0;
  std::vector<float> sides;  // side directions, radians
};

Arena MakeArena(int n) {
  Arena a;
  a.n = n;
  const float deg = kPi / 180.0f;
  if (n == 4) {
    a.rf = 356; a.rc = 265; a.rd = 320; a.beta = 45 * deg; a.tip = 440;
    a.sides = {-90 * deg, 90 * deg, 180 * deg, 0};
  } else if (n == 6) {
    a.rf = 356; a.rc = 285; a.rd = 360; a.beta = 30 * deg; a.tip = 425;
    a.sides = {-90 * deg, 90 * deg, -30 * deg, -150 * deg, 30 * deg, 150 * deg};
  } else {
    a.rf = 347.5f; a.rc = 300; a.rd = 360; a.beta = 22.5f * deg; a.tip = 425;
    a.sides = {-90 * deg, 90 * deg, 180 * deg, 0, -135 * deg, 45 * deg, 135 * deg, -45 * deg};
  }
  return a;
}

Pt Polar(float r, float a) { return {r * std::cos(a), r * std::sin(a)}; }

struct Shapes {
  std::vector<Pt> rim;                       // pivot, pivot, corner, ... around the arena
  std::vector<std::vector<Pt>> pockets;      // the drain behind each pair of flippers
  std::vector<std::vector<Pt>> vees;         // the drain's own V
  std::vector<Pt> pivots;
  std::vector<float> restAngles;             // the blade's middle direction at each pivot
  std::vector<float> sides;
};

Shapes MakeShapes(const Arena& a) {
  // Player 0's pivots sit at the pivot angle either side of the bottom.
  const float theta = 0.183259f;
  Shapes s;
  std::vector<float> sorted = a.sides;
  std::sort(sorted.begin(), sorted.end());
  for (float side : sorted) {
    // Seen from the centre, the pivot at side - theta comes first going
    // counter-clockwise.
    const float rho = side + kPi / 2;
    const Pt p0 = Polar(a.rf, side - theta);
    const Pt p1 = Polar(a.rf, side + theta);
    const Pt corner = Polar(a.rc, side + kPi / a.n);
    s.rim.push_back(p0);
    s.rim.push_back(p1);
    s.rim.push_back(corner);
    const Pt tip = Polar(a.tip, side);
    s.pockets.push_back({p0, tip, p1});
    s.vees.push_back({Polar(a.rd, side - a.beta), tip, Polar(a.rd, side + a.beta)});
    s.pivots.push_back(p0);
    s.pivots.push_back(p1);
    // Blades rest pointing along the side, toward its middle.
    s.restAngles.push_back(rho);
    s.restAngles.push_back(rho + kPi);
    s.sides.push_back(side);
  }
  return s;
}

float Intersect(float a, float b) { return std::max(a, b); }
float Unite(float a, float b) { return std::min(a, b); }

}  // namespace

Canvas ArenaFloor(int players, int w, int h, float rectW, float rectH, float angle) {
  const Arena a = MakeArena(players);
  const Shapes s = MakeShapes(a);
  Canvas c(w, h);
  const float ca = std::cos(angle), sa = std::sin(angle);
  const float halfSwing = 0.6f;
  c.PaintAll([&](float px, float py) -> Colour {
    // Texel centre to the quad's own units (image top along +y), then turned
    // as the renderer turns the quad.
    const float lx = (px / w - 0.5f) * rectW;
    const float ly = (0.5f - py / h) * rectH;
    const float x = lx * ca - ly * sa;
    const float y = lx * sa + ly * ca;
    const float r = std::hypot(x, y);

    const float dRim = SdPolygon(x, y, s.rim);
    float dPocket = 1e9f;
    for (size_t i = 0; i < s.pockets.size(); ++i)
      dPocket = Unite(dPocket, Intersect(SdPolygon(x, y, s.pockets[i]), SdPolygon(x, y, s.vees[i])));
    const float d = Unite(dRim, dPocket);

    // Outside: a thin glow that outlines the arena against the backdrop.
    if (d > 0) {
      // Faded out before the image's border, so no straight edge shows.
      const float border = std::min(std::min(px, w - px), std::min(py, h - py));
      const float glow = std::exp(-d / 5.0f) * 0.55f * Clamp01(border / 10.0f);
      return Colour{0.85f, 0.88f, 0.95f, glow};
    }

    // The playfield: dark, a touch lighter toward the centre.
    float v = 0.17f + 0.08f * Clamp01(1.0f - r / 330.0f);
    // Rings every 48 units and spokes to the corners, faint.
    const float ring = std::fabs(std::fmod(r + 24.0f, 48.0f) - 24.0f);
    v += 0.035f * Cover(ring - 0.9f, 1.5f);
    const float sector = 2 * kPi / a.n;
    float phi = std::atan2(y, x) - (a.sides[0] + kPi / a.n);
    phi = std::fmod(std::fmod(phi, sector) + sector, sector);
    const float spoke = std::fabs(phi > sector / 2 ? phi - sector : phi) * r;
    v += 0.05f * Cover(spoke - 1.0f, 1.5f) * Smooth(70, 120, r);
    // The centre medallion.
    v += 0.30f * Cover(std::fabs(r - 62.0f) - 2.0f, 1.5f);
    v += 0.12f * Cover(std::fabs(r - 54.0f) - 0.8f, 1.5f);
    v += 0.06f * Cover(r - 40.0f, 2.0f);

    // Each flipper's sweep: a lighter fan with a bright edge, light enough
    // that the darkest players' blades still stand out against it.
    for (size_t i = 0; i < s.pivots.size(); ++i) {
      const float dx = x - s.pivots[i].x, dy = y - s.pivots[i].y;
      const float pr = std::hypot(dx, dy);
      float da = std::atan2(dy, dx) - s.restAngles[i];
      while (da > kPi) da -= 2 * kPi;
      while (da < -kPi) da += 2 * kPi;
      const float inAngle = Cover((std::fabs(da) - halfSwing) * pr, 1.5f);
      const float fan = inAngle * Cover(pr - 54.0f, 1.5f);
      v += 0.20f * fan + 0.20f * inAngle * Cover(std::fabs(pr - 54.0f) - 1.0f, 1.5f);
      v += 0.25f * Cover(pr - 7.0f, 1.5f);  // the pivot's socket
    }

    // The drains: dark pits with warning stripes.
    if (dPocket < 0 && dRim > -1.0f) {
      const float pit = Cover(-dPocket - 1.0f, 2.0f) * Cover(-dRim + 0.0f, 2.0f);
      const float stripe = std::fmod(std::fabs(x + y) , 18.0f) < 9.0f ? 1.0f : 0.0f;
      v = v * (1 - pit) + pit * (0.06f + 0.10f * stripe);
    }

    // The edge: a bright band just inside the rim.
    v += 0.55f * Cover(-d - 3.0f, 1.5f) * Cover(d + 6.0f, 1.5f) * (1.0f - Cover(-d - 3.0f, 1.5f)) ;
    v += 0.45f * Cover(std::fabs(d + 1.5f) - 1.5f, 1.2f);
    v = Clamp01(v);
    return Colour{v * 0.96f, v * 0.98f, v, 1.0f};
  });
  return c;
}

}  // namespace art
