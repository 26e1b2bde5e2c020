// libFuzzer target: any bytes through the image decoders (PNG, JPEG, our
// BMP reader) and the mip chain of whatever decodes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> bytes(data, data + size);
  platform::Image img;
  if (platform::DecodeImage(bytes, img) && img.width * img.height <= 1 << 20) platform::BuildMipChain(img);
  return 0;
}
