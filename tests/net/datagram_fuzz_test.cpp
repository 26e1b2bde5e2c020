// Hostile datagrams through the fuzz target's own entry, under the normal
// build: random bytes, and valid messages with their lengths and indices
// bent. Nothing may crash, read outside a datagram or reach the game with
// an index out of range; the pair must still play afterwards.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "tests/fuzz/net_datagram_entry.h"

namespace QUILO::fuzz {
namespace {

TEST(DatagramFuzzTest, RandomAndBentDatagramsAreSurvived) {
  NetFuzzWorld world;
  std::mt19937 rng(20061);
  auto byte = [&] { return static_cast<uint8_t>(rng()); };
  const uint8_t types[] = {msg::Snapshot,  msg::WideSnapshot, msg::WideSnapshot | ReliableFlag,
                           msg::Announce,  msg::JoinReply,    msg::Begin,
                           msg::Score,     msg::End,          msg::FlipperInput,
                           msg::KeepAlive, msg::Wake,         msg::JoinRequest,
                           msg::Leave,     msg::Start,        msg::Start | AckFlag,
                           msg::Score | AckFlag, msg::Channel, msg::AnnounceRunning,
                           msg::JoinRunning, msg::CatchUp,   msg::Seat,
                           msg::CatchUp | AckFlag};
  for (int i = 0; i < 20000; ++i) {
    std::vector<uint8_t> in;
    in.push_back(byte());
    if (i % 2 == 0) {
      // Raw noise of any length, over the limit too.
      in.resize(1 + rng() % 1100);
      for (size_t k = 1; k < in.size(); ++k) in[k] = byte();
    } else {
      // A few well-formed headers with payloads of random, often wrong, lengths.
      const int messages = 1 + static_cast<int>(rng() % 4);
      for (int k = 0; k < messages; ++k) {
        const uint8_t type = types[rng() % std::size(types)];
        in.push_back(type);
        if (IsReliable(type)) {
          // Mostly sequence numbers the receivers will take.
          const uint32_t seq = rng() % 4 == 0 ? rng() : 1 + rng() % 64;
          for (int b = 0; b < 4; ++b) in.push_back(static_cast<uint8_t>(seq >> (8 * b)));
        }
        // Lengths near the right ones: those of a Start of any size, a
        // CatchUp of any arena, and the new small messages.
        const size_t near[] = {FixedPayloadLength(type) + 56 + 4 * (rng() % 8), 18 + 8 * (4 + 2 * (rng() % 3)),
                               5, 8, 12, 63};
        const size_t len = rng() % 3 == 0 ? rng() % 256 : near[rng() % std::size(near)];
        if (HasLengthByte(type) && !IsAck(type)) in.push_back(static_cast<uint8_t>(len));
        const size_t payload = in.size();
        for (size_t b = 0; b < len % 256; ++b) in.push_back(byte());
        // A wide part mostly names an entity of the list, or one just past it.
        if (type == msg::WideSnapshot && len % 256 >= 6 && rng() % 4 != 0) {
          const uint16_t first = static_cast<uint16_t>(rng() % 310);
          in[payload + 4] = static_cast<uint8_t>(first);
          in[payload + 5] = static_cast<uint8_t>(first >> 8);
        }
      }
    }
    world.Feed(in.data(), in.size());
  }
  EXPECT_EQ(world.Faults(), 0);
  EXPECT_GT(world.PlayingFeeds(), 15000);  // the noise met a running match, not a closed door
  EXPECT_GT(world.JoinedFeeds(), 5000);    // and a machine that joined it as it ran

  // Still a working pair: a flipper press from the client reaches the host.
  int pressed = 0;
  world.Host().Hooks().flipperCommand = [&](uint8_t p, uint8_t side, bool down) {
    if (p == 1 && side == 0 && down) ++pressed;
  };
  const uint8_t none[1] = {0};
  world.Feed(none, 1);
  world.Client().SendFlipperInput(0x10, 255);
  for (int i = 0; i < 3; ++i) world.Feed(none, 1);
  EXPECT_EQ(pressed, 1);
}

}  // namespace
}  // namespace QUILO::fuzz
