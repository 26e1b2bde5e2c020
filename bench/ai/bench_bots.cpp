// What a computer player costs per frame: one network evaluation, and the
// decision steps of both kinds with a handful of pinballs about.
#include <benchmark/benchmark.h>

#include "ai/bot_controller.h"
#include "ai/neural_net.h"
#include "sim/match/world.h"

namespace {

using QUILO::BallView;
using QUILO::BotController;
using QUILO::Vec2;

// The generator starts from a fixed seed, so a given count yields the same balls on every run and
// in both controller benchmarks.
std::vector<BallView> SomeBalls(int count) {
  QUILO::RandomStream random(9);
  std::vector<BallView> balls;
  for (int i = 0; i < count; ++i) {
    const Vec2 p(static_cast<float>(random.Next() % 600 - 300),
                 static_cast<float>(random.Next() % 600 - 300));
    // The flag is false for every third ball, starting with the first: of 4 balls, numbers 0 and 3
    // get false; of 32, 11 do.
    balls.push_back({p, {50.0f, -120.0f}, i % 3 != 0});
  }
  return balls;
}

void BM_NetworkForward(benchmark::State& state) {
  QUILO::RandomStream random(1);
  const QUILO::NeuralNet net(8, 2, 7, random);
  const std::vector<float> in = {0.5f, -1, 0.3f, 0.7f, -1, 0.4f, 0, 1};
  // DoNotOptimize keeps the unused result alive, so the compiler cannot drop the evaluation being
  // timed.
  for (auto _ : state) benchmark::DoNotOptimize(net.Forward(in));
}
BENCHMARK(BM_NetworkForward);

void BM_NetworkControllerUpdate(benchmark::State& state) {
  QUILO::MatchWorld world;
  BotController bot;
  bot.Setup(world, 0.0f, -360.0f, 0, 1);
  const std::vector<BallView> balls = SomeBalls(static_cast<int>(state.range(0)));
  // Setup and the balls stay outside the timed loop; one bot carries its state from iteration to
  // iteration.
  for (auto _ : state) bot.UpdateNetwork(balls, 0.0f, 0.5f);
}
BENCHMARK(BM_NetworkControllerUpdate)->Arg(4)->Arg(32);

void BM_RuleSetUpdate(benchmark::State& state) {
  QUILO::MatchWorld world;
  BotController bot;
  bot.Setup(world, 0.0f, -360.0f, 0, 0);
  const std::vector<BallView> balls = SomeBalls(static_cast<int>(state.range(0)));
  // Called before timing starts, so the first call's work stays out of the figure.
  bot.UpdateRules(balls);  // the snapshot
  for (auto _ : state) bot.UpdateRules(balls);
}
BENCHMARK(BM_RuleSetUpdate)->Arg(4)->Arg(32);

}  // namespace

BENCHMARK_MAIN();
