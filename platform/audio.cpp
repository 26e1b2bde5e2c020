#include "platform/audio.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <thread>

#include "platform/clock.h"
#include "platform/window.h"

namespace platform {
namespace {

// About 12 ms a buffer: short enough that a flipper's thwack follows the key.
constexpr int kBufferFrames = 512;
// The limiter's ceiling (-1 dBFS) and its release: the gain it took back
// returns over about 80 ms.
constexpr float kLimiterCeiling = 29204.0f;
const float kLimiterRelease = std::exp(-1.0f / (0.08f * kMixRate));
// Recording stops growing here; a long headless run has no use for more.
constexpr size_t kRecordLimit = 1 << 20;
constexpr size_t kMaxPendingStarts = 4096;

struct Voice {
  std::vector<int16_t> samples;  // interleaved stereo at kMixRate
  int64_t frames = 0;
  // Mixer frames it started at, oldest first. Usually one; on the virtual
  // clock a run can outpace the mixer, and a voice may then have finished
  // and started again several times before the mixer reaches the first.
  std::deque<int64_t> starts;
  int32_t tag = 0;
  bool alive = false;
};

struct Audio {
  std::mutex m;
  bool open = false;
  SDL_AudioDeviceID device = 0;
  int64_t openedMicros = 0;
  std::vector<Voice> voices;
  std::vector<RecordedPlay> recorded;
  bool keepRecorded = false;
  std::atomic<int64_t> mixed{0};
  std::atomic<bool> closing{false};
  std::atomic<int> volumePercent{100};
  float limiterPeak = 0.0f;  // the device's thread only
};

// Never destroyed: the device's thread may still be in the mixer while the
// process exits.
Audio& A() {
  static Audio* a = new Audio();
  return *a;
}

int64_t NowMicros() { return PerformanceCounter() / (PerformanceFrequency() / 1000000); }

// Where "now" is on the mixer's timeline. A real device on the real clock
// says it itself: the next buffer it mixes. Otherwise the clock does, so a
// start lands at its exact virtual time.
int64_t TimelineFrames(const Audio& a) {
  if (a.device && !IsVirtualClock()) return a.mixed.load();
  return (NowMicros() - a.openedMicros) * kMixRate / 1000000;
}

void Mix(void*, Uint8* stream, int len) {
  Audio& a = A();
  auto* out = reinterpret_cast<int16_t*>(stream);
  const int64_t n = len / static_cast<int>(sizeof(int16_t) * kMixChannels);
  const int64_t pos = a.mixed.load();
  // On the virtual clock, mixing ahead of time would place every later start
  // too late; wait until the driver's frames have caught up.
  while (IsVirtualClock() && !a.closing.load() && TimelineFrames(a) < pos + n) {
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  // Only the device's own thread mixes, so one scratch buffer does.
  static std::vector<int32_t> acc;
  const int64_t count = n * kMixChannels;
  acc.assign(static_cast<size_t>(count), 0);
  {
    std::lock_guard<std::mutex> lock(a.m);
    for (const Voice& v : a.voices) {
      if (!v.alive) continue;
      for (const int64_t start : v.starts) {
        const int64_t from = std::max(pos, start);
        const int64_t to = std::min(pos + n, start + v.frames);
        for (int64_t f = from; f < to; ++f) {
          const int64_t o = (f - pos) * 2;
          const int64_t s = (f - start) * 2;
          acc[o] += v.samples[s];
          acc[o + 1] += v.samples[s + 1];
        }
      }
    }
    // Starts the mixer has played to their end are done with.
    for (Voice& v : a.voices) {
      while (v.starts.size() > 1 && v.starts.front() + v.frames <= pos + n) v.starts.pop_front();
    }
  }
  // The player's volume scales the sum, so the limiter below sees what
  // will actually sound.
  const int volume = a.volumePercent.load();
  if (volume != 100)
    for (int32_t& v : acc) v = static_cast<int32_t>(int64_t{v} * volume / 100);
  // Busy moments stack many sounds at once; a peak limiter (instant attack,
  // slow release, both channels alike) keeps the sum under the ceiling
  // instead of letting it clip. A lone sound never reaches it.
  for (int64_t i = 0; i + 1 < count; i += 2) {
    const float l = static_cast<float>(acc[i]), r = static_cast<float>(acc[i + 1]);
    a.limiterPeak = std::max({std::fabs(l), std::fabs(r), a.limiterPeak * kLimiterRelease});
    const float gain = a.limiterPeak > kLimiterCeiling ? kLimiterCeiling / a.limiterPeak : 1.0f;
    out[i] = static_cast<int16_t>(std::clamp(std::lround(l * gain), -32768L, 32767L));
    out[i + 1] = static_cast<int16_t>(std::clamp(std::lround(r * gain), -32768L, 32767L));
  }
  a.mixed.store(pos + n);
}

int32_t ReadSample(const PcmFormat& f, const uint8_t* frame, int channel) {
  if (f.bitsPerSample == 8) return (static_cast<int32_t>(frame[channel]) - 128) * 256;
  const uint8_t* p = frame + channel * 2;
  return static_cast<int16_t>(static_cast<uint16_t>(p[0] | (p[1] << 8)));
}

// Once per voice: any accepted format to stereo at the mixer's rate, by
// linear interpolation (enough for short effects, and exact at 44100 Hz).
std::vector<int16_t> Convert(const PcmFormat& f, const uint8_t* data, uint32_t bytes) {
  const int64_t inFrames = bytes / f.blockAlign;
  std::vector<int16_t> out;
  if (inFrames == 0) return out;
  auto frameAt = [&](int64_t i, int32_t& l, int32_t& r) {
    const uint8_t* p = data + i * f.blockAlign;
    l = ReadSample(f, p, 0);
    r = f.channels == 2 ? ReadSample(f, p, 1) : l;
  };
  const int64_t outFrames = (inFrames * kMixRate + f.samplesPerSec - 1) / f.samplesPerSec;
  out.resize(static_cast<size_t>(outFrames) * 2);
  for (int64_t j = 0; j < outFrames; ++j) {
    const int64_t num = j * static_cast<int64_t>(f.samplesPerSec);
    const int64_t i0 = num / kMixRate;
    const int64_t rem = num % kMixRate;
    int32_t l0, r0, l1, r1;
    frameAt(std::min(i0, inFrames - 1), l0, r0);
    frameAt(std::min(i0 + 1, inFrames - 1), l1, r1);
    out[j * 2] = static_cast<int16_t>(l0 + (l1 - l0) * rem / kMixRate);
    out[j * 2 + 1] = static_cast<int16_t>(r0 + (r1 - r0) * rem / kMixRate);
  }
  return out;
}

}  // namespace

bool IsPlayableFormat(const PcmFormat& f) {
  if (f.formatTag != 1) return false;
  if (f.channels != 1 && f.channels != 2) return false;
  if (f.bitsPerSample != 8 && f.bitsPerSample != 16) return false;
  if (f.samplesPerSec < 4000 || f.samplesPerSec > 192000) return false;
  return f.blockAlign == f.channels * f.bitsPerSample / 8;
}

bool OpenAudioDevice() {
  Audio& a = A();
  if (a.open) return true;
  const bool wantDevice = GetBackend() == Backend::Real || std::getenv("SDL_AUDIODRIVER");
  if (!wantDevice) {
    a.openedMicros = NowMicros();
    a.mixed = 0;
    a.open = true;
    return true;
  }
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    std::fprintf(stderr, "quilo: no sound: cannot start the audio system: %s\n", SDL_GetError());
    return false;
  }
  SDL_AudioSpec want{};
  want.freq = kMixRate;
  want.format = AUDIO_S16SYS;
  want.channels = kMixChannels;
  want.samples = kBufferFrames;
  want.callback = Mix;
  SDL_AudioSpec have{};
  // No changes allowed: SDL converts to whatever the hardware wants.
  const SDL_AudioDeviceID dev = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (dev == 0) {
    std::fprintf(stderr, "quilo: no sound: cannot open an audio device: %s\n", SDL_GetError());
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  a.device = dev;
  a.mixed = 0;
  a.closing = false;
  a.openedMicros = NowMicros();
  a.open = true;
  SDL_PauseAudioDevice(dev, 0);
  return true;
}

bool AudioDeviceOpen() { return A().open; }

int CreateVoice(const PcmFormat& f, const uint8_t* data, uint32_t bytes, int32_t tag) {
  Audio& a = A();
  if (!a.open || !IsPlayableFormat(f)) return -1;
  Voice v;
  if (a.device != 0) {
    v.samples = Convert(f, data, bytes);
    v.frames = static_cast<int64_t>(v.samples.size() / 2);
  } else {
    // Nothing mixes on a device of the virtual clock: only how long the
    // voice would play counts (a start inside it is not layered).
    const int64_t inFrames = bytes / f.blockAlign;
    v.frames = inFrames == 0 ? 0 : (inFrames * kMixRate + f.samplesPerSec - 1) / f.samplesPerSec;
  }
  v.tag = tag;
  v.alive = true;
  std::lock_guard<std::mutex> lock(a.m);
  a.voices.push_back(std::move(v));
  return static_cast<int>(a.voices.size() - 1);
}

void ReleaseVoice(int voice) {
  Audio& a = A();
  std::lock_guard<std::mutex> lock(a.m);
  if (voice < 0 || voice >= static_cast<int>(a.voices.size())) return;
  a.voices[voice] = Voice{};
}

int64_t VoiceFrames(int voice) {
  Audio& a = A();
  std::lock_guard<std::mutex> lock(a.m);
  if (voice < 0 || voice >= static_cast<int>(a.voices.size())) return 0;
  return a.voices[voice].frames;
}

bool PlayVoice(int voice) {
  Audio& a = A();
  if (!a.open) return false;
  std::lock_guard<std::mutex> lock(a.m);
  if (voice < 0 || voice >= static_cast<int>(a.voices.size())) return false;
  Voice& v = a.voices[voice];
  if (!v.alive) return false;
  const int64_t now = TimelineFrames(a);
  if (!v.starts.empty() && now < v.starts.back() + v.frames) return false;
  // Bounded: a mixer that stopped running must not let the list grow. On a
  // device that mixes nothing only the latest start counts (is it still
  // playing?), so nothing else is kept there.
  if (a.device == 0) v.starts.clear();
  if (v.starts.size() >= kMaxPendingStarts) v.starts.pop_front();
  v.starts.push_back(now);
  if (IsHeadless() && a.keepRecorded && a.recorded.size() < kRecordLimit)
    a.recorded.push_back({v.tag, NowMicros() / 1000});
  return true;
}

void KeepRecordedPlays(bool keep) {
  Audio& a = A();
  std::lock_guard<std::mutex> lock(a.m);
  a.keepRecorded = keep;
  if (!keep) a.recorded.clear();
}

std::vector<RecordedPlay> RecordedPlays() {
  Audio& a = A();
  std::lock_guard<std::mutex> lock(a.m);
  return a.recorded;
}

void ClearRecordedPlays() {
  Audio& a = A();
  std::lock_guard<std::mutex> lock(a.m);
  a.recorded.clear();
}

void SetMixVolume(int percent) { A().volumePercent.store(std::clamp(percent, 0, 100)); }
int MixVolume() { return A().volumePercent.load(); }

int64_t MixedFrames() { return A().mixed.load(); }

int64_t AudioOpenedAtMs() { return A().openedMicros / 1000; }

int64_t CloseAudioDevice() {
  Audio& a = A();
  if (a.device) {
    a.closing = true;
    SDL_CloseAudioDevice(a.device);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    a.device = 0;
  }
  std::lock_guard<std::mutex> lock(a.m);
  a.voices.clear();
  a.recorded.clear();
  a.open = false;
  a.closing = false;
  const int64_t produced = a.mixed.exchange(0);
  a.limiterPeak = 0.0f;
  return produced;
}

}  // namespace platform
