// The window's picture is composed on the processor, the offscreen frames
// are drawn by the GL renderer. The same frames of the shipped art, drawn
// both ways at once (frame --composed-out), agree to the GL driver's
// rounding: within 2 levels, a little more at a few edges.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/image.h"
#include "tests/picture_difference.h"
#include "tests/temp_folder.h"
#include "tests/tools/run_headless.h"

namespace {

TEST(ComposedFrame, AgreesWithTheRendererToItsRounding) {
  const struct {
    const char* name;
    const char* options;
  } cases[] = {
      // The largest match a while in: every count at its most, particles, popups, the HUD.
      {"largest", "--players 8 --seed 5 --frames 200 --match-type 3 --pinballs 25 --bumpers 15 --boids 150 --bombs 20"},
      // Every kind of entity, the view turned: sprites at every angle.
      {"turned", "--players 6 --view 2 --frames 60"},
      // The turning backdrop, buttons, texts and a firework.
      {"menu", "--scene menu --frames 30"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const quilo_test::TempFolder dir;
    const std::string drawn = dir / "drawn.png", composed = dir / "composed.png";
    const auto run = QUILO::testing::RunHeadless(
        QUILO_GAME_DIR, std::string("frame ") + c.options + " --out " + drawn + " --composed-out " + composed,
        dir / "stderr.txt");
    ASSERT_EQ(run.status, 0) << run.err;
    platform::Image a, b;
    ASSERT_TRUE(platform::LoadImageFile(drawn, a));
    ASSERT_TRUE(platform::LoadImageFile(composed, b));
    ASSERT_EQ(a.width, b.width);
    ASSERT_EQ(a.height, b.height);
    const quilo_test::PictureDifference d = quilo_test::Difference(a, b);
    std::printf("%s: %lld of %zu pixels differ, at most by %d levels; %lld by more than 2\n", c.name,
                static_cast<long long>(d.differing), a.pixels.size(), d.most, static_cast<long long>(d.aboveTwo));
    EXPECT_LE(d.most, 4);
    // Edges where the driver's rounding of a position or a weight goes the
    // other way: a few pixels in a frame of 786 k.
    EXPECT_LE(d.aboveTwo, 60);
    // Nearly all pixels alike, or a whole layer would be off.
    EXPECT_LT(d.differing, static_cast<int64_t>(a.pixels.size() / 20));
  }
}

}  // namespace
