/*
 * Checks RandomStream against a linear congruential generator computed alongside it, and that each
 * stream keeps its own state.
 */
#include "core/random.h"

#include <gtest/gtest.h>

namespace QUILO {
namespace {

TEST(GameRandomTest, Seed12345DrawsTheKnownSequence) {
  RandomStream random(12345);
  // state * 214013 + 2531011, then bits 16..30.
  uint32_t state = 12345;
  for (int i = 0; i < 1000; ++i) {
    // Must wrap modulo 2^32, hence the unsigned state.
    state = state * 214013u + 2531011u;
    // First draw: 2644521496 >> 16 is 40352, and masking off bit 15 leaves 7584.
    const int32_t expected = static_cast<int32_t>((state >> 16) & 0x7FFF);
    const int32_t got = random.Next();
    ASSERT_EQ(got, expected) << "draw " << i;
    ASSERT_EQ(random.State(), state) << "draw " << i;
    if (i == 0) {
      EXPECT_EQ(got, 7584);
    }
    ASSERT_GE(got, 0);
    ASSERT_LE(got, 32767);
  }
}

TEST(GameRandomTest, ReseedingRepeatsAndStreamsAreApart) {
  RandomStream random;
  const int a = random.Next(), b = random.Next();
  RandomStream other;
  // A default stream starts as if seeded with 1: 214013 + 2531011 = 2745024, and >> 16 gives 41.
  random.Seed(1);
  EXPECT_EQ(random.Next(), a);
  EXPECT_EQ(other.Next(), a);  // drawing from one moves no other
  EXPECT_EQ(random.Next(), b);
  EXPECT_EQ(a, 41);  // the classic first draw after seed 1
}

}  // namespace
}  // namespace QUILO
