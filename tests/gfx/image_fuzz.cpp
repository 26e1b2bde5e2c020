// libFuzzer target: any bytes through the image decoders (PNG, JPEG, our
// BMP reader) and the mip chain of whatever decodes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "tests/fuzz/file_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (QUILO::fuzz::CheckImage(data, size) != 0) std::abort();
  return 0;
}
