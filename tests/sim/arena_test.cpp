// The arena construction: the rim of each arena size, the seeded layouts,
// the order of the random draws and the counts the settings cannot place.
#include <cmath>
#include <map>
#include <utility>

#include "sim/entities/entities.h"
#include "sim/match/arena.h"
#include "sim/match/world.h"
#include "tests/sim/sim_fixture.h"

namespace QUILO {
namespace {

using testing::PlainMatch;
using ArenaTest = testing::SimTest;

constexpr float kTol = 2e-3f;

void ExpectNear(Vec2 got, Vec2 want, const char* what) {
  EXPECT_NEAR(got.x, want.x, kTol) << what;
  EXPECT_NEAR(got.y, want.y, kTol) << what;
}

TEST_F(ArenaTest, BumperRingOfSeed12345) {
  MatchSettings m = PlainMatch(4, 12345);
  m.ringBumperRule = 8;
  m.bumpers = 6;
  ASSERT_TRUE(BuildArena(world(), m, ArenaTuning{}));
  // The first draw, 7584, picks slot 0: the ring starts at 60 degrees and
  // wraps to a wider ring for the sixth bumper.
  const Vec2 spots[6] = {{164.545f, -95.0f}, {164.545f, 95.0f},   {0.0f, 190.0f},
                         {-164.545f, 95.0f}, {-164.545f, -95.0f}, {0.0f, -210.0f}};
  const auto& bumpers = registry().Bumpers();
  ASSERT_EQ(bumpers.size(), 6u);
  for (size_t i = 0; i < 6; ++i) {
    Bumper b = bumpers[i];
    ExpectNear(b.GetPosition(), spots[i], "ring bumper");
    EXPECT_EQ(b.mode, i % 2 == 0 ? 3 : 4) << i;
    EXPECT_TRUE(b.IsActive());
    EXPECT_FALSE(b.big);
  }
}

TEST_F(ArenaTest, GeneratorMatchPinballsOfSeed12345) {
  MatchSettings m = PlainMatch(4, 12345);
  m.gameModeRule = 9;
  m.pinballs = 8;
  ASSERT_TRUE(BuildArena(world(), m, ArenaTuning{}));
  ASSERT_EQ(registry().Generators().size(), 1u);
  auto& pinballs = registry().Pinballs();
  ASSERT_EQ(pinballs.size(), 8u);
  for (size_t i = 0; i < 8; ++i) {
    Pinball& p = pinballs[i];
    EXPECT_EQ(p.IsAlive(), i < 4) << i;
    // The four alive ones stand on the first ring. The idle ones cannot take
    // the ring 20 units further out: the alive ones block every spot of it
    // (20 apart, radii 12 + 12), so they go one more turn out.
    EXPECT_NEAR(Length(p.GetPosition()), i < 4 ? 75.0f : 115.0f, kTol) << i;
  }
  // Slot 0 of the draw, plus the fixed offset, a quarter turn apart.
  for (int k = 0; k < 4; ++k) {
    const float a = 0.2094393f + kTwoPi / 4.0f * static_cast<float>(k);
    ExpectNear(pinballs[k].GetPosition(), {75.0f * std::sin(a), -75.0f * std::cos(a)}, "alive");
  }
}

TEST_F(ArenaTest, RimPointsOfEachArena) {
  struct Point {
    uint8_t players;
    const char* what;
    Vec2 got;
    Vec2 want;
  };
  std::vector<Point> points;
  {
    ASSERT_TRUE(BuildArena(world(), PlainMatch(4), ArenaTuning{}));
    points.push_back({4, "p0 pivot 0", registry().Flippers()[0].GetPosition(), {-64.876f, -350.039f}});
    points.push_back({4, "p0 pivot 1", registry().Flippers()[1].GetPosition(), {64.876f, -350.039f}});
  }
  {
    ASSERT_TRUE(BuildArena(world(), PlainMatch(6), ArenaTuning{}));
    points.push_back({6, "p2 pivot 0", registry().Flippers()[4].GetPosition(), {270.705f, -231.203f}});
    points.push_back({6, "p2 pivot 1", registry().Flippers()[5].GetPosition(), {335.580f, -118.835f}});
    Drain& d = registry().Drains()[4];
    points.push_back({6, "p2 drain tip", d.GetSegmentAt(0).End(), {368.061f, -212.5f}});
    points.push_back({6, "p2 drain return", d.GetPosition(), {329.090f, -190.0f}});
    EXPECT_EQ(d.player, 2);
  }
  {
    ASSERT_TRUE(BuildArena(world(), PlainMatch(8), ArenaTuning{}));
    points.push_back({8, "p0 pivot 0", registry().Flippers()[0].GetPosition(), {-63.327f, -341.681f}});
    points.push_back({8, "p0 pivot 1", registry().Flippers()[1].GetPosition(), {63.327f, -341.681f}});
    const Segment w0 = registry().Walls()[0].GetSegmentAt(0);
    const Segment w1 = registry().Walls()[1].GetSegmentAt(0);
    points.push_back({8, "first wall start", w0.Start(), {63.327f, -341.681f}});
    points.push_back({8, "first wall corner", w0.End(), {114.805f, -277.164f}});
    // The second wall runs from the same corner to player 7's pivot.
    points.push_back({8, "second wall corner", w1.Start(), {114.805f, -277.164f}});
    points.push_back({8, "second wall pivot", w1.End(), registry().Flippers()[14].GetPosition()});
  }
  for (const Point& p : points)
    ExpectNear(p.got, p.want, (std::to_string(p.players) + " players: " + p.what).c_str());
}

// Whatever the size, the rim must close: every pivot ends exactly one wall,
// every corner joins two, each player's drains meet at one tip behind the
// middle of his flippers, and flipper 2p + s belongs to player p.
TEST_F(ArenaTest, RimClosesForEverySize) {
  for (uint8_t n : {4, 6, 8}) {
    ASSERT_TRUE(BuildArena(world(), PlainMatch(n), ArenaTuning{}));
    auto& flippers = registry().Flippers();
    auto& walls = registry().Walls();
    auto& drains = registry().Drains();
    ASSERT_EQ(flippers.size(), 2u * n);
    ASSERT_EQ(walls.size(), 2u * n);
    ASSERT_EQ(drains.size(), 2u * n);
    std::map<std::pair<long, long>, int> ends;
    auto key = [](Vec2 v) { return std::make_pair(std::lround(v.x * 100), std::lround(v.y * 100)); };
    for (Wall& w : walls) {
      const Segment s = w.GetSegmentAt(0);
      ++ends[key(s.Start())];
      ++ends[key(s.End())];
    }
    for (size_t i = 0; i < flippers.size(); ++i) {
      Flipper& f = flippers[i];
      EXPECT_EQ(f.GetOwner(), static_cast<int32_t>(i / 2)) << int(n);
      EXPECT_EQ(ends[key(f.GetPosition())], 1) << int(n) << " pivot " << i;
      ends.erase(key(f.GetPosition()));
    }
    EXPECT_EQ(ends.size(), static_cast<size_t>(n)) << int(n) << " corners";
    for (const auto& [corner, count] : ends) EXPECT_EQ(count, 2) << int(n);
    for (int32_t p = 0; p < n; ++p) {
      Drain& a = drains[2 * p];
      Drain& b = drains[2 * p + 1];
      EXPECT_EQ(a.player, p);
      EXPECT_EQ(b.player, p);
      EXPECT_EQ(a.GetSegmentAt(0).End(), b.GetSegmentAt(0).End());
      const Vec2 mid = (flippers[2 * p].GetPosition() + flippers[2 * p + 1].GetPosition()) * 0.5f;
      const Vec2 tip = a.GetSegmentAt(0).End();
      EXPECT_NEAR(Cross(mid, tip) / (Length(mid) * Length(tip)), 0.0f, 1e-4f)
          << int(n) << " player " << p;
      EXPECT_GT(Dot(mid, tip), 0.0f) << int(n) << " player " << p;
      EXPECT_GT(Length(tip), Length(mid));
    }
  }
}

TEST_F(ArenaTest, OnlyFourSixOrEightSidesAreBuilt) {
  for (uint8_t n : {0, 2, 5, 7, 9}) {
    EXPECT_FALSE(BuildArena(world(), PlainMatch(n), ArenaTuning{})) << int(n);
    EXPECT_TRUE(registry().Flippers().empty());
    EXPECT_TRUE(registry().Pinballs().empty());
  }
}

// Each boid takes the first free spot of its own draws, two per attempt, and
// the draws of refused attempts are used up: the 4-player arena's corners
// lie inside radius 280, so some spots land on a wall.
TEST_F(ArenaTest, BoidsTakeTheFirstFreeSpotInDrawOrder) {
  MatchSettings m = PlainMatch(4, 777);
  m.boids = 150;
  ASSERT_TRUE(BuildArena(world(), m, ArenaTuning{}));
  const uint32_t afterBuild = world().random.State();
  auto& boids = registry().Boids();
  ASSERT_EQ(boids.size(), 150u);

  world().random.Seed(m.seed);
  world().random.Next();  // the pinball ring
  int refused = 0;
  for (size_t i = 0; i < boids.size(); ++i) {
    for (;;) {
      const float d = static_cast<float>(world().random.Next() % 2800) * 0.1f;
      const float b = static_cast<float>(world().random.Next() % 1000) * 0.00628318f;
      Boid probe(d * std::cos(b), d * std::sin(b), -std::cos(b), -std::sin(b), 0);
      if (registry().IsBlocked(probe)) {
        ++refused;
        continue;
      }
      EXPECT_EQ(boids[i].GetPosition(), probe.GetPosition()) << i;
      EXPECT_EQ(boids[i].GetDirection(), probe.GetDirection()) << i;
      break;
    }
  }
  EXPECT_GT(refused, 0) << "the seed should exercise a refused spot";
  // The gremlin ring's draw comes last.
  world().random.Next();
  EXPECT_EQ(world().random.State(), afterBuild);
}

TEST_F(ArenaTest, TrainWallsNeverOverlapEachOther) {
  MatchSettings m = PlainMatch(6, 4242);
  m.trainWalls = 150;
  ASSERT_TRUE(BuildArena(world(), m, ArenaTuning{}));
  auto& walls = registry().CWalls();
  ASSERT_EQ(walls.size(), 150u);
  for (size_t i = 0; i < walls.size(); ++i) {
    EXPECT_LE(Length(walls[i].GetPosition()), 280.0f);
    for (size_t j = i + 1; j < walls.size(); ++j)
      EXPECT_GT(Length(walls[i].GetPosition() - walls[j].GetPosition()), 16.0f) << i << " " << j;
  }
}

// Settings the menu never produces must still build finite arenas: no
// pinball alive at the start, no pinball for the gremlins to hunt.
TEST_F(ArenaTest, CountsWithoutPinballsStayFinite) {
  struct Case {
    const char* what;
    int32_t gameMode;
    uint8_t pinballs;
    int32_t alive;
  };
  const Case cases[] = {
      {"no pinballs at all", 1, 0, 0},
      {"three taken off three", 6, 3, 0},
      {"three taken off two", 6, 2, -1},
  };
  for (const Case& c : cases) {
    MatchSettings m = PlainMatch(4, 5);
    m.gameModeRule = c.gameMode;
    m.pinballs = c.pinballs;
    m.bombs = 3;
    EXPECT_EQ(StartingPinballs(m), c.alive) << c.what;
    ASSERT_TRUE(BuildArena(world(), m, ArenaTuning{})) << c.what;
    EXPECT_EQ(registry().Pinballs().size(), c.pinballs) << c.what;
    EXPECT_EQ(registry().CountAlivePinballs(), 0) << c.what;
    for (Pinball& p : registry().Pinballs()) {
      EXPECT_TRUE(std::isfinite(p.GetPosition().x) && std::isfinite(p.GetPosition().y)) << c.what;
      EXPECT_LT(Length(p.GetPosition()), 200.0f) << c.what;
    }
    ASSERT_EQ(registry().Gremlins().size(), 3u) << c.what;
    for (size_t g = 0; g < 3; ++g) {
      const int8_t target = registry().Gremlins()[g].GetTargetIndex();
      if (c.pinballs == 0)
        EXPECT_EQ(target, -1) << c.what;
      else
        EXPECT_TRUE(target >= 0 && target < c.pinballs) << c.what;
      EXPECT_EQ(registry().Gremlins()[g].GetExplosionIndex(), g);
    }
    EXPECT_EQ(registry().Explosions().size(), 3u);
  }
}

TEST_F(ArenaTest, StartingPinballsByRule) {
  struct Case {
    int32_t gameMode;
    int32_t ring;
    uint8_t pinballs;
    uint8_t bombs;
    int32_t alive;
  };
  // 8 players throughout.
  const Case cases[] = {
      {1, 1, 12, 0, 12}, {5, 1, 12, 3, 11}, {9, 1, 12, 0, 8},
      {1, 5, 13, 0, 10}, {9, 5, 20, 0, 14}, {6, 1, 12, 0, 9}, {6, 5, 12, 0, 7},
  };
  for (const Case& c : cases) {
    MatchSettings m = PlainMatch(8);
    m.gameModeRule = c.gameMode;
    m.ringBumperRule = c.ring;
    m.pinballs = c.pinballs;
    m.bombs = c.bombs;
    EXPECT_EQ(StartingPinballs(m), c.alive) << c.gameMode << " " << c.ring;
  }
}

}  // namespace
}  // namespace QUILO
