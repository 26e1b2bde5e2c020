// sounds: starts the game's sound system in the working directory, raises
// event sounds at given frames (16 ms of virtual time each) and prints what
// started when. The events go to the sound system itself, as a match's
// entities' do once the game is wired; nothing else of the game runs here. With --capture, the mixed output goes to that file as raw
// 16-bit stereo at 44100 Hz through SDL's file-writing audio driver; frame F
// of the run starts at sample frame leadFrames + F * 705.6 of the file.
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/audio.h"
#include "platform/clock.h"
#include "sound/sound_manager.h"
#include "tools/headless/capture.h"
#include "tools/headless/command.h"
#include "tools/json.h"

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
  if (!capture.empty()) headless::StartCapture(capture);
  platform::KeepRecordedPlays(true);
  const bool enabled = QUILO::InitSound();
  const int64_t startMs = platform::PerformanceCounter() / (platform::PerformanceFrequency() / 1000);
  for (int64_t frame = 0; frame < frames; ++frame) {
    for (auto [at, code] : events)
      if (at == frame) QUILO::PlayEventSound(code, QUILO::Vec2{});
    platform::AdvanceVirtualClock(kFrameMs);
  }
  if (!capture.empty()) headless::WaitForMixer(frames * kFrameMs * platform::kMixRate / 1000 - 1024, 30);
  const auto plays = platform::RecordedPlays();
  QUILO::tools::Json j;
  j.Object().Field("enabled", enabled).Key("plays").Array();
  for (const auto& play : plays)
    j.Object()
        .Field("sound", play.tag)
        .Field("file", QUILO::SoundFileName(play.tag))
        .Field("frame", (play.ms - startMs) / kFrameMs)
        .End();
  // The capture file may open with the driver's own silence: "leadFrames"
  // of it come before the mixer's first frame.
  const headless::CaptureEnd end =
      capture.empty() ? headless::CaptureEnd{platform::CloseAudioDevice(), 0} : headless::CloseCapture(capture);
  j.End().Field("mixedFrames", end.produced).Field("leadFrames", end.lead).End().Print();
  return 0;
}

}  // namespace

QUILO_HEADLESS_COMMAND("sounds",
                       "--events F:CODE,... [--frames N] [--capture file.raw]: event sounds at frames",
                       Sounds,
                       headless::Options{headless::Text("--events"), headless::Int("--frames", 0, INT32_MAX),
                                         headless::Text("--capture")});
