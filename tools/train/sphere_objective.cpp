/*
 * Scores weights by negated squared distance to a fixed sine-shaped target, plus small noise set
 * by the seed.
 */
#include <cmath>

#include "tools/train/objective.h"

namespace train {

double SphereObjective(const std::vector<float>& weights, uint32_t matchSeed, const Options&) {
  double d = 0.0;
  for (size_t i = 0; i < weights.size(); ++i) {
    const double target = 0.5 * std::sin(static_cast<double>(i));
    d += (weights[i] - target) * (weights[i] - target);
  }
  // Seed 250 gives -0.25 here, shifting the score by -0.025; equal seeds shift it equally.
  const double noise = static_cast<double>(matchSeed % 1000) / 1000.0 - 0.5;
  return -d + 0.1 * noise;
}

}  // namespace train
