#pragma once
// One complete frame, whatever the mode: backgrounds, the arena floor, queued
// menu sprites, the arena's entities with their overlays, the HUD, texts,
// particles, score popups, the scoreboard, the placing and the screen fade,
// in that order (later items cover earlier ones). What is drawn depends on
// state the match and the menu set beforehand through the calls below;
// queued sprites, texts and background requests last one frame.
#include <cstdint>
#include <vector>

#include "core/types.h"
#include "gfx/graphics.h"
#include "gfx/hud_layout.h"

namespace QUILO {

class EntityRegistry;

void RenderFrame();
// n players (4, 6, 8) while a match runs, 0 after it.
void SetMatchPlayers(uint8_t n);
void QueueSprite(RenderInfo info);
// A flat rectangle of one colour under this frame's texts, for one frame.
void QueuePlate(SpriteRect rect, ARGB colour);
void ShowSplash(int32_t n);
void ShowSpiralBackground();
void ToggleScoreboard();
// The table the score panel reads from the next frame on: the match's
// scores, one per player index (nullptr: the rows keep their points).
void ShowScoreTable(const int32_t* scores);
// The arena whose entities the frames draw from the next on (nullptr: none).
void ShowArena(EntityRegistry* arena);
// 1 = leading; shown enlarged for a second after every change.
void SetPlacing(uint8_t placing);
void StartScreenFade(uint32_t durationMs, bool toColour, ARGB colour);
// For the next frame: label the visible scoreboard's row of `localPlayer`
// (-1: none) "You" and the rows of the players in `winnerBits` (bit k for
// player k) "Win".
void MarkScoreboard(int32_t localPlayer, uint8_t winnerBits);
// The players' names beside their totals on the score panel, cut to fit.
void SetScoreboardNames(const std::string names[8]);
// `name` cut to `chars` characters, its last a '.' when it was longer; a
// bracketed remark that does not fit is left out whole.
std::string ShortenedName(const std::string& name, size_t chars);

// Where the match clock's text goes on its panel (left end, baseline, size).
struct HudText {
  int32_t x = 0, y = 0, size = 0;
};
HudText MatchClockPlace();
// The panels as the last frame placed them.
const HudLayout& LastHudLayout();
// The score panel's rows as the last frame laid them out, top row first:
// what a player reads there (whether or not anything was drawn).
struct ScoreboardRow {
  int32_t player = 0;
  int32_t points = 0;
};
std::vector<ScoreboardRow> ShownScoreboard();

// The sprite rectangle of a record: each bound truncated on its own.
SpriteRect RenderInfoRect(const RenderInfo& info);
// Alpha of the fade overlay after `elapsedMs` of a fade of `durationMs`.
uint32_t FadeAlpha(uint32_t elapsedMs, uint32_t durationMs, bool toColour);

}  // namespace QUILO
