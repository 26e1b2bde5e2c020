/*
 * Turns PNG, JPEG and BMP bytes into 32-bit ARGB pictures, finds their sizes without decoding,
 * halves pictures into mip levels and writes PNGs. LoadImageFile reads a file and hands it to
 * DecodeImage, which picks a decoder by the first bytes and then applies the colour key.
 * ReadImageSize and ImageSizeFromHeader pick by the same bytes but parse headers only, and both
 * BMP paths share ReadBmpHeader. Each decoder empties `out` first and moves the finished picture
 * in at the end, so a refused file leaves it empty. Decoders and size readers alike refuse sides
 * over 16384.
 */
#include "platform/image.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>

// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>

#include "platform/files.h"

namespace platform {
namespace {

uint32_t Pack(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
  return (a << 24) | (r << 16) | (g << 8) | b;
}

bool ReadBytes(const std::string& path, std::vector<uint8_t>& out) {
  std::string s;
  if (!ReadWholeFile(path, s)) return false;
  out.assign(s.begin(), s.end());
  return true;
}

// --- JPEG: libjpeg reports fatal errors through a callback that must not
// return, so it jumps back to the decoder.
struct JpegError {
  // Must stay the first member: libjpeg hands back only a pointer to the jpeg_error_mgr, and
  // JpegFail casts it to JpegError to reach `jump`.
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
};

void JpegFail(j_common_ptr info) {
  JpegError* err = reinterpret_cast<JpegError*>(info->err);
  std::longjmp(err->jump, 1);
}

// Drops warnings and trace messages, so a picture libjpeg can carry on with still decodes, without
// output.
void JpegSilent(j_common_ptr, int) {}

uint32_t Le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// Lowest set bit and width of a BMP channel mask.
void MaskShift(uint32_t mask, int& shift, int& bits) {
  shift = 0;
  bits = 0;
  // Without this return the search for a set bit would never end. Zero bits then tells Channel and
  // DecodeBmp that the channel is absent. A mask of 0x7C00 leaves the loops with shift 10 and 5
  // bits.
  if (mask == 0) return;
  while (!(mask & 1u)) {
    mask >>= 1;
    ++shift;
  }
  while (mask & 1u) {
    mask >>= 1;
    ++bits;
  }
}

// Scales a channel to 0..255, rounded to nearest. A 5-bit 16 gives (16 * 255 + 15) / 31 = 132, a
// 5-bit 31 gives 255, and an 8-bit value comes out unchanged.
uint32_t Channel(uint32_t value, uint32_t mask, int shift, int bits) {
  if (bits == 0) return 0;
  const uint32_t v = (value & mask) >> shift;
  // Shifting a 32-bit one by 32 is undefined, so a full-width mask takes its maximum directly.
  // Such wide values are also why the product below is 64-bit.
  const uint32_t max = (bits >= 32) ? 0xFFFFFFFFu : ((1u << bits) - 1u);
  return static_cast<uint32_t>((static_cast<uint64_t>(v) * 255u + max / 2) / max);
}

}  // namespace

bool DecodePng(const std::vector<uint8_t>& bytes, Image& out) {
  out = Image{};
  png_image img;
  std::memset(&img, 0, sizeof img);
  img.version = PNG_IMAGE_VERSION;
  // Reads the header and fills in width and height. The state libpng allocates here lives until
  // finish_read or png_image_free, hence the free where the size is refused.
  if (!png_image_begin_read_from_memory(&img, bytes.data(), bytes.size())) return false;
  // BGRA bytes in memory are exactly 0xAARRGGBB words on a little-endian machine.
  img.format = PNG_FORMAT_BGRA;
  if (img.width == 0 || img.height == 0 || img.width > 16384 || img.height > 16384) {
    png_image_free(&img);
    return false;
  }
  Image result;
  result.width = static_cast<int32_t>(img.width);
  result.height = static_cast<int32_t>(img.height);
  result.pixels.resize(static_cast<size_t>(img.width) * img.height);
  // A row stride of 0 means rows packed without gaps, as Image stores them. Alpha is kept, so no
  // background colour is needed.
  if (!png_image_finish_read(&img, nullptr, result.pixels.data(), 0, nullptr)) {
    png_image_free(&img);
    return false;
  }
  out = std::move(result);
  return true;
}

bool DecodeJpeg(const std::vector<uint8_t>& bytes, Image& out) {
  out = Image{};
  if (bytes.size() < 4) return false;
  jpeg_decompress_struct info;
  JpegError err;
  // jpeg_std_error fills in every handler, so the two replacements must come after it, and before
  // any call that could raise an error.
  info.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = JpegFail;
  err.mgr.emit_message = JpegSilent;
  // The jump back skips destructors: whatever owns memory is made before
  // the jump point and freed on both paths.
  struct Work {
    Image image;
    std::vector<uint8_t> row;
  };
  // The pointer is set before setjmp and not changed afterwards, so it still has a defined value
  // after the jump; a local changed in between might not.
  Work* work = new Work;
  Image* result = &work->image;
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&info);
    delete work;
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, const_cast<unsigned char*>(bytes.data()), static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&info, TRUE);
  // jpeg_read_header sets a default output colour space, so RGB must be chosen after it, and
  // before jpeg_start_decompress, which works out the output fields checked below.
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  if (info.output_width == 0 || info.output_height == 0 || info.output_width > 16384 ||
      info.output_height > 16384 || info.output_components != 3) {
    jpeg_destroy_decompress(&info);
    delete work;
    return false;
  }
  result->width = static_cast<int32_t>(info.output_width);
  result->height = static_cast<int32_t>(info.output_height);
  result->pixels.resize(static_cast<size_t>(result->width) * result->height);
  std::vector<uint8_t>& row = work->row;
  row.resize(static_cast<size_t>(result->width) * 3);
  while (info.output_scanline < info.output_height) {
    // Taken before the read, because jpeg_read_scanlines advances output_scanline.
    const uint32_t y = info.output_scanline;
    JSAMPROW rows[1] = {row.data()};
    jpeg_read_scanlines(&info, rows, 1);
    uint32_t* dst = &result->pixels[static_cast<size_t>(y) * result->width];
    for (int32_t x = 0; x < result->width; ++x)
      dst[x] = Pack(255, row[x * 3], row[x * 3 + 1], row[x * 3 + 2]);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  out = std::move(*result);
  delete work;
  return true;
}

namespace {

// The file header and the info header's fields both BMP readers need, checked:
// a known depth and compression, a size within bounds, and pixel rows that
// lie inside a file of `fileSize` bytes.
struct BmpHeader {
  uint32_t dataOffset = 0;
  uint32_t headerSize = 0;
  int32_t width = 0;
  int32_t height = 0;
  bool topDown = false;
  uint16_t bpp = 0;
  uint32_t compression = 0;
  uint64_t stride = 0;
};

// `b` may be only the file's beginning; the pixel rows are checked against `fileSize` instead.
// DecodeBmp passes b.size() because it goes on to read those rows. On false, `h` may be partly
// filled.
bool ReadBmpHeader(const std::vector<uint8_t>& b, uint64_t fileSize, BmpHeader& h) {
  if (b.size() < 26 || b[0] != 'B' || b[1] != 'M') return false;
  h.dataOffset = Le32(&b[10]);
  h.headerSize = Le32(&b[14]);
  // Past this check at least 54 bytes are present, so the fixed offsets read below, and the colour
  // count in DecodeBmp, need no checks of their own.
  if (h.headerSize < 40 || 14ull + h.headerSize > b.size()) return false;
  h.width = static_cast<int32_t>(Le32(&b[18]));
  const int32_t rawHeight = static_cast<int32_t>(Le32(&b[22]));
  h.bpp = Le16(&b[28]);
  h.compression = Le32(&b[30]);
  if (h.width <= 0 || h.width > 16384 || rawHeight == 0 || rawHeight < -16384 || rawHeight > 16384)
    return false;
  if (h.bpp != 1 && h.bpp != 4 && h.bpp != 8 && h.bpp != 16 && h.bpp != 24 && h.bpp != 32) return false;
  if (h.compression != 0 /* BI_RGB */ && h.compression != 3 /* BI_BITFIELDS */) return false;
  if (h.compression == 3 && h.bpp != 16 && h.bpp != 32) return false;
  h.topDown = rawHeight < 0;
  // The range check above comes first, so the negation cannot overflow.
  h.height = h.topDown ? -rawHeight : rawHeight;
  // Rows are padded to a multiple of 4 bytes: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32 = 3
  // words, so 12 bytes.
  h.stride = ((static_cast<uint64_t>(h.width) * h.bpp + 31) / 32) * 4;
  // The offset is compared first, because the unsigned subtraction would wrap if it lay beyond the
  // file.
  return h.dataOffset <= fileSize && h.stride * h.height <= fileSize - h.dataOffset;
}

}  // namespace

// Uncompressed BMPs of 24 and 32 bits (BI_RGB or BI_BITFIELDS), 16-bit
// bitfields, and palettes of 1, 4 and 8 bits; bottom-up or top-down. Every
// size and offset comes from the file, so each is checked before use.
bool DecodeBmp(const std::vector<uint8_t>& b, Image& out) {
  out = Image{};
  BmpHeader hdr;
  if (!ReadBmpHeader(b, b.size(), hdr)) return false;
  const uint32_t dataOffset = hdr.dataOffset;
  const uint32_t headerSize = hdr.headerSize;
  const int32_t width = hdr.width;
  const int32_t height = hdr.height;
  const bool topDown = hdr.topDown;
  const uint16_t bpp = hdr.bpp;
  const uint32_t compression = hdr.compression;
  const uint64_t stride = hdr.stride;
  uint32_t colours = Le32(&b[46]);

  uint32_t rMask = 0x00FF0000, gMask = 0x0000FF00, bMask = 0x000000FF, aMask = 0;
  if (compression == 3 /* BI_BITFIELDS */) {
    // A header of 52 bytes or more holds the masks itself, from offset 54; a shorter one is
    // followed by them, which for 40 bytes is also 54.
    const size_t maskAt = headerSize >= 52 ? 54 : 14 + headerSize;
    if (maskAt + 12 > b.size()) return false;
    rMask = Le32(&b[maskAt]);
    gMask = Le32(&b[maskAt + 4]);
    bMask = Le32(&b[maskAt + 8]);
    if (headerSize >= 56) aMask = Le32(&b[54 + 12]);
  } else if (bpp == 16) {
    rMask = 0x7C00;
    gMask = 0x03E0;
    bMask = 0x001F;
  } else if (bpp == 32) {
    aMask = 0xFF000000;
  }

  std::vector<uint32_t> palette;
  if (bpp <= 8) {
    // A count of 0 stands for the full table, and a larger one is cut to what an index can reach,
    // 256 at 8 bits.
    if (colours == 0 || colours > (1u << bpp)) colours = 1u << bpp;
    const size_t at = 14 + headerSize;
    if (at + 4ull * colours > b.size()) return false;
    for (uint32_t i = 0; i < colours; ++i)
      palette.push_back(Pack(255, b[at + i * 4 + 2], b[at + i * 4 + 1], b[at + i * 4]));
  }

  int rs, rb, gs, gb, bs, bbits, as, ab;
  MaskShift(rMask, rs, rb);
  MaskShift(gMask, gs, gb);
  MaskShift(bMask, bs, bbits);
  MaskShift(aMask, as, ab);

  Image img;
  img.width = width;
  img.height = height;
  img.pixels.resize(static_cast<size_t>(width) * height);
  bool anyAlpha = false;
  for (int32_t row = 0; row < height; ++row) {
    const uint8_t* src = &b[dataOffset + stride * row];
    // A bottom-up file starts with the lowest row: at height 4, file row 0 lands in y = 3.
    const int32_t y = topDown ? row : height - 1 - row;
    uint32_t* dst = &img.pixels[static_cast<size_t>(y) * width];
    for (int32_t x = 0; x < width; ++x) {
      uint32_t px = 0;
      switch (bpp) {
        case 1: case 4: case 8: {
          const uint32_t bit = static_cast<uint32_t>(x) * bpp;
          // Pixels are packed from the high bits down. At 4 bits, x = 1 starts at bit 4, so byte 0
          // is shifted by 8 - 4 - 4 = 0 and its low half is the index.
          const uint32_t idx = (src[bit / 8] >> (8 - bpp - bit % 8)) & ((1u << bpp) - 1u);
          // A short palette leaves some indices without an entry; they become opaque black rather
          // than a read past the table.
          px = idx < palette.size() ? palette[idx] : 0xFF000000u;
          break;
        }
        case 16: {
          const uint32_t v = Le16(src + x * 2);
          px = Pack(255, Channel(v, rMask, rs, rb), Channel(v, gMask, gs, gb), Channel(v, bMask, bs, bbits));
          break;
        }
        case 24:
          px = Pack(255, src[x * 3 + 2], src[x * 3 + 1], src[x * 3]);
          break;
        case 32: {
          const uint32_t v = Le32(src + x * 4);
          // Without an alpha mask the pixel is opaque. anyAlpha then stays false, and the pass
          // after the loop changes nothing.
          const uint32_t a = ab ? Channel(v, aMask, as, ab) : 255;
          if (ab && a != 0) anyAlpha = true;
          px = Pack(a, Channel(v, rMask, rs, rb), Channel(v, gMask, gs, gb), Channel(v, bMask, bs, bbits));
          break;
        }
      }
      dst[x] = px;
    }
  }
  // Many writers leave the fourth byte of a 32-bit BMP at zero: such a file
  // means an opaque picture, not an invisible one.
  if (bpp == 32 && !anyAlpha)
    for (uint32_t& p : img.pixels) p |= 0xFF000000u;
  out = std::move(img);
  return true;
}

// Compares the whole word, alpha included, so with the default key a partly transparent magenta
// stays.
void ApplyColourKey(Image& image, uint32_t key) {
  for (uint32_t& p : image.pixels)
    if (p == key) p = 0;
}

bool DecodeImage(const std::vector<uint8_t>& bytes, Image& out) {
  out = Image{};
  bool ok = false;
  if (bytes.size() >= 8 && bytes[0] == 0x89 && bytes[1] == 'P' && bytes[2] == 'N' && bytes[3] == 'G')
    ok = DecodePng(bytes, out);
  else if (bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF)
    ok = DecodeJpeg(bytes, out);
  else if (bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M')
    ok = DecodeBmp(bytes, out);
  if (!ok) return false;
  ApplyColourKey(out);
  return true;
}

namespace {

uint32_t Be32(const uint8_t* p) {
  return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
         (static_cast<uint32_t>(p[2]) << 8) | static_cast<uint32_t>(p[3]);
}

bool PngSize(const std::vector<uint8_t>& b, int32_t& w, int32_t& h) {
  // Signature, then IHDR as the first chunk: length 13, "IHDR", width, height.
  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  // 33 bytes are the signature and the whole IHDR chunk: 8, then 4 of length, 4 of type, 13 of
  // data and 4 of checksum.
  if (b.size() < 33 || std::memcmp(b.data(), kSignature, 8) != 0) return false;
  if (Be32(&b[8]) != 13 || std::memcmp(&b[12], "IHDR", 4) != 0) return false;
  const uint32_t width = Be32(&b[16]);
  const uint32_t height = Be32(&b[20]);
  if (width == 0 || height == 0 || width > 16384 || height > 16384) return false;
  w = static_cast<int32_t>(width);
  h = static_cast<int32_t>(height);
  return true;
}

// Walks the marker segments until a frame header turns up. A segment that runs past the end of `b`
// gives false, which ReadImageSize answers by trying again with the whole file.
bool JpegSize(const std::vector<uint8_t>& b, int32_t& w, int32_t& h) {
  if (b.size() < 4 || b[0] != 0xFF || b[1] != 0xD8) return false;
  size_t at = 2;
  while (at + 4 <= b.size()) {
    if (b[at] != 0xFF) return false;
    const uint8_t marker = b[at + 1];
    if (marker == 0xFF) {  // fill byte
      ++at;
      continue;
    }
    // These markers stand alone: no length follows them, so the walk steps over just their two
    // bytes.
    if (marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) {
      at += 2;
      continue;
    }
    // The length counts its own two bytes but not the marker's, so a length of 67 puts the next
    // marker 69 bytes on.
    const size_t length = (static_cast<size_t>(b[at + 2]) << 8) | b[at + 3];
    if (length < 2 || at + 2 + length > b.size()) return false;
    // Start of frame, any coding except the DHT, JPG and DAC markers in that range.
    if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
      // The last byte read below is b[at + 9]. A length of 8 ends the segment at at + 10, which
      // the check above has placed within `b`.
      if (length < 8) return false;
      const uint32_t height = (static_cast<uint32_t>(b[at + 5]) << 8) | b[at + 6];
      const uint32_t width = (static_cast<uint32_t>(b[at + 7]) << 8) | b[at + 8];
      const uint8_t components = b[at + 9];
      // The decoder gives RGB from grey or colour pictures, nothing else.
      if (components != 1 && components != 3) return false;
      if (width == 0 || height == 0 || width > 16384 || height > 16384) return false;
      w = static_cast<int32_t>(width);
      h = static_cast<int32_t>(height);
      return true;
    }
    if (marker == 0xDA || marker == 0xD9) return false;  // scan data before any frame
    at += 2 + length;
  }
  return false;
}

bool BmpSize(const std::vector<uint8_t>& b, uint64_t fileSize, int32_t& w, int32_t& h) {
  BmpHeader hdr;
  if (!ReadBmpHeader(b, fileSize, hdr)) return false;
  w = hdr.width;
  h = hdr.height;
  return true;
}

}  // namespace

bool ImageSizeFromHeader(const std::vector<uint8_t>& bytes, uint64_t fileSize, int32_t& width,
                         int32_t& height) {
  width = height = 0;
  if (bytes.size() >= 8 && bytes[0] == 0x89 && bytes[1] == 'P' && bytes[2] == 'N' && bytes[3] == 'G')
    return PngSize(bytes, width, height);
  if (bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF)
    return JpegSize(bytes, width, height);
  if (bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M') return BmpSize(bytes, fileSize, width, height);
  return false;
}

bool ReadImageSize(const std::string& path, int32_t& width, int32_t& height) {
  width = height = 0;
  if (path.empty()) return false;
  std::FILE* f = OpenFile(path, "rb");
  if (!f) return false;
  // Headers sit at the front; only a JPEG whose tables outgrow the prefix
  // before its frame header needs the rest of the file.
  std::vector<uint8_t> bytes(65536);
  // Trimmed to what was read, so a short file leaves no tail of zeros to be parsed as a header.
  bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f));
  uint64_t fileSize = bytes.size();
  // If the length cannot be found, fileSize stays that of the prefix and no second read is tried.
  if (std::fseek(f, 0, SEEK_END) == 0) {
    const long end = std::ftell(f);
    if (end > 0) fileSize = static_cast<uint64_t>(end);
  }
  std::fclose(f);
  if (ImageSizeFromHeader(bytes, fileSize, width, height)) return true;
  if (bytes.size() >= fileSize || !ReadBytes(path, bytes)) return false;
  return ImageSizeFromHeader(bytes, bytes.size(), width, height);
}

// Must halve just as BuildMipChain does, one side waiting at 1 while the other goes on: 5 x 3, 2 x
// 1, 1 x 1 makes 3 levels. An empty size has none.
int32_t MipLevelCount(int32_t width, int32_t height) {
  if (width <= 0 || height <= 0) return 0;
  int32_t levels = 1;
  while (width > 1 || height > 1) {
    width = width > 1 ? width / 2 : 1;
    height = height > 1 ? height / 2 : 1;
    ++levels;
  }
  return levels;
}

bool LoadImageFile(const std::string& path, Image& out) {
  out = Image{};
  if (path.empty()) return false;
  std::vector<uint8_t> bytes;
  if (!ReadBytes(path, bytes)) return false;
  return DecodeImage(bytes, out);
}

std::vector<Image> BuildMipChain(const Image& base) {
  std::vector<Image> levels;
  if (base.Empty()) return levels;
  levels.push_back(base);
  while (levels.back().width > 1 || levels.back().height > 1) {
    // Refers into `levels`, so it holds only until the push_back at the end of this pass, which
    // may move the elements.
    const Image& src = levels.back();
    Image dst;
    dst.width = src.width > 1 ? src.width / 2 : 1;
    dst.height = src.height > 1 ? src.height / 2 : 1;
    dst.pixels.resize(static_cast<size_t>(dst.width) * dst.height);
    for (int32_t y = 0; y < dst.height; ++y) {
      // The source box of this texel; odd sides fold their last row or
      // column into the last box, so no texel is lost.
      const int32_t y0 = y * src.height / dst.height;
      // Five rows reduced to two give the boxes 0..1 and 2..4. The result is never taller or wider
      // than its source, so each box holds a texel and `n` is not 0.
      const int32_t y1 = (y + 1) * src.height / dst.height;
      for (int32_t x = 0; x < dst.width; ++x) {
        const int32_t x0 = x * src.width / dst.width;
        const int32_t x1 = (x + 1) * src.width / dst.width;
        uint64_t a = 0, r = 0, g = 0, bl = 0, n = 0;
        for (int32_t sy = y0; sy < y1; ++sy)
          for (int32_t sx = x0; sx < x1; ++sx) {
            const uint32_t p = src.At(sx, sy);
            const uint32_t pa = p >> 24;
            a += pa;
            r += ((p >> 16) & 0xFF) * pa;
            g += ((p >> 8) & 0xFF) * pa;
            bl += (p & 0xFF) * pa;
            ++n;
          }
        uint32_t out = 0;
        // A wholly transparent box stays 0, which also keeps the divisions by `a` from dividing by
        // zero.
        if (a > 0) {
          // Alpha is averaged over the box, colour over the summed alpha. One opaque red texel
          // among three clear ones has a = 255 and n = 4: alpha is (255 + 2) / 4 = 64, while red
          // stays 255.
          const uint32_t oa = static_cast<uint32_t>((a + n / 2) / n);
          out = Pack(oa, static_cast<uint32_t>((r + a / 2) / a), static_cast<uint32_t>((g + a / 2) / a),
                     static_cast<uint32_t>((bl + a / 2) / a));
          // A faint box can round to no alpha, as a = 1 over 4 texels does; its colour is dropped
          // too, so it matches other clear texels.
          if (oa == 0) out = 0;
        }
        dst.pixels[static_cast<size_t>(y) * dst.width + x] = out;
      }
    }
    levels.push_back(std::move(dst));
  }
  return levels;
}

bool SavePng(const std::string& path, const Image& image) {
  if (image.Empty()) return false;
  png_image img;
  std::memset(&img, 0, sizeof img);
  img.version = PNG_IMAGE_VERSION;
  img.width = static_cast<png_uint_32>(image.width);
  img.height = static_cast<png_uint_32>(image.height);
  img.format = PNG_FORMAT_BGRA;
  std::FILE* f = OpenFile(path, "wb");
  if (!f) return false;
  const int ok = png_image_write_to_stdio(&img, f, 0, image.pixels.data(), 0, nullptr);
  png_image_free(&img);
  // Buffered bytes may be written only at fclose, so a full disk can first show here; the save
  // succeeds only if both steps do.
  const bool closed = std::fclose(f) == 0;
  return ok && closed;
}

}  // namespace platform
