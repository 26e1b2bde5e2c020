#include "config/game_config.h"

#include <algorithm>
#include <cstdint>

#include "config/text_cursor.h"
#include "core/checked_value.h"

namespace QUILO {

namespace {

enum class Kind { Int, Flag, Float };

// A value line: where it goes, its name, and the range the game plays
// with it. A value outside its range is a typing slip, not a wish: a start
// delay of -1 never started a match, a pull of 3e38 turned every position
// into NaN. It is replaced by its built-in default, and said so on stderr.
struct Slot {
  Kind kind;
  void* value;
  const char* name;
  double low, high;
};

// The file's value lines, in order, pointing into `s`.
std::array<Slot, kSettingCount> SlotsOf(Settings& s) {
  std::array<Slot, kSettingCount> slots{};
  size_t i = 0;
  auto add = [&](Kind k, void* v, const char* name, double low, double high) {
    slots[i++] = {k, v, name, low, high};
  };
  add(Kind::Int, &s.port, "port", 1, 65535);
  add(Kind::Int, &s.keepAliveMs, "keepAliveMs", 50, 60000);
  add(Kind::Int, &s.ackTimeoutMs, "ackTimeoutMs", 100, 60000);
  add(Kind::Int, &s.snapshotIntervalMs, "snapshotIntervalMs", 0, 10000);
  add(Kind::Int, &s.startDelayMs, "startDelayMs", 0, 60000);
  add(Kind::Flag, &s.fullScreen, "fullScreen", 0, 1);
  // The director's distances and speed are arena units (the arena is some
  // 800 across); the values it does not consult are only held finite.
  static constexpr double kDirectorHigh[kDirectorTuningCount] = {
      2000, 1000, 1e6, 1e6, 1e6, 1e6, 1e6, 1e6, 1000, 1e6, 1e6, 1e6, 2000, 600, 1e6, 1e6};
  for (size_t k = 0; k < kDirectorTuningCount; ++k) {
    const bool consulted = kDirectorHigh[k] < 1e6;
    add(Kind::Float, &s.directorTuning[k], "director", consulted ? 0 : -1e6, kDirectorHigh[k]);
  }
  add(Kind::Float, &s.gremlinFuse, "gremlinFuse", 0, 600);
  add(Kind::Int, &s.controllerKind, "controllerKind", 0, 4);
  add(Kind::Int, &s.spareInt25, "spare", INT32_MIN, INT32_MAX);
  add(Kind::Float, &s.flipperHalfSwing, "flipperHalfSwing", 0.05, 1.5);
  add(Kind::Float, &s.flipperSpeed, "flipperSpeed", 0.1, 1000);
  add(Kind::Int, &s.spareInt28, "spare", INT32_MIN, INT32_MAX);
  // Within half of an octagon's side, seen from the centre.
  add(Kind::Float, &s.flipperPivotAngle, "flipperPivotAngle", 0, 0.39);
  add(Kind::Float, &s.gravity, "gravity", -10000, 10000);
  add(Kind::Float, &s.drag, "drag", 0, 100);
  return slots;
}

// Reads one value with the text it was read from; false when it does not
// parse (which ends the reading).
bool ReadSlot(TextCursor& in, const Slot& slot, std::string& text) {
  switch (slot.kind) {
    case Kind::Int:
      return in.ReadInt(*static_cast<int32_t*>(slot.value), &text);
    case Kind::Flag: {
      int32_t v = 0;
      if (!in.ReadInt(v, &text) || (v != 0 && v != 1)) return false;
      *static_cast<uint8_t*>(slot.value) = static_cast<uint8_t>(v);
      return true;
    }
    case Kind::Float:
      return in.ReadFloat(*static_cast<float*>(slot.value), &text);
  }
  return false;
}

// Puts the built-in default in place of a value outside its range.
void HoldSlot(const Slot& slot, const Slot& fallback, size_t line, std::string_view file, const std::string& text) {
  const ValueSource at{file, "value " + std::to_string(line) + " (" + slot.name + ")", text};
  if (slot.kind == Kind::Int) {
    int32_t& v = *static_cast<int32_t*>(slot.value);
    v = static_cast<int32_t>(HoldInt(at, v, static_cast<int64_t>(slot.low), static_cast<int64_t>(slot.high),
                                     *static_cast<const int32_t*>(fallback.value)));
  } else if (slot.kind == Kind::Float) {
    float& v = *static_cast<float*>(slot.value);
    v = static_cast<float>(HoldReal(at, v, slot.low, slot.high, *static_cast<const float*>(fallback.value)));
  }
}

}  // namespace

GameConfig& GetGameConfig() {
  static GameConfig config;
  return config;
}

void ReadSettingsFile(const std::string& path, Settings& settings) {
  std::string text;
  if (ReadTextFile(path, text)) ParseSettingsText(std::move(text), settings, path);
}

void ParseSettingsText(std::string text, Settings& settings, std::string_view file) {
  TextCursor in(std::move(text));
  in.SkipLine();  // title
  Settings defaults;
  const auto slots = SlotsOf(settings);
  const auto fallbacks = SlotsOf(defaults);
  for (size_t i = 0; i < slots.size(); ++i) {
    std::string read;
    if (!ReadSlot(in, slots[i], read)) return;
    HoldSlot(slots[i], fallbacks[i], i + 1, file, read);
    in.SkipLine();  // the rest of a value's line is its comment
  }
  // The address line is optional: a file that ends here reads as it always did.
  std::string word;
  if (!in.ReadWord(word)) return;
  settings.hostAddresses = SplitAddressList(word);
}

std::vector<std::string> SplitAddressList(const std::string& text) {
  std::vector<std::string> out;
  if (text == "-") return out;
  size_t start = 0;
  while (start <= text.size()) {
    size_t comma = text.find(',', start);
    if (comma == std::string::npos) comma = text.size();
    if (comma > start) out.push_back(text.substr(start, comma - start));
    start = comma + 1;
  }
  return out;
}

std::vector<std::string> GetHostAddresses() {
  const GameConfig& c = GetGameConfig();
  std::vector<std::string> all;
  for (const auto* list : {&c.settings.hostAddresses, &c.commandLineHostAddresses})
    for (const std::string& a : *list)
      if (std::find(all.begin(), all.end(), a) == all.end()) all.push_back(a);
  return all;
}

void LoadSettings() { ReadSettingsFile("Bin/quilo.cfg", GetGameConfig().settings); }

NetworkSettings GetNetworkSettings() {
  const Settings& s = GetGameConfig().settings;
  return {s.port, s.keepAliveMs, s.ackTimeoutMs, s.snapshotIntervalMs, s.startDelayMs};
}

bool GetFullScreen() { return GetGameConfig().settings.fullScreen != 0; }

DirectorSettings GetDirectorSettings() {
  const auto& t = GetGameConfig().settings.directorTuning;
  DirectorSettings d{};
  for (size_t i = 0; i < d.values.size(); ++i) d.values[i] = t[i];
  d.pairA = {t[kTuneLinkDistance], t[kTuneTrainWallCooldown]};
  d.pairB = {t[kTuneSparePairFirst], t[kTuneSparePairSecond]};
  return d;
}

FloatPair GetTrainWallSettings() {
  const auto& t = GetGameConfig().settings.directorTuning;
  return {t[kTuneLinkDistance], t[kTuneTrainWallCooldown]};
}

float GetGremlinFuse() { return GetGameConfig().settings.gremlinFuse; }

IntPair GetControllerSettings() {
  const Settings& s = GetGameConfig().settings;
  return {s.controllerKind, s.spareInt25};
}

FlipperSettings GetFlipperSettings() {
  const Settings& s = GetGameConfig().settings;
  return {s.flipperHalfSwing, s.flipperSpeed, s.spareInt28, s.flipperPivotAngle};
}

FloatPair GetGravityAndDrag() {
  const Settings& s = GetGameConfig().settings;
  return {s.gravity, s.drag};
}

}  // namespace QUILO
