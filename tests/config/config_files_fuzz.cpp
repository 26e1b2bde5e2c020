// libFuzzer target: any bytes as the settings file and as the match-type file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "tests/fuzz/file_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (QUILO::fuzz::CheckConfigFiles(data, size) != 0) std::abort();
  return 0;
}
