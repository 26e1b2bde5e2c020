#pragma once
// Parallel evaluation on worker threads. Every match owns its whole state
// (its world, its computer players, its tally), so matches run side by side
// and each gives what it gives alone, whatever the number of workers.
#include <array>
#include <functional>
#include <vector>

namespace train {

// fn(i) for every i below count, spread over `workers` threads (worker w
// takes w, w + workers, ...). Results in index order; a task that throws
// leaves its result at -infinity.
std::vector<double> EvaluateInWorkers(int count, int workers, const std::function<double(int)>& fn);

// The same for tasks with several numbers each (up to kRecordSize; the rest
// stay 0). A task that throws leaves its record all -infinity.
constexpr int kRecordSize = 8;
using Record = std::array<double, kRecordSize>;
std::vector<Record> EvaluateRecordsInWorkers(int count, int workers, const std::function<Record(int)>& fn);

}  // namespace train
