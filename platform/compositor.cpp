#include "platform/compositor.h"

#include <immintrin.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

// How a draw becomes pixels. A triangle's vertices are snapped to 1/256 of
// a pixel and its edges are integer edge functions over the snapped points,
// so coverage is exact: per row, each edge bounds the run of covered pixel
// centres from one side, with the top-left rule deciding a centre on the
// edge. Along a run, texel coordinates (16.16 fixed point) and, where they
// differ at the corners, colours step by their per-pixel gradient, taken
// from the unsnapped positions as the GL driver does. Pixels are then
// filtered, tinted and blended in 16-bit lanes: eight a step with AVX2,
// one or two with SSE2 (the same arithmetic, the same bytes). An
// axis-aligned quad with one mapping and one colour, which is nearly every
// sprite, skips the edge functions: its runs are its rows; a turned one is
// one convex outline rather than two triangles. Such a quad's columns read
// the same texels with the same weights on every row, so those are worked
// out once for the quad, and each row filters its texels down once each
// (not once per pixel that reads them) before weighing them across; eight
// or four pixels over clear texels are skipped, since blending a clear
// texel leaves a pixel as it is.

namespace platform {
namespace {
// Past the spare row under the last one: the right neighbour of its last
// texel, read (and weighed 0) when a filter reaches the corner.
constexpr size_t kSpare = 8;
}  // namespace

std::vector<uint32_t> NewPixels(int32_t w, int32_t h) {
  return std::vector<uint32_t>(static_cast<size_t>(w) * static_cast<size_t>(h + 1) + kSpare, 0u);
}

std::vector<uint32_t> WithSpareTexels(const uint32_t* texels, int32_t width, int32_t height) {
  std::vector<uint32_t> out(static_cast<size_t>(width) * static_cast<size_t>(height + 1) + kSpare, 0u);
  std::memcpy(out.data(), texels, static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
  return out;
}

void ComposeClear(Canvas& into, uint32_t argb) {
  std::fill_n(into.pixels, static_cast<size_t>(into.width) * static_cast<size_t>(into.height), argb);
}

namespace {

constexpr int64_t kSub = 256;  // sub-pixel steps of a snapped position

int64_t FloorDiv(int64_t n, int64_t d) {  // d > 0
  int64_t q = n / d;
  if (n % d != 0 && n < 0) --q;
  return q;
}
int64_t CeilDiv(int64_t n, int64_t d) { return -FloorDiv(-n, d); }

// The GL driver's grid: positions as whole 1/256ths of a pixel.
int64_t Snap(float v) { return _mm_cvtsd_si64(_mm_set_sd(static_cast<double>(v * 256.0f))); }

// An attribute over the picture: value = at + dx * x + dy * y, with (x, y)
// in pixels; a pixel's value is taken at its centre.
struct Plane {
  double at = 0.0, dx = 0.0, dy = 0.0;
  double At(double x, double y) const { return at + dx * x + dy * y; }
};

Plane PlaneThrough(const double x[3], const double y[3], double f0, double f1, double f2) {
  Plane p;
  const double det = (x[1] - x[0]) * (y[2] - y[0]) - (x[2] - x[0]) * (y[1] - y[0]);
  if (det == 0.0 || !std::isfinite(det)) {
    p.at = f0;
    return p;
  }
  p.dx = ((f1 - f0) * (y[2] - y[0]) - (f2 - f0) * (y[1] - y[0])) / det;
  p.dy = ((x[1] - x[0]) * (f2 - f0) - (x[2] - x[0]) * (f1 - f0)) / det;
  p.at = f0 - p.dx * x[0] - p.dy * y[0];
  return p;
}

// Everything a run needs that is the same for the whole draw.
struct Draw {
  const uint32_t* texels = nullptr;  // null: untextured
  int32_t stride = 0;
  int64_t maxX = 0, maxY = 0;        // the last texel's coordinate, 16.16
  bool opaque = false;               // written unblended
  bool white = false;                // the tint changes nothing
  bool gouraud = false;              // colours differ at the corners
  __m128i colour{};                  // the uniform tint, 16-bit lanes b g r a, twice
  Plane tx, ty;                      // texel coordinates, less half a texel
  Plane c[4];                        // b, g, r, a (0..255), when gouraud
};

inline int64_t Fixed(double v) {
  // Far outside any texture it is clamped anyway; kept in range of the step.
  v = std::clamp(v, -1.0e9, 1.0e9);
  return _mm_cvtsd_si64(_mm_set_sd(v * 65536.0));
}

// A texel coordinate to step from: 16.16, put forward by half of the
// filter's 1/256 steps so that its weights are rounded, as the driver's are.
inline int64_t Texel(double v) { return Fixed(v) + 128; }

inline __m128i Div255(__m128i x) {
  // Rounds x / 255 for x <= 255 * 255, as an 8-bit product does:
  // (y + (y >> 8)) >> 8 with y = x + 128, which is (y * 257) >> 16 (with
  // y = 256 a + b, both are a + ((a + b) >> 8), since b < 256).
  return _mm_mulhi_epu16(_mm_add_epi16(x, _mm_set1_epi16(128)), _mm_set1_epi16(257));
}

// A texel pair (lanes 0-3 a texel, 4-7 its right neighbour, filtered down
// already) weighed across by fx, in lanes 0-3.
inline __m128i Across(__m128i v, int32_t fx) {
  // Lanes 0-3 (the left texel) weigh 256 - fx, lanes 4-7 fx.
  const __m128i low = _mm_set_epi16(0, 0, 0, 0, -1, -1, -1, -1);
  const __m128i wx = _mm_add_epi16(_mm_xor_si128(_mm_set1_epi16(static_cast<short>(fx)), low),
                                   _mm_and_si128(_mm_set1_epi16(257), low));
  __m128i h = _mm_mullo_epi16(v, wx);
  h = _mm_add_epi16(h, _mm_srli_si128(h, 8));
  return _mm_srli_epi16(_mm_add_epi16(h, _mm_set1_epi16(128)), 8);
}

// The filtered texel at (x, y) (16.16, clamped to the edge), in lanes 0-3.
inline __m128i Bilinear(const Draw& d, int64_t x, int64_t y) {
  x = x < 0 ? 0 : (x > d.maxX ? d.maxX : x);
  y = y < 0 ? 0 : (y > d.maxY ? d.maxY : y);
  const int32_t ix = static_cast<int32_t>(x >> 16), iy = static_cast<int32_t>(y >> 16);
  const int32_t fx = static_cast<int32_t>(x >> 8) & 0xFF, fy = static_cast<int32_t>(y >> 8) & 0xFF;
  const uint32_t* p = d.texels + static_cast<size_t>(iy) * static_cast<size_t>(d.stride) + static_cast<size_t>(ix);
  const __m128i z = _mm_setzero_si128();
  const __m128i r0 = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), z);
  const __m128i r1 = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + d.stride)), z);
  const __m128i wy = _mm_set1_epi16(static_cast<short>(fy));
  const __m128i v = _mm_srli_epi16(
      _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(r0, _mm_sub_epi16(_mm_set1_epi16(256), wy)), _mm_mullo_epi16(r1, wy)),
                    _mm_set1_epi16(128)),
      8);
  return Across(v, fx);
}

// Two pixels in one register (lanes 0-3 and 4-7), over the two at dst:
// rgb = s * a + d * (1 - a), alpha = a + dA * (1 - a). Exact at a = 0 and
// a = 255, so no pixel needs a test.
inline __m128i Over(__m128i s, __m128i d) {
  const __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s, 0xFF), 0xFF);
  const __m128i rgb = _mm_set_epi16(0, -1, -1, -1, 0, -1, -1, -1);
  const __m128i fs = _mm_or_si128(_mm_and_si128(a, rgb), _mm_andnot_si128(rgb, _mm_set1_epi16(255)));
  const __m128i fd = _mm_sub_epi16(_mm_set1_epi16(255), a);
  // Each product rounded on its own, as the GL driver's 8-bit blend does.
  return _mm_add_epi16(Div255(_mm_mullo_epi16(s, fs)), Div255(_mm_mullo_epi16(d, fd)));
}

inline __m128i Load2(const uint32_t* p) {
  return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), _mm_setzero_si128());
}
inline __m128i Load1(const uint32_t* p) {
  return _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(*p)), _mm_setzero_si128());
}
inline void Store2(uint32_t* p, __m128i v) {
  _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_packus_epi16(v, v));
}
inline void Store1(uint32_t* p, __m128i v) {
  *p = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(v, v)));
}

inline __m128i Tint(__m128i t, __m128i c) { return Div255(_mm_mullo_epi16(t, c)); }

__m128i ColourLanes(uint32_t argb) {
  const __m128i c = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(argb)), _mm_setzero_si128());
  return _mm_unpacklo_epi64(c, c);
}

// Finishes filtered texels: tinted, then over the canvas or written as they are.
template <bool kOpaque, bool kWhite>
inline void Finish2(uint32_t* dst, __m128i t, __m128i colour) {
  if (!kWhite) t = Tint(t, colour);
  Store2(dst, kOpaque ? t : Over(t, Load2(dst)));
}
template <bool kOpaque, bool kWhite>
inline void Finish1(uint32_t* dst, __m128i t, __m128i colour) {
  if (!kWhite) t = Tint(t, colour);
  Store1(dst, kOpaque ? t : Over(t, Load1(dst)));
}

// A run that keeps to one texel row: the weights down are the run's.
template <bool kOpaque, bool kWhite>
void RunAlongRow(uint32_t* dst, int32_t n, const Draw& d, int64_t x, int64_t y, int64_t sx) {
  y = y < 0 ? 0 : (y > d.maxY ? d.maxY : y);
  const uint32_t* r0 = d.texels + static_cast<size_t>(y >> 16) * static_cast<size_t>(d.stride);
  const uint32_t* r1 = r0 + d.stride;
  const __m128i wy = _mm_set1_epi16(static_cast<short>((y >> 8) & 0xFF));
  const __m128i wy0 = _mm_sub_epi16(_mm_set1_epi16(256), wy);
  auto at = [&](int64_t v) {
    v = v < 0 ? 0 : (v > d.maxX ? d.maxX : v);
    const size_t ix = static_cast<size_t>(v >> 16);
    const __m128i z = _mm_setzero_si128();
    const __m128i a = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(r0 + ix)), z);
    const __m128i b = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(r1 + ix)), z);
    const __m128i down = _mm_srli_epi16(
        _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(a, wy0), _mm_mullo_epi16(b, wy)), _mm_set1_epi16(128)), 8);
    return Across(down, static_cast<int32_t>(v >> 8) & 0xFF);
  };
  int32_t i = 0;
  for (; i + 1 < n; i += 2, x += 2 * sx)
    Finish2<kOpaque, kWhite>(dst + i, _mm_unpacklo_epi64(at(x), at(x + sx)), d.colour);
  if (i < n) Finish1<kOpaque, kWhite>(dst + i, at(x), d.colour);
}

// The same with AVX2, eight pixels a step: their texel positions and
// weights across worked out together, two pixels to a register while
// filtering, four while tinting and blending. The SSE2 run above finishes
// the rows of a processor without it.
#define QUILO_AVX2 __attribute__((target("avx2")))

QUILO_AVX2 inline __m256i Div255x(__m256i x) {
  return _mm256_mulhi_epu16(_mm256_add_epi16(x, _mm256_set1_epi16(128)), _mm256_set1_epi16(257));
}

// Pixels a and b (texels ia, ib of rows r0 and r1), one to a 128-bit lane.
QUILO_AVX2 inline __m256i PairAcross(const uint32_t* r0, const uint32_t* r1, int32_t ia, int32_t ib, __m256i wy0,
                                     __m256i wy, __m256i wx) {
  const __m128i p0 = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(r0 + ia)),
                                        _mm_loadl_epi64(reinterpret_cast<const __m128i*>(r0 + ib)));
  const __m128i p1 = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(r1 + ia)),
                                        _mm_loadl_epi64(reinterpret_cast<const __m128i*>(r1 + ib)));
  const __m256i half = _mm256_set1_epi16(128);
  const __m256i down = _mm256_srli_epi16(
      _mm256_add_epi16(_mm256_add_epi16(_mm256_mullo_epi16(_mm256_cvtepu8_epi16(p0), wy0),
                                        _mm256_mullo_epi16(_mm256_cvtepu8_epi16(p1), wy)),
                       half),
      8);
  __m256i h = _mm256_mullo_epi16(down, wx);
  h = _mm256_add_epi16(h, _mm256_srli_si256(h, 8));
  return _mm256_srli_epi16(_mm256_add_epi16(h, half), 8);
}

// The first `left` (< 8) of eight pixels, a run's last, to and from a copy
// that the steps finish as eight: masked, so no pixel past the run is
// touched and no call made.
QUILO_AVX2 inline __m256i TailMask(int32_t left) {
  return _mm256_cmpgt_epi32(_mm256_set1_epi32(left), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
}
QUILO_AVX2 inline void TailIn(uint32_t* tail, const uint32_t* dst, int32_t left) {
  _mm256_store_si256(reinterpret_cast<__m256i*>(tail),
                     _mm256_maskload_epi32(reinterpret_cast<const int*>(dst), TailMask(left)));
}
QUILO_AVX2 inline void TailOut(uint32_t* dst, const uint32_t* tail, int32_t left) {
  _mm256_maskstore_epi32(reinterpret_cast<int*>(dst), TailMask(left),
                         _mm256_load_si256(reinterpret_cast<const __m256i*>(tail)));
}

template <bool kOpaque, bool kWhite>
QUILO_AVX2 inline void Finish4(uint32_t* dst, __m256i t, __m256i colour) {
  if (!kWhite) t = Div255x(_mm256_mullo_epi16(t, colour));
  if (!kOpaque) {
    const __m256i dv = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(dst)));
    // Each pixel's alpha (its lane 3, the low byte of bytes 6-7) in all four lanes.
    const __m256i spread = _mm256_setr_epi8(6, 7, 6, 7, 6, 7, 6, 7, 14, 15, 14, 15, 14, 15, 14, 15, 6, 7, 6, 7, 6, 7,
                                            6, 7, 14, 15, 14, 15, 14, 15, 14, 15);
    const __m256i a = _mm256_shuffle_epi8(t, spread);
    const __m256i fs = _mm256_blend_epi16(a, _mm256_set1_epi16(255), 0x88);  // alpha weighs 255
    const __m256i fd = _mm256_sub_epi16(_mm256_set1_epi16(255), a);
    t = _mm256_add_epi16(Div255x(_mm256_mullo_epi16(t, fs)), Div255x(_mm256_mullo_epi16(dv, fd)));
  }
  const __m256i p = _mm256_permute4x64_epi64(_mm256_packus_epi16(t, t), 0x08);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm256_castsi256_si128(p));
}

// Shuffles that spread the weights of eight pixels (16-bit, in order) over
// pairs of lanes: pick[k] gives lane 0 the weight of pixel 2k, lane 1 that
// of pixel 2k + 1, in each of their eight 16-bit places.
struct Picks {
  __m256i at[4];
  QUILO_AVX2 Picks() {
    at[0] = _mm256_setr_epi8(0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 2, 3, 2, 3, 2, 3, 2, 3, 2, 3, 2, 3, 2, 3, 2, 3);
    at[1] = _mm256_setr_epi8(4, 5, 4, 5, 4, 5, 4, 5, 4, 5, 4, 5, 4, 5, 4, 5, 6, 7, 6, 7, 6, 7, 6, 7, 6, 7, 6, 7, 6, 7, 6, 7);
    at[2] = _mm256_setr_epi8(8, 9, 8, 9, 8, 9, 8, 9, 8, 9, 8, 9, 8, 9, 8, 9, 10, 11, 10, 11, 10, 11, 10, 11, 10, 11, 10,
                             11, 10, 11, 10, 11);
    at[3] = _mm256_setr_epi8(12, 13, 12, 13, 12, 13, 12, 13, 12, 13, 12, 13, 12, 13, 12, 13, 14, 15, 14, 15, 14, 15, 14,
                             15, 14, 15, 14, 15, 14, 15, 14, 15);
  }
  QUILO_AVX2 __m256i operator[](int k) const { return at[k]; }
};

// The eight 8-bit weights of a vector of 16.16 positions, as 16-bit lanes
// in both halves.
QUILO_AVX2 inline __m256i Weights(__m256i c) {
  const __m256i f = _mm256_and_si256(_mm256_srli_epi32(c, 8), _mm256_set1_epi32(0xFF));
  return _mm256_broadcastsi128_si256(_mm_packs_epi32(_mm256_castsi256_si128(f), _mm256_extracti128_si256(f, 1)));
}

template <bool kOpaque, bool kWhite>
QUILO_AVX2 void RunAlongRowAvx2(uint32_t* dst, int32_t n, const Draw& d, int64_t x, int64_t y, int64_t sx) {
  const int64_t yc = y < 0 ? 0 : (y > d.maxY ? d.maxY : y);
  const uint32_t* r0 = d.texels + static_cast<size_t>(yc >> 16) * static_cast<size_t>(d.stride);
  const uint32_t* r1 = r0 + d.stride;
  const __m256i wy = _mm256_set1_epi16(static_cast<short>((yc >> 8) & 0xFF));
  const __m256i wy0 = _mm256_sub_epi16(_mm256_set1_epi16(256), wy);
  const __m256i low = _mm256_set_epi16(0, 0, 0, 0, -1, -1, -1, -1, 0, 0, 0, 0, -1, -1, -1, -1);
  const __m256i k257 = _mm256_and_si256(_mm256_set1_epi16(257), low);
  const __m256i colour = _mm256_broadcastsi128_si256(d.colour);
  const Picks pick;
  const __m256i maxX = _mm256_set1_epi32(static_cast<int32_t>(d.maxX));
  const auto s32 = static_cast<int32_t>(sx);
  __m256i xs = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int32_t>(x)),
                                _mm256_mullo_epi32(_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7), _mm256_set1_epi32(s32)));
  const __m256i step = _mm256_set1_epi32(s32 * 8);
  alignas(32) int32_t ix[8];
  // The last few pixels go as eight through a copy of the canvas's: the
  // positions past the run are clamped, and their pixels are not kept.
  alignas(32) uint32_t tail[8] = {};
  for (int32_t i = 0; i < n; i += 8, xs = _mm256_add_epi32(xs, step)) {
    const int32_t left = n - i;
    uint32_t* out = left >= 8 ? dst + i : tail;
    if (left < 8) TailIn(tail, dst + i, left);
    const __m256i c = _mm256_min_epi32(_mm256_max_epi32(xs, _mm256_setzero_si256()), maxX);
    _mm256_store_si256(reinterpret_cast<__m256i*>(ix), _mm256_srli_epi32(c, 16));
    const __m256i fb = Weights(c);
    for (int k = 0; k < 8; k += 4) {
      const __m256i w01 = _mm256_add_epi16(_mm256_xor_si256(_mm256_shuffle_epi8(fb, pick[k / 2]), low), k257);
      const __m256i w23 = _mm256_add_epi16(_mm256_xor_si256(_mm256_shuffle_epi8(fb, pick[k / 2 + 1]), low), k257);
      const __m256i h01 = PairAcross(r0, r1, ix[k], ix[k + 1], wy0, wy, w01);
      const __m256i h23 = PairAcross(r0, r1, ix[k + 2], ix[k + 3], wy0, wy, w23);
      Finish4<kOpaque, kWhite>(out + k, _mm256_permute4x64_epi64(_mm256_unpacklo_epi64(h01, h23), 0xD8), colour);
    }
    if (left < 8) TailOut(dst + i, tail, left);
  }
}

// The columns of an axis-aligned quad whose texel x does not change down
// it: their texels and weights across are the same on every row, so they
// are worked out once for the quad (as RunAlongRowAvx2 works them out per
// row, the same values) and each row only filters down and finishes.
struct Columns {
  static constexpr int32_t kMost = 512;  // pixels; wider quads go row by row
  static constexpr int32_t kTexels = 1024;  // texels a row filtered down once may span
  int32_t n = 0;
  int32_t first = 0, last = 0;  // the texels the columns read
  bool along = false;           // few enough to be filtered down once a row
  alignas(32) int32_t ix[kMost];
  int32_t at[kMost];  // ix less first, in 16-bit lanes (four a texel)
  __m256i w[kMost / 2];  // per four pixels: the weights of pixels 0-1, then 2-3
};

QUILO_AVX2 void SetColumns(Columns& cols, int32_t n, const Draw& d, int64_t x, int64_t sx) {
  const __m256i low = _mm256_set_epi16(0, 0, 0, 0, -1, -1, -1, -1, 0, 0, 0, 0, -1, -1, -1, -1);
  const __m256i k257 = _mm256_and_si256(_mm256_set1_epi16(257), low);
  const Picks pick;
  const __m256i maxX = _mm256_set1_epi32(static_cast<int32_t>(d.maxX));
  const auto s32 = static_cast<int32_t>(sx);
  __m256i xs = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int32_t>(x)),
                                _mm256_mullo_epi32(_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7), _mm256_set1_epi32(s32)));
  const __m256i step = _mm256_set1_epi32(s32 * 8);
  cols.n = n;
  __m256i lo = _mm256_set1_epi32(INT32_MAX), hi = _mm256_set1_epi32(INT32_MIN);
  for (int32_t i = 0; i < n; i += 8, xs = _mm256_add_epi32(xs, step)) {
    const __m256i c = _mm256_min_epi32(_mm256_max_epi32(xs, _mm256_setzero_si256()), maxX);
    const __m256i ix = _mm256_srli_epi32(c, 16);
    lo = _mm256_min_epi32(lo, ix);
    hi = _mm256_max_epi32(hi, ix);
    _mm256_store_si256(reinterpret_cast<__m256i*>(cols.ix + i), ix);
    const __m256i fb = Weights(c);
    for (int k = 0; k < 4; ++k)
      cols.w[i / 2 + k] = _mm256_add_epi16(_mm256_xor_si256(_mm256_shuffle_epi8(fb, pick[k]), low), k257);
  }
  alignas(32) int32_t l[8], h[8];
  _mm256_store_si256(reinterpret_cast<__m256i*>(l), lo);
  _mm256_store_si256(reinterpret_cast<__m256i*>(h), hi);
  cols.first = *std::min_element(l, l + 8);
  cols.last = *std::max_element(h, h + 8) + 1;  // the right neighbour too
  // The last eight's lanes past the row too: they are filtered, not kept.
  for (int32_t i = 0; i < (n + 7) / 8 * 8; ++i) cols.at[i] = (cols.ix[i] - cols.first) * 4;
  cols.along = cols.last - cols.first + 1 <= Columns::kTexels;
}

// One row as RunColumns draws it, filtered down once per texel rather than
// once per pixel: the texels the row reads, weighed down into 16-bit lanes,
// and then each pixel weighs its two across (the same values, so the same
// bytes; a magnified sprite reads each texel for several pixels).
template <bool kOpaque, bool kWhite>
QUILO_AVX2 void RunColumnsDown(uint32_t* dst, const Columns& cols, const Draw& d, int64_t y) {
  const int64_t yc = y < 0 ? 0 : (y > d.maxY ? d.maxY : y);
  const uint32_t* r0 = d.texels + static_cast<size_t>(yc >> 16) * static_cast<size_t>(d.stride) + cols.first;
  const uint32_t* r1 = r0 + d.stride;
  const __m256i wy = _mm256_set1_epi16(static_cast<short>((yc >> 8) & 0xFF));
  const __m256i wy0 = _mm256_sub_epi16(_mm256_set1_epi16(256), wy);
  const __m256i half = _mm256_set1_epi16(128);
  alignas(32) uint16_t down[(Columns::kTexels + 4) * 4];
  const int32_t texels = cols.last - cols.first + 1;
  for (int32_t t = 0; t < texels; t += 4) {
    const __m256i a = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(r0 + t)));
    const __m256i b = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(r1 + t)));
    _mm256_store_si256(reinterpret_cast<__m256i*>(down + t * 4),
                       _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(_mm256_mullo_epi16(a, wy0),
                                                                           _mm256_mullo_epi16(b, wy)),
                                                          half),
                                         8));
  }
  const __m256i colour = _mm256_broadcastsi128_si256(d.colour);
  const __m128i alpha = _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0);
  const int32_t n = cols.n;
  alignas(32) uint32_t tail[8] = {};
  for (int32_t i = 0; i < n; i += 8) {
    const int32_t* at = cols.at + i;
    __m128i v[8];
    for (int k = 0; k < 8; ++k) v[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(down + at[k]));
    // Four pixels whose filtered alpha is 0 all through are left as they are.
    bool clear[2] = {false, false};
    if (!kOpaque) {
      clear[0] = _mm_testz_si128(_mm_or_si128(_mm_or_si128(v[0], v[1]), _mm_or_si128(v[2], v[3])), alpha);
      clear[1] = _mm_testz_si128(_mm_or_si128(_mm_or_si128(v[4], v[5]), _mm_or_si128(v[6], v[7])), alpha);
      if (clear[0] && clear[1]) continue;
    }
    const int32_t left = n - i;
    uint32_t* out = left >= 8 ? dst + i : tail;
    if (left < 8) TailIn(tail, dst + i, left);
    for (int k = 0; k < 8; k += 4) {
      if (clear[k / 4]) continue;
      __m256i h[2];
      for (int p = 0; p < 2; ++p) {
        __m256i t = _mm256_mullo_epi16(_mm256_inserti128_si256(_mm256_castsi128_si256(v[k + 2 * p]), v[k + 2 * p + 1], 1),
                                       cols.w[i / 2 + k / 2 + p]);
        t = _mm256_add_epi16(t, _mm256_srli_si256(t, 8));
        h[p] = _mm256_srli_epi16(_mm256_add_epi16(t, half), 8);
      }
      Finish4<kOpaque, kWhite>(out + k, _mm256_permute4x64_epi64(_mm256_unpacklo_epi64(h[0], h[1]), 0xD8), colour);
    }
    if (left < 8) TailOut(dst + i, tail, left);
  }
}

// One row of the quad whose columns are set, at texel y (16.16). Eight
// pixels whose texels are all transparent are left as they are: their
// filtered alpha is 0, and blending that leaves every channel unchanged.
template <bool kOpaque, bool kWhite>
QUILO_AVX2 void RunColumns(uint32_t* dst, const Columns& cols, const Draw& d, int64_t y) {
  const int64_t yc = y < 0 ? 0 : (y > d.maxY ? d.maxY : y);
  const uint32_t* r0 = d.texels + static_cast<size_t>(yc >> 16) * static_cast<size_t>(d.stride);
  const uint32_t* r1 = r0 + d.stride;
  const __m256i wy = _mm256_set1_epi16(static_cast<short>((yc >> 8) & 0xFF));
  const __m256i wy0 = _mm256_sub_epi16(_mm256_set1_epi16(256), wy);
  const __m256i colour = _mm256_broadcastsi128_si256(d.colour);
  const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  const int32_t n = cols.n;
  alignas(32) uint32_t tail[8] = {};
  for (int32_t i = 0; i < n; i += 8) {
    const int32_t* ix = cols.ix + i;
    if (!kOpaque) {
      __m128i any = _mm_setzero_si128();
      for (int k = 0; k < 8; ++k)
        any = _mm_or_si128(any, _mm_or_si128(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(r0 + ix[k])),
                                             _mm_loadl_epi64(reinterpret_cast<const __m128i*>(r1 + ix[k]))));
      if (_mm_testz_si128(any, alpha)) continue;
    }
    const int32_t left = n - i;
    uint32_t* out = left >= 8 ? dst + i : tail;
    if (left < 8) TailIn(tail, dst + i, left);
    for (int k = 0; k < 8; k += 4) {
      const __m256i h01 = PairAcross(r0, r1, ix[k], ix[k + 1], wy0, wy, cols.w[i / 2 + k / 2]);
      const __m256i h23 = PairAcross(r0, r1, ix[k + 2], ix[k + 3], wy0, wy, cols.w[i / 2 + k / 2 + 1]);
      Finish4<kOpaque, kWhite>(out + k, _mm256_permute4x64_epi64(_mm256_unpacklo_epi64(h01, h23), 0xD8), colour);
    }
    if (left < 8) TailOut(dst + i, tail, left);
  }
}

// A row that lands texel for texel on whole texels: the filter gives each
// texel as it is (weights 256 and 0), so the texels are tinted and blended
// straight from their row.
template <bool kOpaque, bool kWhite>
QUILO_AVX2 void RunTexelForTexel(uint32_t* dst, int32_t n, const Draw& d, const uint32_t* src) {
  const __m256i colour = _mm256_broadcastsi128_si256(d.colour);
  alignas(32) uint32_t tail[8] = {};
  for (int32_t i = 0; i < n; i += 8) {
    const int32_t left = n - i;
    const uint32_t* in = src + i;
    uint32_t* out = dst + i;
    if (left < 8) {
      TailIn(tail, dst + i, left);
      out = tail;
    }
    for (int k = 0; k < 8 && k < left; k += 4) {
      __m128i t;
      if (left - k >= 4)
        t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + k));
      else  // not past the texels' row: it may be the last
        t = _mm_maskload_epi32(reinterpret_cast<const int*>(in + k), _mm256_castsi256_si128(TailMask(left - k)));
      if (!kOpaque && _mm_testz_si128(t, _mm_set1_epi32(static_cast<int>(0xFF000000u)))) continue;
      Finish4<kOpaque, kWhite>(out + k, _mm256_cvtepu8_epi16(t), colour);
    }
    if (left < 8) TailOut(dst + i, tail, left);
  }
}

// A run that crosses texel rows (a turned sprite): each pixel's rows and
// weights down are its own.
template <bool kOpaque, bool kWhite>
QUILO_AVX2 void RunAnyWayAvx2(uint32_t* dst, int32_t n, const Draw& d, int64_t x, int64_t y, int64_t sx, int64_t sy) {
  const __m256i low = _mm256_set_epi16(0, 0, 0, 0, -1, -1, -1, -1, 0, 0, 0, 0, -1, -1, -1, -1);
  const __m256i k257 = _mm256_and_si256(_mm256_set1_epi16(257), low);
  const __m256i colour = _mm256_broadcastsi128_si256(d.colour);
  const Picks pick;
  const __m256i maxX = _mm256_set1_epi32(static_cast<int32_t>(d.maxX));
  const __m256i maxY = _mm256_set1_epi32(static_cast<int32_t>(d.maxY));
  const __m256i stride = _mm256_set1_epi32(d.stride);
  const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  __m256i xs = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int32_t>(x)),
                                _mm256_mullo_epi32(lanes, _mm256_set1_epi32(static_cast<int32_t>(sx))));
  __m256i ys = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int32_t>(y)),
                                _mm256_mullo_epi32(lanes, _mm256_set1_epi32(static_cast<int32_t>(sy))));
  const __m256i stepX = _mm256_set1_epi32(static_cast<int32_t>(sx) * 8);
  const __m256i stepY = _mm256_set1_epi32(static_cast<int32_t>(sy) * 8);
  const __m256i half = _mm256_set1_epi16(128), full = _mm256_set1_epi16(256);
  alignas(32) int32_t at[8];
  alignas(32) uint32_t tail[8] = {};
  for (int32_t i = 0; i < n; i += 8, xs = _mm256_add_epi32(xs, stepX), ys = _mm256_add_epi32(ys, stepY)) {
    const int32_t left = n - i;
    uint32_t* out = left >= 8 ? dst + i : tail;
    if (left < 8) TailIn(tail, dst + i, left);
    const __m256i cx = _mm256_min_epi32(_mm256_max_epi32(xs, _mm256_setzero_si256()), maxX);
    const __m256i cy = _mm256_min_epi32(_mm256_max_epi32(ys, _mm256_setzero_si256()), maxY);
    _mm256_store_si256(reinterpret_cast<__m256i*>(at),
                       _mm256_add_epi32(_mm256_mullo_epi32(_mm256_srli_epi32(cy, 16), stride), _mm256_srli_epi32(cx, 16)));
    const __m256i fxb = Weights(cx), fyb = Weights(cy);
    for (int k = 0; k < 8; k += 4) {
      __m256i h[2];
      for (int p = 0; p < 2; ++p) {
        const int a = k + 2 * p;
        const __m256i wx = _mm256_add_epi16(_mm256_xor_si256(_mm256_shuffle_epi8(fxb, pick[a / 2]), low), k257);
        const __m256i wy = _mm256_shuffle_epi8(fyb, pick[a / 2]);
        const uint32_t* pa = d.texels + at[a];
        const uint32_t* pb = d.texels + at[a + 1];
        const __m128i p0 = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(pa)),
                                              _mm_loadl_epi64(reinterpret_cast<const __m128i*>(pb)));
        const __m128i p1 = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(pa + d.stride)),
                                              _mm_loadl_epi64(reinterpret_cast<const __m128i*>(pb + d.stride)));
        const __m256i down = _mm256_srli_epi16(
            _mm256_add_epi16(_mm256_add_epi16(_mm256_mullo_epi16(_mm256_cvtepu8_epi16(p0), _mm256_sub_epi16(full, wy)),
                                              _mm256_mullo_epi16(_mm256_cvtepu8_epi16(p1), wy)),
                             half),
            8);
        __m256i t = _mm256_mullo_epi16(down, wx);
        t = _mm256_add_epi16(t, _mm256_srli_si256(t, 8));
        h[p] = _mm256_srli_epi16(_mm256_add_epi16(t, half), 8);
      }
      Finish4<kOpaque, kWhite>(out + k, _mm256_permute4x64_epi64(_mm256_unpacklo_epi64(h[0], h[1]), 0xD8), colour);
    }
    if (left < 8) TailOut(dst + i, tail, left);
  }
}

std::atomic<bool> g_wide{true};

bool HasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has && g_wide.load(std::memory_order_relaxed);
}

// Any other run of one colour: each pixel filtered on its own.
template <bool kOpaque, bool kWhite>
void RunAnyWay(uint32_t* dst, int32_t n, const Draw& d, int64_t x, int64_t y, int64_t sx, int64_t sy) {
  int32_t i = 0;
  for (; i + 1 < n; i += 2, x += 2 * sx, y += 2 * sy)
    Finish2<kOpaque, kWhite>(dst + i, _mm_unpacklo_epi64(Bilinear(d, x, y), Bilinear(d, x + sx, y + sy)),
                             d.colour);
  if (i < n) Finish1<kOpaque, kWhite>(dst + i, Bilinear(d, x, y), d.colour);
}

template <bool kOpaque, bool kWhite>
void RunOneColour(uint32_t* dst, int32_t n, const Draw& d, int64_t x, int64_t y, int64_t sx, int64_t sy) {
  // Texel positions in 32 bits for the wide run (always, short of a
  // texture of 16 k texels or a quad mapped far outside its texture).
  const int64_t xEnd = x + (n - 1) * sx, yEnd = y + (n - 1) * sy;
  const int64_t far = int64_t{1} << 30, fast = int64_t{1} << 26;
  const bool narrow = std::max(std::abs(x), std::abs(xEnd)) < far && std::abs(sx) < fast;
  const bool narrowY = std::max(std::abs(y), std::abs(yEnd)) < far && std::abs(sy) < fast;
  if (sy == 0 && narrow && HasAvx2()) RunAlongRowAvx2<kOpaque, kWhite>(dst, n, d, x, y, sx);
  else if (sy == 0) RunAlongRow<kOpaque, kWhite>(dst, n, d, x, y, sx);
  else if (narrow && narrowY && HasAvx2()) RunAnyWayAvx2<kOpaque, kWhite>(dst, n, d, x, y, sx, sy);
  else RunAnyWay<kOpaque, kWhite>(dst, n, d, x, y, sx, sy);
}

// The pixels px0 .. px1 - 1 of row py.
void Run(Canvas& into, const Draw& d, int32_t py, int32_t px0, int32_t px1) {
  if (px1 <= px0) return;
  uint32_t* dst = into.pixels + static_cast<size_t>(py) * static_cast<size_t>(into.width) + px0;
  const int32_t n = px1 - px0;
  const double cx = px0 + 0.5, cy = py + 0.5;
  if (d.gouraud) {
    // Colours that differ at the corners (a fade across a panel): rare, so plainly.
    __m128 c = _mm_set_ps(static_cast<float>(d.c[3].At(cx, cy)), static_cast<float>(d.c[2].At(cx, cy)),
                          static_cast<float>(d.c[1].At(cx, cy)), static_cast<float>(d.c[0].At(cx, cy)));
    const __m128 dc = _mm_set_ps(static_cast<float>(d.c[3].dx), static_cast<float>(d.c[2].dx),
                                 static_cast<float>(d.c[1].dx), static_cast<float>(d.c[0].dx));
    int64_t x = d.texels ? Texel(d.tx.At(cx, cy)) : 0, y = d.texels ? Texel(d.ty.At(cx, cy)) : 0;
    const int64_t sx = d.texels ? Fixed(d.tx.dx) : 0, sy = d.texels ? Fixed(d.ty.dx) : 0;
    for (int32_t i = 0; i < n; ++i, x += sx, y += sy, c = _mm_add_ps(c, dc)) {
      const __m128i ci = _mm_cvtps_epi32(_mm_min_ps(_mm_max_ps(c, _mm_setzero_ps()), _mm_set1_ps(255.0f)));
      const __m128i colour = _mm_packs_epi32(ci, ci);
      const __m128i t = d.texels ? Tint(Bilinear(d, x, y), colour) : colour;
      Store1(dst + i, d.opaque ? t : Over(t, Load1(dst + i)));
    }
    return;
  }
  if (!d.texels) {
    if (d.opaque || _mm_extract_epi16(d.colour, 3) == 255) {
      std::fill(dst, dst + n, static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(d.colour, d.colour))));
      return;
    }
    int32_t i = 0;
    for (; i + 1 < n; i += 2) Store2(dst + i, Over(d.colour, Load2(dst + i)));
    if (i < n) Store1(dst + i, Over(d.colour, Load1(dst + i)));
    return;
  }
  const int64_t x = Texel(d.tx.At(cx, cy)), y = Texel(d.ty.At(cx, cy));
  const int64_t sx = Fixed(d.tx.dx), sy = Fixed(d.ty.dx);
  // Texel for texel, unfiltered and untinted: a copy of the texels' row.
  if (d.opaque && d.white && sx == 65536 && sy == 0 && (x & 0xFF00) == 0 && (y & 0xFF00) == 0 && x >= 0 &&
      y >= 0 && (y >> 8) <= (d.maxY >> 8) && ((x + (n - 1) * sx) >> 8) <= (d.maxX >> 8)) {
    std::memcpy(dst, d.texels + static_cast<size_t>(y >> 16) * static_cast<size_t>(d.stride) + static_cast<size_t>(x >> 16),
                static_cast<size_t>(n) * 4);
    return;
  }
  if (d.opaque) {
    if (d.white) RunOneColour<true, true>(dst, n, d, x, y, sx, sy);
    else RunOneColour<true, false>(dst, n, d, x, y, sx, sy);
  } else {
    if (d.white) RunOneColour<false, true>(dst, n, d, x, y, sx, sy);
    else RunOneColour<false, false>(dst, n, d, x, y, sx, sy);
  }
}

// The rows py0 .. py1 - 1 of an axis-aligned quad, pixels px0 .. px1 - 1,
// when its texels along a row are the same on every row (as Run would
// draw them, byte for byte); false, drawing nothing, when they are not.
template <bool kOpaque, bool kWhite>
QUILO_AVX2 void RowsOfColumns(Canvas& into, const Draw& d, int32_t px0, int32_t px1, int32_t py0, int32_t py1,
                              int64_t x, int64_t sx) {
  const int32_t n = px1 - px0;
  const double cx = px0 + 0.5;
  const bool texelForTexel = sx == 65536 && (x & 0xFF00) == 0 && x >= 0 && ((x + (n - 1) * sx) >> 8) <= (d.maxX >> 8);
  thread_local Columns cols;
  bool set = false;
  for (int32_t py = py0; py < py1; ++py) {
    uint32_t* dst = into.pixels + static_cast<size_t>(py) * static_cast<size_t>(into.width) + px0;
    const int64_t y = Texel(d.ty.At(cx, py + 0.5));
    if (texelForTexel && (y & 0xFF00) == 0 && y >= 0 && (y >> 8) <= (d.maxY >> 8)) {
      const uint32_t* src =
          d.texels + static_cast<size_t>(y >> 16) * static_cast<size_t>(d.stride) + static_cast<size_t>(x >> 16);
      RunTexelForTexel<kOpaque, kWhite>(dst, n, d, src);
      continue;
    }
    if (!set) SetColumns(cols, n, d, x, sx);
    set = true;
    if (cols.along) RunColumnsDown<kOpaque, kWhite>(dst, cols, d, y);
    else RunColumns<kOpaque, kWhite>(dst, cols, d, y);
  }
}

bool AlignedRows(Canvas& into, const Draw& d, int32_t px0, int32_t px1, int32_t py0, int32_t py1) {
  const int32_t n = px1 - px0;
  if (!d.texels || d.gouraud || d.tx.dy != 0.0 || n > Columns::kMost || !HasAvx2()) return false;
  if (d.opaque && d.white) return false;  // a copy of texels where it can be: Run's
  const int64_t x = Texel(d.tx.At(px0 + 0.5, py0 + 0.5));
  const int64_t sx = Fixed(d.tx.dx), sy = Fixed(d.ty.dx);
  // The conditions under which Run takes RunAlongRowAvx2, the same on every row.
  const int64_t xEnd = x + (n - 1) * sx;
  const int64_t far = int64_t{1} << 30, fast = int64_t{1} << 26;
  if (sy != 0 || std::max(std::abs(x), std::abs(xEnd)) >= far || std::abs(sx) >= fast) return false;
  if (d.opaque) RowsOfColumns<true, false>(into, d, px0, px1, py0, py1, x, sx);
  else if (d.white) RowsOfColumns<false, true>(into, d, px0, px1, py0, py1, x, sx);
  else RowsOfColumns<false, false>(into, d, px0, px1, py0, py1, x, sx);
  return true;
}

struct Corner {
  float x = 0.0f, y = 0.0f;  // canvas pixels
  double tx = 0.0, ty = 0.0;
  uint32_t colour = 0;
};

void SetUpDraw(Draw& d, const TexelSource& s, bool opaque) {
  d.texels = s.texels && s.width > 0 && s.height > 0 ? s.texels : nullptr;
  d.stride = s.width;
  d.maxX = static_cast<int64_t>(std::max(s.width - 1, 0)) << 16;
  d.maxY = static_cast<int64_t>(std::max(s.height - 1, 0)) << 16;
  d.opaque = opaque;
}

void SetColours(Draw& d, const Corner* k, const double x[3], const double y[3]) {
  d.gouraud = k[1].colour != k[0].colour || k[2].colour != k[0].colour;
  d.colour = ColourLanes(k[0].colour);
  d.white = k[0].colour == 0xFFFFFFFFu;
  if (!d.gouraud) return;
  for (int ch = 0; ch < 4; ++ch) {
    auto at = [&](int i) { return static_cast<double>((k[i].colour >> (8 * ch)) & 0xFF); };
    d.c[ch] = PlaneThrough(x, y, at(0), at(1), at(2));
  }
}

// The texel and colour planes of a draw, through three of its corners.
void MapThrough(Draw& d, const Corner& a, const Corner& b, const Corner& c) {
  const double fx[3] = {a.x, b.x, c.x}, fy[3] = {a.y, b.y, c.y};
  if (d.texels) {
    d.tx = PlaneThrough(fx, fy, a.tx, b.tx, c.tx);
    d.ty = PlaneThrough(fx, fy, a.ty, b.ty, c.ty);
  }
  const Corner ks[3] = {a, b, c};
  SetColours(d, ks, fx, fy);
}

// floor((n0 + step * i) / d) for i = 0, 1, 2 ... without a division per
// step: the quotient and the remainder carried along (d > 0).
struct FloorWalk {
  int64_t q = 0, r = 0, qs = 0, rs = 0, d = 1;
  FloorWalk() = default;
  FloorWalk(int64_t n0, int64_t step, int64_t den) : d(den) {
    q = FloorDiv(n0, d);
    r = n0 - q * d;
    qs = FloorDiv(step, d);
    rs = step - qs * d;
  }
  void Next() {
    q += qs;
    r += rs;
    if (r >= d) {
      r -= d;
      ++q;
    }
  }
};

// A convex polygon of snapped corners (3 or 4, either winding), its
// attributes already set in `d`: the rows of pixel centres inside it.
void ConvexPolygon(Canvas& into, const Draw& d, int64_t* X, int64_t* Y, int n) {
  int64_t area = 0;
  for (int i = 0; i < n; ++i) area += X[i] * Y[(i + 1) % n] - X[(i + 1) % n] * Y[i];
  if (area == 0) return;
  if (area < 0) {  // both windings are drawn
    std::reverse(X, X + n);
    std::reverse(Y, Y + n);
  }
  const int64_t top = *std::min_element(Y, Y + n), bottom = *std::max_element(Y, Y + n);
  // Rows whose centres (py * 256 + 128) lie within the polygon's height.
  const int64_t py0 = std::max<int64_t>(CeilDiv(top - 128, kSub), 0);
  const int64_t py1 = std::min<int64_t>(FloorDiv(bottom - 128, kSub), into.height - 1);
  if (py0 > py1) return;
  // Inside an edge from a: dx * (cy - ay) - dy * (cx - ax) >= t, with the
  // centres cx = px * 256 + 128, cy = py * 256 + 128. A top edge (level,
  // the inside below it) or a left one keeps the centres that lie on it
  // (t = 0); the others leave them to their neighbour (t = 1). Each edge
  // not level bounds the row from one side: the first pixel right of a
  // left edge, the last one left of a right edge.
  struct Bound {
    FloorWalk walk;
    bool lower = false;
  } bounds[4];
  int nb = 0;
  int64_t levelY[4] = {}, levelDx[4] = {}, levelT[4] = {};
  int nl = 0;
  const int64_t cy0 = py0 * kSub + 128;
  for (int i = 0; i < n; ++i) {
    const int j = (i + 1) % n;
    const int64_t dx = X[j] - X[i], dy = Y[j] - Y[i];
    const int64_t t = ((dy == 0 && dx > 0) || dy < 0) ? 0 : 1;
    const int64_t k0 = dx * (cy0 - Y[i]) + dy * X[i];  // the row's constant part
    if (dy == 0) {
      levelY[nl] = Y[i];
      levelDx[nl] = dx;
      levelT[nl] = t;
      ++nl;
    } else if (dy < 0) {
      const int64_t a = -dy;
      // px >= ceil((t - k - 128 a) / 256 a) = -floor((k + 128 a - t) / 256 a)
      bounds[nb].walk = FloorWalk(k0 + 128 * a - t, kSub * dx, kSub * a);
      bounds[nb++].lower = true;
    } else {
      // px <= floor((k - t - 128 dy) / 256 dy)
      bounds[nb].walk = FloorWalk(k0 - t - 128 * dy, kSub * dx, kSub * dy);
      bounds[nb++].lower = false;
    }
  }
  for (int64_t py = py0; py <= py1; ++py) {
    const int64_t cy = py * kSub + 128;
    int64_t lo = 0, hi = into.width - 1;
    for (int i = 0; i < nl; ++i)
      if (levelDx[i] * (cy - levelY[i]) < levelT[i]) lo = hi + 1;
    for (int i = 0; i < nb; ++i) {
      Bound& b = bounds[i];
      if (b.lower) lo = std::max(lo, -b.walk.q);
      else hi = std::min(hi, b.walk.q);
      b.walk.Next();
    }
    if (lo <= hi) Run(into, d, static_cast<int32_t>(py), static_cast<int32_t>(lo), static_cast<int32_t>(hi + 1));
  }
}

void Triangle(Canvas& into, Draw& d, const Corner* k0, const Corner* k1, const Corner* k2) {
  int64_t X[3] = {Snap(k0->x), Snap(k1->x), Snap(k2->x)};
  int64_t Y[3] = {Snap(k0->y), Snap(k1->y), Snap(k2->y)};
  if ((X[1] - X[0]) * (Y[2] - Y[0]) - (Y[1] - Y[0]) * (X[2] - X[0]) == 0) return;
  MapThrough(d, *k0, *k1, *k2);
  ConvexPolygon(into, d, X, Y, 3);
}

bool Finite(const Corner& k) {
  // Far beyond the picture a position is as good as lost: such a draw is
  // skipped rather than stepped over millions of pixels.
  return std::fabs(k.x) < 1.0e6f && std::fabs(k.y) < 1.0e6f && std::isfinite(k.tx) && std::isfinite(k.ty);
}

Corner CornerOf(const RenderVertex& v, float scaleX, float scaleY, const TexelSource& s) {
  Corner k;
  k.x = v.x * scaleX;
  k.y = v.y * scaleY;
  // Texel centres at half-integers, as the filter reads them.
  k.tx = static_cast<double>(s.offsetX) + static_cast<double>(v.u) * s.scaleX - 0.5;
  k.ty = static_cast<double>(s.offsetY) + static_cast<double>(v.v) * s.scaleY - 0.5;
  k.colour = v.colour;
  return k;
}

}  // namespace

void UseWideSteps(bool on) { g_wide.store(on); }

void ComposeTriangles(Canvas& into, float scaleX, float scaleY, const TexelSource& source, bool opaque,
                      const RenderVertex* vertices, int32_t count, const int32_t* indices, int32_t indexCount) {
  if (into.width <= 0 || into.height <= 0 || count <= 0) return;
  Draw d;
  SetUpDraw(d, source, opaque);
  for (int32_t i = 0; i + 2 < indexCount; i += 3) {
    const int32_t a = indices[i], b = indices[i + 1], c = indices[i + 2];
    if (a < 0 || b < 0 || c < 0 || a >= count || b >= count || c >= count) continue;
    const Corner ka = CornerOf(vertices[a], scaleX, scaleY, source);
    const Corner kb = CornerOf(vertices[b], scaleX, scaleY, source);
    const Corner kc = CornerOf(vertices[c], scaleX, scaleY, source);
    if (!Finite(ka) || !Finite(kb) || !Finite(kc)) continue;
    Triangle(into, d, &ka, &kb, &kc);
  }
}

void ComposeQuad(Canvas& into, float scaleX, float scaleY, const TexelSource& source, bool opaque,
                 const RenderVertex q[4]) {
  static const int32_t kIndices[6] = {0, 1, 2, 0, 2, 3};
  if (into.width <= 0 || into.height <= 0) return;
  Corner k[4];
  for (int i = 0; i < 4; ++i) k[i] = CornerOf(q[i], scaleX, scaleY, source);
  const bool uniform = q[1].colour == q[0].colour && q[2].colour == q[0].colour && q[3].colour == q[0].colour;
  const bool alongX = k[0].y == k[1].y && k[1].x == k[2].x && k[2].y == k[3].y && k[3].x == k[0].x;
  const bool alongY = k[0].x == k[1].x && k[1].y == k[2].y && k[2].x == k[3].x && k[3].y == k[0].y;
  // One mapping for both triangles: the texture is not bent along the diagonal.
  const bool affine = q[0].u + q[2].u == q[1].u + q[3].u && q[0].v + q[2].v == q[1].v + q[3].v;
  if (!uniform || !affine || !Finite(k[0]) || !Finite(k[1]) || !Finite(k[2]) || !Finite(k[3])) {
    ComposeTriangles(into, scaleX, scaleY, source, opaque, q, 4, kIndices, 6);
    return;
  }
  if (!(alongX || alongY)) {
    // Turned: one convex outline in place of two triangles, half the rows;
    // the pixels on the diagonal went to one triangle or the other anyway.
    int64_t X[4], Y[4];
    for (int i = 0; i < 4; ++i) {
      X[i] = Snap(k[i].x);
      Y[i] = Snap(k[i].y);
    }
    int turns = 0, back = 0;
    for (int i = 0; i < 4; ++i) {
      const int j = (i + 1) % 4, l = (i + 2) % 4;
      const int64_t c = (X[j] - X[i]) * (Y[l] - Y[j]) - (Y[j] - Y[i]) * (X[l] - X[j]);
      turns += c > 0;
      back += c < 0;
    }
    if (turns > 0 && back > 0) {  // bent: as two triangles
      ComposeTriangles(into, scaleX, scaleY, source, opaque, q, 4, kIndices, 6);
      return;
    }
    Draw d;
    SetUpDraw(d, source, opaque);
    MapThrough(d, k[0], k[1], k[2]);
    ConvexPolygon(into, d, X, Y, 4);
    return;
  }
  const int64_t xa = std::min(Snap(k[0].x), Snap(k[2].x)), xb = std::max(Snap(k[0].x), Snap(k[2].x));
  const int64_t ya = std::min(Snap(k[0].y), Snap(k[2].y)), yb = std::max(Snap(k[0].y), Snap(k[2].y));
  // Left and top edges keep the centres on them, right and bottom ones not.
  const int64_t px0 = std::max<int64_t>(CeilDiv(xa - 128, kSub), 0);
  const int64_t px1 = std::min<int64_t>(CeilDiv(xb - 128, kSub), into.width);
  const int64_t py0 = std::max<int64_t>(CeilDiv(ya - 128, kSub), 0);
  const int64_t py1 = std::min<int64_t>(CeilDiv(yb - 128, kSub), into.height);
  if (px0 >= px1 || py0 >= py1) return;
  Draw d;
  SetUpDraw(d, source, opaque);
  MapThrough(d, k[0], k[1], k[2]);
  if (!AlignedRows(into, d, static_cast<int32_t>(px0), static_cast<int32_t>(px1), static_cast<int32_t>(py0),
                   static_cast<int32_t>(py1)))
    for (int64_t py = py0; py < py1; ++py)
      Run(into, d, static_cast<int32_t>(py), static_cast<int32_t>(px0), static_cast<int32_t>(px1));
}

}  // namespace platform
