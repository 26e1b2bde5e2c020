#include "tools/train/workers.h"

#include <cstdio>
#include <limits>
#include <thread>

namespace train {

std::vector<double> EvaluateInWorkers(int count, int workers, const std::function<double(int)>& fn) {
  const std::vector<Record> records = EvaluateRecordsInWorkers(count, workers, [&](int i) {
    Record r{};
    r[0] = fn(i);
    return r;
  });
  std::vector<double> results;
  results.reserve(records.size());
  for (const Record& r : records) results.push_back(r[0]);
  return results;
}

std::vector<Record> EvaluateRecordsInWorkers(int count, int workers, const std::function<Record(int)>& fn) {
  Record lost;
  lost.fill(-std::numeric_limits<double>::infinity());
  std::vector<Record> results(static_cast<size_t>(count), lost);
  if (workers < 1) workers = 1;
  if (workers > count) workers = count;
  // Every task writes only its own slot; a task that throws leaves it lost.
  auto slice = [&](int w) {
    for (int i = w; i < count; i += workers) {
      try {
        results[static_cast<size_t>(i)] = fn(i);
      } catch (...) {
        std::fprintf(stderr, "quilo-train: task %d failed\n", i);
      }
    }
  };
  std::vector<std::thread> threads;
  for (int w = 1; w < workers; ++w) {
    try {
      threads.emplace_back(slice, w);
    } catch (...) {
      // A thread that cannot start leaves its slice to this one.
      slice(w);
    }
  }
  slice(0);
  for (std::thread& t : threads) t.join();
  return results;
}

}  // namespace train
