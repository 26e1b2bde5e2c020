// The image loader behind the texture table: the three formats, the magenta
// key, and the mip chain.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// jpeglib.h needs FILE and size_t first.
#include <jpeglib.h>

#include "platform/image.h"
#include "platform/render.h"

namespace platform {
namespace {

std::vector<uint8_t> Bmp(int w, int h, int bpp, const std::vector<uint32_t>& argbTopDown, bool zeroAlpha = false) {
  const uint32_t stride = static_cast<uint32_t>(((w * bpp + 31) / 32) * 4);
  std::vector<uint8_t> b(54 + stride * h, 0);
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  b[0] = 'B';
  b[1] = 'M';
  put32(2, static_cast<uint32_t>(b.size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, static_cast<uint32_t>(w));
  put32(22, static_cast<uint32_t>(h));
  b[26] = 1;
  b[28] = static_cast<uint8_t>(bpp);
  for (int y = 0; y < h; ++y) {
    uint8_t* row = &b[54 + stride * (h - 1 - y)];  // bottom row first
    for (int x = 0; x < w; ++x) {
      const uint32_t p = argbTopDown[y * w + x];
      uint8_t* px = row + x * (bpp / 8);
      px[0] = static_cast<uint8_t>(p);
      px[1] = static_cast<uint8_t>(p >> 8);
      px[2] = static_cast<uint8_t>(p >> 16);
      if (bpp == 32) px[3] = zeroAlpha ? 0 : static_cast<uint8_t>(p >> 24);
    }
  }
  return b;
}

TEST(ImageLoader, MagentaKeyTakesOnlyOpaqueMagenta) {
  Image img;
  img.width = 4;
  img.height = 1;
  img.pixels = {0xFFFF00FF, 0xFFFE00FF, 0x80FF00FF, 0xFF102030};
  const std::string path = "magenta_key.png";
  ASSERT_TRUE(SavePng(path, img));
  Image back;
  ASSERT_TRUE(LoadImageFile(path, back));
  ASSERT_EQ(back.width, 4);
  EXPECT_EQ(back.At(0, 0), 0x00000000u);  // pure opaque magenta: transparent black
  EXPECT_EQ(back.At(1, 0), 0xFFFE00FFu);  // (254, 0, 255) stays opaque
  EXPECT_EQ(back.At(2, 0), 0x80FF00FFu);  // translucent magenta is not the key
  EXPECT_EQ(back.At(3, 0), 0xFF102030u);
  std::remove(path.c_str());
}

TEST(ImageLoader, BmpOf24And32Bits) {
  const std::vector<uint32_t> px = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF,
                                    0xFFFF00FF, 0xFFFFFFFF, 0xFF000000};
  for (int bpp : {24, 32}) {
    Image img;
    ASSERT_TRUE(DecodeImage(Bmp(3, 2, bpp, px), img)) << bpp;
    ASSERT_EQ(img.width, 3);
    ASSERT_EQ(img.height, 2);
    EXPECT_EQ(img.At(0, 0), 0xFFFF0000u) << bpp;  // top row stays on top
    EXPECT_EQ(img.At(2, 0), 0xFF0000FFu) << bpp;
    EXPECT_EQ(img.At(0, 1), 0x00000000u) << bpp;  // the key applies to BMPs as well
    EXPECT_EQ(img.At(2, 1), 0xFF000000u) << bpp;
  }
  // A 32-bit file whose fourth bytes are all zero is an opaque picture.
  Image img;
  ASSERT_TRUE(DecodeImage(Bmp(3, 2, 32, px, true), img));
  EXPECT_EQ(img.At(1, 0), 0xFF00FF00u);
}

TEST(ImageLoader, DamagedFilesLoadNothing) {
  const std::vector<uint32_t> px(4, 0xFF808080);
  std::vector<uint8_t> truncated = Bmp(2, 2, 24, px);
  truncated.resize(60);
  std::vector<uint8_t> huge = Bmp(2, 2, 24, px);
  huge[22] = 0xFF;  // height far beyond the data
  huge[23] = 0x3F;
  std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0};
  std::vector<uint8_t> jpeg = {0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F'};
  for (const auto& bytes : {truncated, huge, png, jpeg, std::vector<uint8_t>{}}) {
    Image img;
    EXPECT_FALSE(DecodeImage(bytes, img));
    EXPECT_TRUE(img.Empty());
  }
  Image img;
  EXPECT_FALSE(LoadImageFile("no/such/file.png", img));
  EXPECT_FALSE(LoadImageFile("", img));
}

// A w x h orange picture through libjpeg's own encoder.
std::vector<uint8_t> Jpeg(int w, int h) {
  jpeg_compress_struct info;
  jpeg_error_mgr err;
  info.err = jpeg_std_error(&err);
  jpeg_create_compress(&info);
  unsigned char* mem = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &mem, &size);
  info.image_width = static_cast<JDIMENSION>(w);
  info.image_height = static_cast<JDIMENSION>(h);
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 100, TRUE);
  jpeg_start_compress(&info, TRUE);
  std::vector<uint8_t> row(static_cast<size_t>(w) * 3);
  for (int x = 0; x < w; ++x) {
    row[x * 3] = 250;
    row[x * 3 + 1] = 130;
    row[x * 3 + 2] = 20;
  }
  while (info.next_scanline < info.image_height) {
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  const std::vector<uint8_t> bytes(mem, mem + size);
  std::free(mem);
  return bytes;
}

TEST(ImageLoader, JpegDecodesOpaque) {
  const std::vector<uint8_t> bytes = Jpeg(8, 8);
  Image img;
  ASSERT_TRUE(DecodeImage(bytes, img));
  ASSERT_EQ(img.width, 8);
  ASSERT_EQ(img.height, 8);
  const uint32_t p = img.At(3, 5);
  EXPECT_EQ(p >> 24, 0xFFu);
  EXPECT_NEAR(static_cast<int>((p >> 16) & 0xFF), 250, 3);
  EXPECT_NEAR(static_cast<int>((p >> 8) & 0xFF), 130, 3);
  EXPECT_NEAR(static_cast<int>(p & 0xFF), 20, 3);
}

// A device that draws nothing takes sizes from the headers alone: they must
// agree with what the decoders give, and refuse what the decoders refuse.
TEST(ImageLoader, HeaderSizesAgreeWithDecoders) {
  Image png;
  png.width = 5;
  png.height = 3;
  png.pixels.assign(15, 0xFF204060);
  const std::string path = "header_size.png";
  ASSERT_TRUE(SavePng(path, png));
  std::vector<uint8_t> pngBytes;
  {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    for (int c; (c = std::fgetc(f)) != EOF;) pngBytes.push_back(static_cast<uint8_t>(c));
    std::fclose(f);
  }
  const std::vector<uint32_t> px(6, 0xFF808080);
  const std::vector<std::vector<uint8_t>> good = {pngBytes, Jpeg(13, 7), Bmp(3, 2, 24, px), Bmp(3, 2, 32, px)};
  for (const auto& bytes : good) {
    Image img;
    ASSERT_TRUE(DecodeImage(bytes, img));
    int32_t w = 0, h = 0;
    EXPECT_TRUE(ImageSizeFromHeader(bytes, bytes.size(), w, h));
    EXPECT_EQ(w, img.width);
    EXPECT_EQ(h, img.height);
  }
  int32_t w = 0, h = 0;
  EXPECT_TRUE(ReadImageSize(path, w, h));
  EXPECT_EQ(w, 5);
  EXPECT_EQ(h, 3);
  std::remove(path.c_str());
  EXPECT_FALSE(ReadImageSize("no/such/file.png", w, h));

  std::vector<uint8_t> truncated = Bmp(2, 2, 24, px);
  truncated.resize(60);
  std::vector<uint8_t> huge = Bmp(2, 2, 24, px);
  huge[22] = 0xFF;
  huge[23] = 0x3F;
  std::vector<uint8_t> wide = pngBytes;
  wide[16] = 0x7F;  // 2 billion texels across
  const std::vector<uint8_t> png11 = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0};
  const std::vector<uint8_t> jpeg8 = {0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F'};
  for (const auto& bytes : {truncated, huge, wide, png11, jpeg8, std::vector<uint8_t>{}})
    EXPECT_FALSE(ImageSizeFromHeader(bytes, bytes.size(), w, h));

  for (const auto& [sw, sh] : {std::pair{512, 512}, {5, 3}, {1, 1}, {64, 128}}) {
    Image img;
    img.width = sw;
    img.height = sh;
    img.pixels.assign(static_cast<size_t>(sw) * sh, 0xFF000000);
    EXPECT_EQ(MipLevelCount(sw, sh), static_cast<int32_t>(BuildMipChain(img).size())) << sw << "x" << sh;
  }
}

TEST(MipChain, BoxAverageInPremultipliedColour) {
  Image base;
  base.width = 4;
  base.height = 2;
  // Left box: opaque red beside transparent texels; right box: two greys.
  base.pixels = {0xFFFF0000, 0x00000000, 0xFF202020, 0xFF404040,
                 0x00000000, 0x00000000, 0xFF202020, 0xFF404040};
  const std::vector<Image> chain = BuildMipChain(base);
  ASSERT_EQ(chain.size(), 3u);  // 4x2, 2x1, 1x1
  EXPECT_EQ(chain[1].width, 2);
  EXPECT_EQ(chain[1].height, 1);
  // A quarter covered by red: alpha 64, and the colour stays red, not darkened.
  EXPECT_EQ(chain[1].At(0, 0), 0x40FF0000u);
  EXPECT_EQ(chain[1].At(1, 0), 0xFF303030u);
  EXPECT_EQ(chain[2].width, 1);
  EXPECT_EQ(chain[2].height, 1);
  // Odd sides fold their last texels into the last box.
  Image odd;
  odd.width = 3;
  odd.height = 1;
  odd.pixels = {0xFF000000, 0xFF000000, 0xFFFFFFFF};
  const std::vector<Image> c2 = BuildMipChain(odd);
  ASSERT_EQ(c2.size(), 2u);
  EXPECT_EQ(c2[1].At(0, 0), 0xFF555555u);
}

}  // namespace
}  // namespace platform

namespace platform {
namespace {

TEST(MipChain, LevelFollowsTheMoreReducedSide) {
  Texture t;
  t.width = 512;
  t.height = 512;
  t.levelCount = 10;  // 512 .. 1
  auto quad = [](float w, float h, float uSpan, float vSpan) {
    static RenderVertex q[4];
    q[0] = {0, 0, 0, 0, 0};
    q[1] = {w, 0, 0, uSpan, 0};
    q[2] = {w, h, 0, uSpan, vSpan};
    q[3] = {0, h, 0, 0, vSpan};
    return q;
  };
  const struct {
    float w, h, uSpan, vSpan;
    int32_t level;
  } cases[] = {
      {512, 512, 1, 1, 0},      {300, 300, 1, 1, 0},     {256, 256, 1, 1, 1},
      {24, 24, 0.5f, 0.5f, 3},  // a pinball cell of 256 texels drawn 24 wide
      {5, 400, 1, 1, 6},        // a wall strip: the narrow side decides
      {1, 1, 1, 1, 9},          {0.25f, 0.25f, 1, 1, 9},
  };
  for (const auto& c : cases) EXPECT_EQ(ChooseMipLevel(t, quad(c.w, c.h, c.uSpan, c.vSpan)), c.level) << c.w;
  t.levelCount = 1;
  EXPECT_EQ(ChooseMipLevel(t, quad(8, 8, 1, 1)), 0);
}

}  // namespace
}  // namespace platform
