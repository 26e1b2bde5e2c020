/*
 * Checks one pinball's movement, collision, drain, rendering and record code by setting its public
 * fields, making one call and reading the fields back. The collision tests pick a rule through the
 * world's settings first, since OnCollision takes its branch from there. Most pinballs live on the
 * stack, outside the registry; the match-ending test needs registered ones, because the end
 * depends on how many stay alive. The record tests run WriteState, RecordLength and ReadState
 * against each other, so a change of layout has to reach all three.
 */
#include "sim/entities/pinball.h"
#include "sim/match/world.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/sim/fake_body.h"
#include "tests/sim/events_recorder.h"
#include "tests/sim/sim_fixture.h"

namespace QUILO::testing {
namespace {

class PinballTest : public SimTest {
 protected:
  void SetUp() override {
    SimTest::SetUp();
    RecordEvents(world());
  }
  // Replaces the whole settings with a fresh four-player match, so nothing from an earlier call
  // carries over. Drain rule 0 removes the pinball and 1 returns it; the ownership values are
  // spelled out in OwnershipByRule.
  void Rules(int32_t ownership, int32_t drain) {
    MatchSettings m = PlainMatch(4);
    m.ownershipRule = ownership;
    m.drainRule = drain;
    world().settings = m;
  }
};

TEST_F(PinballTest, SpinIsCutThenCurvesThenDecays) {
  struct Case {
    float spin;
    float dt;
    float spinAfter;
  } cases[] = {
      {30.0f, 0.01f, 24.0f - 0.001f},   // cut to 24 first
      {-30.0f, 0.01f, -24.0f + 0.001f},
      {24.0f, 0.0f, 24.0f},             // exactly 24 is left
      {-0.05f, 1.0f, 0.0f},             // stops at 0, does not overshoot
      {0.05f, 1.0f, 0.0f},
      {0.0f, 1.0f, 0.0f},
  };
  // Decay is 0.1 per second towards zero: 24 over 0.01 s loses 0.001. A spin of -0.05 over a full
  // second would land on +0.05 if the step were not stopped at 0.
  for (const Case& c : cases) {
    Pinball p(0, 0, true);
    p.spin = c.spin;
    p.velocity = {100.0f, 0.0f};
    p.Move(world(), c.dt);
    EXPECT_FLOAT_EQ(p.spin, c.spinAfter) << "spin " << c.spin;
    // The path bends by the cut spin, not the raw one.
    const float a = c.dt * std::fmax(-24.0f, std::fmin(24.0f, c.spin)) * 0.003f;
    EXPECT_FLOAT_EQ(p.velocity.x, 100.0f * std::cos(a));
    EXPECT_FLOAT_EQ(p.velocity.y, -100.0f * std::sin(a));
  }
}

TEST_F(PinballTest, MoveAdvancesFirstAndCurvesWithBothRowsSubtracting) {
  Pinball p(10, 20, true);
  p.spin = 10.0f;
  p.velocity = {30.0f, 40.0f};
  p.Move(world(), 0.5f);
  // 10 + 0.5 * 30 = 25, so the step uses the velocity from before the bend. Bending first would
  // give about 24.7.
  EXPECT_FLOAT_EQ(p.position.x, 25.0f);
  EXPECT_FLOAT_EQ(p.position.y, 40.0f);
  const float a = 0.5f * 10.0f * 0.003f;
  EXPECT_FLOAT_EQ(p.velocity.x, std::cos(a) * 30.0f - std::sin(a) * 40.0f);
  // Both sine terms are negative, so the speed is not kept: 50 going in comes out near 49.3.
  EXPECT_FLOAT_EQ(p.velocity.y, std::cos(a) * 40.0f - std::sin(a) * 30.0f);

  Pinball still(0, 0, true);
  still.spin = 0.0f;
  still.velocity = {3.0f, -7.0f};
  still.Move(world(), 0.3f);
  // Exact comparison works here because a zero angle gives a cosine of exactly 1 and a sine of
  // exactly 0.
  EXPECT_EQ(still.velocity, Vec2(3.0f, -7.0f));
}

TEST_F(PinballTest, AngleWrapsAbove360Only) {
  Pinball p(0, 0, true);
  p.angle = 359.0f;
  p.spin = 3.1f;  // 3 after a second of decay
  p.Move(world(), 1.0f);
  // 359 + 3 = 362 wraps to 2. Turning by the spin from before the decay would give 2.1.
  EXPECT_NEAR(p.angle, 2.0f, 1e-4f);
  Pinball q(0, 0, true);
  q.angle = -5.0f;
  q.spin = -1.1f;
  q.Move(world(), 1.0f);
  // -5 - 1 stays at -6; a negative angle is not brought up to 354.
  EXPECT_NEAR(q.angle, -6.0f, 1e-4f);
}

TEST_F(PinballTest, OwnershipByRule) {
  FakeBody flipper(kFlipper, 3);
  struct Case {
    int32_t rule;
    int32_t ownerBefore;
    int32_t ownerAfter;
  } cases[] = {
      {0, -1, 3}, {0, 5, 3},    // always taken
      {1, -1, 3}, {1, 5, 5},    // only when unowned
      {2, -1, -1}, {2, 5, 5},   // never
  };
  for (const Case& c : cases) {
    Rules(c.rule, 1);
    Pinball p(0, 0, true);
    p.owner = c.ownerBefore;
    p.OnCollision(world(), &flipper);
    EXPECT_EQ(p.owner, c.ownerAfter) << "rule " << c.rule << " owner " << c.ownerBefore;
    if (c.ownerAfter != c.ownerBefore) {
      EXPECT_EQ(p.previousOwner, c.ownerBefore);
      EXPECT_EQ(p.claimed, 1.0f);
    }
    // Holds for an owner that was merely kept as well, such as 5 under rule 2.
    if (p.owner != -1) {
      EXPECT_EQ(p.blend, 1.0f);
    }
  }
}

TEST_F(PinballTest, OwnedPinballsSpreadTheirOwnerUnderEveryRule) {
  for (int32_t rule : {0, 1, 2}) {
    Rules(rule, 1);
    Pinball a(0, 0, true), b(30, 0, true), c(60, 0, true);
    a.owner = 4;
    // The handler is called directly, without any overlap test, so the distance between the two
    // does not matter.
    b.OnCollision(world(), &a);
    EXPECT_EQ(b.owner, 4);
    Pinball unowned(90, 0, true);
    c.OnCollision(world(), &unowned);
    EXPECT_EQ(c.owner, -1);
    EXPECT_EQ(c.claimed, 0.0f);
    a.OnCollision(world(), &c);  // an owned one keeps its owner
    EXPECT_EQ(a.owner, 4);
  }
}

TEST_F(PinballTest, DrainReturnsThePinballTowardsTheCentre) {
  FakeBody drain(kDrain, -1, {300.0f, -40.0f});
  for (int32_t rule : {0, 2}) {
    Rules(rule, 1);
    Pinball p(290, -50, true);
    p.owner = 2;
    p.previousOwner = 1;
    p.OnCollision(world(), &drain);
    EXPECT_TRUE(p.IsAlive());
    EXPECT_EQ(p.position, Vec2(300.0f, -40.0f));
    // The new velocity is the drain's position negated, which points at the origin and would cover
    // the distance in one second.
    EXPECT_EQ(p.velocity, Vec2(-300.0f, 40.0f));
    EXPECT_GE(p.spin, 0.0f);
    EXPECT_LE(p.spin, 12.0f);
    // Rule 2 keeps every owner, also through a drain.
    EXPECT_EQ(p.owner, rule == 2 ? 2 : -1);
  }
}

TEST_F(PinballTest, DrainOrGremlinUnderTheKillRuleRemovesAndLastOneEndsTheMatch) {
  Rules(0, 0);
  registry().AddPinball(Pinball(-200, 0, true));
  registry().AddPinball(Pinball(200, 0, true));
  FakeBody drain(kDrain, -1, {0.0f, -380.0f});
  FakeBody gremlin(kGremlin, -1);
  registry().Pinballs()[0].OnCollision(world(), &drain);
  EXPECT_FALSE(registry().Pinballs()[0].IsAlive());
  // The second pinball is still alive, so the first loss must not end the match.
  EXPECT_TRUE(Recorded().ends.empty());
  registry().Pinballs()[1].OnCollision(world(), &gremlin);
  EXPECT_FALSE(registry().Pinballs()[1].IsAlive());
  ASSERT_EQ(Recorded().ends.size(), 1u);
  EXPECT_EQ(Recorded().ends[0], kEndNoPinball);

  // A gremlin under a returning rule does nothing.
  Rules(0, 1);
  Pinball p(0, 0, true);
  p.OnCollision(world(), &gremlin);
  EXPECT_TRUE(p.IsAlive());
}

TEST_F(PinballTest, ReviveAndRender) {
  Pinball p(5, 6, false);
  p.velocity = {1, 1};
  p.Revive(3);
  EXPECT_TRUE(p.IsAlive());
  EXPECT_EQ(p.owner, 3);
  EXPECT_EQ(p.velocity, Vec2());
  // Set after Revive so that the two render colours differ and a swap of them would show.
  p.previousOwner = 1;
  p.radius = 15.0f;
  p.angle = 0.5f;
  const RenderInfo r = p.GetRenderInfo();
  EXPECT_EQ(r.x, 5.0f);
  EXPECT_EQ(r.y, 6.0f);
  EXPECT_EQ(r.angle, 0.5f);
  EXPECT_EQ(r.width, 30.0f);
  EXPECT_EQ(r.height, 30.0f);
  EXPECT_EQ(r.colourFrom, 1);
  EXPECT_EQ(r.colourTo, 3);
  EXPECT_EQ(r.sheetWidth, 512);
  EXPECT_EQ(r.cellHeight, 256);
  EXPECT_EQ(p.GetCircleAt(0.0f), p.GetCircle());
  EXPECT_TRUE(p.GetSegmentAt(1.0f).IsNone());
  EXPECT_TRUE(p.GetSegments().empty());
}

TEST_F(PinballTest, RecordLengthsAndByteExactRoundTrip) {
  struct Case {
    bool alive;
    int32_t owner;
    // One byte when dead, since only the flag is sent. Alive, the owner byte at offset 25 closes
    // the 26-byte form, and an owner adds four bytes more.
    int32_t length;
  } cases[] = {{false, 2, 1}, {true, -1, 26}, {true, 0, 30}, {true, 7, 30}};
  for (const Case& c : cases) {
    Pinball p(12.5f, -7.25f, c.alive);
    p.angle = 3.5f;
    p.velocity = {-11.0f, 22.0f};
    p.spin = -4.0f;
    p.owner = c.owner;
    p.claimed = 1.0f;
    uint8_t bytes[Pinball::kMaxRecord + 4] = {};
    ASSERT_EQ(p.WriteState(bytes), c.length);
    if (!c.alive) {
      EXPECT_EQ(bytes[0], 0);
    }
    EXPECT_EQ(Pinball::RecordLength(bytes, sizeof bytes), c.length);
    EXPECT_EQ(Pinball::RecordLength(bytes, static_cast<size_t>(c.length)), c.length);
    // One byte short must give -1, so that a caller never reads past a truncated buffer.
    EXPECT_EQ(Pinball::RecordLength(bytes, static_cast<size_t>(c.length) - 1), -1);

    Pinball q(0, 0, true);
    // Values unlike those of the source, so the checks below notice if reading touches them.
    q.previousOwner = 5;
    q.radius = 20.0f;
    EXPECT_EQ(q.ReadState(bytes), c.length);
    uint8_t again[Pinball::kMaxRecord + 4] = {};
    ASSERT_EQ(q.WriteState(again), c.length);
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + c.length),
              std::vector<uint8_t>(again, again + c.length));
    // What the record does not carry stays as it was.
    EXPECT_EQ(q.previousOwner, 5);
    EXPECT_EQ(q.radius, 20.0f);
  }
  EXPECT_EQ(Pinball::RecordLength(nullptr, 0), -1);
}

TEST_F(PinballTest, RecordLengthAgreesWithTheReaderForEveryFlagAndOwnerByte) {
  // The network layer splits a snapshot by RecordLength and then reads: the
  // two must agree on every byte a peer could send.
  for (int alive = 0; alive < 256; alive += 1) {
    // Flags 0 and 1 meet all 256 owner bytes; the other flags meet six each (0, 51, 102, 153, 204,
    // 255), which keeps the loop short.
    for (int owner = 0; owner < 256; owner += (alive == 0 || alive == 1) ? 1 : 51) {
      uint8_t bytes[Pinball::kMaxRecord] = {};
      bytes[0] = static_cast<uint8_t>(alive);
      bytes[25] = static_cast<uint8_t>(owner);
      Pinball p;
      const int32_t length = Pinball::RecordLength(bytes, sizeof bytes);
      ASSERT_EQ(p.ReadState(bytes), length) << alive << " " << owner;
      // Any nonzero flag byte is stored as 1, not as the raw value.
      EXPECT_EQ(p.alive, alive != 0 ? 1 : 0);
    }
  }
}

}  // namespace
}  // namespace QUILO::testing
