// Preloaded into the real game (LD_PRELOAD) to measure it from outside:
// counts the frames it presents and the processor time the whole process
// (every thread, the rasteriser's included) uses over a window of
// QUILO_RATE_WINDOW_S seconds, prints the figures on standard error and ends
// the process. The window starts QUILO_RATE_WARMUP_S seconds after the
// first frame, or, with QUILO_RATE_ON_SIGNAL=1, at the first frame after
// the process is sent SIGUSR1 (a driver that has played its way into a
// match says when).
#define _GNU_SOURCE
#include <dlfcn.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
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

static volatile sig_atomic_t g_go = 0;
static void OnSignal(int sig) {
  (void)sig;
  g_go = 1;
}

static int ByValue(const void* a, const void* b) {
  const double x = *(const double*)a, y = *(const double*)b;
  return x < y ? -1 : x > y;
}

enum { kMaxIntervals = 1 << 16 };
static double g_intervals[kMaxIntervals];

void SDL_RenderPresent(void* renderer) {
  static PresentFn real = NULL;
  static double first = -1.0, windowStart = -1.0, cpuStart = 0.0, last = 0.0;
  static long frames = 0;
  static int onSignal = -1;
  if (!real) real = (PresentFn)dlsym(RTLD_NEXT, "SDL_RenderPresent");
  if (onSignal < 0) {
    onSignal = Setting("QUILO_RATE_ON_SIGNAL", 0.0) > 0.5;
    if (onSignal) {
      struct sigaction sa;
      memset(&sa, 0, sizeof sa);
      sa.sa_handler = OnSignal;
      sigaction(SIGUSR1, &sa, NULL);
    }
  }
  real(renderer);
  const double now = Now();
  if (first < 0.0) first = now;
  const double warmup = Setting("QUILO_RATE_WARMUP_S", 3.0);
  const double window = Setting("QUILO_RATE_WINDOW_S", 5.0);
  if (windowStart < 0.0) {
    if (onSignal ? !g_go : now - first < warmup) return;
    windowStart = last = now;
    cpuStart = CpuSeconds();
    return;
  }
  if (frames < kMaxIntervals) g_intervals[frames] = now - last;
  last = now;
  ++frames;
  if (now - windowStart < window) return;
  const double wall = now - windowStart;
  const double cpu = CpuSeconds() - cpuStart;
  const long kept = frames < kMaxIntervals ? frames : kMaxIntervals;
  qsort(g_intervals, (size_t)kept, sizeof g_intervals[0], ByValue);
  const long at = (long)(0.99 * (double)(kept - 1) + 0.5);
  fprintf(stderr,
          "frames_per_s %.1f cpu_percent_of_one_core %.0f cpu_ms_per_frame %.2f p99_interval_ms %.1f over %.1f s\n",
          (double)frames / wall, 100.0 * cpu / wall, 1000.0 * cpu / (double)frames,
          1000.0 * g_intervals[at], wall);
  fflush(stderr);
  _exit(0);
}
