#pragma once
// Image files for the texture loader: PNG (libpng), JPEG (libjpeg) and BMP
// (our own reader), decoded to 32-bit ARGB with the game's magenta colour key,
// and the box-filtered mip chain the render device draws reduced sprites from.
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// 0xAARRGGBB texels, row by row from the top of the picture.
struct Image {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint32_t> pixels;

  bool Empty() const { return width <= 0 || height <= 0; }
  uint32_t At(int32_t x, int32_t y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// The format is taken from the file's first bytes, not its name. Opaque
// magenta (0xFFFF00FF) becomes transparent black (0x00000000); every other
// texel keeps its colour. False (and `out` empty) when the file cannot be
// read or decoded.
bool LoadImageFile(const std::string& path, Image& out);
bool DecodeImage(const std::vector<uint8_t>& bytes, Image& out);

// Each decoder on its own, for tests and tools.
bool DecodePng(const std::vector<uint8_t>& bytes, Image& out);
bool DecodeJpeg(const std::vector<uint8_t>& bytes, Image& out);
bool DecodeBmp(const std::vector<uint8_t>& bytes, Image& out);

void ApplyColourKey(Image& image, uint32_t key = 0xFFFF00FF);

// The size of a PNG, JPEG or BMP image from its header alone (PNG's IHDR,
// JPEG's start-of-frame, BMP's info header), under the limits the decoders
// keep: for a device that draws nothing, which needs no texels. A file whose
// header passes but whose body is damaged still counts as an image here.
bool ReadImageSize(const std::string& path, int32_t& width, int32_t& height);
// `bytes` is the file's beginning, `fileSize` its whole length.
bool ImageSizeFromHeader(const std::vector<uint8_t>& bytes, uint64_t fileSize, int32_t& width,
                         int32_t& height);

// The levels BuildMipChain makes for an image of this size.
int32_t MipLevelCount(int32_t width, int32_t height);

// Level 0 is `base`; each further level halves both sides (at least 1) and
// averages its box of texels in premultiplied colour, so that transparent
// texels do not darken the edges they border. Ends at 1 x 1.
std::vector<Image> BuildMipChain(const Image& base);

// 8-bit RGBA PNG. False when the file cannot be written.
bool SavePng(const std::string& path, const Image& image);

}  // namespace platform
