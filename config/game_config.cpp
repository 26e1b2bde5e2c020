#include "config/game_config.h"

#include <algorithm>

#include "config/text_cursor.h"

namespace QUILO {

namespace {

enum class Kind { Int, Flag, Float };

struct Slot {
  Kind kind;
  void* value;
};

// The file's value lines, in order, pointing into `s`.
std::array<Slot, kSettingCount> SlotsOf(Settings& s) {
  std::array<Slot, kSettingCount> slots{};
  size_t i = 0;
  auto add = [&](Kind k, void* v) { slots[i++] = {k, v}; };
  add(Kind::Int, &s.port);
  add(Kind::Int, &s.keepAliveMs);
  add(Kind::Int, &s.ackTimeoutMs);
  add(Kind::Int, &s.snapshotIntervalMs);
  add(Kind::Int, &s.startDelayMs);
  add(Kind::Flag, &s.fullScreen);
  for (float& f : s.directorTuning) add(Kind::Float, &f);
  add(Kind::Float, &s.gremlinFuse);
  add(Kind::Int, &s.controllerKind);
  add(Kind::Int, &s.spareInt25);
  add(Kind::Float, &s.flipperHalfSwing);
  add(Kind::Float, &s.flipperSpeed);
  add(Kind::Int, &s.spareInt28);
  add(Kind::Float, &s.flipperPivotAngle);
  add(Kind::Float, &s.gravity);
  add(Kind::Float, &s.drag);
  return slots;
}

bool ReadSlot(TextCursor& in, const Slot& slot) {
  switch (slot.kind) {
    case Kind::Int:
      return in.ReadInt(*static_cast<int32_t*>(slot.value));
    case Kind::Flag: {
      int32_t v = 0;
      if (!in.ReadInt(v) || (v != 0 && v != 1)) return false;
      *static_cast<uint8_t*>(slot.value) = static_cast<uint8_t>(v);
      return true;
    }
    case Kind::Float:
      return in.ReadFloat(*static_cast<float*>(slot.value));
  }
  return false;
}

}  // namespace

GameConfig& GetGameConfig() {
  static GameConfig config;
  return config;
}

void ReadSettingsFile(const std::string& path, Settings& settings) {
  std::string text;
  if (ReadTextFile(path, text)) ParseSettingsText(std::move(text), settings);
}

void ParseSettingsText(std::string text, Settings& settings) {
  TextCursor in(std::move(text));
  in.SkipLine();  // title
  for (const Slot& slot : SlotsOf(settings)) {
    if (!ReadSlot(in, slot)) return;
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
