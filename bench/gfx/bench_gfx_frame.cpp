// The time to compose and draw one frame of the largest match: 8 players,
// every entity count at its maximum, on the offscreen OpenGL device (Mesa's
// software rasteriser) and on the device that draws nothing. Run from the
// runnable folder, so that Bin/ and its textures are found.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <ctime>

#include "config/match_settings.h"
#include "gfx/graphics.h"
#include "gfx/particles.h"
#include "gfx/scene.h"
#include "gfx/text.h"
#include "platform/clock.h"
#include "platform/render.h"
#include "sim/match/arena.h"
#include "sim/match/world.h"
#include "sim/registry/registry.h"

namespace {

// The benchmarks' one match world, kept over their runs.
QUILO::MatchWorld& BenchWorld() {
  static QUILO::MatchWorld world;
  return world;
}

using namespace QUILO;

MatchSettings Largest() {
  MatchSettings s;
  s.arena = 8;
  s.seed = 2006;
  s.gameModeRule = 1;
  s.ringBumperRule = 8;
  s.pointLimit = 0;
  s.timeLimit = 300;
  s.pinballs = 25;
  s.bumpers = 15;
  s.boids = 150;
  s.trainWalls = 150;
  s.bombs = 20;
  return s;
}

bool g_ready = false;

void SetUpOnce(platform::RenderDeviceKind kind) {
  if (g_ready) return;
  g_ready = true;
  if (kind == platform::RenderDeviceKind::Offscreen) setenv("SDL_VIDEODRIVER", "offscreen", 1);
  platform::UseVirtualClock(1000);
  GraphicsOptions o;
  o.device = kind;
  InitGraphics(o);
  const MatchSettings s = Largest();
  EntityRegistry& arena = BenchWorld().registry;
  arena.Clear();
  BuildArena(BenchWorld(), s, ArenaTuning{});
  ResetScores();
  ShowArena(&arena);
  SetViewAngle(2.3561926f);
  SetMatchPlayers(8);
  SetPlacing(3);
}

// Counting the sprites (`countSprites`) watches every draw, which keeps the
// ground from being made once into its layer, as an unwatched frame does.
void Frame(benchmark::State& state, bool countSprites) {
  GraphicsManager& gm = GetGraphicsManager();
  int64_t sprites = 0;
  if (countSprites) gm.spriteObserver = [&sprites](const SpriteCall&) { ++sprites; };
  int64_t frames = 0;
  // Processor time of every thread (the rasteriser's included): on a busy
  // machine the wall time says little, this says what a frame costs.
  auto processCpuMs = [] {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) * 1e-6;
  };
  const double cpuStart = processCpuMs();
  for (auto _ : state) {
    // What a running match queues every frame: the clock, now and then an
    // award and a burst.
    const HudText at = MatchClockPlace();
    QueueText(at.x, at.y, " 4:59", 0, 0xFFFFFFFF, at.size);
    if (frames % 30 == 0) {
      ShowScorePopup(500, Vec2{100, 50}, static_cast<int32_t>(frames / 30 % 8));
      AddEffect(EffectDesc{0, 0, 1500, 5, 5, kTwoPi, 100, 1, 0, 1});
    }
    RenderFrame();
    platform::SyncBackBuffer();
    platform::AdvanceVirtualClock(16);
    ++frames;
  }
  const double cpuMs = processCpuMs() - cpuStart;
  gm.spriteObserver = nullptr;
  state.counters["all_threads_cpu_ms_per_frame"] = frames ? cpuMs / static_cast<double>(frames) : 0.0;
  if (countSprites) state.counters["sprites_per_frame"] = frames ? static_cast<double>(sprites) / static_cast<double>(frames) : 0.0;
  state.counters["entities_drawn"] = static_cast<double>(BenchWorld().registry.DrawingList().size());
}

void BM_FrameOffscreenGL(benchmark::State& state) {
  SetUpOnce(platform::RenderDeviceKind::Offscreen);
  if (platform::GetRenderDeviceKind() != platform::RenderDeviceKind::Offscreen) {
    state.SkipWithError("no offscreen OpenGL device");
    return;
  }
  Frame(state, true);
}

// The same frame composed on the processor, as the window draws it, and
// not drawn by the rasteriser: the compositor's own cost (with the scene's).
void BM_FrameComposed(benchmark::State& state) {
  SetUpOnce(platform::RenderDeviceKind::Offscreen);
  if (platform::GetRenderDeviceKind() != platform::RenderDeviceKind::Offscreen ||
      !platform::SetDrawPath(platform::DrawPath::Compositor)) {
    state.SkipWithError("no offscreen OpenGL device");
    return;
  }
  Frame(state, false);
  platform::SetDrawPath(platform::DrawPath::Renderer);
}

}  // namespace

// Each frame waits for the rasteriser (SyncBackBuffer), so the figure is
// the whole cost of a frame, not only of handing it over.
BENCHMARK(BM_FrameOffscreenGL)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameComposed)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
