#pragma once
// Where the match's three HUD panels stand: the scores (top left), the
// clock (bottom left) and the placing (bottom right). Each keeps to its
// screen corner at its full size where the arena leaves room, and shrinks
// towards that corner until it lies clear of the arena's rim (every
// flipper's sweep, every wall and drain) where it does not: no panel ever
// covers a player's side.
//
// Everything drawn on a panel is placed in the panel's own full-size
// coordinates and mapped through Place/Size, so a line added to a panel (a
// player's name beside a total) shrinks with it.
#include <cstdint>
#include <vector>

#include "core/types.h"
#include "gfx/graphics.h"

namespace QUILO {

struct HudPanel {
  SpriteRect full;        // the panel at full size, in screen coordinates (y up)
  float anchorX = 0.0f;   // its corner towards the screen's corner, which stays put
  float anchorY = 0.0f;
  float scale = 1.0f;

  SpriteRect Rect() const;
  // A point given in full-size coordinates, where it stands on the panel.
  int32_t PlaceX(int32_t x) const;
  int32_t PlaceY(int32_t y) const;
  // A text or sprite size on the panel, never below `least`.
  int32_t Size(int32_t size, int32_t least = 1) const;
};

struct HudLayout {
  HudPanel scores;
  HudPanel clock;
  HudPanel place;
  // Where the scores panel would shrink below what reads (kFoldScoresBelow),
  // the totals stand instead as a plain list in the corner: one row of up
  // to seven characters for each player, at a size that reads.
  HudPanel scoreList;
  bool scoresFolded = false;
};

constexpr float kFoldScoresBelow = 0.75f;
// The folded list: its rows' pitch and text size, and its title's.
constexpr int32_t kScoreListPitch = 18;
constexpr int32_t kScoreListText = 14;
constexpr int32_t kScoreListTitle = 22;

// The panels at full size, for a screen without an arena.
HudLayout FullSizeHud();

// What the panels keep clear of, in screen coordinates (y up): the drains
// and walls as segments, each flipper's whole sweep as a disc about its
// pivot. The drains close round the arena, so a panel that grows from its
// screen corner meets them before it could reach anything inside.
struct HudDisc {
  Vec2 centre;
  float radius = 0.0f;
};
struct HudRim {
  std::vector<Segment> segments;
  std::vector<HudDisc> discs;
  bool Empty() const { return segments.empty() && discs.empty(); }
};

// The panels fitted clear of `rim` (kHudClearance between); none is made
// smaller than kLeastHudScale. An empty rim leaves them whole.
HudLayout LayOutHud(const HudRim& rim);

constexpr float kLeastHudScale = 0.4f;
constexpr float kHudClearance = 10.0f;

// Whether a rectangle shares any point with the rim (touching counts).
bool RectMeetsRim(const SpriteRect& r, const HudRim& rim);

}  // namespace QUILO
