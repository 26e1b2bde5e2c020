// libFuzzer target: any bytes as the menu description (Bin/menu.cfg), then
// every screen's widgets run with the mouse and the keys.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "tests/fuzz/file_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (QUILO::fuzz::CheckMenuDescription(data, size) != 0) std::abort();
  return 0;
}
