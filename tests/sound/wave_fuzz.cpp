// libFuzzer target: any bytes as a sound file, through the chunk walk and
// the load into a voice of the headless mixer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "tests/fuzz/file_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (QUILO::fuzz::CheckWave(data, size) != 0) std::abort();
  return 0;
}
