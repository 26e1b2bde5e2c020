/*
 * Checks the arena director by building small scenes in the fixture's registry, running a steering
 * pass and comparing the result with terms worked out by hand. Forces are read from each entity's
 * steering vector, while train walls are also judged by the leader and follower indices they
 * store. The passes read positions, velocities and targets from the registry, so a scene must be
 * complete before its pass runs. Scenes that share one test are cleared between cases, or leftover
 * entities would add terms of their own.
 */
#include "ai/arena_director.h"

#include <cmath>
#include <string>

#include "config/game_config.h"
#include "sim/match/world.h"

#include "tests/sim/things_fixture.h"

namespace QUILO::testing {
namespace {

class ArenaDirectorTest : public ThingsTest {
 protected:
  ArenaDirector director{world().registry};  // the settings file's defaults

  // The reference is to the registry's last boid at that moment. Tests that add several boids look
  // them up by index afterwards instead of keeping it.
  Boid& AddBoid(Vec2 p, Vec2 v, int32_t target) {
    EXPECT_TRUE(Reg().AddBoid(Boid(p.x, p.y, v.x, v.y, 1)));
    Boid& b = Reg().Boids().back();
    b.Launch(0, target);
    return b;
  }
  // A failed ASSERT leaves only this helper, not the test that called it, and it compiles only
  // because the helper returns void.
  void AddBumperAt(Vec2 p) { ASSERT_TRUE(Reg().AddBumper(Bumper(p.x, p.y, false, 1, true))); }
  // A round obstacle's push on a boid at p.
  Vec2 CircleTerm(Vec2 p, Vec2 centre, float r) {
    const Vec2 d = p - centre;
    const float d2 = LengthSquared(d);
    // The push fades to zero where d² − r² reaches 80². For p at the origin, a centre at (40, 0)
    // and r = 24: (6400 − (1600 − 576)) / 1600 = 3.36, times (−40, 0) gives (−134.4, 0). The
    // centre must differ from p.
    return d * ((80.0f * 80.0f - (d2 - r * r)) / d2);
  }
  static bool Finite(Vec2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }
};

void ExpectNear(Vec2 got, Vec2 want, const char* what) {
  EXPECT_NEAR(got.x, want.x, 1e-2f) << what;
  EXPECT_NEAR(got.y, want.y, 1e-2f) << what;
}

TEST_F(ArenaDirectorTest, TuningComesFromTheSettingsOrder) {
  EXPECT_EQ(director.flockRadius(), 200.0f);
  EXPECT_EQ(director.avoidDistance(), 80.0f);
  EXPECT_EQ(director.cruiseSpeed(), 60.0f);
  EXPECT_EQ(director.linkDistance(), 200.0f);
}

// A director made with the settings file's tuning, as a match makes its own
// at its first running frame: values 1, 2, 9 and 13 are the four it steers by.
TEST_F(ArenaDirectorTest, TheGamesDirectorSteersByTheSettingsFile) {
  std::string file = "settings\n2006\n3000\n1000\n0\n0\n0\n";
  // The four values that matter, 150, 40, 90 and 120, each occur once here and differ from the
  // defaults, so reading a wrong entry or falling back to a default shows up.
  const char* tuning[16] = {"150", "40", "17", "15", "20", "30", "7", "10",
                            "90",  "100", "100", "1", "120", "5", "0", "0"};
  for (const char* v : tuning) file += std::string(v) + "\n";
  // Parsing must come before the director is made: DirectorTuningFromSettings() takes no argument
  // and reads what was stored here.
  ParseSettingsText(file, GetGameConfig().settings);
  ArenaDirector game(world().registry, DirectorTuningFromSettings());
  EXPECT_EQ(game.flockRadius(), 150.0f);
  EXPECT_EQ(game.avoidDistance(), 40.0f);
  EXPECT_EQ(game.cruiseSpeed(), 90.0f);
  EXPECT_EQ(game.linkDistance(), 120.0f);
  // A lone boid at 30 units/s is pushed towards 90: v × 90² / 30².
  const Vec2 p(10, 20), v(30, 0);
  Boid& b = AddBoid(p, v, 1);
  game.SteerBoids(Reg());
  // Seek (−10, 340) plus speed (270, 0) minus velocity (30, 0) gives (230, 340).
  ExpectNear(b.steering, (Vec2(0, 360) - p) + v * 9.0f - v, "cruise speed from the file");
}

TEST_F(ArenaDirectorTest, LoneBoidSeeksItsTargetsSideAndCruiseSpeed) {
  struct Case {
    int32_t target;
    Vec2 side;
  } cases[] = {{0, {0, -360}}, {1, {0, 360}}, {3, {360, 0}}, {-1, {0, 0}}};
  for (const Case& c : cases) {
    // Without this the boid of the previous case would still be there as a possible neighbour.
    Reg().Clear();
    const Vec2 p(10, 20);
    const Vec2 v(30, 0);
    Boid& b = AddBoid(p, v, c.target);
    // For target 0 the sum is (−10, −380) + (120, 0) − (30, 0) = (80, −380). Target −1 has no
    // side, so the boid seeks the origin.
    director.SteerBoids(Reg());
    // seek + speed (v × 60² / 30²) − v
    ExpectNear(b.steering, (c.side - p) + v * 4.0f - v, "lone boid");
  }
}

TEST_F(ArenaDirectorTest, BoxedInBoidTakesOnlyItsFourObstacleTerms) {
  const Vec2 p(0, 0);
  const Vec2 v(30, 0);
  AddBoid(p, v, 0);
  const Vec2 at[4] = {{40, 0}, {-50, 0}, {0, 45}, {0, -60}};
  for (Vec2 a : at) AddBumperAt(a);
  AddBoid({-15, -15}, {30, 0}, 0);  // a neighbour behind it, left out as well
  director.SteerBoids(Reg());
  const Boid& b = Reg().Boids()[0];
  // The boid's own velocity is subtracted outside the limit of four terms, so it appears even when
  // obstacles use them all up. The total here is about (−74.88, −53.76).
  Vec2 want = -v;
  for (Vec2 a : at) want += CircleTerm(p, a, 24.0f);
  ExpectNear(b.steering, want, "four obstacles, nothing else");
}

TEST_F(ArenaDirectorTest, FlockTermsCountTowardsTheCutOff) {
  // Two obstacles, then the neighbour's separation and the cohesion fill the
  // four terms: alignment, seek and speed are left out.
  const Vec2 p(0, 0);
  const Vec2 v(30, 0);
  AddBoid(p, v, 1);
  AddBumperAt({0, 70});
  // At 70 and 75 units, d² − r² is 4324 and 5049, both below 6400, so both bumpers still push and
  // use two of the four terms.
  AddBumperAt({0, -75});
  AddBoid({-30, 10}, {0, 50}, 1);
  AddBoid({50, 0}, {0, 50}, 1);    // ahead of it: not a neighbour
  AddBoid({-20, -20}, {5, 0}, 2);  // another target: not of its flock
  director.SteerBoids(Reg());
  const Boid& b = Reg().Boids()[0];
  Boid& mate = Reg().Boids()[1];
  const Vec2 d = p - mate.GetPosition();
  const float d2 = LengthSquared(d);
  // The same formula as for obstacles, with 64 as the squared radius: d = (30, −10) and d² = 1000
  // give a factor of 5.464.
  const Vec2 separation = d * ((6400.0f - (d2 - 64.0f)) / d2);
  // With a single flock-mate the centre of the flock is that mate's position.
  const Vec2 cohesion = mate.GetPosition() - p;
  const Vec2 want =
      CircleTerm(p, {0, 70}, 24) + CircleTerm(p, {0, -75}, 24) + separation + cohesion - v;
  ExpectNear(b.steering, want, "capped at four");
}

TEST_F(ArenaDirectorTest, SteeringStaysBoundedWhereATermWouldDivideByZero) {
  // Each boid sits where one term divides by (almost) zero: four terms of at
  // most avoidDistance² each, and the boid's own velocity, bound the rest.
  struct Case {
    const char* name;
    Vec2 at;
    Vec2 velocity;
  } cases[] = {
      {"at rest", {-100, -100}, {0, 0}},
      {"nearly at rest", {-100, -100}, {0.001f, 0}},
      {"on a bumper's centre", {100, 100}, {20, 0}},
      {"on its flock-mate", {0, 0}, {20, 0}},
      {"on a wall's line", {10, 50}, {20, 0}},
      {"a hair off a wall's line beyond its start", {-350, 50.001f}, {20, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reg().Clear();
    AddBumperAt({100, 100});
    Reg().AddWall(Wall(-300, 50, 300, 50));
    AddBoid({0, 0}, {20, 0}, 1);
    AddBoid({150, -150}, {0, 0}, 1);
    Boid& b = Reg().Boids()[1];
    b.SetPosition(c.at);
    b.SetVelocity(c.velocity);
    director.SteerBoids(Reg());
    EXPECT_TRUE(Finite(b.steering));
    // The allowance of 100 covers the boid's own velocity, at most 20 here.
    EXPECT_LT(Length(b.steering), 4.0f * 6400.0f + 100.0f);
    // Applying the force as well shows that no infinity or NaN reaches the velocity.
    b.ApplyForces(0.016f);
    EXPECT_TRUE(Finite(b.GetVelocity()));
  }
}

TEST_F(ArenaDirectorTest, SidePointsOfASixPlayerArena) {
  settings.arena = 6;
  world().settings = settings;
  // The slanted sides lie 30 degrees off the x axis, at about (±311.77, ±180). Numbers 6 and 7
  // have no side in this arena and get the origin.
  const float c = 360.0f * std::cos(kPi / 6.0f);
  const float s = 360.0f * std::sin(kPi / 6.0f);
  const Vec2 want[8] = {{0, -360}, {0, 360}, {c, -s}, {-c, -s}, {c, s}, {-c, s}, {0, 0}, {0, 0}};
  for (int p = 0; p < 8; ++p) ExpectNear(ArenaDirector::SidePoint(p, settings.arena), want[p], "side point");
  ExpectNear(ArenaDirector::SidePoint(-1, settings.arena), {0, 0}, "nobody");
}

TEST_F(ArenaDirectorTest, GremlinsHuntLivePinballsAndKeepTargetsWhenNoneIsLeft) {
  AddPinballs(2, 1);  // 0, 1 alive; 2 idle
  Ball(1).SetVelocity({10, 0});
  auto addGremlin = [&](Vec2 p, int8_t target) {
    EXPECT_TRUE(Reg().AddGremlin(Gremlin(p.x, p.y, target, 0)));
    Reg().AddExplosion(Explosion(0, 0));
    Reg().Gremlins().back().pace = 600.0f;  // the aim vectors below lie within the pace
  };
  addGremlin({0, 0}, 1);
  addGremlin({60, 0}, 2);  // its prey is out of play
  addGremlin({120, 0}, 0);
  Reg().Gremlins()[2].fuse = 1.0f;  // still fusing: keeps a target, does not hunt

  director.SteerGremlins(Reg());
  std::vector<Gremlin>& g = Reg().Gremlins();
  EXPECT_EQ(g[0].GetTargetIndex(), 1);
  // The gremlin stands at the origin, so the vector to its aim point equals the point itself. The
  // lead of (5, 0) is half the prey's velocity of (10, 0).
  ExpectNear(g[0].steering, Ball(1).GetPosition() + Vec2(5, 0), "aim ahead of the prey");
  EXPECT_TRUE(g[1].GetTargetIndex() == 0 || g[1].GetTargetIndex() == 1);
  EXPECT_EQ(g[2].GetTargetIndex(), 0);
  EXPECT_EQ(g[2].steering, Vec2(0, 0));

  // The first pass left a force on gremlin 0, which would fail the zero check below.
  for (Gremlin& each : g) each.ClearForces();
  Ball(0).Kill(world());
  Ball(1).Kill(world());
  const int8_t before[3] = {g[0].GetTargetIndex(), g[1].GetTargetIndex(), g[2].GetTargetIndex()};
  director.SteerGremlins(Reg());
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(g[i].GetTargetIndex(), before[i]) << i;
    EXPECT_EQ(g[i].steering, Vec2(0, 0)) << i;
  }
}

TEST_F(ArenaDirectorTest, TrainWallLinksOnlyToAWallAheadWithinReach) {
  struct Case {
    const char* name;
    Vec2 other;
    bool links;
  } cases[] = {{"dead ahead", {150, 0}, true},
               {"within 60 degrees", {100, 50}, true},
               {"to the side", {0, 150}, false},
               {"behind", {-100, 0}, false},
               {"too far", {210, 0}, false}};
  for (const Case& c : cases) {
    Reg().Clear();
    ASSERT_TRUE(Reg().AddCWall(CWall(0, 0, 10, 0)));
    ASSERT_TRUE(Reg().AddCWall(CWall(c.other.x, c.other.y, 0, 0)));
    director.SteerTrainWalls(Reg());
    std::vector<CWall>& w = Reg().CWalls();
    // A link is stored at both ends, the leader's index in one wall and the follower's in the
    // other, with −1 for none. The reach is 200, so 210 fails even dead ahead.
    EXPECT_EQ(w[0].GetLeader(), c.links ? 1 : -1) << c.name;
    EXPECT_EQ(w[1].GetFollower(), c.links ? 0 : -1) << c.name;
  }
}

TEST_F(ArenaDirectorTest, TrainWallNeverLeadsItsOwnLeaderAndBreaksWhenHit) {
  ASSERT_TRUE(Reg().AddCWall(CWall(0, 0, 10, 0)));
  ASSERT_TRUE(Reg().AddCWall(CWall(50, 0, -10, 0)));  // facing the first
  std::vector<CWall>& w = Reg().CWalls();
  director.SteerTrainWalls(Reg());
  EXPECT_EQ(w[0].GetLeader(), 1);
  EXPECT_EQ(w[1].GetFollower(), 0);
  EXPECT_EQ(w[1].GetLeader(), -1) << "would follow its own follower";
  EXPECT_EQ(w[0].GetFollower(), -1);

  AddPinballs(1, 0);
  // The hit starts the cool-down, and the next pass must then clear both ends of the link made
  // above.
  w[1].OnCollision(world(), &Ball(0));
  ASSERT_TRUE(w[1].IsCoolingDown());
  director.SteerTrainWalls(Reg());
  EXPECT_EQ(w[1].GetFollower(), -1);
  EXPECT_EQ(w[0].GetLeader(), -1) << "a wall cooling down is no leader";
}

TEST_F(ArenaDirectorTest, TrainWallsPastIndex127LinkLikeTheOthers) {
  // The largest match has 150 train walls; their one-byte links must still
  // name them.
  for (int i = 0; i < 148; ++i) {
    // These fillers stand still at x = 1000 and beyond, far outside the reach of 200, so they only
    // use up indices 0 to 147.
    ASSERT_TRUE(Reg().AddCWall(CWall(1000.0f + 30.0f * (i % 12), 30.0f * (i / 12), 0, 0)));
  }
  ASSERT_TRUE(Reg().AddCWall(CWall(0, 0, 10, 0)));
  ASSERT_TRUE(Reg().AddCWall(CWall(100, 0, 0, 0)));
  director.SteerTrainWalls(Reg());
  director.SteerTrainWalls(Reg());
  std::vector<CWall>& w = Reg().CWalls();
  // As a signed byte, 149 reads as −107, and the cast brings it back. The −1 for no link would be
  // 255, clear of the 150 indices in use.
  EXPECT_EQ(static_cast<uint8_t>(w[148].GetLeader()), 149);
  EXPECT_EQ(static_cast<uint8_t>(w[149].GetFollower()), 148);
  EXPECT_EQ(w[149].GetLeader(), -1);
  // Offset (100, 0) minus own velocity (10, 0), times 0.75, is (67.5, 0): one chase force,
  // although two passes ran.
  ExpectNear(w[148].steering, (Vec2(100, 0) - Vec2(10, 0)) * 0.75f, "chasing its leader");
}

TEST_F(ArenaDirectorTest, BumpersSpringHomeAndGeneratorsDriftToTheCentre) {
  ASSERT_TRUE(Reg().AddBumper(Bumper(100, 0, false, 1, false)));
  Bumper& b = Reg().Bumpers()[0];
  // Moving the bumper after it was added leaves its home at (100, 0), so the spring has (−10, −5)
  // to pull back.
  b.SetPosition({110, 5});
  b.SetVelocity({1, 2});
  Reg().AddGenerator(Generator(20, -10));
  Generator& g = Reg().Generators()[0];
  g.SetVelocity({3, 0});
  // All six pinballs start idle, so the four counted alive at the end were brought in during the
  // single Step().
  AddPinballs(0, 6);
  director.Step();
  ExpectNear(b.steering, Vec2(-10, -5) - Vec2(1, 2), "spring with damping, in play or not");
  ExpectNear(g.steering, Vec2(-20, 10) - Vec2(3, 0), "pull to the centre");
  EXPECT_EQ(Reg().CountAlivePinballs(), 4) << "the generator keeps pinballs coming";
}

}  // namespace
}  // namespace QUILO::testing
