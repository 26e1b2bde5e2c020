/*
 * Turns strings into rows of font cells, at once or by way of a queue, and looks after the score
 * popups and scoreboard rows. Immediate helpers end in DrawText, which draws one sprite per
 * character; queueing helpers end in QueueText, which appends a record to the graphics manager.
 * What goes first lies underneath, so halos and shadows precede their text. ShowScorePopup builds
 * a popup, AddPopup stores it, and DrawPopup works out its place afresh from the popup's own
 * clock.
 */
#include "gfx/text.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "gfx/textures.h"

namespace QUILO {
namespace {

constexpr const char* kFontPath = "Bin/Media/Textures/Font1.png";
// The position counter of the original text loop is one signed byte.
constexpr int32_t kMaxTextLength = 127;
constexpr int32_t kMaxLivePopups = 35;


}  // namespace

// The cast gives the same cells whether the platform's char is signed or not; bytes from 0x80 up
// turn negative, and so do their cells.
int32_t GlyphCell(char ch) {
  const int32_t c = static_cast<signed char>(ch);
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a';
  if (c >= '0' && c <= '9') return 27 + (c - '0');
  switch (c) {
    case ' ': return 26;
    case '+': return 37;
    case '-': return 38;
    case ',': return 39;
    case ':': return 40;
    case '.': return 41;
    case '\'': return 42;
    case '!': return 43;
    // The questions the game asks, and a set-up's origin in brackets.
    case '?': return 44;
    case '(': return 45;
    case ')': return 46;
    default: break;
  }
  // Outside the font: the same arithmetic the table follows for digits and
  // letters. These cells hold nothing meaningful.
  if (c < ':') return c - 21;
  return c - 65;
}

// Glyphs are square and evenly spaced: at x = 100 and size 16 the third one spans 132 to 148. Null
// text draws nothing, and characters past the 127th are cut off.
void GraphicsManager::DrawText(int32_t x, int32_t y, const char* text, int32_t, ARGB colour, int32_t size) {
  if (!fontTried) {
    // Set before the load, so that a font that fails to load is not tried again for every text.
    fontTried = true;
    fontTexture = LoadTexture(kFontPath, true);
  }
  if (!text || !SpritesSeen()) return;
  const ARGB corners[4] = {colour, colour, colour, colour};
  const size_t len = std::strlen(text);
  const int32_t n = len > static_cast<size_t>(kMaxTextLength) ? kMaxTextLength : static_cast<int32_t>(len);
  for (int32_t i = 0; i < n; ++i) {
    const SpriteRect r{x + i * size, y, x + (i + 1) * size, y + size};
    DrawSprite(fontTexture, r, corners, 0.0f, 32, 32, GlyphCell(text[i]), 512, 512, false);
  }
}

void DrawText(int32_t x, int32_t y, const char* text, int32_t ignored, ARGB colour, int32_t size) {
  GetGraphicsManager().DrawText(x, y, text, ignored, colour, size);
}

namespace {
constexpr int32_t kHaloOffsets[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
}  // namespace

namespace {

float Luminance(ARGB c) {
  auto channel = [](uint32_t v) {
    const float s = static_cast<float>(v) / 255.0f;
    return s <= 0.04045f ? s / 12.92f : std::pow((s + 0.055f) / 1.055f, 2.4f);
  };
  return 0.2126f * channel((c >> 16) & 0xFF) + 0.7152f * channel((c >> 8) & 0xFF) + 0.0722f * channel(c & 0xFF);
}

}  // namespace

// The order of the arguments does not matter: equal luminance gives 1, black and white give 1.05 /
// 0.05 = 21.
float ContrastRatio(ARGB a, ARGB b) {
  const float la = Luminance(a), lb = Luminance(b);
  return (std::max(la, lb) + 0.05f) / (std::min(la, lb) + 0.05f);
}

// Tries mixtures in steps of 5 percent towards white and returns the first that reaches the
// contrast, beginning with the colour itself. The caller's alpha is kept but not weighed. Where
// even white falls short, white is returned all the same.
ARGB ReadableTint(ARGB colour, ARGB background, float contrast) {
  const ARGB alpha = colour & 0xFF000000u;
  for (int step = 0; step <= 20; ++step) {
    const ARGB c = (LerpColour(colour | 0xFF000000u, 0xFFFFFFFFu, static_cast<float>(step) / 20.0f) & 0x00FFFFFFu) | alpha;
    if (ContrastRatio(c, background) >= contrast) return c;
  }
  return 0x00FFFFFFu | alpha;
}

bool NeedsLightHalo(ARGB colour) {
  const uint32_t r = (colour >> 16) & 0xFF, g = (colour >> 8) & 0xFF, b = colour & 0xFF;
  return std::max(r, std::max(g, b)) < 0xC0;
}

void DrawReadableText(int32_t x, int32_t y, const char* text, ARGB colour, int32_t size) {
  if (NeedsLightHalo(colour))
    for (const auto& o : kHaloOffsets) DrawText(x + o[0], y + o[1], text, 0, kTextHalo, size);
  DrawText(x, y, text, 0, colour, size);
}

void QueueReadableText(int32_t x, int32_t y, const char* text, ARGB colour, int32_t size) {
  if (NeedsLightHalo(colour)) QueueTextWithLightHalo(x, y, text, colour, size);
  else QueueText(x, y, text, 0, colour, size);
}

void QueueTextWithLightHalo(int32_t x, int32_t y, const char* text, ARGB colour, int32_t size) {
  for (const auto& o : kHaloOffsets) QueueText(x + o[0], y + o[1], text, 0, kTextHalo, size);
  QueueText(x, y, text, 0, colour, size);
}

void QueueTextWithLightShadow(int32_t x, int32_t y, const char* text, ARGB colour, int32_t size) {
  QueueText(x + 1, y - 1, text, 0, kTextHalo, size);
  QueueText(x, y, text, 0, colour, size);
}

void QueueText(int32_t x, int32_t y, const char* text, int32_t ignored, ARGB colour, int32_t size) {
  GraphicsManager& gm = GetGraphicsManager();
  TextRecord r;
  r.x = x;
  r.y = y;
  r.text = text ? text : "";
  r.ignored = ignored;
  r.size = size;
  r.colour = colour;
  gm.textQueue.push_back(std::move(r));
  ++gm.queuedTexts;
}

// Half the width comes off x and half the size off y: five characters at size 16 are 80 wide, so
// the text starts 40 to the left and 8 lower. Null text counts as length 0.
void QueueCentredText(int32_t x, int32_t y, const char* text, int32_t size, ARGB colour, int32_t ignored) {
  const uint32_t len = text ? static_cast<uint32_t>(std::strlen(text)) : 0;
  const uint32_t width = len * static_cast<uint32_t>(size);
  const int64_t halfWidth = static_cast<int64_t>(static_cast<double>(width) * 0.5);
  const int32_t halfSize = static_cast<int32_t>(static_cast<double>(size) * 0.5);
  QueueText(static_cast<int32_t>(static_cast<uint32_t>(static_cast<int64_t>(x) - halfWidth)), y - halfSize,
            text, ignored, colour, size);
}

std::string FormatPoints(int32_t value, bool signAlways) {
  // The magnitude in 64 bits: -2147483648 has no 32-bit negation.
  const int64_t v = value;
  const uint64_t mag = static_cast<uint64_t>(v < 0 ? -v : v);
  std::string digits = std::to_string(mag);
  std::string grouped;
  const size_t n = digits.size();
  for (size_t i = 0; i < n; ++i) {
    grouped += digits[i];
    // Digits still to come; a comma follows where they make whole groups of three. In 1234567 that
    // is after the 1 (6 left) and the 4 (3 left).
    const size_t left = n - 1 - i;
    if (left > 0 && left % 3 == 0) grouped += ',';
  }
  if (signAlways) return (value > 0 ? "+" : "-") + grouped;
  return (value < 0 ? "-" : "") + grouped;
}

void ShowScorePopup(int32_t points, Vec2 world, int32_t player) {
  GraphicsManager& gm = GetGraphicsManager();
  // Popups are drawn without the view rotation, so the place turns here.
  const float a = gm.viewAngle;
  const float c = std::cos(a);
  const float s = std::sin(a);
  ScorePopup p;
  // A place that is no number on the screen (a peer's Score can carry any
  // bits) shows at the centre rather than as an undefined conversion.
  auto screen = [](float v) { return std::isfinite(v) && std::fabs(v) < 1e6f ? static_cast<int32_t>(v) : 0; };
  p.x = screen(world.x * c - world.y * s);
  p.y = screen(world.x * s + world.y * c);
  p.text = FormatPoints(points, true);
  // Half the text's width at the size of 16 that DrawPopup uses: "+1,000" has 6 characters and
  // moves 48 left. The two must change together.
  p.x -= 8 * static_cast<int32_t>(p.text.size());
  p.y -= 8;
  p.durationMs = 1000;
  p.clock.Restart();
  p.player = player;
  p.points = points;
  gm.AddPopup(p);
}

void GraphicsManager::AddPopup(const ScorePopup& popup) {
  // When the list is full the new popup is dropped and the older ones stay.
  if (livePopups < kMaxLivePopups) {
    popupList.push_back(popup);
    ++livePopups;
  }
}

// The popup moves 50 units in y while it fades evenly: from y = 100, after 500 of 1000 ms, it
// stands at 125 with alpha 127. A duration of 0 finishes at once instead of dividing by zero.
PopupPose PopupPoseAt(int32_t y, uint32_t elapsedMs, uint32_t durationMs) {
  PopupPose pose;
  float t = durationMs ? static_cast<float>(elapsedMs) / static_cast<float>(durationMs) : 1.0f;
  if (t >= 1.0f) {
    pose.finished = true;
    t = 1.0f;
  }
  pose.y = static_cast<int32_t>(static_cast<float>(y + 50) * t + static_cast<float>(y) * (1.0f - t));
  pose.alpha = static_cast<int32_t>(255.0f * (1.0f - t));
  return pose;
}

// Returns whether the popup's time is up, even when no sprites are seen, so its life does not hang
// on being drawn.
bool GraphicsManager::DrawPopup(ScorePopup& popup) {
  const PopupPose pose = PopupPoseAt(popup.y, popup.clock.Elapsed(), popup.durationMs);
  const ARGB alpha = static_cast<ARGB>(pose.alpha) << 24;
  DrawText(popup.x + 3, pose.y - 3, popup.text.c_str(), 0, alpha, 16);
  // The readable tint is worked out only for a popup someone sees.
  if (!SpritesSeen()) return pose.finished;
  const ARGB colour = (ReadableTint(PaletteColour(popup.player), kFloorColour) & 0x00FFFFFFu) | alpha;
  DrawText(popup.x, pose.y, popup.text.c_str(), 0, colour, 16);
  return pose.finished;
}

void ResetScores() {
  GraphicsManager& gm = GetGraphicsManager();
  // The player numbers are restored as well, because SortScoreboard moves them between rows.
  for (int32_t k = 0; k < 8; ++k) {
    gm.scores[k].player = k;
    gm.scores[k].points = 0;
  }
}

// A bubble sort over at most 8 rows: 30, 10, 20 becomes 10, 20, 30 in the first pass. Only player
// and points change places; other fields stay with their entry.
void SortScoreboard(ScorePopup* e, int32_t rows) {
  if (rows > 8) rows = 8;
  for (int32_t pass = 0; pass < rows; ++pass)
    for (int32_t k = 0; k + 1 < rows; ++k)
      if (e[k].points > e[k + 1].points) {
        std::swap(e[k].player, e[k + 1].player);
        std::swap(e[k].points, e[k + 1].points);
      }
}

}  // namespace QUILO
