#pragma once
// Cross-entropy search over the bots' network weights: sample a population
// around a mean, keep the best few, move the mean and the spread to them.
#include <cstdint>
#include <random>
#include <vector>

#include "tools/train/objective.h"

namespace train {

class CrossEntropySearch {
 public:
  CrossEntropySearch(std::vector<float> mean, float sigma, float minSigma, uint64_t seed);

  // `count` candidates, each rounded to what the weight file can hold, so
  // that what was evaluated is exactly what a bot loads.
  std::vector<std::vector<float>> Sample(int count);
  // Moves mean and spread to the `elite` fittest candidates.
  void Update(const std::vector<std::vector<float>>& candidates, const std::vector<double>& fitness,
              int elite);

  const std::vector<float>& Mean() const { return mean_; }
  float MeanSigma() const;

 private:
  std::vector<float> mean_;
  std::vector<float> sigma_;
  float minSigma_;
  std::mt19937_64 rng_;
};

// Separable CMA-ES from `start`, each number searched in steps of its
// `scale`; writes the mean to options.out and the search's state to
// options.state after every generation (and continues from that state when
// it exists). See cma.cpp.
int RunCma(const Options& options, const std::vector<float>& start, const std::vector<double>& scale,
           Objective objective);

// What the weight file would turn these weights into.
std::vector<float> RoundLikeTheFile(const std::vector<float>& w);

}  // namespace train
