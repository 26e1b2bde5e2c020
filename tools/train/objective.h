#pragma once
// What the search maximises: the result of one seeded evaluation of a
// candidate's 79 weights. Each objective runs inside a worker process.
#include <cstdint>
#include <string>
#include <vector>

namespace train {

struct Options {
  std::string objective = "match";
  uint64_t seed = 1;
  int generations = 30;
  int population = 24;
  int elite = 6;
  int matches = 4;        // seeded matches per candidate and generation
  int workers = 0;        // 0: one per core
  float sigma = 0.5f;
  float minSigma = 0.02f;
  int players = 4;        // arena size of the training matches
  int matchSeconds = 60;  // match length on the virtual clock
  std::string start;      // weight file to start from; empty: the seed's random net
  std::string evaluate;   // weight file to score on held-out seeds instead of training
  std::string out = "trained.nnw";
};

using Objective = double (*)(const std::vector<float>& weights, uint32_t matchSeed,
                             const Options& options);

// Null when no objective has that name.
Objective FindObjective(const std::string& name);

// A seeded bots-only match: the candidate plays the even slots, the rule
// set the odd ones; the candidates' mean score minus the others'.
double MatchObjective(const std::vector<float>& weights, uint32_t matchSeed, const Options& options);

// Checks the search and the worker pool without a match: the negated
// distance to a fixed point, noisy per seed like a match would be.
double SphereObjective(const std::vector<float>& weights, uint32_t matchSeed, const Options&);

}  // namespace train
