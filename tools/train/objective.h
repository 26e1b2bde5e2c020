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
  std::string headToHead;  // "A,B": two kinds of player to compare in the same matches
  // The settings a head-to-head plays and the head-to-head objective trains
  // on: match type and arena size pairs.
  std::string settings = "0:4,0:8,5:4,5:8,4:4,4:8";
  int perMatch = 0;  // head-to-head: also one line per match
  std::string search = "cem";    // cem: cross-entropy; cma: separable CMA-ES
  std::string player = "net";    // what is trained: net (79 weights) or planner (kind 4's tuning)
  std::string state;             // cma: the search's state, written every generation, continued from
  float scoreWeight = 0.5f;      // headtohead: weight of the score beside the drains
  // Every match charges a flat 500 a drain (drain penalty rule 2), and a
  // head-to-head's score leaves the drains out: the drains are then counted
  // alike in every match type and the score is what was won.
  int flatDrains = 0;
};

// Every candidate of a generation plays the same matches, so that their
// scores differ by their play and not by their luck.
inline uint32_t MatchSeed(uint64_t runSeed, int generation, int match) {
  uint64_t x = runSeed * 0x9E3779B97F4A7C15ull + static_cast<uint64_t>(generation) * 1000003ull +
               static_cast<uint64_t>(match);
  x ^= x >> 31;
  x *= 0xBF58476D1CE4E5B9ull;
  x ^= x >> 29;
  return static_cast<uint32_t>(x);
}

// Seeds no training generation uses, so that a score there is not one the
// search has already tuned itself to.
constexpr int kHeldOutGeneration = 1 << 30;

using Objective = double (*)(const std::vector<float>& weights, uint32_t matchSeed,
                             const Options& options);

// Null when no objective has that name.
Objective FindObjective(const std::string& name);

// Who plays a seat of a match: nobody (the flippers never move), the rule
// set, a network with the given weights, or the planner (kind 4) with the
// given tuning.
enum class SeatKind { Still, Rules, Net, Planner };
struct Seat {
  SeatKind kind;
  const std::vector<float>* weights;
  uint8_t level = 3;  // the planner's level: 0 Easy .. 3 Expert
};

struct MatchResult {
  std::array<double, 8> score{};
  // Points each player was charged by penalties: the drains, and in
  // Gremlin Alley the gremlins its pinballs set off.
  std::array<double, 8> penalties{};
  // The part of those charged by the drains alone.
  std::array<double, 8> drains{};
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

// A match type and an arena size.
struct Setting {
  int matchType;
  int players;
};
// "T:N,T:N,...": false when an item is not a match type and 4, 6 or 8.
bool ParseSettings(const std::string& text, std::vector<Setting>& out);

// The seats of one head-to-head match: `a` on the even seats and `b` on the
// odd ones, or the other way round when `swapped`.
std::vector<Seat> HeadToHeadSeats(int players, const Seat& a, const Seat& b, bool swapped);

// What A and B did in one pair of matches on the same seed (A on the even
// seats, then on the odd ones): per player and match, points lost to
// penalties and score, for A and for B.
struct PairResult {
  double drainsA = 0, drainsB = 0, scoreA = 0, scoreB = 0;
};
PairResult PlayPair(const Seat& a, const Seat& b, const Setting& setting, uint32_t seed, const Options& o);

// --head-to-head A,B: the table of both kinds over --settings, --matches
// held-out seeds each.
int HeadToHead(const Options& o);

// The candidate (options.player) against the rule set in every setting of
// options.settings, seats rotated: per setting, the share of both sides'
// drains the candidate saves plus options.scoreWeight times the share of
// the score it gains; the mean over the settings.
double HeadToHeadObjective(const std::vector<float>& numbers, uint32_t matchSeed, const Options& options);

// Checks the search and the worker pool without a match: the negated
// distance to a fixed point, noisy per seed like a match would be.
double SphereObjective(const std::vector<float>& weights, uint32_t matchSeed, const Options&);

}  // namespace train
