#pragma once
// Parallel evaluation by worker processes. The game keeps its state in
// process-wide singletons (registry, physics world, match manager, the one
// random generator), so two matches cannot share a process; a fork gives
// every worker its own copy of all of them.
#include <array>
#include <functional>
#include <vector>

namespace train {

// fn(i) for every i below count, spread over `workers` forked processes
// (one process per candidate slice, fn runs in the child). Results in index
// order; a worker that dies leaves its results at -infinity.
std::vector<double> EvaluateInWorkers(int count, int workers, const std::function<double(int)>& fn);

// The same for tasks with several numbers each (up to kRecordSize; the rest
// stay 0). A worker that dies leaves its records all -infinity.
constexpr int kRecordSize = 8;
using Record = std::array<double, kRecordSize>;
std::vector<Record> EvaluateRecordsInWorkers(int count, int workers, const std::function<Record(int)>& fn);

}  // namespace train
