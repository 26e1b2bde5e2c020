// Two kinds of computer player in the same matches, seats rotated: every
// held-out seed is played with A on the even seats and B on the odd ones,
// then again the other way round, so that neither kind profits from where
// the arena's draws put the balls.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ai/bot_controller.h"
#include "ai/neural_net.h"
#include "ai/planner.h"
#include "config/computer_level.h"
#include "config/match_types.h"
#include "tools/train/objective.h"
#include "tools/train/workers.h"
#include "tools/json.h"

namespace train {

namespace {

// One side of a head-to-head, as named on the command line.
struct Contender {
  // The text as given, for the table's heading.
  std::string name;
  Seat seat{SeatKind::Rules, nullptr};
  // PlayContenders points seat.weights at this vector just before play. A copy made after that
  // would still point at the original's numbers.
  std::vector<float> numbers;
};

// Splits at the first colon: "net:a.txt" is the kind "net" with the file "a.txt". A name it does
// not know fails silently and is left to the caller to report; a file that cannot be used is
// reported here.
bool ParseContender(const std::string& text, Contender& c) {
  c.name = text;
  const size_t colon = text.find(':');
  const std::string what = text.substr(0, colon);
  // Without the test a missing colon would go wrong: npos + 1 wraps to 0, and the whole text would
  // become the file name.
  std::string file = colon == std::string::npos ? "" : text.substr(colon + 1);
  size_t needed = 0;
  if (what == "rules" || what == "still") {
    c.seat.kind = what == "rules" ? SeatKind::Rules : SeatKind::Still;
    // These two read no numbers, so "rules:x" is refused.
    return colon == std::string::npos;
  }
  uint8_t level = 0;
  if (what == "planner" || what == "4" || QUILO::ParseComputerLevel(what, level)) {
    // planner[:FILE] is the look-ahead player at its best; a level by name
    // (easy, ... expert, or 4:LEVEL) plays the shipped tuning at that level.
    c.seat.kind = SeatKind::Planner;
    // The default for "planner", which never reaches ParseComputerLevel in the condition above and
    // so leaves `level` at 0. The other names overwrite it below.
    c.seat.level = QUILO::kExpert;
    // In "4:hard" the part after the colon is a level and not a file. It is cleared once read, so
    // that the shipped file is taken.
    if (what == "4") {
      if (!QUILO::ParseComputerLevel(file, level)) return false;
      file.clear();
    }
    if (what != "planner") c.seat.level = level;
    if (file.empty()) file = QUILO::kPlannerFile;
    needed = QUILO::kPlannerNumbers;
  } else if (what == "net") {
    c.seat.kind = SeatKind::Net;
    if (file.empty()) file = QUILO::kWeightFile;
    needed = 79;
  } else {
    return false;
  }
  const QUILO::NumberFile f = QUILO::ReadNumberFile(file, needed);
  if (!f.usable) {
    std::fprintf(stderr, "quilo-train: %s %s\n", file.c_str(), f.problem.c_str());
    return false;
  }
  // Keeps the first `needed` values. This relies on a usable file holding at least that many.
  c.numbers.assign(f.values.begin(), f.values.begin() + static_cast<long>(needed));
  return true;
}

struct Interval {
  double mean = 0, half = 0;  // mean and half the width of its 95% interval
};

// Mean and 1.96 standard errors, with the variance taken over n - 1. For 2, 4, 6 the mean is 4 and
// the squares sum to 8, so half = 1.96 * sqrt(8 / 2 / 3), about 2.26. One sample gives a half of
// 0, which here means unknown and not exact; none gives 0 for both.
Interval MeanOf(const std::vector<double>& x) {
  Interval r;
  if (x.empty()) return r;
  for (double v : x) r.mean += v;
  r.mean /= static_cast<double>(x.size());
  if (x.size() < 2) return r;
  double sq = 0;
  for (double v : x) sq += (v - r.mean) * (v - r.mean);
  r.half = 1.96 * std::sqrt(sq / static_cast<double>(x.size() - 1) / static_cast<double>(x.size()));
  return r;
}

}  // namespace

// Reads "T:N,T:N", as in "0:4,2:8". After a false return `out` may hold the items read before the
// bad one, so callers must not use it. An empty text is false as well.
bool ParseSettings(const std::string& text, std::vector<Setting>& out) {
  out.clear();
  if (text == "all") {
    // Every match type of the file at every arena size.
    for (int t = 0; t < QUILO::GetMatchTypeCount(); ++t)
      for (int n : {4, 6, 8}) out.push_back({t, n});
    // False when no match types are loaded, so "all" needs them read first.
    return !out.empty();
  }
  size_t at = 0;
  while (at < text.size()) {
    size_t comma = text.find(',', at);
    // The last item ends at the text's end; `at` then moves past it and the loop stops. A comma at
    // the very end is therefore accepted.
    if (comma == std::string::npos) comma = text.size();
    const std::string item = text.substr(at, comma - at);
    Setting s{};
    char* end = nullptr;
    s.matchType = static_cast<int>(std::strtol(item.c_str(), &end, 10));
    if (*end != ':') return false;
    // Goes on behind the colon and must end exactly at the item's end, so "0:4x" is refused.
    s.players = static_cast<int>(std::strtol(end + 1, &end, 10));
    if (*end != '\0' || s.matchType < 0 || s.matchType >= QUILO::GetMatchTypeCount() ||
        (s.players != 4 && s.players != 6 && s.players != 8))
      return false;
    out.push_back(s);
    at = comma + 1;
  }
  return !out.empty();
}

// With 4 players the seats are a, b, a, b, and swapped b, a, b, a.
std::vector<Seat> HeadToHeadSeats(int players, const Seat& a, const Seat& b, bool swapped) {
  std::vector<Seat> seats;
  for (int p = 0; p < players; ++p) seats.push_back(((p % 2 == 0) != swapped) ? a : b);
  return seats;
}

// Plays the same seed twice with the seats exchanged and returns each kind's average per player
// and match. Matchtype and players in `options` are overridden by the setting, on a copy.
PairResult PlayPair(const Seat& a, const Seat& b, const Setting& setting, uint32_t seed, const Options& options) {
  Options o = options;
  o.matchType = setting.matchType;
  o.players = setting.players;
  PairResult r;
  for (bool swapped : {false, true}) {
    const MatchResult m = PlayMatch(HeadToHeadSeats(o.players, a, b, swapped), seed, o);
    for (int p = 0; p < o.players; ++p) {
      // Must stay the same rule as in HeadToHeadSeats, or the results would be credited to the
      // wrong side.
      const bool isA = (p % 2 == 0) != swapped;
      // Drains alone: a gremlin's charge is part of the score, as in a
      // match without drain penalties.
      const double drained = m.drains[static_cast<size_t>(p)];
      (isA ? r.drainsA : r.drainsB) += drained;
      (isA ? r.scoreA : r.scoreB) += m.score[static_cast<size_t>(p)] + (o.flatDrains ? drained : 0.0);
    }
  }
  // Each kind held half the seats of two matches: per player and match.
  const double perPlayer = o.players;
  // With 6 players each kind has 3 seats in 2 matches, 6 results in all, hence the division by the
  // player count. This holds only for even counts, which ParseSettings ensures.
  r.drainsA /= perPlayer;
  r.drainsB /= perPlayer;
  r.scoreA /= perPlayer;
  r.scoreB /= perPlayer;
  return r;
}

namespace {

// Half the width of the 95% interval of mean(a) / mean(b) over paired
// samples (the delta method).
double RatioHalf(const std::vector<double>& a, const std::vector<double>& b) {
  // a and b must be equally long, with entry i of both from the same seed.
  const size_t n = a.size();
  if (n < 2) return 0;
  double ma = 0, mb = 0;
  for (size_t i = 0; i < n; ++i) {
    ma += a[i];
    mb += b[i];
  }
  ma /= static_cast<double>(n);
  mb /= static_cast<double>(n);
  // No ratio exists for a mean of 0; the table prints 0.00 for it too.
  if (mb == 0) return 0;
  const double r = ma / mb;
  double sq = 0;
  // Sums what is left of each pair once the common ratio is taken out. For a = 2, 4 and b = 1, 2
  // the ratio is 2 and nothing is left, so the interval is 0 wide: swings that both sides share
  // from seed to seed do not widen it.
  for (size_t i = 0; i < n; ++i) sq += (a[i] - r * b[i]) * (a[i] - r * b[i]);
  return 1.96 * std::sqrt(sq / static_cast<double>(n - 1) / static_cast<double>(n)) / std::fabs(mb);
}

// Declared ahead because HeadToHead calls it; the definition is in the later unnamed namespace,
// which is the same one within a source file.
int PlayContenders(Contender& a, Contender& b, const std::vector<Setting>& settings, const Options& o);

}  // namespace

int HeadToHead(const Options& o) {
  std::vector<Setting> settings;
  if (!ParseSettings(o.settings, settings)) {
    std::fprintf(stderr, "quilo-train: --settings wants T:N,... or all\n");
    return 2;
  }
  // The ladder: each level against the level below and against the rule
  // set, with the planner file given (or the shipped one).
  const std::string ladder = "ladder";
  if (o.headToHead.compare(0, ladder.size(), ladder) == 0) {
    // The colon stays in the text: "ladder:my.txt" gives ":my.txt", which appended to "easy" makes
    // "easy:my.txt".
    const std::string file = o.headToHead.size() > ladder.size() && o.headToHead[ladder.size()] == ':'
                                 ? o.headToHead.substr(ladder.size())
                                 : "";
    const char* pairs[][2] = {{"easy", "rules"}, {"normal", "easy"},  {"normal", "rules"}, {"hard", "normal"},
                              {"hard", "rules"}, {"expert", "hard"}, {"expert", "rules"}};
    for (const auto& pair : pairs) {
      Contender a, b;
      // "rules" is passed without the file, since ParseContender refuses one there.
      if (!ParseContender(pair[0] + file, a) || !ParseContender(pair[1] == std::string("rules") ? "rules" : pair[1] + file, b))
        return 2;
      if (const int rc = PlayContenders(a, b, settings, o)) return rc;
    }
    return 0;
  }
  // Splits at the first comma, so A's file name cannot contain one.
  const size_t comma = o.headToHead.find(',');
  Contender a, b;
  if (comma == std::string::npos || !ParseContender(o.headToHead.substr(0, comma), a) ||
      !ParseContender(o.headToHead.substr(comma + 1), b)) {
    std::fprintf(stderr, "quilo-train: --head-to-head wants A,B (rules, still, net[:FILE], planner[:FILE], "
                         "easy|normal|hard|expert[:FILE] or 4:LEVEL) or ladder[:FILE]\n");
    return 2;
  }
  return PlayContenders(a, b, settings, o);
}

namespace {

int PlayContenders(Contender& a, Contender& b, const std::vector<Setting>& settings, const Options& o) {
  // Rules and still have no numbers, and their weights stay null.
  if (!a.numbers.empty()) a.seat.weights = &a.numbers;
  if (!b.numbers.empty()) b.seat.weights = &b.numbers;

  const int perSetting = o.matches;
  // One task per setting and seed, numbered setting by setting. With 20 seeds, task 45 is setting
  // 2, seed 5; the table below finds its record again as 2 * 20 + 5.
  const int tasks = perSetting * static_cast<int>(settings.size());
  const std::vector<Record> records = EvaluateRecordsInWorkers(tasks, o.workers, [&](int t) {
    const Setting& s = settings[static_cast<size_t>(t / perSetting)];
    // Depends on the seed's index and not on the setting, so all settings, and all pairs of a
    // ladder, are played on the same seeds.
    const uint32_t seed = MatchSeed(o.seed, kHeldOutGeneration, t % perSetting);
    const PairResult p = PlayPair(a.seat, b.seat, s, seed, o);
    // The order matters: the columns below are read by index, 0 to 3, and the seed is 4. A double
    // holds any 32-bit seed exactly.
    return Record{p.drainsA, p.drainsB, p.scoreA, p.scoreB, static_cast<double>(seed)};
  });

  std::printf("A = %s, B = %s; %d held-out seeds per setting, each played with A on the even seats and "
              "again on the odd ones, %d s matches.\nPer player and match, mean and 95%% interval:\n",
              a.name.c_str(), b.name.c_str(), perSetting, o.matchSeconds);
  std::printf("%-24s %-17s %-17s %-13s   %-17s %-17s %-13s\n", "setting", "drains A", "drains B", "A/B",
              "score A", "score B", "A/B");
  for (size_t k = 0; k < settings.size(); ++k) {
    std::vector<double> col[4];
    for (int m = 0; m < perSetting; ++m) {
      const Record& r = records[k * static_cast<size_t>(perSetting) + static_cast<size_t>(m)];
      if (o.perMatch) {
        QUILO::tools::Json j;
        j.Object().Field("setting", std::to_string(settings[k].matchType) + ":" + std::to_string(settings[k].players));
        j.Key("seed").Fixed(r[4], 0).Key("drainsA").Fixed(r[0], 1).Key("drainsB").Fixed(r[1], 1);
        j.Key("scoreA").Fixed(r[2], 1).Key("scoreB").Fixed(r[3], 1).End().Print();
      }
      // Leaves out the seed, which is not to be averaged.
      for (int c = 0; c < 4; ++c) col[c].push_back(r[static_cast<size_t>(c)]);
    }
    Interval v[4];
    for (int c = 0; c < 4; ++c) v[c] = MeanOf(col[c]);
    char name[64];
    std::snprintf(name, sizeof name, "%.18s, %d",
                  QUILO::GetMatchTypeName(static_cast<uint8_t>(settings[k].matchType)).c_str(), settings[k].players);
    char cells[4][32];
    for (int c = 0; c < 4; ++c) std::snprintf(cells[c], sizeof cells[c], "%.0f ± %.0f", v[c].mean, v[c].half);
    char ratios[2][32];
    // Ratio 0 is drains (columns 0 and 1), ratio 1 is scores (columns 2 and 3).
    for (int c = 0; c < 2; ++c) {
      const Interval& x = v[2 * c];
      const Interval& y = v[2 * c + 1];
      // The ratio of the two means, not the mean of the ratios: 1, 9 against 1, 3 gives 5 / 2 =
      // 2.50 and not 2.00. One seed with a tiny B thus cannot dominate.
      std::snprintf(ratios[c], sizeof ratios[c], "%.2f ± %.2f", y.mean != 0 ? x.mean / y.mean : 0.0,
                    RatioHalf(col[2 * c], col[2 * c + 1]));
    }
    std::printf("%-24s %-17s %-17s %-13s   %-17s %-17s %-13s\n", name, cells[0], cells[1], ratios[0], cells[2],
                cells[3], ratios[1]);
    std::fflush(stdout);
  }
  return 0;
}

}  // namespace

}  // namespace train
