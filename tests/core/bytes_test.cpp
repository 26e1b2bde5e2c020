/*
 * Checks that ByteWriter and ByteReader agree on an unpadded little-endian layout, that a failed
 * read latches, and how player numbers map to bytes.
 */
#include "core/bytes.h"

#include <gtest/gtest.h>

#include "core/types.h"

namespace QUILO {
namespace {

TEST(BytesTest, LittleEndianRoundTrip) {
  uint8_t buf[32] = {};
  ByteWriter w(buf);
  w.U8(0xAB);
  w.U16(0x1234);
  w.I32(-2);
  w.F32(1.5f);
  ASSERT_EQ(w.Size(), 11);
  // Low byte first: -2 is 0xFFFFFFFE and 1.5f is 0x3FC00000; 1 + 2 + 4 + 4 bytes make 11.
  const uint8_t expected[] = {0xAB, 0x34, 0x12, 0xFE, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0xC0, 0x3F};
  for (int i = 0; i < 11; ++i) EXPECT_EQ(buf[i], expected[i]) << i;

  ByteReader r(buf, 11);
  EXPECT_EQ(r.U8(), 0xAB);
  EXPECT_EQ(r.U16(), 0x1234);
  EXPECT_EQ(r.I32(), -2);
  EXPECT_EQ(r.F32(), 1.5f);
  EXPECT_TRUE(r.Ok());
  EXPECT_EQ(r.Remaining(), 0u);
}

TEST(BytesTest, ReadPastEndIsStickyAndYieldsZero) {
  const uint8_t buf[3] = {1, 2, 3};
  ByteReader r(buf, 3);
  EXPECT_EQ(r.U16(), 0x0201);
  EXPECT_EQ(r.U32(), 0u);  // only one byte left
  EXPECT_FALSE(r.Ok());
  EXPECT_EQ(r.U8(), 0);  // stays failed even though a byte remains
  // The failed reads consumed nothing, so the offset still stands just after the U16.
  EXPECT_EQ(r.Offset(), 2u);
}

TEST(BytesTest, PlayerByteConvention) {
  EXPECT_EQ(PlayerToByte(-1), 255);
  EXPECT_EQ(PlayerToByte(7), 7);
  EXPECT_EQ(ByteToPlayer(255), -1);
  EXPECT_EQ(ByteToPlayer(3), 3);
  EXPECT_EQ(FlipperNumber(3, 1), 7);
}

}  // namespace
}  // namespace QUILO
