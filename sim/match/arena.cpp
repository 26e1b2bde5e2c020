#include "sim/match/arena.h"

#include <cmath>

#include "config/game_config.h"
#include "core/types.h"
#include "sim/entities/entities.h"
#include "sim/match/seats.h"
#include "sim/match/world.h"
#include "sim/registry/registry.h"

// Every machine of a match runs this with the same seed and must append the
// same entities in the same order: the vectors' order is the order of the
// physics passes and of the state replication. So every random draw below,
// including the draws of attempts that fail, happens in a fixed order, and
// every placement loop gives up after the same kMaxPlacementAttempts on
// every machine. An entity that does not fit is left out; the match starts
// with what fitted.

namespace QUILO {

ArenaTuning ArenaTuningFromSettings() {
  const FlipperSettings f = GetFlipperSettings();
  ArenaTuning t;
  t.halfSwing = f.halfSwing;
  t.speed = f.speed;
  t.pivotAngle = f.pivotAngle;
  t.gremlinFuse = GetGremlinFuse();
  t.trainWallCooldown = GetTrainWallSettings().second;
  return t;
}

namespace {

struct Layout {
  int32_t sides;
  float pivotRadius;
  float cornerRadius;
  float drainCornerRadius;
  float drainHalfAngleDeg;
  float drainTip;
  // Direction from the centre to the middle of each player's side.
  float sideDeg[8];
  // Players whose drain with the corner at side - beta comes first.
  bool lowerDrainFirst[8];
  // The rim, pivot - corner - pivot all the way round.
  struct RimWall {
    int32_t player;
    int32_t side;
    float cornerDeg;
  } rim[16];
};

const Layout kSquare = {
    4, 356.0f, 265.0f, 320.0f, 45.0f, 440.0f,
    {-90.0f, 90.0f, 180.0f, 0.0f},
    {true, false, false, true},
    {{0, 1, -45.0f}, {3, 0, -45.0f}, {3, 1, 45.0f}, {1, 0, 45.0f},
     {1, 1, 135.0f}, {2, 0, 135.0f}, {0, 0, -135.0f}, {2, 1, -135.0f}},
};

const Layout kHexagon = {
    6, 356.0f, 285.0f, 360.0f, 30.0f, 425.0f,
    {-90.0f, 90.0f, -30.0f, -150.0f, 30.0f, 150.0f},
    {true, true, true, false, false, true},
    {{0, 1, -60.0f}, {2, 0, -60.0f}, {2, 1, 0.0f},    {4, 0, 0.0f},
     {4, 1, 60.0f},  {1, 0, 60.0f},  {1, 1, 120.0f},  {5, 0, 120.0f},
     {5, 1, 180.0f}, {3, 0, 180.0f}, {3, 1, -120.0f}, {0, 0, -120.0f}},
};

const Layout kOctagon = {
    8, 347.5f, 300.0f, 360.0f, 22.5f, 425.0f,
    {-90.0f, 90.0f, 180.0f, 0.0f, -135.0f, 45.0f, 135.0f, -45.0f},
    {true, false, false, true, true, true, false, false},
    {{0, 1, -67.5f},  {7, 0, -67.5f},  {7, 1, -22.5f},  {3, 0, -22.5f},
     {3, 1, 22.5f},   {5, 0, 22.5f},   {5, 1, 67.5f},   {1, 0, 67.5f},
     {1, 1, 112.5f},  {6, 0, 112.5f},  {6, 1, 157.5f},  {2, 0, 157.5f},
     {2, 1, -157.5f}, {4, 0, -157.5f}, {4, 1, -112.5f}, {0, 0, -112.5f}},
};

constexpr float kDrainReturn = 380.0f;

// Side and corner directions are whole and half degrees; converting them
// with the exact pi keeps the points on the axes where they belong.
Vec2 AtRadius(float radius, float degrees) {
  const double rad = static_cast<double>(degrees) * 3.14159265358979323846 / 180.0;
  return {radius * static_cast<float>(std::cos(rad)), radius * static_cast<float>(std::sin(rad))};
}

Vec2 Turned(Vec2 p, float angle) {
  const float c = std::cos(angle);
  const float s = std::sin(angle);
  return {p.x * c - p.y * s, p.x * s + p.y * c};
}

// Angle 0 points to -y.
Vec2 RingSpot(float radius, float angle) { return {radius * std::sin(angle), -radius * std::cos(angle)}; }

// One turn of a ring pattern: on, and once round, 20 units further out.
void TurnRing(float& angle, float& radius, float step) {
  angle += step;
  if (angle >= kTwoPi) {
    angle -= kTwoPi;
    radius += 20.0f;
  }
}

int32_t DrawSlot(RandomStream& random, int32_t sides) { return random.Next() % sides; }

void BuildRim(EntityRegistry& registry, const Layout& layout, const ArenaTuning& tuning) {
  const int32_t n = layout.sides;
  const float s = std::sin(tuning.pivotAngle);
  const float c = std::cos(tuning.pivotAngle);
  const Vec2 base[2] = {{-layout.pivotRadius * s, -layout.pivotRadius * c},
                        {layout.pivotRadius * s, -layout.pivotRadius * c}};
  Vec2 pivots[8][2];
  for (int32_t p = 0; p < n; ++p) {
    const float turn = Seat(n, p)->turn;
    for (int32_t side = 0; side < 2; ++side) {
      pivots[p][side] = Turned(base[side], turn);
      // Player 1's side-1 blade is turned the other way round; same layout.
      const float baseAngle = (p == 1 && side == 1) ? -turn : turn;
      registry.AddFlipper(Flipper(p, pivots[p][side].x, pivots[p][side].y, baseAngle,
                                  tuning.halfSwing, tuning.speed, side));
    }
  }
  for (int32_t w = 0; w < 2 * n; ++w) {
    const Layout::RimWall& rim = layout.rim[w];
    const Vec2 pivot = pivots[rim.player][rim.side];
    const Vec2 corner = AtRadius(layout.cornerRadius, rim.cornerDeg);
    // The octagon's rim alternates its direction.
    if (n == 8 && w % 2 == 1)
      registry.AddWall(Wall(corner.x, corner.y, pivot.x, pivot.y));
    else
      registry.AddWall(Wall(pivot.x, pivot.y, corner.x, corner.y));
  }
  for (int32_t p = 0; p < n; ++p) {
    const float side = layout.sideDeg[p];
    const Vec2 tip = AtRadius(layout.drainTip, side);
    const Vec2 back = AtRadius(kDrainReturn, side);
    const Vec2 lower = AtRadius(layout.drainCornerRadius, side - layout.drainHalfAngleDeg);
    const Vec2 upper = AtRadius(layout.drainCornerRadius, side + layout.drainHalfAngleDeg);
    const Vec2 first = layout.lowerDrainFirst[p] ? lower : upper;
    const Vec2 second = layout.lowerDrainFirst[p] ? upper : lower;
    registry.AddDrain(Drain(first.x, first.y, tip.x, tip.y, back.x, back.y, p));
    registry.AddDrain(Drain(second.x, second.y, tip.x, tip.y, back.x, back.y, p));
  }
}

void BuildCentrePiece(EntityRegistry& registry, const MatchSettings& m) {
  if (m.gameModeRule == 9)
    registry.AddGenerator(Generator(0.0f, 0.0f));
  else if (m.gameModeRule != 0)
    registry.AddBumper(Bumper(0.0f, 0.0f, true, m.gameModeRule, true));
}

void BuildBumperRing(EntityRegistry& registry, const MatchSettings& m, int32_t n) {
  if (m.ringBumperRule == 0) return;
  const bool alternate = m.ringBumperRule == 8;
  int32_t mode = alternate ? 3 : m.ringBumperRule;
  const bool active = m.gameModeRule != 9;
  const int32_t k = m.bumpers;
  const int32_t slot = DrawSlot(registry.World().random, n);
  if (k < 1) return;
  const float step = kTwoPi / static_cast<float>(k);
  float angle = static_cast<float>(slot) * (kTwoPi / static_cast<float>(n)) + step;
  float radius = 190.0f;
  for (int32_t i = 0; i < k; ++i) {
    for (int32_t attempt = 0; attempt < kMaxPlacementAttempts; ++attempt) {
      const Vec2 spot = RingSpot(radius, angle);
      const bool placed = registry.AddBumper(Bumper(spot.x, spot.y, false, mode, active));
      TurnRing(angle, radius, step);
      if (placed) {
        if (alternate) mode = mode == 3 ? 4 : 3;
        break;
      }
    }
  }
}

void BuildPinballs(EntityRegistry& registry, const MatchSettings& m, int32_t n) {
  const int32_t total = m.pinballs;
  const int32_t alive = StartingPinballs(m);
  const int32_t slot = DrawSlot(registry.World().random, n);
  if (total < 1) return;
  // With none alive at the start (settings the menu never produces) the
  // idle pinballs still spread round the ring rather than stack outward.
  const int32_t perTurn = alive >= 1 ? alive : total;
  const float step = kTwoPi / static_cast<float>(perTurn);
  float angle = static_cast<float>(slot) * (kTwoPi / static_cast<float>(n)) + 0.2094393f;
  float radius = 75.0f;
  for (int32_t i = 0; i < total; ++i) {
    for (int32_t attempt = 0; attempt < kMaxPlacementAttempts; ++attempt) {
      const Vec2 spot = RingSpot(radius, angle);
      const bool placed = registry.AddPinball(Pinball(spot.x, spot.y, i < alive));
      TurnRing(angle, radius, step);
      if (placed) break;
    }
  }
}

// A random spot within radius 280 and the direction from it to the centre.
// The distance is drawn before the angle.
struct Scatter {
  Vec2 spot;
  Vec2 inward;
};

Scatter DrawScatter(RandomStream& random) {
  const float d = static_cast<float>(random.Next() % 2800) * 0.1f;
  const float b = static_cast<float>(random.Next() % 1000) * 0.00628318f;
  const float c = std::cos(b);
  const float s = std::sin(b);
  return {{d * c, d * s}, {-c, -s}};
}

void BuildBoids(EntityRegistry& registry, const MatchSettings& m) {
  for (int32_t i = 0; i < m.boids; ++i) {
    for (int32_t attempt = 0; attempt < kMaxPlacementAttempts; ++attempt) {
      const Scatter at = DrawScatter(registry.World().random);
      if (registry.AddBoid(Boid(at.spot.x, at.spot.y, at.inward.x, at.inward.y, m.boidRule))) break;
    }
  }
}

void BuildTrainWalls(EntityRegistry& registry, const MatchSettings& m, const ArenaTuning& tuning) {
  for (int32_t i = 0; i < m.trainWalls; ++i) {
    for (int32_t attempt = 0; attempt < kMaxPlacementAttempts; ++attempt) {
      const Scatter at = DrawScatter(registry.World().random);
      if (registry.AddCWall(
              CWall(at.spot.x, at.spot.y, at.inward.x, at.inward.y, tuning.trainWallCooldown))) break;
    }
  }
}

void BuildGremlins(EntityRegistry& registry, const MatchSettings& m, int32_t n,
                   const ArenaTuning& tuning) {
  const int32_t count = m.bombs;
  const int32_t pinballs = m.pinballs;
  const float step = kTwoPi / static_cast<float>(count + 1);
  float angle = static_cast<float>(DrawSlot(registry.World().random, n)) * (kTwoPi / static_cast<float>(n));
  float radius = 45.0f;
  for (int32_t g = 0; g < count; ++g) {
    for (int32_t attempt = 0; attempt < kMaxPlacementAttempts; ++attempt) {
      // The target is drawn even when there is no pinball to hunt, so the
      // draws stay in step; without pinballs the gremlin hunts nothing.
      const int32_t draw = registry.World().random.Next() & 255;
      const int8_t target = pinballs > 0 ? static_cast<int8_t>(draw % pinballs) : int8_t{-1};
      const Vec2 spot = {radius * std::cos(angle), radius * std::sin(angle)};
      // A gremlin refers to its explosion by index: the next one appended,
      // which is explosion g unless an earlier gremlin did not fit.
      const uint8_t explosion = static_cast<uint8_t>(registry.Explosions().size());
      const bool placed =
          registry.AddGremlin(Gremlin(spot.x, spot.y, target, explosion, tuning.gremlinFuse, Gremlin::StartsInPlay(m)));
      if (placed) registry.AddExplosion(Explosion(spot.x, spot.y));
      TurnRing(angle, radius, step);
      if (placed) break;
    }
  }
}

}  // namespace

int32_t StartingPinballs(const MatchSettings& m) {
  const int32_t n = m.arena;
  int32_t alive = m.pinballs;
  if (m.gameModeRule == 5) alive = m.bombs + n;
  if (m.gameModeRule == 9) alive = n;
  if (m.ringBumperRule == 5) alive = (m.pinballs - n) / 2 + n;
  if (m.gameModeRule == 6) alive -= 3;
  return alive;
}

bool BuildArena(MatchWorld& world, const MatchSettings& settings, const ArenaTuning& tuning) {
  const Layout* layout = nullptr;
  switch (settings.arena) {
    case 4: layout = &kSquare; break;
    case 6: layout = &kHexagon; break;
    case 8: layout = &kOctagon; break;
    default: return false;
  }
  world.settings = settings;
  EntityRegistry& registry = world.registry;
  registry.Clear();
  const int32_t n = layout->sides;

  BuildRim(registry, *layout, tuning);

  world.random.Seed(settings.seed);
  BuildCentrePiece(registry, settings);
  BuildBumperRing(registry, settings, n);
  BuildPinballs(registry, settings, n);
  BuildBoids(registry, settings);
  BuildTrainWalls(registry, settings, tuning);
  BuildGremlins(registry, settings, n, tuning);
  return true;
}

}  // namespace QUILO
