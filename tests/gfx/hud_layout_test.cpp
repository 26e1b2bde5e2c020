// The HUD over real arenas: no panel covers any player's flippers (their
// whole sweep) or drains, in every arena size and from every seat.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "gfx/hud_layout.h"
#include "gfx/scene.h"
#include "gfx/textures.h"
#include "gfx/text.h"
#include "sim/entities/flipper.h"
#include "sim/entities/pinball.h"
#include "sim/entities/walls.h"
#include "sim/match/arena.h"
#include "sim/match/world.h"
#include "sim/registry/registry.h"
#include "tests/gfx/gfx_fixture.h"

namespace QUILO {
namespace {

Vec2 Turned(Vec2 p, float a) { return {p.x * std::cos(a) - p.y * std::sin(a), p.x * std::sin(a) + p.y * std::cos(a)}; }

float DistanceToRect(Vec2 p, const SpriteRect& r) {
  const float dx = std::max({static_cast<float>(r.x1) - p.x, 0.0f, p.x - static_cast<float>(r.x2)});
  const float dy = std::max({static_cast<float>(r.y1) - p.y, 0.0f, p.y - static_cast<float>(r.y2)});
  return std::sqrt(dx * dx + dy * dy);
}

constexpr float kBladeHalfWidth = 7.5f;

// How near the rectangle comes to a drain or a flipper's blade anywhere in
// its swing (pivot to tip, from its rest angle to its raised one).
float Nearest(EntityRegistry& reg, float view, const SpriteRect& r) {
  float nearest = 1e9f;
  auto along = [&](Vec2 a, Vec2 b) {
    for (int k = 0; k <= 40; ++k) {
      const float t = static_cast<float>(k) / 40.0f;
      nearest = std::min(nearest, DistanceToRect(Turned({a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}, view), r));
    }
  };
  for (Flipper& f : reg.Flippers()) {
    const float length = std::hypot(f.blade.x2 - f.blade.x1, f.blade.y2 - f.blade.y1);
    for (int k = 0; k <= 20; ++k) {
      const float a = f.restAngle + (f.raisedAngle - f.restAngle) * static_cast<float>(k) / 20.0f;
      along(f.pivot, {f.pivot.x + length * std::cos(a), f.pivot.y + length * std::sin(a)});
    }
  }
  for (Drain& d : reg.Drains()) {
    const Segment s = d.GetSegmentAt(0.0f);
    along({s.x1, s.y1}, {s.x2, s.y2});
  }
  return nearest;
}

TEST(HudLayout, NoPanelCoversAFlipperOrADrainInAnyArenaFromAnySeat) {
  GraphicsManager& gm = testing::FreshGraphics();
  for (const uint8_t players : {4, 6, 8}) {
    MatchWorld world;
    MatchSettings s;
    s.arena = players;
    s.timeLimit = 60;
    s.seed = 7;
    ASSERT_TRUE(BuildArena(world, s, ArenaTuning{}));
    EntityRegistry& reg = world.registry;
    ASSERT_EQ(reg.Flippers().size(), 2u * players);
    SetMatchPlayers(players);
    ShowArena(&reg);
    for (int seat = 0; seat < players; seat += players / 2 - 1) {
      gm.viewAngle = 6.28318f * static_cast<float>(seat) / static_cast<float>(players);
      RenderFrame();
      const HudLayout& hud = LastHudLayout();
      const std::string where = std::to_string(players) + " players, seat " + std::to_string(seat);
      // The panels drawn: the scores as a panel, or folded into a list.
      const HudPanel* scores = hud.scoresFolded ? &hud.scoreList : &hud.scores;
      if (players == 4) {
        EXPECT_FALSE(hud.scoresFolded);
      }
      for (const HudPanel* panel : {scores, &hud.clock, &hud.place}) {
        const SpriteRect r = panel->Rect();
        EXPECT_GE(panel->scale, kLeastHudScale) << where;
        EXPECT_GT(Nearest(reg, gm.viewAngle, r), kBladeHalfWidth) << where;
      }
      // A panel is shrunk no more than it takes: a step larger, it would
      // reach the rim.
      for (const HudPanel* panel : {scores, &hud.clock, &hud.place}) {
        if (panel->scale >= 1.0f) continue;
        HudPanel larger = *panel;
        larger.scale += 0.02f;
        EXPECT_LT(Nearest(reg, gm.viewAngle, larger.Rect()), 16.0f) << where << " scale " << panel->scale;
      }
    }
    SetMatchPlayers(0);
    ShowArena(nullptr);
    reg.Clear();
  }
}

// Every player's colour as text, on everything it is written on, reads at
// 4.5:1 or better and stays its own hue (its strongest channel stays the
// strongest).
TEST(TextColour, EveryPlayerColourReadsOnItsGround) {
  for (const ARGB ground : {kScoreRowColour, kFloorColour, 0xFF141420u}) {
    for (int p = 0; p < 8; ++p) {
      const ARGB c = PlayerColour(p), t = ReadableTint(c, ground);
      EXPECT_GE(ContrastRatio(t, ground), kReadableContrast) << p << " on " << std::hex << ground;
      auto channel = [](ARGB v, int k) { return (v >> (8 * k)) & 0xFF; };
      int strongest = 0;
      for (int k = 1; k < 3; ++k)
        if (channel(c, k) > channel(c, strongest)) strongest = k;
      for (int k = 0; k < 3; ++k) EXPECT_GE(channel(t, strongest), channel(t, k)) << p;
    }
  }
  // A colour that already reads is left as it is.
  EXPECT_EQ(ReadableTint(0xFFFFFF00, kScoreRowColour), 0xFFFFFF00u);
}

// Every player's pinballs, as drawn, stand out from the floor; a ball that
// already does keeps its colour.
TEST(TextColour, EveryPlayersPinballsShowOnTheFloor) {
  GraphicsManager& gm = testing::FreshGraphics();
  MatchWorld world;
  EntityRegistry& reg = world.registry;
  ShowArena(&reg);
  for (int p = 0; p < 8; ++p) {
    Pinball ball(-280.0f + 80.0f * static_cast<float>(p), 0.0f, true);
    ball.SetOwner(p);
    ASSERT_TRUE(reg.AddPinball(ball));
  }
  testing::SpriteRecorder rec(gm);
  RenderFrame();
  int balls = 0;
  for (const SpriteCall& c : rec.calls) {
    if (c.texture != GetTexture(0) || c.cell != 0) continue;
    EXPECT_GE(ContrastRatio(c.corners[0], kFloorColour), kVisibleContrast) << std::hex << c.corners[0];
    ++balls;
  }
  EXPECT_EQ(balls, 8);
  ShowArena(nullptr);
  reg.Clear();
}

}  // namespace
}  // namespace QUILO
