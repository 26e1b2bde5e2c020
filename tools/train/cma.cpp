// Separable CMA-ES (a diagonal covariance, step size by the evolution path)
// over a candidate's numbers. It suits a few dozen parameters and a noisy
// fitness: every candidate of a generation plays the same seeds (common
// random numbers), candidates come in mirrored pairs, and the mean moves
// by a weighted recombination of the better half instead of chasing the
// luckiest sample. The whole state is written after every generation, so a
// run that is stopped continues where it was with --state.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <locale>
#include <numeric>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "ai/neural_net.h"
#include "ai/planner.h"
#include "platform/files.h"
#include "tools/train/objective.h"
#include "tools/train/search.h"
#include "tools/train/workers.h"
#include "tools/json.h"

namespace train {

namespace {

bool WriteAtomically(const std::string& path, const std::string& text) {
  const std::string temp = path + ".tmp";
  {
    std::ofstream f(temp);
    f << text;
    if (!f) return false;
  }
  return std::rename(temp.c_str(), path.c_str()) == 0;
}

struct CmaState {
  int generation = 0;
  double sigma = 0;
  std::vector<double> mean, diag, pathSigma, pathC;
};

bool SaveState(const std::string& path, const CmaState& s) {
  std::ostringstream out;
  out.imbue(std::locale::classic());
  out.precision(17);
  out << "sep-cma " << s.generation << ' ' << s.mean.size() << ' ' << s.sigma << '\n';
  for (const std::vector<double>* v : {&s.mean, &s.diag, &s.pathSigma, &s.pathC}) {
    for (double x : *v) out << x << ' ';
    out << '\n';
  }
  return WriteAtomically(path, out.str());
}

bool LoadState(const std::string& path, size_t n, CmaState& s) {
  std::ifstream in(path);
  if (!in) return false;
  in.imbue(std::locale::classic());
  std::string tag;
  size_t count = 0;
  in >> tag >> s.generation >> count >> s.sigma;
  if (!in || tag != "sep-cma" || count != n) return false;
  for (std::vector<double>* v : {&s.mean, &s.diag, &s.pathSigma, &s.pathC}) {
    v->assign(n, 0.0);
    for (double& x : *v) in >> x;
  }
  return static_cast<bool>(in) && std::isfinite(s.sigma) && s.sigma > 0;
}

// The search runs in a space where every number has spread 1: the network's
// weights as they are, the planner's tuning scaled by its own sizes.
struct Space {
  std::vector<double> origin, scale;
  std::vector<float> Real(const std::vector<double>& x) const {
    std::vector<float> r(x.size());
    for (size_t i = 0; i < x.size(); ++i) r[i] = static_cast<float>(origin[i] + scale[i] * x[i]);
    return RoundLikeTheFile(r);
  }
};

}  // namespace

int RunCma(const Options& o, const std::vector<float>& start, const std::vector<double>& scale,
           Objective objective) {
  const size_t n = start.size();
  Space space;
  space.origin.assign(start.begin(), start.end());
  space.scale = scale;

  const int lambda = std::max(4, o.population - o.population % 2);
  const int mu = lambda / 2;
  std::vector<double> w(static_cast<size_t>(mu));
  for (int i = 0; i < mu; ++i) w[static_cast<size_t>(i)] = std::log(mu + 0.5) - std::log(i + 1.0);
  const double wsum = std::accumulate(w.begin(), w.end(), 0.0);
  double w2 = 0;
  for (double& x : w) {
    x /= wsum;
    w2 += x * x;
  }
  const double muEff = 1.0 / w2;
  const double dn = static_cast<double>(n);
  const double cSigma = (muEff + 2) / (dn + muEff + 5);
  const double dSigma = 1 + 2 * std::max(0.0, std::sqrt((muEff - 1) / (dn + 1)) - 1) + cSigma;
  const double cc = 4 / (dn + 4);
  double c1 = 2 / ((dn + 1.3) * (dn + 1.3) + muEff) * (dn + 2) / 3;
  double cmu = std::min(1 - c1, 2 * (muEff - 2 + 1 / muEff) / ((dn + 2) * (dn + 2) + muEff) * (dn + 2) / 3);
  if (c1 + cmu > 1) cmu = 1 - c1;
  const double chiN = std::sqrt(dn) * (1 - 1 / (4 * dn) + 1 / (21 * dn * dn));

  CmaState s;
  if (o.state.empty() || !LoadState(o.state, n, s)) {
    s.generation = 0;
    s.sigma = o.sigma;
    s.mean.assign(n, 0.0);
    s.diag.assign(n, 1.0);
    s.pathSigma.assign(n, 0.0);
    s.pathC.assign(n, 0.0);
  } else {
    std::fprintf(stderr, "quilo-train: continuing %s at generation %d\n", o.state.c_str(), s.generation);
  }

  for (; s.generation < o.generations; ++s.generation) {
    const int g = s.generation;
    // The generation's own generator: a continued run samples what an
    // unbroken one would have.
    std::mt19937_64 rng(o.seed * 1000003ull + static_cast<uint64_t>(g));
    std::normal_distribution<double> normal(0.0, 1.0);
    std::vector<std::vector<double>> z(static_cast<size_t>(lambda), std::vector<double>(n));
    for (int k = 0; k < lambda; k += 2)
      for (size_t i = 0; i < n; ++i) {
        z[static_cast<size_t>(k)][i] = normal(rng);
        z[static_cast<size_t>(k + 1)][i] = -z[static_cast<size_t>(k)][i];
      }
    std::vector<std::vector<float>> candidates;
    for (int k = 0; k <= lambda; ++k) {
      std::vector<double> x = s.mean;
      if (k < lambda)
        for (size_t i = 0; i < n; ++i) x[i] += s.sigma * std::sqrt(s.diag[i]) * z[static_cast<size_t>(k)][i];
      candidates.push_back(space.Real(x));
    }
    // The last candidate is the mean itself, scored on the same seeds for the log.
    const std::vector<double> fitness = EvaluateInWorkers(lambda + 1, o.workers, [&](int k) {
      double sum = 0.0;
      for (int m = 0; m < o.matches; ++m)
        sum += objective(candidates[static_cast<size_t>(k)], MatchSeed(o.seed, g, m), o);
      return sum / o.matches;
    });

    std::vector<int> order(static_cast<size_t>(lambda));
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return fitness[static_cast<size_t>(a)] > fitness[static_cast<size_t>(b)]; });
    std::vector<double> zw(n, 0.0), yw(n, 0.0);
    for (int r = 0; r < mu; ++r) {
      const std::vector<double>& zk = z[static_cast<size_t>(order[static_cast<size_t>(r)])];
      for (size_t i = 0; i < n; ++i) {
        zw[i] += w[static_cast<size_t>(r)] * zk[i];
        yw[i] += w[static_cast<size_t>(r)] * std::sqrt(s.diag[i]) * zk[i];
      }
    }
    double norm = 0;
    for (size_t i = 0; i < n; ++i) {
      s.mean[i] += s.sigma * yw[i];
      s.pathSigma[i] = (1 - cSigma) * s.pathSigma[i] + std::sqrt(cSigma * (2 - cSigma) * muEff) * zw[i];
      norm += s.pathSigma[i] * s.pathSigma[i];
    }
    norm = std::sqrt(norm);
    const double hSigma =
        norm / std::sqrt(1 - std::pow(1 - cSigma, 2.0 * (g + 1))) < (1.4 + 2 / (dn + 1)) * chiN ? 1.0 : 0.0;
    for (size_t i = 0; i < n; ++i) {
      s.pathC[i] = (1 - cc) * s.pathC[i] + hSigma * std::sqrt(cc * (2 - cc) * muEff) * yw[i];
      double rankMu = 0;
      for (int r = 0; r < mu; ++r) {
        const double y = std::sqrt(s.diag[i]) * z[static_cast<size_t>(order[static_cast<size_t>(r)])][i];
        rankMu += w[static_cast<size_t>(r)] * y * y;
      }
      s.diag[i] = (1 - c1 - cmu) * s.diag[i] +
                  c1 * (s.pathC[i] * s.pathC[i] + (1 - hSigma) * cc * (2 - cc) * s.diag[i]) + cmu * rankMu;
    }
    s.sigma *= std::exp((cSigma / dSigma) * (norm / chiN - 1));
    s.sigma = std::clamp(s.sigma, 1e-4, 10.0);

    const std::vector<float> best = space.Real(s.mean);
    // The state names the generation to come, so that a continued run
    // starts with it.
    CmaState next = s;
    next.generation = g + 1;
    if (!WriteAtomically(o.out, QUILO::FormatWeights(best)) || (!o.state.empty() && !SaveState(o.state, next))) {
      std::fprintf(stderr, "quilo-train: cannot write %s\n", o.out.c_str());
      return 1;
    }
    QUILO::tools::Json j;
    j.Object().Field("generation", g).Key("mean_fitness").Fixed(fitness[static_cast<size_t>(lambda)], 4);
    j.Key("top_fitness").Fixed(fitness[static_cast<size_t>(order[0])], 4).Key("sigma").Fixed(s.sigma, 4);
    j.End().Print();
    std::fflush(stdout);
  }
  return 0;
}

double HeadToHeadObjective(const std::vector<float>& numbers, uint32_t matchSeed, const Options& o) {
  std::vector<Setting> settings;
  if (!ParseSettings(o.settings, settings)) return -1e9;
  const Seat me{o.player == "planner" ? SeatKind::Planner : SeatKind::Net, &numbers};
  const Seat rules{SeatKind::Rules, nullptr};
  double sum = 0;
  for (const Setting& setting : settings) {
    const PairResult p = PlayPair(me, rules, setting, matchSeed, o);
    // Each setting counts alike whatever its points are worth: drains and
    // scores as shares of what both sides made.
    sum += (p.drainsB - p.drainsA) / (p.drainsA + p.drainsB + 500.0);
    sum += o.scoreWeight * (p.scoreA - p.scoreB) / (std::fabs(p.scoreA) + std::fabs(p.scoreB) + 500.0);
  }
  return sum / static_cast<double>(settings.size());
}

}  // namespace train
