/*
 * Sets up graphics on the offscreen device and saves drawn frames to disk, with a line on standard
 * error when a save fails.
 */
#include "tools/headless/frames.h"

#include <cstdio>

#include "gfx/graphics.h"
#include "platform/render.h"

namespace headless {

bool StartFrameOutput() {
  QUILO::GraphicsOptions options;
  options.device = platform::RenderDeviceKind::Offscreen;
  QUILO::InitGraphics(options);
  // Success is judged by the device kind in force after InitGraphics.
  return platform::GetRenderDeviceKind() == platform::RenderDeviceKind::Offscreen;
}

bool WriteFramePng(const std::string& path) {
  if (QUILO::SaveFrame(path)) return true;
  std::fprintf(stderr, "quilo-headless: cannot write the frame to %s\n", path.c_str());
  return false;
}

}  // namespace headless
