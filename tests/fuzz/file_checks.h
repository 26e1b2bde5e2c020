#pragma once
// One entry per reader of the game's files, shared by the libFuzzer targets
// and by the corpus replay of the normal build: each takes any bytes as the
// file, runs everything the game does with what it read, and counts what
// should never be (a fault). A crash, an out-of-bounds read or undefined
// behaviour is the sanitizers' to find; the count is the reader's promise.
#include <stdlib.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "config/game_config.h"
#include "config/match_types.h"
#include "config/recording.h"
#include "gfx/graphics.h"
#include "gfx/textures.h"
#include "menu/menu_widgets.h"
#include "platform/audio.h"
#include "platform/clock.h"
#include "platform/image.h"
#include "platform/window.h"
#include "sound/sound_manager.h"

namespace QUILO::fuzz {

inline std::string AsText(const uint8_t* data, size_t size) {
  return std::string(reinterpret_cast<const char*>(data), size);
}

// quilo.cfg and MatchTypes.cfg: the same bytes as either file.
inline int CheckConfigFiles(const uint8_t* data, size_t size) {
  int faults = 0;
  Settings settings;
  ParseSettingsText(AsText(data, size), settings);
  faults += settings.fullScreen > 1;
  for (float f : settings.directorTuning) faults += !std::isfinite(f);
  for (float f : {settings.gremlinFuse, settings.flipperHalfSwing, settings.flipperSpeed,
                  settings.flipperPivotAngle, settings.gravity, settings.drag})
    faults += !std::isfinite(f);

  std::vector<MatchType> types;
  ParseMatchTypesText(AsText(data, size), types);
  faults += types.size() > size;
  for (size_t i = 0; i < types.size(); ++i) {
    const MatchType& t = types[i];
    faults += t.settings4.arena != 4 || t.settings6.arena != 6 || t.settings8.arena != 8;
    faults += t.settings8.matchType != i || t.settings8.timeLimit != 0 || t.settings8.seed != 0;
  }
  return faults;
}

// Any image file through the decoders (PNG, JPEG, our BMP reader) and the
// mip chain of whatever decodes.
inline int CheckImage(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> bytes(data, data + size);
  platform::Image img;
  if (!platform::DecodeImage(bytes, img)) return 0;
  int faults = img.width <= 0 || img.height <= 0;
  if (!faults && int64_t{img.width} * img.height <= 1 << 20) platform::BuildMipChain(img);
  return faults;
}

// A sound file: the chunk walk, then the load into a voice of the headless
// mixer, which converts the samples.
inline int CheckWave(const uint8_t* data, size_t size) {
  // An exact-size copy, so that a read one past the image is caught.
  const std::vector<uint8_t> image(data, data + size);
  const uint8_t* begin = image.data();
  const uint8_t* end = begin + image.size();
  int faults = 0;
  WaveChunks w;
  if (FindWaveChunks(begin, image.size(), w)) {
    faults += w.fmt < begin || w.fmtSize < 16 || w.fmtSize > static_cast<size_t>(end - w.fmt);
    faults += w.data < begin || w.dataSize == 0 || w.dataSize > static_cast<size_t>(end - w.data);
  } else {
    faults += w.fmt != nullptr || w.data != nullptr;
  }
  // The headless mixer without a device (an SDL_AUDIODRIVER in the
  // environment would open SDL's for every input), closed again after each
  // input so that every input starts with the same heap: the fuzzer's leak
  // check runs whenever it has grown.
  static const bool noDevice = (::unsetenv("SDL_AUDIODRIVER"), true);
  (void)noDevice;
  platform::SetBackend(platform::Backend::Headless);
  if (platform::OpenAudioDevice()) Sounds().LoadWaveImage(0, begin, image.size());
  Sounds().Reset();
  platform::CloseAudioDevice();
  return faults;
}

// menu.cfg: read, then every screen's widgets run a few frames with the
// mouse on each button and the arrow keys, slide out and in, and rise.
inline int CheckMenuDescription(const uint8_t* data, size_t size) {
  platform::UseVirtualClock(1000);
  MenuWidgets w;
  ParseMenuDescription(w, AsText(data, size));
  int faults = w.buttons.empty() || w.banners.empty();
  GraphicsManager& gm = GetGraphicsManager();
  std::string action;
  for (int32_t screen = 0; screen < 8; ++screen) {
    w.screen = screen;
    selectedWidget = 0;
    UpdateWidgets(w, MouseState{}, MenuKeys{}, action);
    for (size_t i = 0; i < w.buttons.size() && i < 64; ++i) {
      const MenuButton& b = w.buttons[i];
      if (b.left <= b.right) faults += b.CentreX() < b.left || b.CentreX() > b.right;
      MouseState m;
      m.cursorX = b.left;
      m.cursorY = b.top;
      m.leftReleased = i % 2 == 1;
      UpdateWidgets(w, m, MenuKeys{}, action);
    }
    MenuKeys keys;
    keys.down = true;
    UpdateWidgets(w, MouseState{}, keys, action);
    keys = MenuKeys{};
    keys.right = true;
    keys.select = true;
    UpdateWidgets(w, MouseState{}, keys, action);
    platform::AdvanceVirtualClock(700);
    DrawTransition(w, screen, (screen + 1) % 8);
    DrawRisingButton(w);
    gm.spriteQueue.clear();
    gm.queuedSprites = 0;
  }
  return faults;
}

// tex.tld: the count and the paths.
inline int CheckTextureList(const uint8_t* data, size_t size) {
  const std::vector<std::string> paths = ParseTextureList(AsText(data, size));
  int faults = paths.size() > static_cast<size_t>(kMaxTextureEntries);
  for (const std::string& p : paths)
    for (char c : p) faults += c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
  return faults;
}

// A match recording: whatever it reads must hang together, so that a
// replay can walk it without a check of its own.
inline int CheckRecording(const uint8_t* data, size_t size) {
  Recording r;
  std::string why;
  const RecordingStatus status = ReadRecording(data, size, r, &why);
  int faults = (status == RecordingStatus::Ok) != why.empty();
  if (status != RecordingStatus::Ok && status != RecordingStatus::Truncated) return faults;
  // Cut off before its header: nothing to watch.
  if (status == RecordingStatus::Truncated && r.header.settings.arena == 0) return faults + !r.runs.empty();
  const uint8_t n = r.header.settings.arena;
  faults += n != 4 && n != 6 && n != 8;
  faults += r.header.seats.size() != n || r.header.localSeat >= n;
  for (const RecordingSeat& seat : r.header.seats) faults += seat.name.size() > kMaxSeatName;
  for (const RecordedEvent& e : r.events) faults += e.kind != RecordedEvent::TakeOver && e.player >= n;
  uint64_t steps = 0;
  for (const RecordedRun& run : r.runs) {
    faults += static_cast<uint64_t>(run.firstEvent) + run.eventCount > r.events.size();
    steps += run.count;
  }
  faults += steps != r.steps;
  if (status == RecordingStatus::Ok) faults += r.end.steps != r.steps;
  // Walking it visits every step once, the events in bounds.
  RecordingCursor cursor(r);
  uint32_t ms = 0, count = 0;
  const RecordedEvent* events = nullptr;
  uint64_t walked = 0;
  while (walked <= steps && cursor.Next(ms, events, count)) {
    ++walked;
    faults += count > 0 && (events < r.events.data() || events + count > r.events.data() + r.events.size());
  }
  faults += walked != steps || cursor.Ms() != r.totalMs;
  return faults;
}

}  // namespace QUILO::fuzz
