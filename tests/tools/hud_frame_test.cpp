// Frames of the shipped art drawn by quilo-headless, read back pixel by
// pixel: in the larger arenas every player's flippers show, the HUD panels
// over some of them notwithstanding.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "platform/image.h"
#include "tests/temp_folder.h"
#include "tests/tools/run_headless.h"

namespace {

struct Blade {
  int owner = 0, side = 0;
  float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

// The flippers of an arena, from the arena command's listing.
std::vector<Blade> Flippers(int players) {
  const quilo_test::TempFolder folder;
  const auto run =
      QUILO::testing::RunHeadless(QUILO_GAME_DIR, "arena --players " + std::to_string(players), folder / "stderr.txt");
  EXPECT_EQ(run.status, 0) << run.err;
  static const std::regex flipper(
      "\"class\": \"Flipper\"[^\\n]*\"owner\": (\\d+), \"side\": (\\d+)[^\\n]*\"x1\": ([-0-9.e]+), \"y1\": "
      "([-0-9.e]+), \"x2\": ([-0-9.e]+), \"y2\": ([-0-9.e]+)");
  std::vector<Blade> out;
  for (std::sregex_iterator i(run.out.begin(), run.out.end(), flipper), end; i != end; ++i) {
    Blade b;
    b.owner = std::stoi((*i)[1]);
    b.side = std::stoi((*i)[2]);
    b.x1 = std::stof((*i)[3]);
    b.y1 = std::stof((*i)[4]);
    b.x2 = std::stof((*i)[5]);
    b.y2 = std::stof((*i)[6]);
    out.push_back(b);
  }
  return out;
}

platform::Image FrameFrom(const quilo_test::TempFolder& dir, int players, int view) {
  const std::string png = dir.Path() + "/f" + std::to_string(players) + "_" + std::to_string(view) + ".png";
  const auto run = QUILO::testing::RunHeadless(
      QUILO_GAME_DIR, "frame --players " + std::to_string(players) + " --view " + std::to_string(view) + " --out " + png,
      png + ".err");
  EXPECT_EQ(run.status, 0) << run.err;
  platform::Image img;
  EXPECT_TRUE(platform::LoadImageFile(png, img)) << png;
  return img;
}

// The pixel at a point of the centred, y-up coordinates.
uint32_t PixelAt(const platform::Image& f, float x, float y) {
  return f.At(512 + static_cast<int>(x), 383 - static_cast<int>(y));
}

int Distance(uint32_t a, uint32_t b) {
  int worst = 0;
  for (int shift = 0; shift < 24; shift += 8)
    worst = std::max(worst, std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)));
  return worst;
}

// Each flipper of the view-0 frame against the same flipper seen at the
// bottom of the screen (the view turned to its player), where nothing lies
// over it: points along the blade must look the same in both.
TEST(HudFrame, EveryPlayersFlippersShowThroughTheHud) {
  for (int players : {6, 8}) {
    SCOPED_TRACE(players);
    quilo_test::TempFolder dir;
    const std::vector<Blade> blades = Flippers(players);
    ASSERT_EQ(static_cast<int>(blades.size()), 2 * players);
    const platform::Image seen = FrameFrom(dir, players, 0);
    ASSERT_EQ(seen.width, 1024);
    for (int p = 0; p < players; ++p) {
      SCOPED_TRACE(p);
      const platform::Image bottom = FrameFrom(dir, players, p);
      ASSERT_EQ(bottom.width, 1024);
      for (const Blade& b : blades) {
        if (b.owner != p) continue;
        // Player 0's blade on this side stands where this one is drawn
        // when the view is turned to player p.
        const Blade* home = nullptr;
        for (const Blade& h : blades)
          if (h.owner == 0 && h.side == b.side) home = &h;
        ASSERT_NE(home, nullptr);
        // A total or the placing digit may lie over a piece of a blade (they
        // are drawn over everything, the digit half transparent): most of the
        // blade must show.
        int alike = 0;
        for (float t : {0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f}) {
          const uint32_t want = PixelAt(bottom, home->x1 + t * (home->x2 - home->x1), home->y1 + t * (home->y2 - home->y1));
          const uint32_t got = PixelAt(seen, b.x1 + t * (b.x2 - b.x1), b.y1 + t * (b.y2 - b.y1));
          alike += Distance(got, want) <= 48;
        }
        EXPECT_GE(alike, 4) << "player " << p << " side " << b.side;
      }
    }
  }
}

}  // namespace
