/*
 * Checks a flipper's geometry, its swing between the rest and raised angles, the sound of a press
 * and its replicated record. Press and Release only choose the direction; Move turns the flipper,
 * and GetSegmentAt predicts the blade ahead without turning it. Blade ends are looked up by table
 * index, so expected positions go through FlipperTableIndex rather than exact trigonometry. Sounds
 * are read through the shared recorder, which has to be pointed at the test's world first.
 */
#include "sim/entities/flipper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/sim/events_recorder.h"
#include "tests/sim/sim_fixture.h"

namespace QUILO::testing {
namespace {

class FlipperTest : public SimTest {
 protected:
  // The record is static and outlives a test, so it is cleared here. Doing this after the base
  // set-up also drops whatever that may have noted.
  void SetUp() override {
    SimTest::SetUp();
    RecordEvents(world());
  }
};

// The table has 720 steps to a turn, and an angle goes to the nearest one: index = angle * 360 /
// pi, wrapped into 0 to 719. So 0.004 gives 0.46 and index 0, 0.005 gives 0.57 and index 1, and
// -0.005 rounds to -1, which wraps to 719. NaN and infinity have no nearest step and must give 0.
TEST_F(FlipperTest, AngleToTableIndex) {
  struct Case {
    float angle;
    int32_t index;
  } cases[] = {
      {-kPi / 2.0f, 540}, {kTwoPi, 0}, {0.004f, 0}, {0.005f, 1}, {0.0f, 0},
      {kPi, 360}, {-0.004f, 0}, {-0.005f, 719}, {2.0f * kTwoPi, 0}, {-kTwoPi - kPi, 360},
      {NAN, 0}, {INFINITY, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FlipperTableIndex(c.angle), c.index) << c.angle;
  }
  // Scaled to steps, these no longer fit an int32_t, and converting such a float directly is
  // undefined in C++. Only a valid index is asked for, since floats this large are too coarse to
  // hold a meaningful angle.
  for (float huge : {1.0e30f, -1.0e30f, 3.0e9f, 3.0e38f, -3.0e38f}) {
    const int32_t i = FlipperTableIndex(huge);
    EXPECT_TRUE(i >= 0 && i < kFlipperTableSize) << huge;
  }
  EXPECT_EQ(FlipperCosine(0), 1.0f);
  EXPECT_FLOAT_EQ(FlipperSine(180), std::sin(kPi / 2.0f));
  EXPECT_FLOAT_EQ(FlipperCosine(540), std::cos(540 * (kPi / 360.0f)));
}

// The sides mirror each other: the left one rests at 2 pi - 0.5 + 1.0 and rises by adding 1.0, the
// right one rests at 1.0 + 0.5 + pi and rises by subtracting it. The speed passed in is positive
// for both; side 1 stores it negated, so its sign gives the direction of a raise.
TEST_F(FlipperTest, ConstructionBySide) {
  Flipper left(2, 10, 20, 1.0f, 0.5f, 8.0f, 0);
  EXPECT_FLOAT_EQ(left.restAngle, kTwoPi - 0.5f + 1.0f);
  EXPECT_FLOAT_EQ(left.raisedAngle, left.restAngle + 1.0f);
  EXPECT_EQ(left.angularSpeed, 8.0f);
  Flipper right(2, 10, 20, 1.0f, 0.5f, 8.0f, 1);
  EXPECT_FLOAT_EQ(right.restAngle, 1.0f + 0.5f + kPi);
  EXPECT_FLOAT_EQ(right.raisedAngle, right.restAngle - 1.0f);
  EXPECT_EQ(right.angularSpeed, -8.0f);
  EXPECT_EQ(right.currentAngle, right.restAngle);
  // The stored blade is unrotated, 50 long along x from the pivot, whatever the rest angle.
  EXPECT_EQ(right.blade, (Segment{10, 20, 60, 20}));
  EXPECT_EQ(right.GetSpin(), -8.0f);
  EXPECT_EQ(right.GetOwner(), 2);
  EXPECT_EQ(right.GetPosition(), Vec2(10, 20));
}

// The angles are compared exactly, because a step that would overshoot has to land on the target
// itself. IsMoving stays true for the step that arrives and turns false on the next one, which
// finds nothing left to turn.
TEST_F(FlipperTest, SwingStopsExactlyOnItsTargets) {
  for (int32_t side : {0, 1}) {
    Flipper f(0, 0, 0, 0.3f, 0.5f, 5.0f, side);
    const float dir = side == 1 ? -1.0f : 1.0f;
    // 0.01 short of raised with a 0.05 step: ends on raised.
    f.Press(world());
    f.currentAngle = f.raisedAngle - dir * 0.01f;
    f.Move(world(), 0.01f);
    EXPECT_EQ(f.currentAngle, f.raisedAngle) << "side " << side;
    EXPECT_TRUE(f.IsMoving());
    f.Move(world(), 0.01f);
    EXPECT_FALSE(f.IsMoving());
    EXPECT_EQ(f.currentAngle, f.raisedAngle);
    // A release reverses at once and falls back to rest.
    f.Release();
    // 5.0 a second for 0.1 s takes 0.5 off the raised angle. The full second after it would turn
    // by 5.0, so it must be cut off at rest.
    f.Move(world(), 0.1f);
    EXPECT_FLOAT_EQ(f.currentAngle, f.raisedAngle - dir * 0.5f);
    f.Move(world(), 1.0f);
    EXPECT_EQ(f.currentAngle, f.restAngle);
    EXPECT_TRUE(f.IsMoving());
    f.Move(world(), 1.0f);
    EXPECT_FALSE(f.IsMoving());
  }
}

TEST_F(FlipperTest, BladeAtRestIsTheRestBladeForEveryDt) {
  Flipper f(1, 100, -50, 0.0f, 0.5f, 10.0f, 0);
  const Segment rest = f.GetSegmentAt(0.0f);
  for (float dt : {0.0f, 0.016f, 1.0f, 100.0f}) {
    EXPECT_EQ(f.GetSegmentAt(dt), rest);
  }
  // The blade starts at the pivot and is 50 long at the table's angle.
  const int32_t i = FlipperTableIndex(f.restAngle);
  EXPECT_EQ(rest.x1, 100.0f);
  EXPECT_EQ(rest.y1, -50.0f);
  EXPECT_FLOAT_EQ(rest.x2, 100.0f + 50.0f * FlipperCosine(i));
  EXPECT_FLOAT_EQ(rest.y2, -50.0f + 50.0f * FlipperSine(i));
  // Pressed, the blade is predicted ahead without moving the flipper.
  f.pressed = 1;
  const Segment ahead = f.GetSegmentAt(0.05f);
  const int32_t j = FlipperTableIndex(f.restAngle + 0.5f);
  EXPECT_FLOAT_EQ(ahead.x2, 100.0f + 50.0f * FlipperCosine(j));
  EXPECT_EQ(f.currentAngle, f.restAngle);
}

// A second press while already held still sounds, at the pivot, and a press by itself does not
// change the angle: that waits for Move.
TEST_F(FlipperTest, EveryPressPlaysTheSound) {
  Flipper f(3, 7, 8, 0.0f, 0.5f, 10.0f, 0);
  f.Press(world());
  f.Press(world());
  EXPECT_EQ(f.pressed, 1);
  ASSERT_EQ(Recorded().CountSounds(10), 2);
  EXPECT_EQ(Recorded().sounds[1].place, Vec2(7, 8));
  EXPECT_EQ(f.currentAngle, f.restAngle);
}

TEST_F(FlipperTest, RenderAndRecord) {
  Flipper f(5, 7, 8, 0.0f, 0.5f, 10.0f, 1);
  f.currentAngle = 2.25f;
  const RenderInfo r = f.GetRenderInfo();
  EXPECT_EQ(r.texture, 1);
  EXPECT_EQ(r.angle, 2.25f);
  EXPECT_EQ(r.width, 100.0f);
  EXPECT_EQ(r.colourFrom, 5);
  EXPECT_EQ(r.colourTo, 5);

  // The record is five bytes: the press state, then the angle as a four-byte float. With only four
  // bytes at hand, RecordLength answers -1.
  for (uint8_t pressed : {0, 1}) {
    f.pressed = pressed;
    uint8_t bytes[8] = {};
    ASSERT_EQ(f.WriteState(bytes), 5);
    EXPECT_EQ(bytes[0], pressed);
    EXPECT_EQ(Flipper::RecordLength(bytes, 5), 5);
    EXPECT_EQ(Flipper::RecordLength(bytes, 4), -1);
    // Built with another owner, place and side, so the 2.25 it shows afterwards can only have come
    // from the record.
    Flipper g(0, 0, 0, 0.0f, 0.5f, 10.0f, 0);
    EXPECT_EQ(g.ReadState(bytes), 5);
    EXPECT_EQ(g.currentAngle, 2.25f);
    uint8_t again[8] = {};
    g.WriteState(again);
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 5), std::vector<uint8_t>(again, again + 5));
  }
  // Any non-zero press byte reads as pressed.
  const uint8_t odd[5] = {7, 0, 0, 0, 0};
  f.ReadState(odd);
  EXPECT_EQ(f.pressed, 1);
}

}  // namespace
}  // namespace QUILO::testing
