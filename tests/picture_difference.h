#pragma once
// How far two pictures of the same size differ, channel by channel (red,
// green, blue: what the window shows).
#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "platform/image.h"

namespace quilo_test {

struct PictureDifference {
  int most = 0;            // the largest difference of a channel, in levels
  int64_t aboveTwo = 0;    // pixels with a channel more than 2 levels apart
  int64_t differing = 0;   // pixels that differ at all
};

inline PictureDifference Difference(const platform::Image& a, const platform::Image& b) {
  PictureDifference d;
  const size_t n = std::min(a.pixels.size(), b.pixels.size());
  for (size_t i = 0; i < n; ++i) {
    int worst = 0;
    for (int shift = 0; shift < 24; shift += 8)
      worst = std::max(worst, std::abs(static_cast<int>((a.pixels[i] >> shift) & 0xFF) -
                                       static_cast<int>((b.pixels[i] >> shift) & 0xFF)));
    d.most = std::max(d.most, worst);
    d.aboveTwo += worst > 2;
    d.differing += worst > 0;
  }
  return d;
}

}  // namespace quilo_test
