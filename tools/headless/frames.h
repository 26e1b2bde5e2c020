#pragma once
// Frames as pictures, for the commands that show something: the graphics on
// the offscreen OpenGL device (SDL's "offscreen" video driver, no display
// needed), and the back buffer written as a PNG.
#include <string>

namespace headless {

// Creates the offscreen device and loads the texture table from Bin/ of the
// working directory. False (with one line on standard error from the
// device) when OpenGL cannot start.
bool StartFrameOutput();

// The frame RenderFrame drew last, as an opaque 1024 x 768 PNG.
bool WriteFramePng(const std::string& path);

}  // namespace headless
