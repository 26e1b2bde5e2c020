// quilo-train: improves the bots' network weights by playing seeded headless
// matches and keeping what wins. See README.md beside this file.
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ai/neural_net.h"
#include "ai/planner.h"
#include "config/game_config.h"
#include "config/match_types.h"
#include "sim/match/world.h"
#include "platform/files.h"
#include "platform/clock.h"
#include "tools/train/objective.h"
#include "tools/train/search.h"
#include "tools/train/workers.h"
#include "tools/json.h"

namespace {

const char kUsage[] =
    "usage: quilo-train [--objective match|drains|selfplay|sphere] [--seed N] [--generations N]\n"
    "       [--population N] [--elite N] [--matches N] [--workers N] [--sigma X]\n"
    "       [--min-sigma X] [--players 4|6|8] [--match-seconds N] [--match-type N]\n"
    "       [--drain-weight X] [--start FILE] [--out FILE] [--evaluate FILE] [--evaluate-drains FILE]\n"
    "       [--head-to-head A,B [--settings T:N,...|all] [--per-match 1] [--flat-drains 1]]\n"
    "       (A, B: rules, still, net:FILE, planner or planner:FILE)\n"
    "       [--search cem|cma] [--player net|planner] [--state FILE] [--score-weight X]\n";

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
    else if (key == "--match-type") o.matchType = std::atoi(v);
    else if (key == "--drain-weight") o.drainWeight = std::strtof(v, nullptr);
    else if (key == "--evaluate-drains") o.evaluateDrains = v;
    else if (key == "--start") o.start = v;
    else if (key == "--out") o.out = v;
    else if (key == "--evaluate") o.evaluate = v;
    else if (key == "--head-to-head") o.headToHead = v;
    else if (key == "--settings") o.settings = v;
    else if (key == "--per-match") o.perMatch = std::atoi(v);
    else if (key == "--search") o.search = v;
    else if (key == "--player") o.player = v;
    else if (key == "--state") o.state = v;
    else if (key == "--score-weight") o.scoreWeight = std::strtof(v, nullptr);
    else if (key == "--flat-drains") o.flatDrains = std::atoi(v);
    else return false;
  }
  return o.generations > 0 && o.population > 1 && o.elite > 0 && o.matches > 0 &&
         (o.players == 4 || o.players == 6 || o.players == 8) && o.matchSeconds > 0 &&
         o.matchType >= 0 && o.matchType < 255;
}

// One number for a weight file: its mean fitness over --matches held-out
// seeds, played in parallel, one match per worker task.
int Evaluate(const train::Options& o, train::Objective objective) {
  if (!platform::FileExists(o.evaluate)) {
    std::fprintf(stderr, "quilo-train: cannot read %s\n", o.evaluate.c_str());
    return 1;
  }
  QUILO::RandomStream random(static_cast<uint32_t>(o.seed));
  QUILO::NeuralNet net(8, 2, 7, random);
  net.LoadWeights(o.evaluate);
  const std::vector<float> w = net.GetAllWeights();
  const std::vector<double> f = train::EvaluateInWorkers(o.matches, o.workers, [&](int m) {
    return objective(w, train::MatchSeed(o.seed, train::kHeldOutGeneration, m), o);
  });
  double sum = 0.0, sq = 0.0;
  for (double x : f) sum += x;
  const double mean = sum / static_cast<double>(f.size());
  for (double x : f) sq += (x - mean) * (x - mean);
  QUILO::tools::Json j;
  j.Object().Field("matches", f.size()).Key("mean_fitness").Fixed(mean, 4);
  j.Key("stddev").Fixed(std::sqrt(sq / static_cast<double>(f.size())), 4).End().Print();
  return 0;
}

// The weights of a weight file as a bot would hold them: the seed's random
// net, overwritten by whatever the file holds.
std::vector<float> WeightsOf(const train::Options& o, const std::string& path) {
  QUILO::RandomStream random(static_cast<uint32_t>(o.seed));
  QUILO::NeuralNet net(8, 2, 7, random);
  if (!path.empty()) net.LoadWeights(path);
  return net.GetAllWeights();
}

// The mean points a player loses to penalties when every seat of the match
// plays the same way: flippers never moved, the rule set, the seed's random
// network and the weight file, on the same held-out seeds.
int EvaluateDrains(const train::Options& o) {
  if (!platform::FileExists(o.evaluateDrains)) {
    std::fprintf(stderr, "quilo-train: cannot read %s\n", o.evaluateDrains.c_str());
    return 1;
  }
  const std::vector<float> random = WeightsOf(o, "");
  const std::vector<float> file = WeightsOf(o, o.evaluateDrains);
  const struct {
    const char* name;
    train::Seat seat;
  } rows[] = {
      {"flippers never moved", {train::SeatKind::Still, nullptr}},
      {"rule set (kind 0)", {train::SeatKind::Rules, nullptr}},
      {"random network", {train::SeatKind::Net, &random}},
      {o.evaluateDrains.c_str(), {train::SeatKind::Net, &file}},
  };
  std::printf("%d matches of \"%s\", %d players, %d s; points lost to drains per player and match\n",
              o.matches, QUILO::GetMatchTypeName(static_cast<uint8_t>(o.matchType)).c_str(), o.players,
              o.matchSeconds);
  std::printf("%-24s %10s %10s %10s\n", "players", "mean", "stddev", "score");
  for (const auto& row : rows) {
    const std::vector<train::Seat> seats(static_cast<size_t>(o.players), row.seat);
    // Two numbers per match through the one-number worker pipe: the even
    // tasks report the drains, the odd ones the mean score.
    const std::vector<double> f = train::EvaluateInWorkers(2 * o.matches, o.workers, [&](int t) {
      const train::MatchResult r = train::PlayMatch(seats, train::MatchSeed(o.seed, train::kHeldOutGeneration, t / 2), o);
      if (t % 2 == 0) return train::MeanPenalty(r, o.players);
      double sum = 0.0;
      for (int p = 0; p < o.players; ++p) sum += r.score[static_cast<size_t>(p)];
      return sum / o.players;
    });
    double sum = 0.0, sq = 0.0, score = 0.0;
    for (int m = 0; m < o.matches; ++m) {
      sum += f[static_cast<size_t>(2 * m)];
      score += f[static_cast<size_t>(2 * m + 1)];
    }
    const double mean = sum / o.matches;
    for (int m = 0; m < o.matches; ++m) {
      const double d = f[static_cast<size_t>(2 * m)] - mean;
      sq += d * d;
    }
    std::printf("%-24s %10.1f %10.1f %10.1f\n", row.name, mean, std::sqrt(sq / o.matches),
                score / o.matches);
    std::fflush(stdout);
  }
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

  // The matches play by the settings file and the match types of the
  // runnable folder, as the game's own matches do.
  QUILO::LoadSettings();
  QUILO::LoadMatchTypes();
  // One clock for every match, standing still: the matches step on their
  // own fixed time step, and threads side by side must not move it.
  platform::UseVirtualClock(1000);
  if (o.objective != "sphere" && o.matchType >= QUILO::GetMatchTypeCount()) {
    std::fprintf(stderr, "quilo-train: no match type %d in Bin/MatchTypes.cfg\n", o.matchType);
    return 1;
  }

  if (!o.evaluateDrains.empty()) return EvaluateDrains(o);
  if (!o.headToHead.empty()) return train::HeadToHead(o);
  if (!o.evaluate.empty()) return Evaluate(o, objective);

  if (o.search == "cma") {
    std::vector<float> start;
    std::vector<double> scale;
    if (o.player == "planner") {
      const QUILO::PlannerTuning t = QUILO::DefaultPlannerTuning();
      start.assign(t.begin(), t.end());
      // Steps of about a third of each number's useful range.
      scale = {0.1, 4, 100, 20, 0.05, 20, 40, 3, 1};
      static_assert(QUILO::kPlannerNumbers == 9, "a step size for every tuning number");
    } else {
      start = WeightsOf(o, "");
      scale.assign(start.size(), 1.0);
    }
    if (!o.start.empty()) {
      const QUILO::NumberFile f = QUILO::ReadNumberFile(o.start, start.size());
      if (!f.usable) {
        std::fprintf(stderr, "quilo-train: %s %s\n", o.start.c_str(), f.problem.c_str());
        return 1;
      }
      start.assign(f.values.begin(), f.values.begin() + static_cast<long>(start.size()));
    }
    return train::RunCma(o, start, scale, objective);
  }

  // The starting mean: a net exactly as a bot would build it from this
  // seed, then the start file if one is given and readable.
  QUILO::RandomStream random(static_cast<uint32_t>(o.seed));
  QUILO::NeuralNet net(8, 2, 7, random);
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
            sum += objective(candidates[static_cast<size_t>(i)], train::MatchSeed(o.seed, g, m), o);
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
    QUILO::tools::Json j;
    j.Object().Field("generation", g).Key("mean_fitness").Fixed(fitness[0], 4).Key("top_fitness").Fixed(top, 4);
    j.Key("sigma").Fixed(search.MeanSigma(), 4).End().Print();
    std::fflush(stdout);
  }
  return 0;
}
