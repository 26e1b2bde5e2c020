// The replication records of bumpers, generators, boids, gremlins and
// explosions: exact lengths in every form, byte-exact round trips, and the
// length a receiver can tell from a partial buffer.
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/bytes.h"
#include "tests/sim/things_fixture.h"

namespace QUILO::testing {
namespace {

using RecordsTest = ThingsTest;

// Hides the entity class behind plain functions, so one loop can test all five classes. Order
// matters in use: rewrite shows what was received only after read has run on the same entity.
struct RecordCase {
  std::string name;
  int32_t length;
  std::function<int32_t(uint8_t*)> write;       // the source entity's WriteState
  std::function<int32_t(const uint8_t*)> read;  // a fresh entity's ReadState
  std::function<int32_t(uint8_t*)> rewrite;     // that fresh entity's WriteState
  int32_t (*recordLength)(const uint8_t*, size_t);
};

template <class T>
RecordCase Case(std::string name, int32_t length, T source, T blank) {
  // Shared pointers let read and rewrite work on one entity. Captured by value, each lambda would
  // hold its own copy and rewrite would send the blank. Copies of the case made while filling the
  // vector keep sharing it too.
  auto src = std::make_shared<T>(std::move(source));
  auto dst = std::make_shared<T>(std::move(blank));
  return {std::move(name),
          length,
          [src](uint8_t* out) { return src->WriteState(out); },
          [dst](const uint8_t* in) { return dst->ReadState(in); },
          [dst](uint8_t* out) { return dst->WriteState(out); },
          &T::RecordLength};
}

TEST_F(RecordsTest, EveryFormHasItsLengthAndSurvivesARoundTrip) {
  Bumper idleBumper(1, 2, false, 1, false);
  Bumper unowned(10.5f, -20.25f, true, 2, true);
  unowned.velocity = {3, 4};
  unowned.home = {7, 8};
  // Copied once velocity and home are set, so the two forms differ only in owner and blend, and
  // the owned one is four bytes longer.
  Bumper owned = unowned;
  owned.owner = 6;
  owned.blend = 0.375f;

  Generator generator(1.5f, -2.5f);
  generator.velocity = {0.25f, 9};
  generator.stage = 2;
  generator.hits = 11;
  Generator ownedGenerator = generator;
  ownedGenerator.owner = 0;
  ownedGenerator.blend = 0.5f;

  Boid idleBoid(0, 0, 1, 0, 0);
  Boid boid(5, 6, 3, 4, 1);
  boid.Launch(-1, 2);
  boid.life = 4.5f;
  Boid ownedBoid = boid;
  ownedBoid.owner = 7;
  ownedBoid.blend = 0.125f;

  Gremlin idleGremlin(0, 0, -1, 0);
  idleGremlin.active = 0;
  Gremlin gremlin(-30, 40, 3, 2);
  gremlin.velocity = {-1, 2};
  gremlin.fuse = 0.75f;
  Gremlin untargeted = gremlin;
  // Having no target does not shorten the record; it stays at 22 bytes.
  untargeted.target = -1;

  Explosion idleExplosion(3, 4);
  Explosion blast(3, 4);
  blast.Detonate(world(), -7, 9);
  blast.Fade();

  // Blanks start out unlike their sources. The bumper out of play is read into one that is in
  // play, so its rewrite is one byte long only if reading took it out. Idle boids and explosions
  // still send four bytes.
  std::vector<RecordCase> cases = {
      Case("bumper out of play", 1, idleBumper, Bumper(0, 0, false, 1, true)),
      Case("bumper unowned", 26, unowned, Bumper(0, 0, false, 1, false)),
      Case("bumper owned", 30, owned, Bumper(0, 0, false, 1, false)),
      Case("generator unowned", 27, generator, Generator(0, 0)),
      Case("generator owned", 31, ownedGenerator, Generator(0, 0)),
      Case("boid idle", 4, idleBoid, Boid(0, 0, 1, 0, 0)),
      Case("boid unowned", 25, boid, Boid(0, 0, 1, 0, 0)),
      Case("boid owned", 29, ownedBoid, Boid(0, 0, 1, 0, 0)),
      Case("gremlin out of play", 1, idleGremlin, Gremlin(0, 0, -1, 0)),
      Case("gremlin", 22, gremlin, Gremlin(0, 0, -1, 0)),
      Case("gremlin without prey", 22, untargeted, Gremlin(0, 0, 5, 0)),
      Case("explosion idle", 4, idleExplosion, Explosion(0, 0)),
      Case("explosion live", 12, blast, Explosion(0, 0)),
  };

  for (RecordCase& c : cases) {
    SCOPED_TRACE(c.name);
    uint8_t first[64];
    uint8_t second[64];
    // The two fills differ, so a byte inside the record that WriteState leaves unset fails the
    // comparison at the end.
    std::memset(first, 0xAB, sizeof first);
    std::memset(second, 0xCD, sizeof second);
    ASSERT_EQ(c.write(first), c.length);
    EXPECT_EQ(first[c.length], 0xAB) << "writes past its length";
    EXPECT_EQ(c.recordLength(first, sizeof first), c.length);
    EXPECT_EQ(c.recordLength(first, static_cast<size_t>(c.length)), c.length);
    // For the one-byte forms this already asks about an empty buffer.
    EXPECT_EQ(c.recordLength(first, static_cast<size_t>(c.length - 1)), -1);
    EXPECT_EQ(c.recordLength(first, 0), -1);
    EXPECT_EQ(c.recordLength(nullptr, sizeof first), -1);
    ASSERT_EQ(c.read(first), c.length);
    ASSERT_EQ(c.rewrite(second), c.length);
    EXPECT_EQ(std::memcmp(first, second, static_cast<size_t>(c.length)), 0);
  }
}

TEST_F(RecordsTest, FieldsSitAtTheirOffsets) {
  Bumper b(1, 2, false, 1, true);
  b.owner = -1;
  uint8_t out[32];
  b.WriteState(out);
  EXPECT_EQ(out[0], 1);
  EXPECT_EQ(GetF32(out + 1), 1.0f);
  // Home was never set here, so it comes from the constructor's position.
  EXPECT_EQ(GetF32(out + 21), 2.0f) << "home y";
  // Nobody, -1, travels as the single byte 255.
  EXPECT_EQ(out[25], 255);

  Generator g(4, 5);
  g.owner = 3;
  g.blend = 0.25f;
  g.WriteState(out);
  EXPECT_EQ(GetF32(out + 2), 4.0f);
  EXPECT_EQ(GetF32(out + 14), 5.0f) << "the position is sent twice";
  EXPECT_EQ(out[26], 3);
  EXPECT_EQ(GetF32(out + 27), 0.25f);
  // Only the second copy of the position is read.
  PutF32(out + 2, 99.0f);
  // Starts at the origin, so (4, 5) can only come from the record: x from offset 10 and y from 14,
  // not the 99 just put at offset 2.
  Generator copy(0, 0);
  copy.ReadState(out);
  EXPECT_EQ(copy.GetPosition(), Vec2(4, 5));
}

TEST_F(RecordsTest, OwnerByteThatNamesNoPlayerReadsAsNobody) {
  Boid b(0, 0, 1, 0, 0);
  b.Launch(2, 0);
  uint8_t out[32];
  ASSERT_EQ(b.WriteState(out), 29);
  // The owner byte is the last of the 25-byte unowned form; any value but 255 announces four more
  // bytes. Those must be consumed even when the owner is rejected, or the next record in a
  // snapshot would be read four bytes too early.
  out[24] = 200;
  Boid copy(0, 0, 1, 0, 0);
  EXPECT_EQ(copy.ReadState(out), 29) << "the length still follows the byte";
  EXPECT_EQ(copy.GetOwner(), -1);
}

}  // namespace
}  // namespace QUILO::testing
