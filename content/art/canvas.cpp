/*
 * Draws shapes, text and images into a float canvas and writes the result to image files. Shapes
 * are signed distance functions: FillBox turns a distance into an alpha factor, Paint visits the
 * pixels, and Blend composites each colour. Text takes another path, where Font renders a string
 * into a Mask of coverage, Grow, Blur and Dilate can reshape it, and DrawMask tints it onto the
 * canvas. Pixels are stored with colour multiplied by alpha, while Get, Set and Rgba8 deal in
 * plain colour. The three file writers all start from Rgba8.
 */
#include "content/art/canvas.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>

namespace art {

// Negative inside, zero on the outline, positive outside; the other Sd functions keep the same
// sign rule.
float SdCircle(float x, float y, float cx, float cy, float r) { return std::hypot(x - cx, y - cy) - r; }

// Measures against a box shrunk by the radius, then grows it back, which rounds the corners. With
// hw 10, hh 5 and radius 2, a point 10 to the right of the centre gives qx 2 and qy -3, so 2 + 0 -
// 2 = 0: on the edge.
float SdBox(float x, float y, float cx, float cy, float hw, float hh, float radius) {
  const float qx = std::fabs(x - cx) - hw + radius;
  const float qy = std::fabs(y - cy) - hh + radius;
  const float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
  // The hypot term counts only outside the shrunken box and the min term only inside it, so one of
  // the two is always zero.
  return std::hypot(ox, oy) + std::min(std::max(qx, qy), 0.0f) - radius;
}

float SdSegment(float x, float y, float ax, float ay, float bx, float by, float r) {
  const float px = x - ax, py = y - ay, dx = bx - ax, dy = by - ay;
  const float len2 = dx * dx + dy * dy;
  // The parameter of the nearest point on the axis. A segment of zero length would divide by zero,
  // so it uses its start point and becomes a circle.
  const float t = len2 > 0 ? Clamp01((px * dx + py * dy) / len2) : 0.0f;
  return std::hypot(px - dx * t, py - dy * t) - r;
}

// The radius is interpolated at the nearest axis point: ra 4 and rb 2 give 3 halfway along. With
// unequal radii the zero line is right for that rule, but values away from it only approximate the
// true distance.
float SdTaper(float x, float y, float ax, float ay, float bx, float by, float ra, float rb) {
  const float px = x - ax, py = y - ay, dx = bx - ax, dy = by - ay;
  const float len2 = dx * dx + dy * dy;
  const float t = len2 > 0 ? Clamp01((px * dx + py * dy) / len2) : 0.0f;
  return std::hypot(px - dx * t, py - dy * t) - (ra + (rb - ra) * t);
}

// Takes the smallest distance to any edge and gets the sign from counting crossings, so either
// winding order works. The last point joins the first without being repeated. An empty list skips
// the loop and returns 1e30, far outside.
float SdPolygon(float x, float y, const std::vector<Pt>& v) {
  const size_t n = v.size();
  float d = 1e30f;
  bool inside = false;
  for (size_t i = 0, j = n - 1; i < n; j = i++) {
    const float ex = v[j].x - v[i].x, ey = v[j].y - v[i].y;
    const float wx = x - v[i].x, wy = y - v[i].y;
    const float len2 = ex * ex + ey * ey;
    const float t = len2 > 0 ? Clamp01((wx * ex + wy * ey) / len2) : 0.0f;
    d = std::min(d, std::hypot(wx - ex * t, wy - ey * t));
    // Each edge crossed by a ray towards larger x flips the state. The first test is true only if
    // the ends lie on different sides of y, so the division never sees equal y values and a shared
    // vertex is not counted twice.
    if (((v[i].y > y) != (v[j].y > y)) && (x < (v[j].x - v[i].x) * (y - v[i].y) / (v[j].y - v[i].y) + v[i].x))
      inside = !inside;
  }
  return inside ? -d : d;
}

Canvas::Canvas(int w, int h, Colour fill) : w_(w), h_(h), px_(static_cast<size_t>(w) * h * 4) {
  for (int i = 0; i < w * h; ++i) {
    px_[i * 4 + 0] = fill.r * fill.a;
    px_[i * 4 + 1] = fill.g * fill.a;
    px_[i * 4 + 2] = fill.b * fill.a;
    px_[i * 4 + 3] = fill.a;
  }
}

// Source-over on premultiplied colour; positions off the canvas are dropped, which lets callers
// draw partly outside it. White at alpha 0.5 over opaque black stores 0.5 in each colour channel
// and 0.5 + 1 * 0.5 = 1 in alpha.
void Canvas::Blend(int x, int y, Colour c, float coverage) {
  if (x < 0 || y < 0 || x >= w_ || y >= h_) return;
  const float a = Clamp01(c.a * coverage);
  if (a <= 0) return;
  float* p = &px_[(static_cast<size_t>(y) * w_ + x) * 4];
  p[0] = c.r * a + p[0] * (1 - a);
  p[1] = c.g * a + p[1] * (1 - a);
  p[2] = c.b * a + p[2] * (1 - a);
  p[3] = a + p[3] * (1 - a);
}

// The end coordinates are exclusive. The callback is sampled at pixel centres, hence the added
// 0.5, and its result is blended over what is there, not stored in its place.
void Canvas::Paint(int x0, int y0, int x1, int y1, const std::function<Colour(float, float)>& paint) {
  x0 = std::max(x0, 0);
  y0 = std::max(y0, 0);
  x1 = std::min(x1, w_);
  y1 = std::min(y1, h_);
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) Blend(x, y, paint(x + 0.5f, y + 0.5f));
}

void Canvas::Fill(const std::function<float(float, float)>& sd, Colour c, float soft) {
  FillBox(0, 0, w_, h_, sd, c, soft);
}

// The box only limits where sd is evaluated. It must leave room for the soft edge, since anything
// beyond it is cut off.
void Canvas::FillBox(int x0, int y0, int x1, int y1, const std::function<float(float, float)>& sd, Colour c,
                     float soft) {
  Paint(x0, y0, x1, y1, [&](float x, float y) {
    Colour o = c;
    o.a *= Cover(sd(x, y), soft);
    return o;
  });
}

void Canvas::DrawMask(const Mask& m, int x, int y, Colour c) {
  for (int j = 0; j < m.h; ++j)
    for (int i = 0; i < m.w; ++i) {
      const float a = m.a[j * m.w + i];
      if (a > 0) Blend(x + i, y + j, c, a);
    }
}

void Canvas::Draw(const Canvas& src, int x, int y) {
  for (int j = 0; j < src.h_; ++j)
    for (int i = 0; i < src.w_; ++i) {
      const Colour c = src.Get(i, j);
      Blend(x + i, y + j, c);
    }
}

// Divides the alpha back out to return plain colour; zero alpha has no colour to recover and would
// divide by zero. Unlike Blend, neither Get nor Set checks the position, so the caller must stay
// on the canvas.
Colour Canvas::Get(int x, int y) const {
  const float* p = &px_[(static_cast<size_t>(y) * w_ + x) * 4];
  if (p[3] <= 0) return {0, 0, 0, 0};
  return {p[0] / p[3], p[1] / p[3], p[2] / p[3], p[3]};
}

// Replaces the pixel, alpha included, where Blend would mix with it.
void Canvas::Set(int x, int y, Colour c) {
  float* p = &px_[(static_cast<size_t>(y) * w_ + x) * 4];
  p[0] = c.r * c.a;
  p[1] = c.g * c.a;
  p[2] = c.b * c.a;
  p[3] = c.a;
}

std::vector<uint8_t> Canvas::Rgba8() const {
  std::vector<uint8_t> out(static_cast<size_t>(w_) * h_ * 4);
  for (int i = 0; i < w_ * h_; ++i) {
    const Colour c = Get(i % w_, i / w_);
    out[i * 4 + 0] = static_cast<uint8_t>(std::lround(Clamp01(c.r) * 255));
    out[i * 4 + 1] = static_cast<uint8_t>(std::lround(Clamp01(c.g) * 255));
    out[i * 4 + 2] = static_cast<uint8_t>(std::lround(Clamp01(c.b) * 255));
    out[i * 4 + 3] = static_cast<uint8_t>(std::lround(Clamp01(c.a) * 255));
    // A fully transparent texel carries no colour.
    if (out[i * 4 + 3] == 0) out[i * 4 + 0] = out[i * 4 + 1] = out[i * 4 + 2] = 0;
  }
  return out;
}

Font::Font(const std::string& file) {
  FT_Library lib = nullptr;
  if (FT_Init_FreeType(&lib) != 0) return;
  // Stored before the face is opened, so the destructor releases the library even when the font
  // file fails to load.
  lib_ = lib;
  FT_Face face = nullptr;
  if (FT_New_Face(lib, file.c_str(), 0, &face) != 0) {
    std::fprintf(stderr, "art: cannot open font %s\n", file.c_str());
    return;
  }
  face_ = face;
}

Font::~Font() {
  // The face belongs to the library, so it has to go first.
  if (face_) FT_Done_Face(static_cast<FT_Face>(face_));
  if (lib_) FT_Done_FreeType(static_cast<FT_Library>(lib_));
}

// Lays the text out on one line, one byte per character code, and returns its coverage; without a
// face the mask is empty and ascentOut is left alone. Although const, it changes the size and
// glyph slot of the shared face, so two threads must not render with one Font at once.
Mask Font::Render(const std::string& text, int pixelSize, int* ascentOut) const {
  Mask m;
  if (!face_) return m;
  FT_Face face = static_cast<FT_Face>(face_);
  FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelSize));
  // FreeType metrics are in 1/64 pixel, hence the shifts by 6. The descender is negative below the
  // baseline: -192 becomes a descent of 3.
  const int ascent = static_cast<int>(face->size->metrics.ascender >> 6);
  const int descent = static_cast<int>(-(face->size->metrics.descender >> 6));
  // First pass: the pen's extent; second: the glyphs.
  int penX = 0, minX = 0, maxX = 0;
  FT_UInt prev = 0;
  struct Placed {
    int x;
    FT_UInt index;
  };
  std::vector<Placed> glyphs;
  for (unsigned char ch : text) {
    const FT_UInt gi = FT_Get_Char_Index(face, ch);
    if (prev && gi && FT_HAS_KERNING(face)) {
      FT_Vector k;
      FT_Get_Kerning(face, prev, gi, FT_KERNING_DEFAULT, &k);
      penX += static_cast<int>(k.x >> 6);
    }
    // A glyph that fails to load takes no space and does not become the left partner for kerning.
    if (FT_Load_Glyph(face, gi, FT_LOAD_DEFAULT) != 0) continue;
    glyphs.push_back({penX, gi});
    FT_Glyph_Metrics& gm = face->glyph->metrics;
    // A glyph may reach left of its pen position. With a bearing of -2 on the first one, minX
    // becomes -2 and the second pass shifts everything right by 2.
    minX = std::min(minX, penX + static_cast<int>(gm.horiBearingX >> 6));
    maxX = std::max(maxX, penX + static_cast<int>((gm.horiBearingX + gm.width) >> 6) + 1);
    penX += static_cast<int>(face->glyph->advance.x >> 6);
    prev = gi;
  }
  m.w = std::max(maxX - minX, 1);
  m.h = ascent + descent;
  m.a.assign(static_cast<size_t>(m.w) * m.h, 0.0f);
  for (const Placed& g : glyphs) {
    // Loaded again because the face has a single glyph slot, which the first pass kept
    // overwriting.
    if (FT_Load_Glyph(face, g.index, FT_LOAD_RENDER) != 0) continue;
    const FT_Bitmap& bm = face->glyph->bitmap;
    const int ox = g.x - minX + face->glyph->bitmap_left;
    const int oy = ascent - face->glyph->bitmap_top;
    for (unsigned r = 0; r < bm.rows; ++r)
      for (unsigned c = 0; c < bm.width; ++c) {
        const int x = ox + static_cast<int>(c), y = oy + static_cast<int>(r);
        if (x < 0 || y < 0 || x >= m.w || y >= m.h) continue;
        float& d = m.a[y * m.w + x];
        // Neighbouring glyphs can overlap, so coverage adds up and is capped at 1.
        d = std::min(1.0f, d + bm.buffer[r * bm.pitch + c] / 255.0f);
      }
  }
  if (ascentOut) *ascentOut = ascent;
  return m;
}

// Tries sizes downwards from twice boxH, as the inked part is often much lower than the full line,
// and crops the first fit to its ink. Returns an empty mask, with outSize untouched, if nothing
// down to size 5 fits.
Mask Font::RenderFit(const std::string& text, int boxW, int boxH, int* outSize) const {
  // The largest size whose inked box fits.
  for (int size = boxH * 2; size > 4; --size) {
    Mask m = Render(text, size);
    int x0 = m.w, y0 = m.h, x1 = -1, y1 = -1;
    for (int y = 0; y < m.h; ++y)
      for (int x = 0; x < m.w; ++x)
        if (m.a[y * m.w + x] > 0.02f) {
          x0 = std::min(x0, x);
          y0 = std::min(y0, y);
          x1 = std::max(x1, x);
          y1 = std::max(y1, y);
        }
    // No ink at all, as for a string of spaces; smaller sizes are not tried.
    if (x1 < 0) return Mask{};
    const int w = x1 - x0 + 1, h = y1 - y0 + 1;
    if (w <= boxW && h <= boxH) {
      Mask out;
      out.w = w;
      out.h = h;
      out.a.resize(static_cast<size_t>(w) * h);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) out.a[y * w + x] = m.a[(y + y0) * m.w + x + x0];
      if (outSize) *outSize = size;
      return out;
    }
  }
  return Mask{};
}

// Adds an empty border so that a later Blur or Dilate has room to spread, since both keep the
// mask's size.
Mask Grow(const Mask& m, int pad) {
  Mask o;
  o.w = m.w + 2 * pad;
  o.h = m.h + 2 * pad;
  o.a.assign(static_cast<size_t>(o.w) * o.h, 0.0f);
  for (int y = 0; y < m.h; ++y)
    for (int x = 0; x < m.w; ++x) o.a[(y + pad) * o.w + x + pad] = m.a[y * m.w + x];
  return o;
}

// A box blur, rows first and then columns; repeated passes come closer to a Gaussian. Each pass
// spreads ink by up to radius, so radius 2 with 3 passes needs a border of 6 to avoid clipping.
Mask Blur(const Mask& in, int radius, int passes) {
  Mask m = in;
  std::vector<float> tmp(m.a.size());
  for (int p = 0; p < passes; ++p) {
    for (int y = 0; y < m.h; ++y)
      for (int x = 0; x < m.w; ++x) {
        float s = 0;
        for (int k = -radius; k <= radius; ++k) s += m.At(x + k, y);
        tmp[y * m.w + x] = s / (2 * radius + 1);
      }
    for (int y = 0; y < m.h; ++y)
      for (int x = 0; x < m.w; ++x) {
        float s = 0;
        for (int k = -radius; k <= radius; ++k) {
          const int yy = y + k;
          if (yy >= 0 && yy < m.h) s += tmp[yy * m.w + x];
        }
        // Rows outside the mask add nothing, yet the divisor stays the full window, so values fade
        // near the top and bottom.
        m.a[y * m.w + x] = s / (2 * radius + 1);
      }
  }
  return m;
}

Mask Dilate(const Mask& in, int r) {
  Mask m = in;
  for (int y = 0; y < m.h; ++y)
    for (int x = 0; x < m.w; ++x) {
      float best = 0;
      for (int j = -r; j <= r; ++j)
        for (int i = -r; i <= r; ++i) {
          // The extra r makes the disc rounder at small sizes: r = 1 keeps the corners (2 <= 2),
          // while r = 2 drops them (8 > 6). Reading from in, not m, stops grown pixels from
          // growing again.
          if (i * i + j * j > r * r + r) continue;
          best = std::max(best, in.At(x + i, y + j));
        }
      m.a[y * m.w + x] = best;
    }
  return m;
}

bool WritePng(const std::string& path, const Canvas& c) {
  const std::vector<uint8_t> rgba = c.Rgba8();
  png_image img;
  std::memset(&img, 0, sizeof img);
  img.version = PNG_IMAGE_VERSION;
  img.width = static_cast<png_uint_32>(c.W());
  img.height = static_cast<png_uint_32>(c.H());
  img.format = PNG_FORMAT_RGBA;
  // A row stride of 0 tells libpng that the rows are tightly packed.
  const int ok = png_image_write_to_file(&img, path.c_str(), 0, rgba.data(), 0, nullptr);
  if (!ok) std::fprintf(stderr, "art: cannot write %s\n", path.c_str());
  return ok != 0;
}

bool WriteJpeg(const std::string& path, const Canvas& c, int quality) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  jpeg_compress_struct info;
  jpeg_error_mgr err;
  info.err = jpeg_std_error(&err);
  jpeg_create_compress(&info);
  jpeg_stdio_dest(&info, f);
  info.image_width = static_cast<JDIMENSION>(c.W());
  info.image_height = static_cast<JDIMENSION>(c.H());
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  // The defaults depend on the input colour space, so that is set before; they would also
  // overwrite the quality, so that comes after.
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  jpeg_start_compress(&info, TRUE);
  const std::vector<uint8_t> rgba = c.Rgba8();
  std::vector<uint8_t> row(static_cast<size_t>(c.W()) * 3);
  while (info.next_scanline < info.image_height) {
    const size_t y = info.next_scanline;
    for (int x = 0; x < c.W(); ++x)
      for (int k = 0; k < 3; ++k) {
        // Opaque pictures only: whatever is transparent turns black.
        const float a = rgba[(y * c.W() + x) * 4 + 3] / 255.0f;
        row[x * 3 + k] = static_cast<uint8_t>(rgba[(y * c.W() + x) * 4 + k] * a);
      }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  return std::fclose(f) == 0;
}

// Alpha is dropped without darkening, unlike in WriteJpeg: half-transparent red is written as full
// red, and fully transparent pixels are black.
bool WriteBmp24(const std::string& path, const Canvas& c) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const int w = c.W(), h = c.H();
  // BMP rows are padded to a multiple of 4 bytes: a width of 5 needs 15 and gets 16.
  const uint32_t stride = static_cast<uint32_t>((w * 3 + 3) & ~3);
  const uint32_t dataSize = stride * static_cast<uint32_t>(h);
  uint8_t hdr[54] = {};
  // Writes byte by byte, lowest first, so the header is little-endian on any host.
  auto put32 = [&](int at, uint32_t v) {
    for (int i = 0; i < 4; ++i) hdr[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  hdr[0] = 'B';
  hdr[1] = 'M';
  put32(2, 54 + dataSize);
  put32(10, 54);
  put32(14, 40);
  put32(18, static_cast<uint32_t>(w));
  put32(22, static_cast<uint32_t>(h));  // positive: bottom row first
  hdr[26] = 1;
  hdr[28] = 24;
  put32(34, dataSize);
  put32(38, 2835);
  put32(42, 2835);
  std::fwrite(hdr, 1, sizeof hdr, f);
  const std::vector<uint8_t> rgba = c.Rgba8();
  // Zeroed once; the pixel loop never touches the padding at the end, so it stays zero for every
  // row.
  std::vector<uint8_t> row(stride, 0);
  for (int y = h - 1; y >= 0; --y) {
    for (int x = 0; x < w; ++x) {
      const uint8_t* p = &rgba[(static_cast<size_t>(y) * w + x) * 4];
      row[x * 3 + 0] = p[2];
      row[x * 3 + 1] = p[1];
      row[x * 3 + 2] = p[0];
    }
    std::fwrite(row.data(), 1, stride, f);
  }
  // Closing flushes buffered bytes, so a failure at this point is reported as a failed write.
  return std::fclose(f) == 0;
}

}  // namespace art
