// Preloaded into the real game (LD_PRELOAD) to measure it from outside:
// counts the frames it presents and the processor time the whole process
// (every thread, the rasteriser's included) uses over a window of
// QUILO_RATE_WINDOW_S seconds that starts QUILO_RATE_WARMUP_S seconds
// after the first frame, prints both on standard error and ends the process.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

typedef void (*PresentFn)(void*);

static double Now(void) {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (double)ts.tv_sec + (double)ts.tv_nsec * 1e-9;
}

static double CpuSeconds(void) {
  struct rusage ru;
  getrusage(RUSAGE_SELF, &ru);
  return (double)ru.ru_utime.tv_sec + (double)ru.ru_utime.tv_usec * 1e-6 + (double)ru.ru_stime.tv_sec +
         (double)ru.ru_stime.tv_usec * 1e-6;
}

static double Setting(const char* name, double fallback) {
  const char* v = getenv(name);
  return v && *v ? atof(v) : fallback;
}

void SDL_RenderPresent(void* renderer) {
  static PresentFn real = NULL;
  static double first = -1.0, windowStart = -1.0, cpuStart = 0.0;
  static long frames = 0;
  if (!real) real = (PresentFn)dlsym(RTLD_NEXT, "SDL_RenderPresent");
  real(renderer);
  const double now = Now();
  if (first < 0.0) first = now;
  const double warmup = Setting("QUILO_RATE_WARMUP_S", 3.0);
  const double window = Setting("QUILO_RATE_WINDOW_S", 5.0);
  if (windowStart < 0.0) {
    if (now - first < warmup) return;
    windowStart = now;
    cpuStart = CpuSeconds();
    return;
  }
  ++frames;
  if (now - windowStart < window) return;
  const double wall = now - windowStart;
  fprintf(stderr, "frames_per_s %.1f cpu_percent_of_one_core %.0f over %.1f s\n", (double)frames / wall,
          100.0 * (CpuSeconds() - cpuStart) / wall, wall);
  fflush(stderr);
  _exit(0);
}
