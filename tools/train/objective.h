#pragma once
// What the search maximises: the result of one seeded evaluation of a
// candidate's 79 weights. Each objective runs inside a worker process.
#include <array>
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
  int matchType = 0;      // index into Bin/MatchTypes.cfg
  float drainWeight = 0;  // match, selfplay: extra cost per point lost to drains
  std::string start;      // weight file to start from; empty: the seed's random net
  std::string evaluate;   // weight file to score on held-out seeds instead of training
  std::string evaluateDrains;  // weight file whose drain losses to compare with the other players
  std::string out = "trained.nnw";
};

using Objective = double (*)(const std::vector<float>& weights, uint32_t matchSeed,
                             const Options& options);

// Null when no objective has that name.
Objective FindObjective(const std::string& name);

// Who plays a seat of a match: nobody (the flippers never move), the rule
// set, or a network with the given weights.
enum class SeatKind { Still, Rules, Net };
struct Seat {
  SeatKind kind;
  const std::vector<float>* weights;
};

struct MatchResult {
  std::array<double, 8> score{};
  // Points each player was charged by penalties. The standard match types
  // with drain penalties have no other penalty, so these are the drains.
  std::array<double, 8> penalties{};
};

// One seeded match of match type options.matchType (Bin/MatchTypes.cfg must
// be loaded), options.players seats, options.matchSeconds long.
MatchResult PlayMatch(const std::vector<Seat>& seats, uint32_t matchSeed, const Options& options);
// The mean points charged per player of the match.
double MeanPenalty(const MatchResult& result, int players);

// A seeded bots-only match: the candidate plays the even slots, the rule
// set the odd ones; the candidates' mean score minus the others', minus
// options.drainWeight times the candidates' mean drain losses (which the
// score already counts once).
double MatchObjective(const std::vector<float>& weights, uint32_t matchSeed, const Options& options);

// Every seat plays the candidate: minus the mean points a player loses to
// penalties (the drains, in the match types that charge for them).
double DrainsObjective(const std::vector<float>& weights, uint32_t matchSeed, const Options& options);

// Every seat plays the candidate: the mean score per player minus
// options.drainWeight times the mean points lost to drains.
double SelfPlayObjective(const std::vector<float>& weights, uint32_t matchSeed, const Options& options);

// Checks the search and the worker pool without a match: the negated
// distance to a fixed point, noisy per seed like a match would be.
double SphereObjective(const std::vector<float>& weights, uint32_t matchSeed, const Options&);

}  // namespace train
