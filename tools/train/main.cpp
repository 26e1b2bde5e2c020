// quilo-train: improves the bots' network weights by playing seeded headless
// matches and keeping what wins. See README.md beside this file.
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ai/neural_net.h"
#include "core/random.h"
#include "platform/files.h"
#include "tools/train/objective.h"
#include "tools/train/search.h"
#include "tools/train/workers.h"

namespace {

const char kUsage[] =
    "usage: quilo-train [--objective match|sphere] [--seed N] [--generations N]\n"
    "       [--population N] [--elite N] [--matches N] [--workers N] [--sigma X]\n"
    "       [--min-sigma X] [--players 4|6|8] [--match-seconds N] [--start FILE]\n"
    "       [--out FILE] [--evaluate FILE]\n";

bool ParseOptions(int argc, char** argv, train::Options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string key = argv[i];
    if (key == "--help" || i + 1 >= argc) return false;
    const char* v = argv[++i];
    if (key == "--objective") o.objective = v;
    else if (key == "--seed") o.seed = std::strtoull(v, nullptr, 0);
    else if (key == "--generations") o.generations = std::atoi(v);
    else if (key == "--population") o.population = std::atoi(v);
    else if (key == "--elite") o.elite = std::atoi(v);
    else if (key == "--matches") o.matches = std::atoi(v);
    else if (key == "--workers") o.workers = std::atoi(v);
    else if (key == "--sigma") o.sigma = std::strtof(v, nullptr);
    else if (key == "--min-sigma") o.minSigma = std::strtof(v, nullptr);
    else if (key == "--players") o.players = std::atoi(v);
    else if (key == "--match-seconds") o.matchSeconds = std::atoi(v);
    else if (key == "--start") o.start = v;
    else if (key == "--out") o.out = v;
    else if (key == "--evaluate") o.evaluate = v;
    else return false;
  }
  return o.generations > 0 && o.population > 1 && o.elite > 0 && o.matches > 0 &&
         (o.players == 4 || o.players == 6 || o.players == 8) && o.matchSeconds > 0;
}

// Every candidate of a generation plays the same matches, so that their
// scores differ by their play and not by their luck.
uint32_t MatchSeed(uint64_t runSeed, int generation, int match) {
  uint64_t x = runSeed * 0x9E3779B97F4A7C15ull + static_cast<uint64_t>(generation) * 1000003ull +
               static_cast<uint64_t>(match);
  x ^= x >> 31;
  x *= 0xBF58476D1CE4E5B9ull;
  x ^= x >> 29;
  return static_cast<uint32_t>(x);
}

// Seeds no training generation uses, so that a score here is not one the
// search has already tuned itself to.
constexpr int kHeldOutGeneration = 1 << 30;

// One number for a weight file: its mean fitness over --matches held-out
// seeds, played in parallel, one match per worker task.
int Evaluate(const train::Options& o, train::Objective objective) {
  if (!platform::FileExists(o.evaluate)) {
    std::fprintf(stderr, "quilo-train: cannot read %s\n", o.evaluate.c_str());
    return 1;
  }
  QUILO::SeedGameRandom(static_cast<uint32_t>(o.seed));
  QUILO::NeuralNet net(8, 2, 7);
  net.LoadWeights(o.evaluate);
  const std::vector<float> w = net.GetAllWeights();
  const std::vector<double> f = train::EvaluateInWorkers(o.matches, o.workers, [&](int m) {
    return objective(w, MatchSeed(o.seed, kHeldOutGeneration, m), o);
  });
  double sum = 0.0, sq = 0.0;
  for (double x : f) sum += x;
  const double mean = sum / static_cast<double>(f.size());
  for (double x : f) sq += (x - mean) * (x - mean);
  std::printf("{\"matches\": %zu, \"mean_fitness\": %.4f, \"stddev\": %.4f}\n", f.size(), mean,
              std::sqrt(sq / static_cast<double>(f.size())));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  train::Options o;
  if (!ParseOptions(argc, argv, o)) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  const train::Objective objective = train::FindObjective(o.objective);
  if (!objective) {
    std::fprintf(stderr, "quilo-train: no objective \"%s\"\n", o.objective.c_str());
    return 2;
  }
  if (o.workers <= 0) o.workers = static_cast<int>(::sysconf(_SC_NPROCESSORS_ONLN));

  if (!o.evaluate.empty()) return Evaluate(o, objective);

  // The starting mean: a net exactly as a bot would build it from this
  // seed, then the start file if one is given and readable.
  QUILO::SeedGameRandom(static_cast<uint32_t>(o.seed));
  QUILO::NeuralNet net(8, 2, 7);
  if (!o.start.empty()) {
    if (!platform::FileExists(o.start)) {
      std::fprintf(stderr, "quilo-train: cannot read %s\n", o.start.c_str());
      return 1;
    }
    net.LoadWeights(o.start);
  }
  train::CrossEntropySearch search(net.GetAllWeights(), o.sigma, o.minSigma, o.seed);

  for (int g = 0; g < o.generations; ++g) {
    const std::vector<std::vector<float>> candidates = search.Sample(o.population);
    const std::vector<double> fitness =
        train::EvaluateInWorkers(o.population, o.workers, [&](int i) {
          double sum = 0.0;
          for (int m = 0; m < o.matches; ++m)
            sum += objective(candidates[static_cast<size_t>(i)], MatchSeed(o.seed, g, m), o);
          return sum / o.matches;
        });
    double top = fitness[0];
    for (double f : fitness) top = f > top ? f : top;
    // The new mean is written rather than the top sample: the top sample of
    // a few noisy matches is often only the luckiest one. Candidate 0 is the
    // mean this generation started from.
    search.Update(candidates, fitness, o.elite);
    net.SetAllWeights(train::RoundLikeTheFile(search.Mean()));
    if (!net.SaveWeights(o.out)) {
      std::fprintf(stderr, "quilo-train: cannot write %s\n", o.out.c_str());
      return 1;
    }
    std::printf("{\"generation\": %d, \"mean_fitness\": %.4f, \"top_fitness\": %.4f, \"sigma\": %.4f}\n",
                g, fitness[0], top, search.MeanSigma());
    std::fflush(stdout);
  }
  return 0;
}
