// libFuzzer target: hostile datagrams around the direct game query, into a
// long-lived host with an open lobby and a machine that lists it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "tests/fuzz/net_query_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static QUILO::fuzz::NetQueryWorld world;
  world.Feed(data, size);
  // An answer larger than its question, or a listed game that is no game.
  if (world.Faults() != 0) std::abort();
  return 0;
}
