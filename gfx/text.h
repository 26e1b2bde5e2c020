#pragma once
// The bitmap font and everything written with it: the per-frame text queue,
// the floating score popups, and the scoreboard's row order.
//
// The font is one 512 x 512 sheet of 32 x 32 cells: A-Z in 0-25 (lower case
// shares them), space 26, digits 27-36, then + - , : . ' ! in 37-43.
#include <cstdint>
#include <string>

#include "core/types.h"
#include "gfx/graphics.h"

namespace QUILO {

// The font cell of a character; characters outside the font still map
// somewhere by the same arithmetic.
int32_t GlyphCell(char c);

void DrawText(int32_t x, int32_t y, const char* text, int32_t ignored, ARGB colour, int32_t size);
void QueueText(int32_t x, int32_t y, const char* text, int32_t ignored, ARGB colour, int32_t size);
// Centred on (x, y).
void QueueCentredText(int32_t x, int32_t y, const char* text, int32_t size, ARGB colour, int32_t ignored);

// Text that must read on a mid-grey or dark ground whatever its colour: a
// colour too dark for it (less than 0xC0 in its brightest channel) gets a
// light ring one unit round its glyphs, drawn (or queued) before it.
constexpr ARGB kTextHalo = 0xC0E6E6E6;

// Text in a player's colour must read on what lies behind it (a contrast of
// at least 4.5:1 by the luminance of sRGB): the colour is mixed towards
// white, no further than it takes, so that the player's hue stays.
constexpr float kReadableContrast = 4.5f;
float ContrastRatio(ARGB a, ARGB b);
ARGB ReadableTint(ARGB colour, ARGB background, float contrast = kReadableContrast);
// What is not text (a pinball) needs to stand out less: 3:1.
constexpr float kVisibleContrast = 3.0f;
// What lies behind player-coloured text: the lightest part of a scoreboard
// row, and the arena floor under a score popup.
constexpr ARGB kScoreRowColour = 0xFF48495F;
constexpr ARGB kFloorColour = 0xFF32191A;
bool NeedsLightHalo(ARGB colour);
void DrawReadableText(int32_t x, int32_t y, const char* text, ARGB colour, int32_t size);
void QueueReadableText(int32_t x, int32_t y, const char* text, ARGB colour, int32_t size);
// The same ring whatever the colour: for a colour that may be the ground's.
void QueueTextWithLightHalo(int32_t x, int32_t y, const char* text, ARGB colour, int32_t size);
// A light copy one unit right and down, queued before the text: for small
// dark lines on a dark picture.
void QueueTextWithLightShadow(int32_t x, int32_t y, const char* text, ARGB colour, int32_t size);

void ShowScorePopup(int32_t points, Vec2 worldPosition, int32_t player);
// The scoreboard's rows back in player order, their points cleared.
void ResetScores();

// "1,234,567", "-1,234"; with signAlways "+" above 0 and "-" otherwise
// (so 0 gives "-0").
std::string FormatPoints(int32_t value, bool signAlways);

// Where a popup stands and how opaque it is after `elapsedMs`.
struct PopupPose {
  int32_t y = 0;
  int32_t alpha = 0;
  bool finished = false;
};
PopupPose PopupPoseAt(int32_t y, uint32_t elapsedMs, uint32_t durationMs);

// The scoreboard order: ascending by points, neighbours exchanged only when
// the first has strictly more, so equal scores keep their order.
void SortScoreboard(ScorePopup* entries, int32_t rows);

}  // namespace QUILO
