#pragma once
// The process-wide configuration: the tunable numbers of "Bin/quilo.cfg",
// the match types, the texture table and the settings of the coming match.
// Subsystems read groups of values through the free functions below rather
// than holding on to GameConfig.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "config/match_settings.h"
#include "config/match_types.h"
#include "core/codes.h"

namespace QUILO {

struct TextureTable;  // defined and filled by the graphics code

// In file order: the file holds one value per line after its title line.
struct Settings {
  int32_t port = 2006;
  int32_t keepAliveMs = 3000;
  int32_t ackTimeoutMs = 1000;
  int32_t snapshotIntervalMs = 0;
  int32_t startDelayMs = 0;
  uint8_t fullScreen = 0;  // only 0 or 1 is accepted
  std::array<float, kDirectorTuningCount> directorTuning = {200, 80, 17, 15, 20, 30, 7, 10,
                                                            60,  100, 100, 1, 200, 3, 0, 0};
  float gremlinFuse = 2;
  int32_t controllerKind = 0;
  int32_t spareInt25 = 0;  // read and kept, nothing consults it
  float flipperHalfSwing = 0.6f;
  float flipperSpeed = 12;
  int32_t spareInt28 = 8;  // read and kept, nothing consults it
  float flipperPivotAngle = 0.183259f;
  float gravity = 100;
  float drag = 0.1f;
  // The line after the 31 values, which older files do not have: machines
  // to reach by address rather than by broadcast, as one word of addresses
  // or host names joined by commas ("-" for none). A joining machine asks
  // each for its game; a host sends its announcements to each as well.
  std::vector<std::string> hostAddresses;
};

constexpr int kSettingCount = 31;

struct GameConfig {
  TextureTable* textureTable = nullptr;
  std::vector<MatchType> matchTypes;
  Settings settings;
  // Given with --host-address on the game's command line: added to the
  // file's, and kept when the file is read again.
  std::vector<std::string> commandLineHostAddresses;
};

// "a,b,,c" gives a, b, c; "-" (the file's word for none) gives nothing.
std::vector<std::string> SplitAddressList(const std::string& text);

// The file's addresses, then the command line's, each once.
std::vector<std::string> GetHostAddresses();

// The process's one configuration: created on first use, freed at exit.
GameConfig& GetGameConfig();

// Reads the file at `path` over `settings`: the values it holds replace
// theirs, reading stops at the first value that does not parse, and a
// missing file changes nothing.
void ReadSettingsFile(const std::string& path, Settings& settings);
// The same for the file's text.
// Each value outside the range the game plays with is replaced by its
// built-in default, with one line on stderr naming `file`, the value's
// place and text, and the default used.
void ParseSettingsText(std::string text, Settings& settings, std::string_view file = "Bin/quilo.cfg");

// "Bin/quilo.cfg" into GameConfig's settings.
void LoadSettings();

struct NetworkSettings {
  int32_t port;
  int32_t keepAliveMs;
  int32_t ackTimeoutMs;
  int32_t snapshotIntervalMs;
  int32_t startDelayMs;
};

struct FloatPair {
  float first;
  float second;
};

struct IntPair {
  int32_t first;
  int32_t second;
};

struct DirectorSettings {
  std::array<float, kDirectorSingleValues> values;
  FloatPair pairA;  // kTuneLinkDistance and kTuneTrainWallCooldown
  FloatPair pairB;  // kTuneSparePairFirst and kTuneSparePairSecond
};

struct FlipperSettings {
  float halfSwing;
  float speed;
  int32_t spare;
  float pivotAngle;
};

NetworkSettings GetNetworkSettings();
bool GetFullScreen();
DirectorSettings GetDirectorSettings();
// The train walls keep `second` as their cooldown time.
FloatPair GetTrainWallSettings();
float GetGremlinFuse();
// `first` is the controller kind of slots that no person holds.
IntPair GetControllerSettings();
FlipperSettings GetFlipperSettings();
FloatPair GetGravityAndDrag();

}  // namespace QUILO
