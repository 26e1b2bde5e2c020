// sounds: starts the game's sound system in the working directory, raises
// event sounds at given frames (16 ms of virtual time each) and prints what
// started when. With --capture, the mixed output goes to that file as raw
// 16-bit stereo at 44100 Hz through SDL's file-writing audio driver; frame F
// of the run starts at sample frame leadFrames + F * 705.6 of the file.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/audio.h"
#include "platform/clock.h"
#include "sim/outward.h"
#include "sound/sound_manager.h"
#include "tools/headless/command.h"

namespace {

constexpr int64_t kFrameMs = 16;

// "frame:code,frame:code,..."
bool ParseEvents(const std::string& text, std::vector<std::pair<int64_t, int32_t>>& out) {
  std::stringstream in(text);
  std::string item;
  while (std::getline(in, item, ',')) {
    const auto colon = item.find(':');
    if (colon == std::string::npos) return false;
    char* end = nullptr;
    const long long frame = std::strtoll(item.c_str(), &end, 10);
    if (end != item.c_str() + colon || frame < 0) return false;
    const long code = std::strtol(item.c_str() + colon + 1, &end, 10);
    if (*end != '\0') return false;
    out.push_back({frame, static_cast<int32_t>(code)});
  }
  return true;
}

int Sounds(const headless::Args& args) {
  headless::EnterHeadless();
  std::vector<std::pair<int64_t, int32_t>> events;
  if (!ParseEvents(args.Get("--events", ""), events)) {
    std::fprintf(stderr, "quilo-headless: --events wants frame:code,frame:code,...\n");
    return 2;
  }
  const int64_t frames = args.GetInt("--frames", 120);
  const std::string capture = args.Get("--capture", "");
  if (!capture.empty()) {
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    ::setenv("SDL_DISKAUDIOFILE", capture.c_str(), 1);
    ::setenv("SDL_DISKAUDIODELAY", "0", 1);
  }
  const bool enabled = QUILO::InitSound();
  const int64_t startMs = platform::PerformanceCounter() / (platform::PerformanceFrequency() / 1000);
  for (int64_t frame = 0; frame < frames; ++frame) {
    for (auto [at, code] : events)
      if (at == frame) QUILO::sim_out::PlayEventSound(code, QUILO::Vec2{});
    platform::AdvanceVirtualClock(kFrameMs);
  }
  if (!capture.empty() && platform::AudioDeviceOpen()) {
    const int64_t want = frames * kFrameMs * platform::kMixRate / 1000 - 1024;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (platform::MixedFrames() < want && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  const auto plays = platform::RecordedPlays();
  std::printf("{\"enabled\": %s, \"plays\": [", enabled ? "true" : "false");
  for (size_t i = 0; i < plays.size(); ++i)
    std::printf("%s{\"sound\": %d, \"file\": %s, \"frame\": %lld}", i ? ", " : "", plays[i].tag,
                headless::JsonString(QUILO::SoundFileName(plays[i].tag)).c_str(),
                static_cast<long long>((plays[i].ms - startMs) / kFrameMs));
  const int64_t produced = platform::CloseAudioDevice();
  // The capture file may open with the driver's own silence: "leadFrames"
  // of it come before the mixer's first frame.
  long long lead = 0;
  if (!capture.empty()) {
    if (std::FILE* f = std::fopen(capture.c_str(), "rb")) {
      std::fseek(f, 0, SEEK_END);
      lead = std::ftell(f) / 4 - produced;
      std::fclose(f);
    }
  }
  std::printf("], \"mixedFrames\": %lld, \"leadFrames\": %lld}\n",
              static_cast<long long>(produced), lead);
  return 0;
}

}  // namespace

QUILO_HEADLESS_COMMAND("sounds",
                       "--events F:CODE,... [--frames N] [--capture file.raw]: event sounds at frames",
                       Sounds);
