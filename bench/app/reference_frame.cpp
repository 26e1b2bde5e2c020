// The cost floor of any drawn frame, for the real game's figures to be read
// against: one opaque textured layer over the whole back buffer, drawn each
// frame and presented through the game's own window and render device, as
// the game's frame is. Measured from outside, like the game, by
// present_rate.so; runs until that ends it (or for `seconds`).
//
//   quilo-reference-frame [seconds]
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/clock.h"
#include "platform/image.h"
#include "platform/render.h"
#include "platform/window.h"

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 60.0;
  if (!platform::CreateMainWindow("QUILO", 800, 600)) return 1;
  const int32_t w = 1024, h = 768;
  if (!platform::CreateRenderDevice(platform::RenderDeviceKind::Window, w, h, false)) return 1;
  // Opaque texels that vary, so that nothing about the layer is uniform.
  platform::Image img;
  img.width = w;
  img.height = h;
  img.pixels.resize(static_cast<size_t>(w) * h);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x)
      img.pixels[static_cast<size_t>(y) * w + x] = 0xFF000000u | static_cast<uint32_t>((x * 255 / w) << 16) |
                                                    static_cast<uint32_t>((y * 255 / h) << 8) |
                                                    static_cast<uint32_t>((x ^ y) & 0xFF);
  std::vector<platform::Image> levels;
  levels.push_back(std::move(img));
  platform::Texture* layer = platform::CreateTexture(std::move(levels));
  if (!layer) return 1;
  const platform::RenderVertex quad[4] = {{0, 0, 0xFFFFFFFF, 0, 0},
                                          {static_cast<float>(w), 0, 0xFFFFFFFF, 1, 0},
                                          {static_cast<float>(w), static_cast<float>(h), 0xFFFFFFFF, 1, 1},
                                          {0, static_cast<float>(h), 0xFFFFFFFF, 0, 1}};
  const int64_t start = platform::PerformanceCounter();
  const int64_t perSecond = platform::PerformanceFrequency();
  for (;;) {
    platform::Message m;
    while (platform::PeekMessage(m))
      if (m.kind == platform::MessageKind::Quit || m.kind == platform::MessageKind::Close) return 0;
    platform::DrawQuad(layer, quad);
    platform::PresentBackBuffer();
    if (static_cast<double>(platform::PerformanceCounter() - start) / static_cast<double>(perSecond) > seconds)
      return 0;
  }
}
