#pragma once
// The graphics manager: the render device, the one sprite primitive, the
// background fade and the view rotation, plus the state of the text queue,
// popups, scene requests and particles that the other graphics files use.
//
// Coordinates: back-buffer pixels with the origin at the screen centre, x to
// the right, y upwards; 1024 x 768 shows x -512..512 and y -384..384. The
// arena is drawn one unit per pixel.
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/stopwatch.h"
#include "core/types.h"
#include "gfx/particles.h"
#include "platform/render.h"

namespace QUILO {

class EntityRegistry;

using ARGB = uint32_t;  // 0xAARRGGBB; alpha 255 is opaque
using TextureHandle = platform::Texture*;

// left, top, right, bottom. The image's top row is drawn along y2 and its
// left column along x1, so y2 > y1 shows it upright (y grows upwards).
struct SpriteRect {
  int32_t x1 = 0;
  int32_t y1 = 0;
  int32_t x2 = 0;
  int32_t y2 = 0;
};

struct SpriteVertex {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  ARGB diffuse = 0;
  float u = 0.0f;
  float v = 0.0f;
};

struct TextRecord {
  int32_t x = 0;
  int32_t y = 0;
  std::string text;
  int32_t ignored = 0;
  int32_t size = 0;
  ARGB colour = 0;
};

// A floating score; the same record is a scoreboard row (player, points).
struct ScorePopup {
  Stopwatch clock;
  uint32_t durationMs = 1000;
  int32_t x = 0;
  int32_t y = 0;
  std::string text;
  int32_t player = 0;
  int32_t points = 0;
};

// One DrawSprite call as a test observer sees it.
struct SpriteCall {
  TextureHandle texture = nullptr;
  SpriteRect rect;
  ARGB corners[4] = {0, 0, 0, 0};
  float angle = 0.0f;
  int32_t cellWidth = 0;
  int32_t cellHeight = 0;
  int32_t cell = 0;
  int32_t sheetWidth = 0;
  int32_t sheetHeight = 0;
  bool rotateWithView = false;
};

// The settings the device is created with (the settings file's full-screen
// flag; which device the process draws on).
struct GraphicsOptions {
  bool fullScreen = false;
  // Window for the game, Offscreen for headless frames, None to draw nothing.
  platform::RenderDeviceKind device = platform::RenderDeviceKind::None;
};

ARGB PaletteColour(int32_t index);
ARGB PlayerColour(int32_t index);
// Per channel: trunc(a(1 - t) + bt), low 8 bits kept.
ARGB LerpColour(ARGB a, ARGB b, float t);
ARGB LerpPaletteColour(int32_t i, int32_t j, float t);

// The transformed quad of a sprite in screen pixels (origin at the centre,
// y up), before the device's projection. False when the quad is culled: it
// winds counter-clockwise on the screen (mirrored in exactly one axis), or
// it covers no area.
bool BuildSpriteQuad(const SpriteRect& rect, const ARGB corners[4], float angle, int32_t cellWidth,
                     int32_t cellHeight, int32_t cell, int32_t sheetWidth, int32_t sheetHeight,
                     bool rotateWithView, float viewAngle, SpriteVertex out[4]);

class GraphicsManager {
 public:
  GraphicsManager();

  bool InitDevice(bool fullScreen);
  void BeginFrame();
  // The same, cleared to `colour` in place of the background's: for a frame
  // whose first layer covers the clear with that colour anyway.
  void BeginFrameClearedTo(ARGB colour);
  void EndFrame();
  void DrawSprite(TextureHandle texture, const SpriteRect& rect, const ARGB corners[4], float angle,
                  int32_t cellWidth, int32_t cellHeight, int32_t cell, int32_t sheetWidth,
                  int32_t sheetHeight, bool rotateWithView);
  // An unturned sprite (rotateWithView false) whose tint's alpha is scaled
  // point by point inside `focus` (screen units, centre origin, y up):
  // `alphaAt(x, y)` gives the factor from 0 to 1, sampled every `step`
  // units and blended between; outside `focus` the tint is whole. The
  // observer sees it as the DrawSprite of the unscaled tint.
  void DrawSpriteFaded(TextureHandle texture, const SpriteRect& rect, ARGB colour, int32_t cellWidth,
                       int32_t cellHeight, int32_t cell, int32_t sheetWidth, int32_t sheetHeight,
                       const SpriteRect& focus, const std::function<float(float, float)>& alphaAt, int32_t step);
  ARGB BackgroundColour() const;  // the clear colour of a frame begun now
  // Whether a DrawSprite call has any effect: a device that draws, or an
  // observer. Callers skip composing sprites nobody sees, never the state
  // changes or random draws that drawing makes.
  bool SpritesSeen() const;

  // Text, popups and scoreboard (text.cpp).
  void DrawText(int32_t x, int32_t y, const char* text, int32_t ignored, ARGB colour, int32_t size);
  void AddPopup(const ScorePopup& popup);
  bool DrawPopup(ScorePopup& popup);

  // Fields, in the order the design lists them.
  bool deviceReady = false;
  TextureHandle backdropTexture = nullptr;
  TextureHandle spiralTexture = nullptr;
  TextureHandle splash2Texture = nullptr;
  TextureHandle splash3Texture = nullptr;
  uint32_t displayWidth = 1024;
  uint32_t displayHeight = 768;
  uint32_t refreshRate = 60;
  uint32_t backBufferCount = 2;
  std::vector<TextRecord> textQueue;
  // Flat plates under this frame's texts (a question asked over the screen).
  std::vector<std::pair<SpriteRect, ARGB>> plateQueue;
  std::vector<RenderInfo> spriteQueue;
  std::vector<ScorePopup> popupList;
  ParticleSystem particles;
  int32_t queuedSprites = 0;
  int32_t livePopups = 0;
  int32_t queuedTexts = 0;
  bool fadeActive = false;
  bool fadeToColour = false;
  uint32_t fadeDurationMs = 0;
  ARGB fadeColour = 0;
  uint8_t placingDigit = 1;
  Stopwatch placingClock{1000u};
  Stopwatch fadeClock;
  bool spiralRequested = false;
  bool scoreboardVisible = false;
  int32_t splashRequested = 0;
  // The score panel's rows, in the order the last frame sorted them; each
  // frame takes its points from scoreTable, the match's own score table
  // (one entry per player), so whatever changes it shows at once.
  ScorePopup scores[8];
  const int32_t* scoreTable = nullptr;
  // The arena whose entities a frame draws: the match's, or none.
  EntityRegistry* drawnArena = nullptr;
  float viewAngle = 0.0f;
  int32_t scoreboardRows = 0;
  uint8_t matchPlayers = 0;
  Stopwatch backgroundClock;
  ARGB backgroundFrom = 0xFF000000;
  ARGB backgroundTo = 0xFF000000;

  float spiralAngle = 0.0f;
  // For the next frame only: the scoreboard rows to label (a result shown
  // after a match): the local player's, -1 for none, and a bit per winner.
  int32_t markedLocalPlayer = -1;
  uint8_t markedWinners = 0;
  // Each player's name for the score panel (empty: the colour says it).
  std::string scoreboardNames[8];
  TextureHandle fontTexture = nullptr;
  bool fontTried = false;
  TextureHandle fadeTexture = nullptr;
  bool fadeTextureTried = false;

  // Sees every DrawSprite call (tests); empty in the game.
  std::function<void(const SpriteCall&)> spriteObserver;
  // While set, DrawSprite calls reach the observer but not the device: the
  // layer is known to be hidden, or already given by the clear.
  bool layerHidden = false;
  // The backdrop and the arena floor composed into one opaque layer, drawn
  // again only when what they show changes (`groundKey`): the frame then
  // copies one layer where it blended two over a clear.
  struct GroundKey {
    TextureHandle backdrop = nullptr;
    TextureHandle floor = nullptr;
    ARGB backdropTint = 0;
    ARGB floorTint = 0;
    int32_t floorIndex = -1;
    int32_t width = 0;
    int32_t height = 0;
    bool operator==(const GroundKey&) const = default;
  };
  TextureHandle groundLayer = nullptr;
  GroundKey groundKey;
  bool groundValid = false;
  // For the next DrawSprite only: a disc (screen units, centre origin, y up)
  // that the layer drawn after it covers opaquely, so it is left undrawn.
  float holeX = 0.0f;
  float holeY = 0.0f;
  float holeRadius = 0.0f;

 private:
  // Shows the call to the observer and turns the sprite into back-buffer
  // vertices; false when nothing is to be drawn.
  bool SpriteToDevice(TextureHandle texture, const SpriteRect& rect, const ARGB corners[4], float angle,
                      int32_t cellWidth, int32_t cellHeight, int32_t cell, int32_t sheetWidth, int32_t sheetHeight,
                      bool rotateWithView, platform::RenderVertex out[4]);
};

// The one manager of the process, created on first use, freed at exit.
GraphicsManager& GetGraphicsManager();

// Creates the device, then loads the texture table.
void InitGraphics(const GraphicsOptions& options = {});
void SetViewAngle(float radians);
float GetViewAngle();
void FadeBackgroundToPlayer(int32_t index);
void FadeBackgroundTo(ARGB colour);

// The back buffer as the last frame left it, alpha forced opaque, as a PNG.
// False when nothing is drawn (the None device) or the file cannot be written.
bool SaveFrame(const std::string& path);
bool ReadFrame(platform::Image& out);

}  // namespace QUILO
