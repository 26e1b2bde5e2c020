#pragma once
// A small painter for the game's art: a float RGBA canvas in premultiplied
// colour, shapes given by signed distance (so every edge is antialiased and
// every shape scales), lettering through FreeType, and writers for the three
// file formats the game reads.
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace art {

struct Colour {
  float r = 0, g = 0, b = 0, a = 1;
};

inline Colour Grey(float v, float a = 1.0f) { return {v, v, v, a}; }
inline Colour Rgb(int r, int g, int b, float a = 1.0f) { return {r / 255.0f, g / 255.0f, b / 255.0f, a}; }
inline Colour Mix(Colour x, Colour y, float t) {
  return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
}
inline float Clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }
inline float Smooth(float e0, float e1, float x) {
  const float t = Clamp01((x - e0) / (e1 - e0));
  return t * t * (3 - 2 * t);
}
// Coverage of a pixel by a shape at signed distance d (pixels, negative inside).
inline float Cover(float d, float soft = 1.0f) { return Clamp01(0.5f - d / soft); }

// Signed distances, in the canvas's pixel units.
float SdCircle(float x, float y, float cx, float cy, float r);
float SdBox(float x, float y, float cx, float cy, float hw, float hh, float radius);
float SdSegment(float x, float y, float ax, float ay, float bx, float by, float r);
// Tapered segment: radius ra at a, rb at b.
float SdTaper(float x, float y, float ax, float ay, float bx, float by, float ra, float rb);
struct Pt {
  float x = 0, y = 0;
};
float SdPolygon(float x, float y, const std::vector<Pt>& poly);

struct Mask {
  int w = 0, h = 0;
  std::vector<float> a;
  float At(int x, int y) const { return (x < 0 || y < 0 || x >= w || y >= h) ? 0.0f : a[y * w + x]; }
};

class Canvas {
 public:
  Canvas(int w, int h, Colour fill = {0, 0, 0, 0});
  int W() const { return w_; }
  int H() const { return h_; }

  // Source-over at one pixel; `c` is straight colour with its alpha.
  void Blend(int x, int y, Colour c, float coverage = 1.0f);
  // Every pixel of the box (x0, y0)-(x1, y1) asks `paint` for its colour at
  // the pixel's centre; the returned alpha includes the coverage.
  void Paint(int x0, int y0, int x1, int y1, const std::function<Colour(float, float)>& paint);
  void PaintAll(const std::function<Colour(float, float)>& paint) { Paint(0, 0, w_, h_, paint); }
  // A shape of one colour.
  void Fill(const std::function<float(float, float)>& sd, Colour c, float soft = 1.0f);
  void FillBox(int x0, int y0, int x1, int y1, const std::function<float(float, float)>& sd, Colour c,
               float soft = 1.0f);
  // The mask at (x, y) (its top-left), tinted.
  void DrawMask(const Mask& m, int x, int y, Colour c);
  // Draw another canvas on this one at (x, y).
  void Draw(const Canvas& src, int x, int y);

  // Straight 8-bit RGBA, top row first.
  std::vector<uint8_t> Rgba8() const;
  Colour Get(int x, int y) const;  // straight colour
  void Set(int x, int y, Colour c);

 private:
  int w_, h_;
  std::vector<float> px_;  // premultiplied r, g, b, a
};

// Lettering.
class Font {
 public:
  explicit Font(const std::string& file);
  ~Font();
  bool Ok() const { return face_ != nullptr; }
  // The text's coverage at a pixel size; `ascent` receives the baseline's
  // distance from the mask's top.
  Mask Render(const std::string& text, int pixelSize, int* ascent = nullptr) const;
  // Letters scaled to fit a box exactly (for the bitmap font's cells).
  Mask RenderFit(const std::string& text, int boxW, int boxH, int* outSize = nullptr) const;

 private:
  void* lib_ = nullptr;
  void* face_ = nullptr;
};

Mask Blur(const Mask& m, int radius, int passes = 3);
Mask Grow(const Mask& m, int pad);  // the same mask with `pad` empty pixels around it
Mask Dilate(const Mask& m, int r);

bool WritePng(const std::string& path, const Canvas& c);
bool WriteJpeg(const std::string& path, const Canvas& c, int quality);
bool WriteBmp24(const std::string& path, const Canvas& c);

}  // namespace art
