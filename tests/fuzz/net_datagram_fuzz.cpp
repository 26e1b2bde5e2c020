// libFuzzer target: hostile datagrams into a long-lived host and client.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "tests/fuzz/net_datagram_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static QUILO::fuzz::NetFuzzWorld world;
  world.Feed(data, size);
  // An index from a datagram that reached the game unchecked.
  if (world.Faults() != 0) std::abort();
  return 0;
}
