// libFuzzer target: any bytes as a match recording.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "tests/fuzz/file_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (QUILO::fuzz::CheckRecording(data, size) != 0) std::abort();
  return 0;
}
