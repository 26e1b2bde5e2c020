// quilo-art: draws every picture the game loads into one folder.
//
//   quilo-art OUT_DIR
//
// Sprite sheets are laid out exactly as the renderer indexes them: cells row
// by row; sheets of non-square cells run down one column. Cells that the
// renderer tints (by a player's colour) are drawn in white and greys, so the
// tint decides their colour; overlay cells are drawn over them untinted and
// carry the highlights and symbols that keep their own colour.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "content/art/art.h"

namespace art {
namespace {

constexpr float kPi = 3.14159265f;
const std::string kFontDir = "/usr/share/fonts/truetype/dejavu/";

Font* g_bold = nullptr;
Font* g_cond = nullptr;
Font* g_mono = nullptr;
std::string g_out;
int g_failures = 0;

void Save(const std::string& name, const Canvas& c) {
  if (!WritePng(g_out + "/" + name, c)) ++g_failures;
}

struct Ink {
  int x0 = 0, y0 = 0, x1 = -1, y1 = -1;
  int W() const { return x1 - x0 + 1; }
  int H() const { return y1 - y0 + 1; }
};

Ink InkOf(const Mask& m) {
  Ink k{m.w, m.h, -1, -1};
  for (int y = 0; y < m.h; ++y)
    for (int x = 0; x < m.w; ++x)
      if (m.a[y * m.w + x] > 0.02f) {
        k.x0 = std::min(k.x0, x);
        k.y0 = std::min(k.y0, y);
        k.x1 = std::max(k.x1, x);
        k.y1 = std::max(k.y1, y);
      }
  return k;
}

// Lettering centred (by its ink) on (cx, cy), largest size up to `size`
// that fits maxW, with a dark outline and a drop shadow.
struct TextStyle {
  Colour fill{1, 1, 1, 1};
  Colour outline{0.02f, 0.03f, 0.08f, 0.9f};
  int outlineWidth = 2;
  Colour shadow{0, 0, 0, 0.55f};
  int shadowOffset = 2;
  Colour glow{0, 0, 0, 0};
  int glowRadius = 0;
  // Vertical gradient of the fill: top colour, bottom colour.
  bool gradient = false;
  Colour top{1, 1, 1, 1}, bottom{1, 1, 1, 1};
};

void Text(Canvas& c, const Font& font, const std::string& s, int size, float cx, float cy, int maxW,
          const TextStyle& st) {
  Mask m = font.Render(s, size);
  while (size > 6 && InkOf(m).W() > maxW) m = font.Render(s, --size);
  const Ink ink = InkOf(m);
  if (ink.x1 < 0) return;
  const int pad = st.outlineWidth + st.glowRadius * 3 + st.shadowOffset + 2;
  Mask g = Grow(m, pad);
  const int ox = static_cast<int>(std::lround(cx - (ink.x0 + ink.W() / 2.0f) - pad));
  const int oy = static_cast<int>(std::lround(cy - (ink.y0 + ink.H() / 2.0f) - pad));
  if (st.glowRadius > 0) c.DrawMask(Blur(Dilate(g, st.glowRadius), st.glowRadius), ox, oy, st.glow);
  Mask outline = st.outlineWidth > 0 ? Dilate(g, st.outlineWidth) : g;
  if (st.shadow.a > 0) c.DrawMask(outline, ox + st.shadowOffset, oy + st.shadowOffset, st.shadow);
  if (st.outlineWidth > 0) c.DrawMask(outline, ox, oy, st.outline);
  if (!st.gradient) {
    c.DrawMask(g, ox, oy, st.fill);
  } else {
    const float t0 = static_cast<float>(ink.y0 + pad), t1 = static_cast<float>(ink.y1 + pad);
    for (int y = 0; y < g.h; ++y)
      for (int x = 0; x < g.w; ++x) {
        const float a = g.a[y * g.w + x];
        if (a > 0) c.Blend(ox + x, oy + y, Mix(st.top, st.bottom, Clamp01((y - t0) / (t1 - t0 + 1))), a);
      }
  }
}

// --- Entities -------------------------------------------------------------

// A sphere's brightness that does not depend on where the light is, so the
// body may turn freely under the fixed highlight.
float BallShade(float r, float R) {
  const float z = std::sqrt(Clamp01(1.0f - (r / R) * (r / R)));
  return 0.50f + 0.48f * std::pow(z, 0.6f);
}

void Pinball() {
  Canvas c(512, 512);
  const float R = 118;
  // Cell 0: the body, tinted by its owner; a band and a dot show its spin.
  c.Paint(0, 0, 256, 256, [&](float x, float y) -> Colour {
    const float dx = x - 128, dy = y - 128, r = std::hypot(dx, dy);
    const float cov = Cover(r - R, 1.5f);
    if (cov <= 0) return {0, 0, 0, 0};
    float v = BallShade(r, R);
    const float band = Cover(std::fabs(dy) - 22.0f, 2.0f);
    v = v * (1 - band) + band * (0.22f + 0.15f * BallShade(r, R));
    v += 0.5f * Cover(std::fabs(dy) - 4.0f, 2.0f) * band;
    const float dot = Cover(SdCircle(x, y, 128, 62, 16), 2.0f) + Cover(SdCircle(x, y, 128, 194, 16), 2.0f);
    v = v * (1 - dot) + dot * 0.25f;
    const float rim = Cover(std::fabs(r - R + 3.0f) - 3.0f, 1.5f);
    v = v * (1 - rim * 0.6f);
    return {v, v, v, cov};
  });
  // Cell 1: the light, which keeps its place on the screen.
  c.Paint(256, 0, 512, 256, [&](float x, float y) -> Colour {
    const float dx = x - 384, dy = y - 128, r = std::hypot(dx, dy);
    const float inside = Cover(r - R, 1.5f);
    if (inside <= 0) return {0, 0, 0, 0};
    // Shade toward the lower right, a sharp light at the upper left.
    const float shade = Clamp01((dx + dy) / (R * 1.3f)) * 0.55f;
    const float spec = std::exp(-(std::pow(dx + 42, 2) + std::pow(dy + 46, 2)) / (2 * 22.0f * 22.0f));
    const float rimLight = Cover(std::fabs(r - R + 10) - 5, 3) * Clamp01(-(dx + dy) / R) * 0.35f;
    const float a = std::max(shade, std::max(spec * 0.95f, rimLight));
    const float white = (spec * 0.95f + rimLight) / std::max(a, 1e-4f);
    const float w = Clamp01(white);
    return {w, w, w, a * inside};
  });
  Save("pinball.png", c);
}

void Flipper() {
  Canvas c(100, 100);
  // The pivot at the image centre, the blade along +x to the right edge.
  auto blade = [](float x, float y) { return SdTaper(x, y, 50, 50, 95, 50, 8.5f, 4.0f); };
  c.Paint(0, 0, 100, 100, [&](float x, float y) -> Colour {
    const float d = blade(x, y);
    const float cov = Cover(d, 1.0f);
    if (cov <= 0) return {0, 0, 0, 0};
    // Bevelled: bright crest along the middle, darker flanks, dark rim.
    const float across = std::fabs(y - 50) / (8.5f - (x - 50) / 45.0f * 4.5f);
    float v = 0.98f - 0.35f * across * across;
    v = d > -1.6f ? 0.35f : v;
    return {v, v, v, cov};
  });
  c.Fill([](float x, float y) { return SdCircle(x, y, 50, 50, 5.5f); }, Grey(0.3f));
  c.Fill([](float x, float y) { return SdCircle(x, y, 50, 50, 3.0f); }, Grey(1.0f));
  Save("flipper.png", c);
}

void Wall() {
  Canvas c(128, 128);
  // A tube across x, the same all along y, so that it stretches to any length.
  c.PaintAll([](float x, float) -> Colour {
    const float t = std::fabs(x - 64) / 64;
    float v = 0.25f + 0.75f * std::sqrt(Clamp01(1 - t * t));
    v += 0.25f * std::exp(-std::pow((x - 54) / 8.0f, 2));
    const float a = Clamp01((64 - std::fabs(x - 64)) / 6.0f);
    return {Clamp01(v), Clamp01(v), Clamp01(v), a};
  });
  Save("wall.png", c);
}

// A round bumper body in a 64 x 64 cell at (ox, oy): white ring, dark
// groove, grey face. `notched` cuts teeth into the ring.
void BumperBody(Canvas& c, int ox, int oy, bool notched = false) {
  const float cx = ox + 32.0f, cy = oy + 32.0f;
  c.Paint(ox, oy, ox + 64, oy + 64, [&](float x, float y) -> Colour {
    const float dx = x - cx, dy = y - cy, r = std::hypot(dx, dy);
    float outer = 30.5f;
    if (notched) {
      const float a = std::atan2(dy, dx);
      outer -= 3.5f * Clamp01(std::cos(a * 10) * 3.0f);
    }
    const float cov = Cover(r - outer, 1.0f);
    if (cov <= 0) return {0, 0, 0, 0};
    float v;
    if (r > 23.5f) {
      const float t = (r - 23.5f) / (outer - 23.5f);
      v = 0.80f + 0.2f * std::sin(t * kPi);
    } else if (r > 20.0f) {
      v = 0.28f;
    } else {
      v = 0.62f + 0.18f * (1 - r / 20.0f);
    }
    if (r > outer - 1.5f) v *= 0.55f;
    return {v, v, v, cov};
  });
}

enum class Icon { Star, Plus, Chevrons, Bomb, Balls, Diamond, Vortex, None };

// An overlay cell: gloss on the ring and a symbol that tells the bumper's kind.
void BumperOverlay(Canvas& c, int ox, int oy, Icon icon, bool red = false) {
  const float cx = ox + 32.0f, cy = oy + 32.0f;
  c.Paint(ox, oy, ox + 64, oy + 64, [&](float x, float y) -> Colour {
    const float dx = x - cx, dy = y - cy, r = std::hypot(dx, dy);
    const float ang = std::atan2(dy, dx);
    // Gloss on the upper left of the ring.
    const float gloss = Cover(std::fabs(r - 27) - 2.2f, 1.2f) * Clamp01(std::cos(ang + 2.35f) * 1.5f);
    const float spot = std::exp(-(std::pow(dx + 9, 2) + std::pow(dy + 10, 2)) / 30.0f) * 0.6f;
    return {1, 1, 1, std::max(gloss * 0.85f, spot * Cover(r - 20, 1))};
  });
  const Colour ink = red ? Rgb(255, 80, 60) : Grey(1.0f);
  const Colour edge{0.05f, 0.05f, 0.1f, 0.85f};
  auto both = [&](const std::function<float(float, float)>& sd) {
    c.FillBox(ox, oy, ox + 64, oy + 64, [&](float x, float y) { return sd(x, y) - 1.6f; }, edge);
    c.FillBox(ox, oy, ox + 64, oy + 64, sd, ink);
  };
  switch (icon) {
    case Icon::Star: {
      std::vector<Pt> star;
      for (int i = 0; i < 10; ++i) {
        const float a = -kPi / 2 + i * kPi / 5;
        const float rr = (i % 2) ? 5.0f : 12.0f;
        star.push_back({cx + rr * std::cos(a), cy + rr * std::sin(a)});
      }
      both([star](float x, float y) { return SdPolygon(x, y, star); });
      break;
    }
    case Icon::Plus:
      both([=](float x, float y) {
        return std::min(SdBox(x, y, cx, cy, 11, 3.5f, 1), SdBox(x, y, cx, cy, 3.5f, 11, 1));
      });
      break;
    case Icon::Chevrons:
      for (int i = -1; i <= 1; ++i) {
        const float bx = cx + i * 9.0f, by = cy + (i == 0 ? -3.0f : 3.0f);
        both([=](float x, float y) {
          return std::min(SdSegment(x, y, bx - 4, by + 4, bx, by - 3, 1.6f),
                          SdSegment(x, y, bx + 4, by + 4, bx, by - 3, 1.6f));
        });
      }
      break;
    case Icon::Bomb:
      both([=](float x, float y) {
        return std::min(SdCircle(x, y, cx - 1, cy + 2, 8.5f), SdSegment(x, y, cx + 4, cy - 6, cx + 8, cy - 11, 1.8f));
      });
      c.Fill([=](float x, float y) { return SdCircle(x, y, cx + 9, cy - 12, 2.5f); }, Rgb(255, 200, 60));
      break;
    case Icon::Balls:
      for (int i = 0; i < 3; ++i) {
        const float a = -kPi / 2 + i * 2 * kPi / 3;
        const float bx = cx + 7.5f * std::cos(a), by = cy + 7.5f * std::sin(a);
        both([=](float x, float y) { return SdCircle(x, y, bx, by, 5.0f); });
      }
      break;
    case Icon::Diamond:
      both([=](float x, float y) {
        return SdPolygon(x, y, {{cx, cy - 11}, {cx + 9, cy}, {cx, cy + 11}, {cx - 9, cy}});
      });
      break;
    case Icon::Vortex:
      both([=](float x, float y) {
        const float dx = x - cx, dy = y - cy, r = std::hypot(dx, dy);
        const float a = std::atan2(dy, dx);
        const float arm = std::fabs(std::sin(a * 2 + r * 0.35f));
        return (r < 15 && r > 4) ? (arm - 0.35f) * 3.0f : 5.0f;
      });
      break;
    case Icon::None:
      break;
  }
}

void Bumpers() {
  struct Sheet {
    const char* file;
    Icon icon;
  };
  // 64 x 128: the body above its overlay.
  const Sheet sheets[] = {{"bumper.png", Icon::Star},
                          {"bumperGremlins.png", Icon::Bomb},
                          {"bumperPlain.png", Icon::Diamond},
                          {"bumperPayout.png", Icon::Plus},
                          {"bumperMultiball.png", Icon::Balls}};
  for (const Sheet& s : sheets) {
    Canvas c(64, 128);
    BumperBody(c, 0, 0);
    BumperOverlay(c, 0, 64, s.icon);
    Save(s.file, c);
  }
  // 128 x 128: two bodies (cell 1: boids that never pay), their overlays below.
  {
    Canvas c(128, 128);
    BumperBody(c, 0, 0);
    BumperBody(c, 64, 0, true);
    BumperOverlay(c, 0, 64, Icon::Chevrons);
    BumperOverlay(c, 64, 64, Icon::Chevrons, true);
    Save("bumperBoids.png", c);
  }
  // 512 x 128: bodies holding 0 to 7 pinballs, then the eight overlays.
  {
    Canvas c(512, 128);
    for (int k = 0; k < 8; ++k) {
      const int ox = k * 64;
      BumperBody(c, ox, 0);
      // The mouth, and one pip per pinball held.
      c.Fill([=](float x, float y) { return SdCircle(x, y, ox + 32, 32, 12); }, Grey(0.12f));
      for (int i = 0; i < k; ++i) {
        const float a = -kPi / 2 + i * 2 * kPi / 7;
        const float px = ox + 32 + 16.5f * std::cos(a), py = 32 + 16.5f * std::sin(a);
        c.Fill([=](float x, float y) { return SdCircle(x, y, px, py, 3.2f); }, Grey(1.0f));
      }
      BumperOverlay(c, ox, 64, Icon::Vortex);
    }
    Save("bumperSwallow.png", c);
  }
}

void Gremlin() {
  Canvas c(128, 128);
  for (int cell = 0; cell < 2; ++cell) {
    const int ox = cell * 64;
    const float cx = ox + 31.0f, cy = 36.0f;
    // Feet, body, fuse.
    c.Fill([=](float x, float y) {
      return std::min(SdBox(x, y, cx - 10, cy + 21, 6, 3, 2.5f), SdBox(x, y, cx + 10, cy + 21, 6, 3, 2.5f));
    }, Grey(0.35f));
    c.Paint(ox, 0, ox + 64, 64, [=](float x, float y) -> Colour {
      const float d = SdCircle(x, y, cx, cy, 21);
      const float cov = Cover(d, 1.0f);
      if (cov <= 0) return {0, 0, 0, 0};
      const float t = Clamp01((std::hypot(x - cx + 7, y - cy + 8)) / 30);
      float v = 0.95f - 0.55f * t;
      if (d > -1.8f) v = 0.15f;
      return {v, v, v, cov};
    });
    c.Fill([=](float x, float y) { return SdBox(x, y, cx + 8, cy - 19, 5, 4, 1.5f); }, Grey(0.3f));
    c.Fill([=](float x, float y) { return SdSegment(x, y, cx + 9, cy - 22, cx + 15, cy - 29, 1.6f); },
           Grey(cell ? 0.9f : 0.6f));
    // Angry eyes and brows.
    for (int side = -1; side <= 1; side += 2) {
      const float ex = cx + side * 7.5f, ey = cy - 2;
      c.Fill([=](float x, float y) { return SdCircle(x, y, ex, ey, 5.2f); }, cell ? Rgb(255, 90, 60) : Grey(1.0f));
      c.Fill([=](float x, float y) { return SdCircle(x, y, ex + side * -1.2f, ey + 1, 2.4f); }, Grey(0.02f));
      c.Fill([=](float x, float y) { return SdSegment(x, y, ex - side * 5, ey - 9, ex + side * 4, ey - 5, 1.5f); },
             Grey(0.05f));
    }
    // A grin of teeth.
    c.Fill([=](float x, float y) { return SdBox(x, y, cx, cy + 10, 8, 2.6f, 2); }, Grey(0.05f));
    for (int i = -1; i <= 1; ++i)
      c.Fill([=](float x, float y) { return SdBox(x, y, cx + i * 5.0f, cy + 9.3f, 1.3f, 1.3f, 0.3f); }, Grey(1.0f));
    if (cell == 1) {
      // The burning fuse: a spark with rays.
      const float sx = cx + 16, sy = cy - 30;
      c.Paint(ox, 0, ox + 64, 64, [=](float x, float y) -> Colour {
        const float dx = x - sx, dy = y - sy, r = std::hypot(dx, dy);
        const float a = std::atan2(dy, dx);
        const float ray = std::pow(std::fabs(std::cos(a * 4)), 8.0f) * Clamp01(1 - r / 12);
        const float core = std::exp(-r * r / 10.0f);
        const float al = Clamp01(core + ray);
        return Colour{1.0f, 0.55f + 0.45f * core, 0.1f + 0.8f * core, al};
      });
    }
  }
  Save("gremlin.png", c);
}

void Boid() {
  Canvas c(128, 64);
  // Heading up the image: the renderer turns the top along the flight.
  const std::vector<Pt> bird = {{32, 5}, {56, 54}, {32, 42}, {8, 54}};
  c.Paint(0, 0, 64, 64, [&](float x, float y) -> Colour {
    const float d = SdPolygon(x, y, bird) - 1.0f;
    const float cov = Cover(d, 1.0f);
    if (cov <= 0) return {0, 0, 0, 0};
    float v = d > -3.0f ? 0.25f : 0.95f - 0.2f * Clamp01(std::fabs(x - 32) / 20);
    // A bright spot: this boid pays when caught.
    if (SdCircle(x, y, 32, 32, 5.5f) < 0) v = 0.25f;
    return {v, v, v, cov};
  });
  // Cell 1: a barbed dart that hunts and never pays.
  const std::vector<Pt> dart = {{96, 3}, {106, 30}, {120, 26}, {110, 44}, {118, 60}, {96, 48},
                                {74, 60}, {82, 44}, {72, 26}, {86, 30}};
  c.Paint(64, 0, 128, 64, [&](float x, float y) -> Colour {
    const float d = SdPolygon(x, y, dart) - 0.8f;
    const float cov = Cover(d, 1.0f);
    if (cov <= 0) return {0, 0, 0, 0};
    float v = d > -3.0f ? 0.15f : 0.9f;
    if (std::fabs(y - 36) < 3.5f && d < -3.0f) v = 0.15f;
    return {v, v, v, cov};
  });
  Save("boid.png", c);
}

void TrainWall() {
  Canvas c(128, 128);
  for (int cell = 0; cell < 2; ++cell) {
    const int ox = (cell % 2) * 64;
    const float cx = ox + 32.0f, cy = 32.0f;
    const float rim = cell ? 0.55f : 1.0f, face = cell ? 0.3f : 0.7f, mark = cell ? 0.45f : 1.0f;
    c.Paint(ox, 0, ox + 64, 64, [=](float x, float y) -> Colour {
      const float d = SdBox(x, y, cx, cy, 28, 28, 8);
      const float cov = Cover(d, 1.0f);
      if (cov <= 0) return {0, 0, 0, 0};
      float v = d > -6 ? rim * (0.8f + 0.2f * Clamp01((cy - y) / 28 + 0.5f)) : face;
      if (d > -1.5f) v = 0.2f;
      return {v, v, v, cov};
    });
    // A chevron along the direction of travel (up the image).
    c.Fill([=](float x, float y) {
      return std::min(SdSegment(x, y, cx - 12, cy + 8, cx, cy - 6, 4.0f), SdSegment(x, y, cx + 12, cy + 8, cx, cy - 6, 4.0f));
    }, Grey(mark));
    if (cell == 1)
      c.Fill([=](float x, float y) {
        return std::min(SdSegment(x, y, cx - 20, cy - 18, cx - 6, cy - 2, 0.9f), SdSegment(x, y, cx + 18, cy + 20, cx + 5, cy + 6, 0.9f));
      }, Grey(0.1f));
  }
  Save("trainWall.png", c);
}

void Particle() {
  Canvas c(64, 64);
  c.PaintAll([](float x, float y) -> Colour {
    const float r = std::hypot(x - 32, y - 32) / 32;
    const float a = Clamp01(std::exp(-r * r * 5.0f) * 1.1f - 0.02f) * Clamp01((1 - r) * 4);
    return {1, 1, 1, a};
  });
  Save("particle.png", c);
}

void Placeholder() {
  Canvas c(64, 64);
  c.Fill([](float x, float y) { return SdBox(x, y, 32, 32, 30, 30, 6); }, Grey(0.35f, 0.8f));
  c.Fill([](float x, float y) { return std::fabs(SdBox(x, y, 32, 32, 27, 27, 4)) - 1.0f; }, Grey(0.6f, 0.9f));
  Save("placeholder.png", c);
}

void Pointer() {
  Canvas c(64, 64);
  // The tip at the image centre: the cursor is drawn centred on its point.
  const std::vector<Pt> arrow = {{32, 32}, {32, 58}, {38.5f, 52}, {44, 63}, {49.5f, 60.5f}, {44, 49.5f}, {52.5f, 49.5f}};
  c.Fill([&](float x, float y) { return SdPolygon(x - 1.5f, y - 2, arrow) - 1.2f; }, Grey(0, 0.45f), 2.5f);
  c.Fill([&](float x, float y) { return SdPolygon(x, y, arrow) - 1.6f; }, Grey(0.05f));
  c.Paint(0, 0, 64, 64, [&](float x, float y) -> Colour {
    const float d = SdPolygon(x, y, arrow) + 0.4f;
    const float t = Clamp01((y - 32) / 30);
    Colour col = Mix(Rgb(255, 255, 255), Rgb(170, 210, 255), t);
    col.a = Cover(d, 1.0f);
    return col;
  });
  Save("pointer.png", c);
}

// --- Menu pictures --------------------------------------------------------

struct StateLook {
  Colour top, bottom, border, label;
  float glow;
  int press;
};

StateLook Look(int state) {
  switch (state) {
    case 1: return {Rgb(70, 130, 240), Rgb(30, 60, 160), Rgb(255, 225, 110), Rgb(255, 248, 215), 1.0f, 0};
    case 2: return {Rgb(15, 25, 70), Rgb(40, 70, 150), Rgb(120, 160, 255), Rgb(205, 215, 255), 0.0f, 2};
    case 3: return {Rgb(70, 72, 78), Rgb(48, 50, 55), Rgb(110, 112, 118), Rgb(140, 142, 148), 0.0f, 0};
    default: return {Rgb(40, 70, 150), Rgb(18, 30, 78), Rgb(130, 170, 255), Rgb(255, 255, 255), 0.0f, 0};
  }
}

int LabelWidth(float x0, float x1, float y0, float y1) {
  const float hh = (y1 - y0) / 2;
  return static_cast<int>((x1 - x0) - 2 * std::min(hh, 22.0f) * 0.6f - 10);
}

// The largest lettering size up to `size` at which every label fits `maxW`,
// so that all buttons of one family letter alike.
int FamilySize(const std::vector<std::string>& labels, int size, int maxW) {
  for (const std::string& l : labels)
    while (size > 6 && InkOf(g_cond->Render(l, size)).W() > maxW) --size;
  return size;
}

// One button face in the band (x0, y0)-(x1, y1) of a sheet.
void ButtonFace(Canvas& c, float x0, float y0, float x1, float y1, int state, const std::string& label, int size) {
  const StateLook L = Look(state);
  const float cx = (x0 + x1) / 2, cy = (y0 + y1) / 2, hw = (x1 - x0) / 2, hh = (y1 - y0) / 2;
  const float radius = std::min(hh, 22.0f);
  const int bx0 = static_cast<int>(x0) - 12, by0 = static_cast<int>(y0) - 12;
  const int bx1 = static_cast<int>(x1) + 12, by1 = static_cast<int>(y1) + 12;
  if (L.glow > 0)
    c.Paint(bx0, by0, bx1, by1, [&](float x, float y) -> Colour {
      const float d = SdBox(x, y, cx, cy, hw, hh, radius);
      Colour g = L.border;
      g.a = d > 0 ? std::exp(-d / 3.5f) * 0.7f : 0.0f;
      return g;
    });
  c.Paint(bx0, by0, bx1, by1, [&](float x, float y) -> Colour {
    const float d = SdBox(x, y, cx, cy, hw, hh, radius);
    const float cov = Cover(d, 1.0f);
    if (cov <= 0) return {0, 0, 0, 0};
    Colour col = Mix(L.top, L.bottom, Clamp01((y - y0) / (y1 - y0)));
    // A glassy sheen on the upper half.
    const float sheen = (y < cy - 2 && d < -4) ? 0.12f * Clamp01((cy - y) / hh) : 0.0f;
    col = Mix(col, Grey(1), sheen);
    if (d > -3.0f) col = L.border;
    col.a = cov;
    return col;
  });
  TextStyle st;
  st.fill = L.label;
  st.outlineWidth = 2;
  st.shadowOffset = 2;
  Text(c, *g_cond, label, size, cx, cy + L.press, LabelWidth(x0, x1, y0, y1), st);
}

// Four states stacked in bands of sheetH / rows texels.
void ButtonSheet(const char* file, int w, int h, int cellH, const std::string& label, float faceRight,
                 bool tail, int size) {
  Canvas c(w, h);
  const int rows = h / cellH;
  const float band = static_cast<float>(h) / rows;
  for (int s = 0; s < 4; ++s) {
    const float top = s * band;
    const float margin = band * 0.14f;
    ButtonFace(c, 6, top + margin, faceRight - 4, top + band - margin, s, label, size);
    if (tail) {
      // Speed lines trailing off to the right, outside the clickable part.
      const StateLook L = Look(s);
      for (int k = 0; k < 3; ++k) {
        const float ly = top + band / 2 + (k - 1) * band * 0.18f;
        const float len = (w - faceRight - 10) * (1.0f - 0.25f * std::abs(k - 1));
        c.Paint(static_cast<int>(faceRight), static_cast<int>(ly - 6), w, static_cast<int>(ly + 6), [=](float x, float y) -> Colour {
          const float t = (x - faceRight) / len;
          Colour col = L.border;
          col.a = Cover(std::fabs(y - ly) - 2.2f * (1 - t), 1.0f) * Clamp01(1 - t) * 0.85f;
          return col;
        });
      }
    }
  }
  Save(file, c);
}

void ArrowButton(const char* file, bool right) {
  Canvas c(128, 128);
  for (int s = 0; s < 4; ++s) {
    const StateLook L = Look(s);
    const float cx = (s % 2) * 64 + 32.0f, cy = (s / 2) * 64 + 32.0f;
    if (L.glow > 0)
      c.Paint(static_cast<int>(cx - 32), static_cast<int>(cy - 32), static_cast<int>(cx + 32), static_cast<int>(cy + 32),
              [&](float x, float y) -> Colour {
                const float d = SdCircle(x, y, cx, cy, 26);
                Colour g = L.border;
                g.a = d > 0 ? std::exp(-d / 2.5f) * 0.8f : 0.0f;
                return g;
              });
    c.Paint(static_cast<int>(cx - 32), static_cast<int>(cy - 32), static_cast<int>(cx + 32), static_cast<int>(cy + 32),
            [&](float x, float y) -> Colour {
              const float d = SdCircle(x, y, cx, cy, 26);
              const float cov = Cover(d, 1.0f);
              Colour col = d > -3 ? L.border : Mix(L.top, L.bottom, Clamp01((y - cy + 26) / 52));
              col.a = cov;
              return col;
            });
    const float dir = right ? 1.0f : -1.0f;
    const float p = static_cast<float>(L.press);
    const std::vector<Pt> tri = {{cx + dir * 12, cy + p}, {cx - dir * 8, cy - 13 + p}, {cx - dir * 8, cy + 13 + p}};
    c.Fill([&](float x, float y) { return SdPolygon(x, y, tri) - 2.5f; }, Grey(0.02f, 0.8f));
    c.Fill([&](float x, float y) { return SdPolygon(x, y, tri); }, L.label);
  }
  Save(file, c);
}

void Buttons() {
  // 312 x 512 in five bands of 102.4; the clickable part ends 135 short of
  // the right edge, so the face and label stay left of it.
  const float band = 512.0f / 5, margin = band * 0.14f;
  const int mainSize = FamilySize({"CREATE GAME", "JOIN GAME", "CREDITS", "QUIT GAME"}, 34,
                                  LabelWidth(6, 173, margin, band - margin));
  ButtonSheet("buttonCreateGame.png", 312, 512, 90, "CREATE GAME", 177, true, mainSize);
  ButtonSheet("buttonJoinGame.png", 312, 512, 90, "JOIN GAME", 177, true, mainSize);
  ButtonSheet("buttonCredits.png", 312, 512, 90, "CREDITS", 177, true, mainSize);
  ButtonSheet("buttonQuitGame.png", 312, 512, 90, "QUIT GAME", 177, true, mainSize);
  ButtonSheet("buttonOptions.png", 312, 512, 90, "OPTIONS", 177, true, mainSize);
  // Later than the four above, so it takes their size and leaves them as they were.
  ButtonSheet("buttonRecordings.png", 312, 512, 90, "RECORDINGS", 177, true, mainSize);
  ButtonSheet("buttonReturnToMenu.png", 177, 384, 96, "RETURN TO MENU", 177, false, 30);
  const struct {
    const char* file;
    const char* label;
  } wide[] = {{"buttonStartGame.png", "START GAME"},       {"buttonJoinGame2.png", "JOIN GAME"},
              {"buttonReturnToCreate.png", "RETURN TO CREATE"}, {"buttonAdvancedSettings.png", "ADVANCED SETTINGS"},
              {"buttonPreviousGame.png", "PREVIOUS GAME"}, {"buttonNextGame.png", "NEXT GAME"},
              {"buttonLeaveGame.png", "LEAVE GAME"}};
  std::vector<std::string> labels;
  for (const auto& b : wide) labels.push_back(b.label);
  const int wideSize = FamilySize(labels, 34, LabelWidth(6, 203, 18, 110));
  for (const auto& b : wide) ButtonSheet(b.file, 207, 512, 128, b.label, 207, false, wideSize);
  // Later than the family above, so it takes their size and leaves them as they were.
  ButtonSheet("buttonWatchGame.png", 207, 512, 128, "WATCH GAME", 207, false, wideSize);
  ArrowButton("buttonArrowLeft.png", false);
  ArrowButton("buttonArrowRight.png", true);
}

const Colour kPlayers[8] = {Rgb(255, 0, 0),   Rgb(0, 255, 0),   Rgb(0, 0, 255),   Rgb(255, 255, 0),
                            Rgb(63, 63, 63),  Rgb(170, 0, 255), Rgb(0, 255, 200), Rgb(130, 70, 0)};

void Ball(Canvas& c, float cx, float cy, float R, Colour col) {
  c.Paint(static_cast<int>(cx - R - 2), static_cast<int>(cy - R - 2), static_cast<int>(cx + R + 3), static_cast<int>(cy + R + 3),
          [&](float x, float y) -> Colour {
            const float dx = x - cx, dy = y - cy, r = std::hypot(dx, dy);
            const float cov = Cover(r - R, 1.0f);
            const float shade = BallShade(r, R) * (1.0f - 0.35f * Clamp01((dx + dy) / (1.4f * R)));
            const float spec = std::exp(-(std::pow(dx + R * 0.35f, 2) + std::pow(dy + R * 0.4f, 2)) / (0.06f * R * R));
            Colour o = Mix(Colour{col.r * shade, col.g * shade, col.b * shade, 1}, Grey(1), Clamp01(spec * 0.9f));
            o.a = cov;
            return o;
          });
}

TextStyle LogoStyle(int outline) {
  TextStyle st;
  st.gradient = true;
  st.top = Rgb(255, 246, 170);
  st.bottom = Rgb(255, 120, 20);
  st.outline = Rgb(40, 10, 60);
  st.outlineWidth = outline;
  st.shadowOffset = outline + 2;
  st.glow = Rgb(255, 150, 40, 0.45f);
  st.glowRadius = 6;
  return st;
}

void TitleBanner() {
  Canvas c(582, 222);
  Text(c, *g_bold, "QUILO", 150, 291, 92, 540, LogoStyle(6));
  TextStyle sub;
  sub.fill = Rgb(190, 220, 255);
  Text(c, *g_cond, "ARENA PINBALL FOR 4, 6 OR 8 PLAYERS", 22, 291, 184, 520, sub);
  for (int i = 0; i < 8; ++i) Ball(c, 291 + (i - 3.5f) * 26, 207, 8, kPlayers[i]);
  Save("bannerQuilo.png", c);
}

void CreditsBanner() {
  Canvas c(1024, 512);
  c.Fill([](float x, float y) { return SdBox(x, y, 512, 256, 500, 244, 28); }, Rgb(8, 12, 35, 0.82f));
  c.Fill([](float x, float y) { return std::fabs(SdBox(x, y, 512, 256, 496, 240, 24)) - 1.5f; }, Rgb(120, 160, 255));
  Text(c, *g_bold, "QUILO", 96, 512, 78, 600, LogoStyle(4));
  TextStyle body;
  body.fill = Rgb(230, 236, 255);
  body.outlineWidth = 1;
  body.shadowOffset = 1;
  TextStyle head = body;
  head.fill = Rgb(255, 220, 120);
  const char* lines[] = {"Built with SDL2 (zlib licence)", "libpng (libpng licence)  -  zlib (zlib licence)",
                         "libjpeg-turbo (IJG and BSD licences)", "FreeType (FreeType licence)",
                         "Lettering: DejaVu fonts (Bitstream Vera licence)",
                         "Countdown voice: espeak-ng (GPL version 3)",
                         "Drawn through Mesa's OpenGL (MIT licence)",
                         "Tests: GoogleTest (BSD 3-clause), Google Benchmark (Apache 2.0)"};
  Text(c, *g_cond, "MADE FROM FREE SOFTWARE", 30, 512, 162, 900, head);
  const int count = static_cast<int>(sizeof lines / sizeof lines[0]);
  for (int i = 0; i < count; ++i) Text(c, *g_cond, lines[i], 25, 512, 202 + i * 32.0f, 940, body);
  // Where the licences' own words are: the file beside the game's code.
  Text(c, *g_cond, "QUILO: MIT licence. Every licence and notice: THIRD_PARTY.md", 22, 512, 468, 940, head);
  Save("bannerCredits.png", c);
}

void HeadingBanner(const char* file, const std::string& text) {
  Canvas c(512, 96);
  c.Fill([](float x, float y) { return SdBox(x, y, 256, 48, 250, 40, 20); }, Rgb(10, 16, 45, 0.75f));
  c.Fill([](float x, float y) { return std::fabs(SdBox(x, y, 256, 48, 247, 37, 17)) - 1.2f; }, Rgb(120, 160, 255));
  TextStyle st;
  st.gradient = true;
  st.top = Rgb(255, 255, 255);
  st.bottom = Rgb(170, 200, 255);
  st.outlineWidth = 2;
  Text(c, *g_cond, text, 44, 256, 48, 470, st);
  Save(file, c);
}

// --- HUD ------------------------------------------------------------------

void Panel(Canvas& c, float x0, float y0, float x1, float y1, float radius, float alpha) {
  const float cx = (x0 + x1) / 2, cy = (y0 + y1) / 2, hw = (x1 - x0) / 2, hh = (y1 - y0) / 2;
  c.PaintAll([&](float x, float y) -> Colour {
    const float d = SdBox(x, y, cx, cy, hw, hh, radius);
    const float cov = Cover(d, 1.0f);
    if (cov <= 0) return {0, 0, 0, 0};
    Colour col = Mix(Rgb(22, 30, 58), Rgb(8, 10, 24), Clamp01((y - y0) / (y1 - y0)));
    col.a = alpha;
    if (d > -2.5f) col = Rgb(150, 175, 230);
    else if (d > -4.5f) col = Rgb(20, 25, 50, alpha);
    col.a *= cov;
    return col;
  });
}

void Scoreboard() {
  Canvas c(256, 256);
  Panel(c, 4, 4, 252, 252, 18, 0.72f);
  TextStyle st;
  st.fill = Rgb(255, 220, 120);
  Text(c, *g_bold, "SCORES", 30, 128, 44, 200, st);
  // Row bands where the renderer writes the eight totals (20 apart, the
  // first from 83 to 99 of the panel's height), light enough that the
  // darkest players' colours still read on them.
  for (int k = 0; k < 8; ++k) {
    const float y0 = 81.0f + k * 20;
    c.Fill([=](float x, float y) { return SdBox(x, y, 128, y0 + 10, 104, 9, 4); },
           k % 2 ? Rgb(150, 165, 200, 0.30f) : Rgb(150, 165, 200, 0.38f));
  }
  Save("scoreboard.png", c);
}

void HudLeft() {
  // Drawn over 236 x 136 at the lower left; the clock is written 52..182
  // across and 89..115 down this image.
  Canvas c(236, 136);
  Panel(c, 3, 3, 233, 133, 16, 0.78f);
  c.Fill([](float x, float y) { return SdBox(x, y, 117, 102, 76, 19, 6); }, Rgb(0, 0, 0, 0.55f));
  TextStyle st;
  st.fill = Rgb(150, 190, 255);
  Text(c, *g_bold, "TIME LEFT", 20, 118, 46, 180, st);
  Save("hudLeft.png", c);
}

void HudRight() {
  // Drawn over 220 x 250 at the lower right: the placing stands 5..155 across
  // and 15..165 down, the player count to its lower right.
  Canvas c(220, 250);
  Panel(c, 3, 3, 217, 247, 18, 0.78f);
  // The placing is drawn in half the background colour at half alpha, so it
  // needs a light ground to read as a coloured digit. One clean plate holds
  // the placing (also while it is enlarged), the separator and the player
  // count: nothing drawn on the plate may cut through them.
  c.Paint(0, 0, 220, 250, [](float x, float y) -> Colour {
    const float d = SdBox(x, y, 110, 94, 99, 88, 14);
    const float cov = Cover(d, 1.0f);
    if (cov <= 0) return {0, 0, 0, 0};
    Colour col = Mix(Rgb(222, 228, 242), Rgb(188, 196, 218), Clamp01((y - 10) / 172));
    col.a = 0.92f;
    if (d > -1.5f) col = Rgb(150, 175, 230);
    col.a *= cov;
    return col;
  });
  TextStyle st;
  st.fill = Rgb(150, 190, 255);
  Text(c, *g_bold, "PLACE", 24, 110, 218, 180, st);
  Save("hudRight.png", c);
}

void Placing() {
  // 128 x 128 cells: 0 the separator, 1 to 8 the digits.
  Canvas c(512, 512);
  for (int cell = 0; cell <= 8; ++cell) {
    const int ox = (cell % 4) * 128, oy = (cell / 4) * 128;
    const std::string s = cell == 0 ? "/" : std::string(1, static_cast<char>('0' + cell));
    Mask m = g_bold->RenderFit(s, 84, 92);
    const Ink ink = InkOf(m);
    Mask g = Grow(m, 6);
    const int x = ox + 64 - (ink.x0 + ink.W() / 2) - 6, y = oy + 64 - (ink.y0 + ink.H() / 2) - 6;
    // Only a faint, tight halo: the sheet is tinted dark, and a wide one reads
    // as a blurred shadow around the digit.
    c.DrawMask(Blur(Dilate(g, 1), 1), x, y, Grey(1, 0.2f));
    c.DrawMask(g, x, y, Grey(1));
  }
  Save("placing.png", c);
}

// --- Files loaded by path -------------------------------------------------

void FontSheet() {
  // 512 x 512, 32 x 32 cells, 16 to a row: A-Z 0-25, space 26, digits 27-36,
  // then + - , : . ' ! in 37-43 and ? ( ) in 44-46. The game sets every character in a square
  // as tall as it is wide, so letters and digits are widened to fill their
  // cell (anything narrower reads as wide letter-spacing), all standing on
  // one baseline with a thin dark rim that stays inside the cell.
  Canvas c(512, 512);
  std::string chars;
  for (char ch = 'A'; ch <= 'Z'; ++ch) chars += ch;
  chars += ' ';
  for (char ch = '0'; ch <= '9'; ++ch) chars += ch;
  chars += "+-,:.'!?()";
  // Drawn large and filtered down, so the widening keeps smooth edges.
  const int hiSize = 320;
  const float capH = 23.0f, baseline = 26.0f, fullW = 27.0f;
  int hiAscent = 0;
  const Ink capInk = InkOf(g_bold->Render("H", hiSize, &hiAscent));
  const float s = capH / static_cast<float>(capInk.H());  // cell pixels per drawn pixel, down
  for (size_t i = 0; i < chars.size(); ++i) {
    const char ch = chars[i];
    if (ch == ' ') continue;
    // Letters with serifs in the fixed-width face fill the width on their own
    // terms; a plain bar stretched to a block would not.
    const bool serifed = ch == 'I' || ch == 'J';
    const Font& face = serifed ? *g_mono : *g_bold;
    int ascent = 0;
    const Mask m = face.Render(std::string(1, ch), hiSize, &ascent);
    const Ink ink = InkOf(m);
    if (ink.x1 < 0) continue;
    const bool wide = (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9');
    // Signs in front of numbers get a little more width than the dots.
    const float narrow = (ch == '+' || ch == '-') ? 1.35f : 1.25f;
    float stretch = wide ? fullW / (ink.W() * s) : narrow;
    stretch = std::min(std::max(stretch, 0.8f), wide ? 1.7f : narrow);
    const float sx = s * stretch;
    const float inkCx = ink.x0 + ink.W() / 2.0f;
    // The comma stands a texel higher so its tail stays in the cell.
    const float base = ch == ',' ? baseline - 1.0f : baseline;
    Mask glyph;
    glyph.w = glyph.h = 32;
    glyph.a.assign(32 * 32, 0.0f);
    constexpr int kSub = 4;
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) {
        float sum = 0;
        for (int j = 0; j < kSub; ++j)
          for (int k = 0; k < kSub; ++k) {
            const float px = x + (k + 0.5f) / kSub, py = y + (j + 0.5f) / kSub;
            const int hx = static_cast<int>(std::floor(inkCx + (px - 16.0f) / sx));
            const int hy = static_cast<int>(std::floor(ascent + (py - base) / s));
            sum += m.At(hx, hy);
          }
        // Rows 0-1 and 30-31 stay clear for the rim and a one-texel margin
        // (only the tip of the Q's tail is lost).
        glyph.a[y * 32 + x] = (y < 2 || y > 29) ? 0.0f : sum / (kSub * kSub);
      }
    const int col = static_cast<int>(i) % 16, row = static_cast<int>(i) / 16;
    Canvas cell(32, 32);
    cell.DrawMask(Dilate(glyph, 1), 0, 0, Grey(0.0f, 0.7f));
    cell.DrawMask(glyph, 0, 0, Grey(1.0f));
    c.Draw(cell, col * 32, row * 32);
  }
  Save("Font1.png", c);
}

uint32_t Hash(int x, int y) {
  uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return h ^ (h >> 16);
}

void Backdrop() {
  // Tinted by the background colour: a dark hexagon tiling with a vignette.
  Canvas c(1024, 768);
  const float s = 36.0f;
  c.PaintAll([&](float x, float y) -> Colour {
    // Axial hexagon coordinates of the tile under the pixel.
    const float q = (std::sqrt(3.0f) / 3 * (x - 512) - 1.0f / 3 * (y - 384)) / s;
    const float r = (2.0f / 3 * (y - 384)) / s;
    float rx = std::round(q), ry = std::round(r), rz = std::round(-q - r);
    const float dx = std::fabs(rx - q), dy = std::fabs(ry - r), dz = std::fabs(rz + q + r);
    if (dx > dy && dx > dz) rx = -ry - rz;
    else if (dy > dz) ry = -rx - rz;
    const float fx = q - rx, fy = r - ry;
    // Distance to the tile's edge, in tile units.
    const float a1 = std::fabs(fx), a2 = std::fabs(fy), a3 = std::fabs(fx + fy);
    const float edge = 0.5f - std::max(a1, std::max(a2, a3)) * 0.5f;
    const float tone = 0.18f + 0.08f * (Hash(static_cast<int>(rx), static_cast<int>(ry)) % 100) / 100.0f;
    // A lighter seam between the tiles.
    float v = tone + 0.22f * (1.0f - Clamp01((edge * s - 0.6f) / 1.2f));
    const float vig = 1.0f - 0.55f * Clamp01(std::hypot((x - 512) / 640, (y - 384) / 480) - 0.35f);
    v *= vig;
    return Grey(Clamp01(v));
  });
  if (!WriteBmp24(g_out + "/backdrop.bmp", c)) ++g_failures;
}

void Spiral() {
  Canvas c(1024, 1024);
  c.PaintAll([](float x, float y) -> Colour {
    const float dx = x - 512, dy = y - 512, r = std::hypot(dx, dy);
    const float a = std::atan2(dy, dx);
    const float arms = 0.5f + 0.5f * std::sin(5 * a + r * 0.018f);
    const float fine = 0.5f + 0.5f * std::sin(5 * a + r * 0.018f + 1.4f);
    const float fade = Clamp01(r / 120);
    Colour deep = Rgb(6, 8, 28), mid = Rgb(26, 22, 80), hi = Rgb(70, 50, 150);
    Colour col = Mix(deep, mid, std::pow(arms, 2.0f) * fade);
    col = Mix(col, hi, std::pow(fine, 12.0f) * 0.5f * fade);
    const float glow = std::exp(-r / 180) * 0.35f;
    col = Mix(col, Rgb(90, 120, 255), glow);
    return col;
  });
  Save("GUIbackgroundLargeSpiralCentred0.png", c);
}

void Burst(Canvas& c, Colour inner, Colour outer, float rays) {
  c.PaintAll([&](float x, float y) -> Colour {
    const float dx = x - 256, dy = y - 256, r = std::hypot(dx, dy);
    const float a = std::atan2(dy, dx);
    const float ray = 0.5f + 0.5f * std::cos(a * rays);
    Colour col = Mix(inner, outer, Clamp01(r / 300));
    col = Mix(col, Grey(1), 0.06f * ray * Clamp01(1 - r / 360));
    return col;
  });
}

void Splashes() {
  // Splash 1 is a JPEG, so the game's JPEG path runs on every start.
  {
    Canvas c(512, 512);
    Burst(c, Rgb(40, 50, 120), Rgb(5, 6, 20), 16);
    for (int i = 0; i < 8; ++i) {
      const float a = -kPi / 2 + i * kPi / 4;
      Ball(c, 256 + 185 * std::cos(a), 250 + 185 * std::sin(a), 22, kPlayers[i]);
    }
    Text(c, *g_bold, "QUILO", 120, 256, 236, 400, LogoStyle(5));
    TextStyle st;
    st.fill = Rgb(200, 220, 255);
    Text(c, *g_cond, "LAN ARENA PINBALL", 28, 256, 318, 330, st);
    if (!WriteJpeg(g_out + "/splash1.jpg", c, 92)) ++g_failures;
  }
  {
    Canvas c(512, 512);
    std::vector<Pt> hex;
    for (int i = 0; i < 6; ++i) hex.push_back({256 + 170 * std::cos(i * kPi / 3 + kPi / 6), 246 + 170 * std::sin(i * kPi / 3 + kPi / 6)});
    c.Fill([&](float x, float y) { return SdPolygon(x, y, hex); }, Rgb(10, 14, 34, 0.9f));
    c.Fill([&](float x, float y) { return std::fabs(SdPolygon(x, y, hex) + 6) - 3.0f; }, Rgb(0, 255, 200));
    TextStyle st;
    st.gradient = true;
    st.top = Rgb(220, 255, 250);
    st.bottom = Rgb(0, 200, 170);
    st.outlineWidth = 3;
    st.glow = Rgb(0, 255, 200, 0.35f);
    st.glowRadius = 5;
    Text(c, *g_bold, "HLX", 130, 256, 236, 280, st);
    TextStyle sub;
    sub.fill = Rgb(200, 230, 230);
    Text(c, *g_cond, "PRESENTS", 30, 256, 346, 240, sub);
    Save("Splash2_HLX.png", c);
  }
  {
    Canvas c(512, 512);
    std::vector<Pt> oct;
    for (int i = 0; i < 8; ++i) oct.push_back({256 + 200 * std::cos(i * kPi / 4 + kPi / 8), 250 + 200 * std::sin(i * kPi / 4 + kPi / 8)});
    c.Fill([&](float x, float y) { return SdPolygon(x, y, oct); }, Rgb(12, 10, 30, 0.92f));
    for (int i = 0; i < 8; ++i) {
      const Pt a = oct[i], b = oct[(i + 1) % 8];
      c.Fill([&](float x, float y) { return SdSegment(x, y, a.x, a.y, b.x, b.y, 4); }, kPlayers[(i + 3) % 8]);
    }
    Text(c, *g_bold, "QUILO", 110, 256, 226, 360, LogoStyle(5));
    TextStyle sub;
    sub.fill = Rgb(230, 230, 255);
    Text(c, *g_cond, "4  -  6  -  8 PLAYERS", 30, 256, 312, 320, sub);
    Ball(c, 256, 380, 18, Rgb(240, 240, 240));
    Save("Splash3_Quilo.png", c);
  }
  {
    Canvas c(32, 32, Grey(1));
    Save("SOLID2.png", c);
  }
}

void Floors() {
  // The renderer draws 8 players over 680 x 680 turned by 0.392, 6 over
  // 680 x 760 unturned, 4 over 570 x 570 turned by 0.784.
  Save("floor8.png", ArenaFloor(8, 1024, 1024, 680, 680, 0.392f));
  Save("floor6.png", ArenaFloor(6, 916, 1024, 680, 760, 0.0f));
  Save("floor4.png", ArenaFloor(4, 1024, 1024, 570, 570, 0.784f));
}

}  // namespace
}  // namespace art

int main(int argc, char** argv) {
  using namespace art;
  if (argc < 2) {
    std::fprintf(stderr, "usage: quilo-art OUT_DIR\n");
    return 2;
  }
  g_out = argv[1];
  Font bold(kFontDir + "DejaVuSans-Bold.ttf");
  Font cond(kFontDir + "DejaVuSansCondensed-Bold.ttf");
  Font mono(kFontDir + "DejaVuSansMono-Bold.ttf");
  if (!bold.Ok() || !cond.Ok() || !mono.Ok()) return 1;
  g_bold = &bold;
  g_cond = &cond;
  g_mono = &mono;
  Pinball();
  Flipper();
  Wall();
  Bumpers();
  Gremlin();
  Boid();
  TrainWall();
  Particle();
  Placeholder();
  Pointer();
  Buttons();
  TitleBanner();
  CreditsBanner();
  HeadingBanner("bannerSettings.png", "GAME SETTINGS");
  HeadingBanner("bannerAdvancedSettings.png", "ADVANCED SETTINGS");
  HeadingBanner("bannerRecordings.png", "RECORDINGS");
  Scoreboard();
  HudLeft();
  HudRight();
  Placing();
  FontSheet();
  Backdrop();
  Spiral();
  Splashes();
  Floors();
  return g_failures == 0 ? 0 : 1;
}
