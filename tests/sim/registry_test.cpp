// The entity registry: free-space test, slot angles, flipper commands, the
// per-step lists and the spawners.
#include <cmath>
#include <vector>

#include "sim/match/scores.h"
#include "sim/match/world.h"
#include "sim/entities/entities.h"
#include "tests/sim/sim_fixture.h"

namespace QUILO {
namespace {

using testing::PlainMatch;
using RegistryTest = testing::SimTest;

// A free-space case: what stands in the arena, the pinball to be placed.
struct BlockCase {
  const char* what;
  Vec2 spot;
  bool blocked;
};

TEST_F(RegistryTest, FreeSpaceTestAgainstCirclesAndWallEnds) {
  // A pinball (radius 12) at the origin and a wall from (100, 0) to (200, 0).
  registry().AddPinball(Pinball(0.0f, 0.0f, true));
  registry().AddWall(Wall(100.0f, 0.0f, 200.0f, 0.0f));
  const BlockCase cases[] = {
      {"exactly touching the pinball", {24.0f, 0.0f}, true},
      {"just clear of the pinball", {0.0f, 24.01f}, false},
      {"across the wall's middle", {150.0f, 11.0f}, true},
      {"touching the wall's middle", {150.0f, -12.0f}, true},
      {"beyond the end at the radius", {212.0f, 0.0f}, true},
      {"beyond the end, just further", {212.01f, 0.0f}, false},
      {"past the end, nearer the line than the radius", {201.0f, 11.99f}, false},
      {"diagonal past the end, clear", {209.0f, 9.0f}, false},
  };
  for (const BlockCase& c : cases) {
    Pinball p(c.spot.x, c.spot.y, false);
    EXPECT_EQ(registry().IsBlocked(p), c.blocked) << c.what;
  }
}

TEST_F(RegistryTest, OnlyInPlayEntitiesBlock) {
  ASSERT_TRUE(registry().AddPinball(Pinball(0.0f, 0.0f, false)));
  ASSERT_TRUE(registry().AddBumper(Bumper(100.0f, 0.0f, false, 1, false)));
  // Idle ones are not in the collider list, so both spots are free again.
  EXPECT_TRUE(registry().AddPinball(Pinball(0.0f, 0.0f, true)));
  EXPECT_TRUE(registry().AddPinball(Pinball(100.0f, 0.0f, true)));
  // Now the alive pinball holds the origin.
  EXPECT_FALSE(registry().AddPinball(Pinball(5.0f, 0.0f, true)));
  EXPECT_FALSE(registry().AddBumper(Bumper(0.0f, 30.0f, false, 1, true)));
  EXPECT_EQ(registry().Pinballs().size(), 3u);
  EXPECT_EQ(registry().Bumpers().size(), 1u);
}

TEST_F(RegistryTest, TrainWallsKeepApartAndStillMeetTheColliders) {
  ASSERT_TRUE(registry().AddCWall(CWall(0.0f, 0.0f, 1.0f, 0.0f)));
  // Train walls are not colliders: a pinball may sit on one.
  EXPECT_TRUE(registry().AddPinball(Pinball(0.0f, 5.0f, true)));
  // Another train wall may not (radii 8 + 8), and the collider test comes
  // first for a train wall too, so the pinball blocks it as well.
  EXPECT_FALSE(registry().AddCWall(CWall(15.0f, 0.0f, 0.0f, 0.0f)));
  EXPECT_FALSE(registry().AddCWall(CWall(0.0f, 25.0f, 0.0f, 0.0f)));
  EXPECT_TRUE(registry().AddCWall(CWall(0.0f, -17.0f, 0.0f, 0.0f)));
}

TEST_F(RegistryTest, SlotAngles) {
  struct Case {
    uint8_t players;
    int32_t player;
    float angle;
  };
  const Case cases[] = {
      {4, 0, 0.0f},        {4, 1, 3.14159f},   {4, 2, 1.570795f},   {4, 3, 4.712385f},
      {4, 4, 5.4977827f},  {4, 7, 0.7853975f}, {8, 5, 2.3561926f},  {8, 6, 3.9269876f},
      {6, 2, 1.0471967f},  {6, 3, 5.2359834f}, {6, 4, 2.0943935f},  {6, 5, 4.188787f},
  };
  for (const Case& c : cases) {
    world().settings = PlainMatch(c.players);
    const uint32_t before = world().random.State();
    EXPECT_EQ(registry().SlotAngle(c.player), c.angle) << int(c.players) << " " << c.player;
    EXPECT_EQ(world().random.State(), before) << "a table entry draws nothing";
  }
  // Nobody, players 6 and 7 of a hexagon, and indices off the table take a
  // random angle from the match's generator.
  world().settings = PlainMatch(6);
  for (int32_t player : {-1, 6, 7, 8}) {
    world().random.Seed(99);
    const float expected = static_cast<float>(world().random.Next()) * 0.000030518509f * kTwoPi;
    world().random.Seed(99);
    EXPECT_EQ(registry().SlotAngle(player), expected) << player;
  }
}

TEST_F(RegistryTest, FlipperCommandReachesFlipperTwoPlayersPlusSide) {
  for (int32_t p = 0; p < 4; ++p)
    for (int32_t side = 0; side < 2; ++side)
      registry().AddFlipper(Flipper(p, 10.0f * p, 0.0f, 0.0f, 0.6f, 12.0f, side));
  registry().FlipperCommand(3, 1, true);
  for (size_t i = 0; i < registry().Flippers().size(); ++i)
    EXPECT_EQ(registry().Flippers()[i].pressed, i == 7 ? 1 : 0) << i;
  registry().FlipperCommand(3, 1, false);
  EXPECT_EQ(registry().Flippers()[7].pressed, 0);
  // Commands off the match's flippers (they come off the wire) do nothing.
  registry().FlipperCommand(4, 0, true);
  registry().FlipperCommand(-1, 1, true);
  registry().FlipperCommand(0, 2, true);
  for (Flipper& f : registry().Flippers()) EXPECT_EQ(f.pressed, 0);
}

TEST_F(RegistryTest, ListsHoldWhatIsInPlayInTheirOrder) {
  // Two of each, the first in play and the second not, where a class can be idle.
  registry().AddPinball(Pinball(0.0f, 0.0f, true));
  registry().AddPinball(Pinball(40.0f, 0.0f, false));
  registry().AddFlipper(Flipper(0, 0.0f, -300.0f, 0.0f, 0.6f, 12.0f, 0));
  registry().AddBumper(Bumper(100.0f, 0.0f, false, 1, true));
  registry().AddBumper(Bumper(160.0f, 0.0f, false, 1, false));
  registry().AddBoid(Boid(0.0f, 100.0f, 1.0f, 0.0f, 0));
  registry().Boids()[0].Launch(0, 1);
  registry().AddBoid(Boid(0.0f, 140.0f, 1.0f, 0.0f, 0));
  world().settings = PlainMatch(4);
  registry().AddGremlin(Gremlin(0.0f, -100.0f, -1, 0));
  registry().AddExplosion(Explosion(0.0f, -100.0f));
  registry().AddCWall(CWall(-100.0f, 0.0f, 0.0f, 0.0f));
  registry().AddGenerator(Generator(-200.0f, 0.0f));
  registry().AddWall(Wall(300.0f, -10.0f, 300.0f, 10.0f));
  registry().AddDrain(Drain(-300.0f, -10.0f, -300.0f, 10.0f, -280.0f, 0.0f, 0));

  std::vector<Pinball>& pb = registry().Pinballs();
  std::vector<Bumper>& bu = registry().Bumpers();
  Boid* boid = &registry().Boids()[0];
  Gremlin* gremlin = &registry().Gremlins()[0];
  Generator* gen = &registry().Generators()[0];
  Flipper* flip = &registry().Flippers()[0];
  Wall* wall = &registry().Walls()[0];
  Drain* drain = &registry().Drains()[0];
  CWall* cwall = &registry().CWalls()[0];
  Explosion* blast = &registry().Explosions()[0];

  const std::vector<oPhysics*> movers = {&bu[0], &pb[0], boid, gremlin, gen};
  EXPECT_EQ(registry().MoverList(), movers);
  std::vector<oPhysics*> colliders = movers;
  colliders.insert(colliders.end(), {flip, wall, drain});
  EXPECT_EQ(registry().ColliderList(), colliders);
  EXPECT_EQ(registry().CWallList(), (std::vector<oPhysics*>{cwall, wall}));
  EXPECT_EQ(registry().DrawingList(),
            (std::vector<oGraphics*>{cwall, blast, flip, gremlin, &bu[0], boid, gen, &pb[0], wall}));
  EXPECT_EQ(registry().ReplicationList(),
            (std::vector<oNetwork*>{flip, &pb[0], &pb[1], &bu[0], &bu[1], boid,
                                    &registry().Boids()[1], gen, cwall, blast, gremlin}));
  EXPECT_EQ(registry().ComputerPlayerView(),
            (std::vector<oPhysics*>{&pb[0], &bu[0], flip, gen, wall, drain}));
  EXPECT_EQ(registry().CountAlivePinballs(), 1);

  registry().Clear();
  EXPECT_TRUE(registry().MoverList().empty());
  EXPECT_TRUE(registry().ReplicationList().empty());
  EXPECT_EQ(registry().CountAlivePinballs(), 0);
}

TEST_F(RegistryTest, SpawnPinballsBringsIdleOnesOntoTheRing) {
  world().settings = PlainMatch(4);
  // With none idle, nothing happens.
  registry().AddPinball(Pinball(0.0f, 0.0f, true));
  registry().SpawnPinballs({0.0f, 0.0f}, 44.0f, 3, 2);
  EXPECT_EQ(registry().CountAlivePinballs(), 1);

  // One idle: it is revived for the player and the search stops.
  registry().Clear();
  registry().AddPinball(Pinball(0.0f, 0.0f, true));
  registry().AddPinball(Pinball(0.0f, 200.0f, false));
  registry().SpawnPinballs({0.0f, 0.0f}, 44.0f, 3, 2);
  Pinball& revived = registry().Pinballs()[1];
  EXPECT_TRUE(revived.IsAlive());
  EXPECT_EQ(revived.GetOwner(), 2);
  // First spot: player 2's slot angle + 0.15, 44 units out, -y at angle 0.
  const float a = 1.570795f + 0.15f;
  EXPECT_FLOAT_EQ(revived.GetPosition().x, 44.0f * std::sin(a));
  EXPECT_FLOAT_EQ(revived.GetPosition().y, -44.0f * std::cos(a));
  EXPECT_EQ(revived.GetVelocity(), Vec2(0.0f, 0.0f));

  // Count below 1 brings none.
  registry().Pinballs()[1].Kill(world());
  registry().SpawnPinballs({0.0f, 0.0f}, 44.0f, 0, 2);
  EXPECT_EQ(registry().CountAlivePinballs(), 1);
}

TEST_F(RegistryTest, SpawnersSkipBlockedSpotsAndGrowTheRing) {
  world().settings = PlainMatch(4);
  // A ring of three (step 2*pi/4 from player 0's slot angle + 0.15) with
  // its first two spots taken: the two spawned pinballs take spots 2 and 3.
  const float step = kTwoPi / 4.0f;
  const float r = 100.0f;
  auto spot = [&](int k, float radius) {
    const float a = 0.15f + step * static_cast<float>(k);
    return Vec2(radius * std::sin(a), -radius * std::cos(a));
  };
  for (int k = 0; k < 2; ++k) registry().AddPinball(Pinball(spot(k, r).x, spot(k, r).y, true));
  for (int k = 0; k < 2; ++k) registry().AddPinball(Pinball(0.0f, 0.0f, false));
  registry().SpawnPinballs({0.0f, 0.0f}, r, 3, 0);
  for (int k = 0; k < 2; ++k) {
    Pinball& p = registry().Pinballs()[2 + k];
    EXPECT_TRUE(p.IsAlive());
    EXPECT_NEAR(p.GetPosition().x, spot(2 + k, r).x, 1e-3f) << k;
    EXPECT_NEAR(p.GetPosition().y, spot(2 + k, r).y, 1e-3f) << k;
  }

  // Every spot of the first turn taken, from 6 units further out: the ring
  // grows by 12 per turn and is still blocked at 112 and 124.
  registry().Clear();
  for (int k = 0; k < 4; ++k)
    registry().AddPinball(Pinball(spot(k, r + 6.0f).x, spot(k, r + 6.0f).y, true));
  registry().AddPinball(Pinball(0.0f, 0.0f, false));
  registry().SpawnPinballs({0.0f, 0.0f}, r, 3, 0);
  Pinball& p = registry().Pinballs()[4];
  EXPECT_TRUE(p.IsAlive());
  EXPECT_NEAR(Length(p.GetPosition()), 136.0f, 1e-3f);
}

TEST_F(RegistryTest, SpawnerGivesUpWhenNoSpotIsFree) {
  MatchSettings m = PlainMatch(4);
  m.gameModeRule = 9;  // gremlins start idle
  world().settings = m;
  // Idle ones first (they block nothing), then a pinball so large that it
  // covers every spot the rings can reach within their attempts: every
  // spawner gives up and its entity stays idle.
  ASSERT_TRUE(registry().AddPinball(Pinball(0.0f, 0.0f, false)));
  ASSERT_TRUE(registry().AddBumper(Bumper(0.0f, 0.0f, false, 1, false)));
  ASSERT_TRUE(registry().AddGremlin(Gremlin(0.0f, 0.0f, -1, 0, Gremlin::kDefaultFuseTime, Gremlin::StartsInPlay(m))));
  ASSERT_TRUE(registry().AddBoid(Boid(0.0f, 0.0f, 1.0f, 0.0f, 0)));
  Pinball giant(0.0f, 0.0f, true);
  giant.radius = 1.0e6f;
  ASSERT_TRUE(registry().AddPinball(giant));
  registry().SpawnPinballs({0.0f, 0.0f}, 44.0f, 1, 0);
  registry().SpawnBumper({0.0f, 0.0f}, 57.0f, 3, 0);
  registry().SpawnGremlins({0.0f, 0.0f}, 44.0f, 1, 0);
  registry().SpawnBoids({0.0f, 0.0f}, 44.0f, 1, 0);
  EXPECT_FALSE(registry().Pinballs()[0].IsAlive());
  EXPECT_FALSE(registry().Bumpers()[0].IsActive());
  EXPECT_FALSE(registry().Gremlins()[0].IsActive());
  EXPECT_FALSE(registry().Boids()[0].IsActive());
}

TEST_F(RegistryTest, OtherSpawnersBringTheirClassIntoPlay) {
  MatchSettings m = PlainMatch(4);
  m.gameModeRule = 9;  // gremlins start idle
  world().settings = m;
  registry().AddBumper(Bumper(300.0f, 300.0f, false, 1, false));
  registry().AddBumper(Bumper(300.0f, 300.0f, false, 1, false));
  registry().AddGremlin(Gremlin(300.0f, 300.0f, -1, 0, Gremlin::kDefaultFuseTime, Gremlin::StartsInPlay(m)));
  registry().AddGremlin(Gremlin(300.0f, 300.0f, -1, 1, Gremlin::kDefaultFuseTime, Gremlin::StartsInPlay(m)));
  for (int k = 0; k < 3; ++k) registry().AddBoid(Boid(300.0f, 300.0f, 1.0f, 0.0f, 0));
  ASSERT_FALSE(registry().Gremlins()[0].IsActive());

  // One bumper per call, with the new mode, on a ring of radius 57 about the
  // centre, starting at player 1's slot angle.
  registry().SpawnBumper({10.0f, 20.0f}, 57.0f, 3, 1);
  Bumper& b = registry().Bumpers()[0];
  EXPECT_TRUE(b.IsActive());
  EXPECT_EQ(b.mode, 3);
  EXPECT_NEAR(b.GetPosition().x, 10.0f + 57.0f * std::sin(kPi), 1e-3f);
  EXPECT_NEAR(b.GetPosition().y, 20.0f - 57.0f * std::cos(kPi), 1e-3f);
  EXPECT_FALSE(registry().Bumpers()[1].IsActive());

  registry().SpawnGremlins({0.0f, 0.0f}, 44.0f, 5, 0);
  EXPECT_TRUE(registry().Gremlins()[0].IsActive());
  EXPECT_TRUE(registry().Gremlins()[1].IsActive());

  // Boids chase the best opponent under boid rule 0, the releasing player
  // under rule 1, and nobody otherwise.
  world().scores[2] += 700;
  struct Case {
    int32_t rule;
    int32_t target;
  };
  for (const Case& c : {Case{0, 2}, Case{1, 1}, Case{2, -1}}) {
    for (Boid& boid : registry().Boids()) boid.life = 0.0f;
    m.boidRule = c.rule;
    world().settings = m;
    registry().SpawnBoids({0.0f, 0.0f}, 44.0f, 2, 1);
    EXPECT_TRUE(registry().Boids()[0].IsActive()) << c.rule;
    EXPECT_TRUE(registry().Boids()[1].IsActive()) << c.rule;
    EXPECT_FALSE(registry().Boids()[2].IsActive()) << c.rule;
    EXPECT_EQ(registry().Boids()[0].GetOwner(), 1);
    EXPECT_EQ(registry().Boids()[0].GetTarget(), c.target) << c.rule;
  }
}

TEST(ScoreTable, BestOpponentCountsOnlyTheArenasPlayers) {
  MatchWorld world;
  world.settings.arena = 4;
  EXPECT_EQ(BestOpponent(world, 0), 1);
  EXPECT_EQ(BestOpponent(world, 3), 0);
  world.scores[2] += 500;
  world.scores[3] += 500;
  EXPECT_EQ(BestOpponent(world, 0), 2);
  EXPECT_EQ(BestOpponent(world, 2), 3);
  // Players beyond the arena do not count.
  world.scores[5] += 9000;
  EXPECT_EQ(BestOpponent(world, 0), 2);
}

}  // namespace
}  // namespace QUILO
