/*
 * Drives walls, drains and train walls directly, with no match being stepped: a test builds a body
 * on the stack, calls OnCollision, Move or the force methods by hand, then reads its fields or
 * what the recorder noted. The fixture attaches the recorder to its own world, so collisions must
 * be given that world. Drain charges also depend on the settings and scores placed there before
 * the hit. The train wall's record is checked as raw bytes.
 */
#include "sim/entities/walls.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "sim/entities/pinball.h"
#include "sim/match/scores.h"
#include "sim/match/world.h"
#include "tests/sim/fake_body.h"
#include "tests/sim/events_recorder.h"
#include "tests/sim/sim_fixture.h"

namespace QUILO::testing {
namespace {

class WallsTest : public SimTest {
 protected:
  void SetUp() override {
    SimTest::SetUp();
    RecordEvents(world());
  }
  // Replaces the whole settings rather than one field, so one case's rule leaves nothing behind
  // for the next.
  void PenaltyRule(int32_t rule) {
    MatchSettings m = PlainMatch(4);
    m.drainPenaltyRule = rule;
    world().settings = m;
  }
};

// Angles start at +y and grow towards -x: (0, 1) is 0, (-1, 0) a quarter turn, (1, 0) three
// quarters. A wall is drawn one unit longer than its segment, a drain at its exact length.
TEST_F(WallsTest, SegmentSpritesPointAlongTheSegment) {
  struct Case {
    Segment s;
    float angle;
    float wallHeight;
    float drainHeight;
  } cases[] = {
      {{0, 0, 0, 10}, 0.0f, 11.0f, 10.0f},
      {{10, 0, 0, 0}, std::acos(0.0f), 11.0f, 10.0f},
      {{0, 0, 10, 0}, kTwoPi - std::acos(0.0f), 11.0f, 10.0f},
      {{0, 10, 0, 0}, std::acos(-1.0f), 11.0f, 10.0f},
      // No length: not normalised, acos(0), height 1 for a wall, 0 for a drain.
      {{3, 4, 3, 4}, std::acos(0.0f), 1.0f, 0.0f},
  };
  for (const Case& c : cases) {
    Wall w(c.s.x1, c.s.y1, c.s.x2, c.s.y2);
    Drain d(c.s.x1, c.s.y1, c.s.x2, c.s.y2, 0, 0, 1);
    const RenderInfo rw = w.GetRenderInfo();
    const RenderInfo rd = d.GetRenderInfo();
    EXPECT_FLOAT_EQ(rw.angle, c.angle) << c.s.x1 << "," << c.s.y1 << " " << c.s.x2 << "," << c.s.y2;
    EXPECT_FLOAT_EQ(rd.angle, c.angle);
    EXPECT_FLOAT_EQ(rw.height, c.wallHeight);
    EXPECT_FLOAT_EQ(rd.height, c.drainHeight);
    EXPECT_EQ(rw.width, 5.0f);
    EXPECT_EQ(rw.x, (c.s.x1 + c.s.x2) / 2);
    EXPECT_EQ(rd.y, (c.s.y1 + c.s.y2) / 2);
    EXPECT_EQ(rw.colourFrom, -1);
    EXPECT_EQ(rd.colourFrom, 4);
    EXPECT_EQ(rd.colourTo, 4);
    EXPECT_EQ(rw.texture, 2);
  }
}

TEST_F(WallsTest, WallsAndDrainsIgnoreWhatWouldMoveThem) {
  Wall w(0, 0, 10, 20);
  Drain d(0, 0, 10, 20, 5, -380, 2);
  for (oPhysics* e : std::vector<oPhysics*>{&w, &d}) {
    e->SetPosition({100, 100});
    e->SetSpin(5.0f);
    e->AddForce({9, 9});
    e->ApplyForces(1.0f);
    e->Move(world(), 1.0f);
    EXPECT_EQ(e->GetSegmentAt(7.0f), (Segment{0, 0, 10, 20}));
    EXPECT_EQ(e->GetSegments().size(), 1u);
    EXPECT_EQ(e->GetCircle(), Circle());
    EXPECT_EQ(e->GetForce(), Vec2());
    EXPECT_EQ(e->GetSpin(), 0.0f);
    EXPECT_EQ(e->GetOwner(), -1);
    EXPECT_EQ(e->IsStatic(), 1);
  }
  EXPECT_EQ(w.GetPosition(), Vec2(5, 10));
  // A drain's position is the place passed to its constructor, not the middle of its segment, (5,
  // 10), as for a wall.
  EXPECT_EQ(d.GetPosition(), Vec2(5, -380));
  EXPECT_EQ(w.GetMaterial(), Material::kWall);
  EXPECT_EQ(d.GetMaterial(), Material::kPinball);
}

// Rules 1 and 2 charge flat amounts, rule 5 the whole score. The figures for 3 and 4 are a half
// and a tenth, cut towards zero to multiples of 5 and 10: 1237 gives 615 and 120. Under rule 4 a
// score of 45 gives 0, still recorded as a penalty, while rules 0 and 6 record none.
TEST_F(WallsTest, DrainChargesItsPlayerByRule) {
  struct Case {
    int32_t rule;
    int32_t score;
    int32_t charged;  // -99 for no charge at all
  } cases[] = {
      {1, 100, 5000}, {2, 100, 500},
      {3, 1237, 615}, {4, 1237, 120}, {4, 45, 0},
      {3, -1237, -615}, {4, -1237, -120},  // truncation towards zero
      {5, 777, 777}, {5, -20, -20},
      {0, 1000, -99}, {6, 1000, -99},
  };
  for (const Case& c : cases) {
    PenaltyRule(c.rule);
    // The cases share one world and one recorder, so scores and records are cleared before each;
    // otherwise the counts of one would fail from the second case on.
    for (int32_t& points : world().scores) points = 0;
    world().scores[3] += c.score;
    Recorded() = EventRecord{};
    Drain d(0, 0, 10, 0, 7, -380, 3);
    Pinball p(5, 0, true);
    d.OnCollision(world(), &p);
    ASSERT_EQ(Recorded().CountSounds(6), 1);
    if (c.charged == -99) {
      EXPECT_TRUE(Recorded().penalties.empty()) << "rule " << c.rule;
    } else {
      ASSERT_EQ(Recorded().penalties.size(), 1u) << "rule " << c.rule;
      EXPECT_EQ(Recorded().penalties[0].player, 3);
      EXPECT_EQ(Recorded().penalties[0].points, c.charged) << "rule " << c.rule << " score " << c.score;
      EXPECT_EQ(Recorded().penalties[0].place, Vec2(7, -380));
    }
    EXPECT_EQ(std::fabs(p.spin), 24.0f);
  }
}

TEST_F(WallsTest, DrainIgnoresEverythingButPinballs) {
  // Rule 1 charges 5000 whatever the score, so an empty penalty list must come from the other
  // body's type.
  PenaltyRule(1);
  Drain d(0, 0, 10, 0, 7, -380, 3);
  for (int32_t type : {kFlipper, kBumper, kBoid, kGremlin, kGenerator, kCWall, kWall}) {
    FakeBody other(type, 2);
    d.OnCollision(world(), &other);
  }
  EXPECT_TRUE(Recorded().penalties.empty());
  EXPECT_TRUE(Recorded().sounds.empty());
}

TEST_F(WallsTest, TrainWallPaysItsFirstHitterOncePerCooldown) {
  CWall w(0, 0, 10, 0, 3.0f);
  Pinball a(0, 0, true), b(0, 0, true), unowned(0, 0, true);
  a.owner = 1;
  b.owner = 2;
  w.OnCollision(world(), &a);
  w.Move(world(), 1.0f);
  w.OnCollision(world(), &b);
  EXPECT_EQ(w.owner, 1);
  ASSERT_EQ(Recorded().awards.size(), 1u);
  EXPECT_EQ(Recorded().awards[0].player, 1);
  EXPECT_EQ(Recorded().awards[0].points, 500);
  EXPECT_EQ(Recorded().CountSounds(12), 1);
  EXPECT_TRUE(w.IsCoolingDown());
  EXPECT_EQ(w.GetRenderInfo().frame, 1);

  w.Move(world(), 2.5f);  // cooldown runs out, not below 0
  EXPECT_EQ(w.cooldown, 0.0f);
  EXPECT_FALSE(w.IsCoolingDown());
  // With the cooldown over, a ball without an owner still takes the wall, setting its owner to -1,
  // but earns no award.
  w.OnCollision(world(), &unowned);
  EXPECT_EQ(w.owner, -1);
  EXPECT_EQ(Recorded().awards.size(), 1u);
  EXPECT_EQ(w.GetRenderInfo().colourFrom, -1);

  FakeBody boid(kBoid, 4);
  CWall fresh(0, 0, 0, 0);
  fresh.OnCollision(world(), &boid);
  EXPECT_FALSE(fresh.IsCoolingDown());
}

TEST_F(WallsTest, TrainWallMotionAndForces) {
  CWall w(1, 2, 10, -20);
  w.AddForce({1, 1});
  w.SetSteering({2, 0});
  // Force and steering are summed, then scaled by time: (3, 1) * 0.5 adds (1.5, 0.5) to the
  // starting velocity (10, -20).
  w.ApplyForces(0.5f);
  EXPECT_EQ(w.velocity, Vec2(11.5f, -19.5f));
  w.ClearForces();
  EXPECT_EQ(w.force, Vec2());
  EXPECT_EQ(w.steering, Vec2());
  w.Move(world(), 0.5f);
  EXPECT_EQ(w.position, Vec2(6.75f, -7.75f));
  // Position plus velocity times time, with the radius first: 6.75 + 11.5 and -7.75 - 19.5.
  EXPECT_EQ(w.GetCircleAt(1.0f), (Circle{8.0f, 18.25f, -27.25f}));
  EXPECT_EQ(w.GetCircleAt(0.0f), w.GetCircle());
  EXPECT_TRUE(w.GetSegmentAt(0.0f).IsNone());
}

TEST_F(WallsTest, TrainWallRecordLengthsAndByteExactRoundTrip) {
  for (int32_t owner : {-1, 0, 6}) {
    CWall w(3.5f, -4.5f, 7.0f, 8.0f);
    w.cooldown = 1.25f;
    w.leader = 2;
    w.follower = -1;
    w.owner = owner;
    w.blend = 0.75f;
    // Byte 22 holds the owner and ends the record when that is -1, stored as 255; otherwise four
    // more bytes follow.
    const int32_t length = owner == -1 ? 23 : 27;
    uint8_t bytes[CWall::kMaxRecord + 4] = {};
    ASSERT_EQ(w.WriteState(bytes), length);
    EXPECT_EQ(bytes[22], owner == -1 ? 255 : owner);
    EXPECT_EQ(CWall::RecordLength(bytes, sizeof bytes), length);
    EXPECT_EQ(CWall::RecordLength(bytes, static_cast<size_t>(length) - 1), -1);
    // Five bytes stop short of the owner byte, on which the length depends.
    EXPECT_EQ(CWall::RecordLength(bytes, 5), -1);

    CWall r(0, 0, 0, 0);
    EXPECT_EQ(r.ReadState(bytes), length);
    EXPECT_EQ(r.leader, 2);
    EXPECT_EQ(r.follower, -1);
    uint8_t again[CWall::kMaxRecord + 4] = {};
    ASSERT_EQ(r.WriteState(again), length);
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + length), std::vector<uint8_t>(again, again + length));
  }
  // Reader and length agree on every owner byte; the owner is sign-extended.
  for (int owner = 0; owner < 256; ++owner) {
    uint8_t bytes[CWall::kMaxRecord] = {};
    bytes[22] = static_cast<uint8_t>(owner);
    CWall r(0, 0, 0, 0);
    ASSERT_EQ(r.ReadState(bytes), CWall::RecordLength(bytes, sizeof bytes)) << owner;
    // Byte 255 reads back as -1, and 200 as -56.
    EXPECT_EQ(r.owner, static_cast<int32_t>(static_cast<int8_t>(owner)));
  }
}

}  // namespace
}  // namespace QUILO::testing
