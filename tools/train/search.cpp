#include "tools/train/search.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "ai/neural_net.h"

namespace train {

std::vector<float> RoundLikeTheFile(const std::vector<float>& w) {
  return QUILO::ParseWeights(QUILO::FormatWeights(w));
}

CrossEntropySearch::CrossEntropySearch(std::vector<float> mean, float sigma, float minSigma,
                                       uint64_t seed)
    : mean_(std::move(mean)), sigma_(mean_.size(), sigma), minSigma_(minSigma), rng_(seed) {}

std::vector<std::vector<float>> CrossEntropySearch::Sample(int count) {
  std::normal_distribution<float> normal(0.0f, 1.0f);
  std::vector<std::vector<float>> out;
  // The mean itself always takes part, so a generation never loses ground
  // to bad luck in the samples.
  out.push_back(RoundLikeTheFile(mean_));
  while (static_cast<int>(out.size()) < count) {
    std::vector<float> c(mean_.size());
    for (size_t i = 0; i < c.size(); ++i) c[i] = mean_[i] + sigma_[i] * normal(rng_);
    out.push_back(RoundLikeTheFile(c));
  }
  return out;
}

void CrossEntropySearch::Update(const std::vector<std::vector<float>>& candidates,
                                const std::vector<double>& fitness, int elite) {
  std::vector<size_t> order(candidates.size());
  std::iota(order.begin(), order.end(), 0);
  // Stable, so equal fitness keeps the earlier candidate (the mean first).
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return fitness[a] > fitness[b]; });
  elite = std::clamp(elite, 1, static_cast<int>(order.size()));
  for (size_t i = 0; i < mean_.size(); ++i) {
    double sum = 0.0;
    for (int k = 0; k < elite; ++k) sum += candidates[order[k]][i];
    const double m = sum / elite;
    double var = 0.0;
    for (int k = 0; k < elite; ++k) var += (candidates[order[k]][i] - m) * (candidates[order[k]][i] - m);
    mean_[i] = static_cast<float>(m);
    // Half of the old spread is kept: the elite of a few noisy matches
    // agrees too early, and a spread that collapses at once stops the search.
    const float eliteSigma = static_cast<float>(std::sqrt(var / elite));
    sigma_[i] = std::max(minSigma_, 0.5f * sigma_[i] + 0.5f * eliteSigma);
  }
}

float CrossEntropySearch::MeanSigma() const {
  if (sigma_.empty()) return 0.0f;
  return std::accumulate(sigma_.begin(), sigma_.end(), 0.0f) / static_cast<float>(sigma_.size());
}

}  // namespace train
