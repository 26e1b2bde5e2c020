// The bitmap font, the text queue, score popups and the scoreboard.
#include <gtest/gtest.h>

#include <limits>

#include <climits>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "gfx/scene.h"
#include "gfx/text.h"
#include "tests/gfx/gfx_fixture.h"

namespace QUILO {
namespace {

using testing::FreshGraphics;
using testing::SpriteRecorder;

bool IsGlyph(const SpriteCall& c) { return c.cellWidth == 32 && c.cellHeight == 32 && c.sheetWidth == 512; }

TEST(Font, GlyphCells) {
  const std::pair<char, int32_t> cases[] = {{'A', 0}, {'z', 25}, {' ', 26}, {'0', 27}, {'9', 36}, {'+', 37},
                                            {'-', 38}, {',', 39}, {':', 40}, {'.', 41}, {'\'', 42}, {'!', 43},
                                            {'?', 44}, {'(', 45}, {')', 46},
                                            // Outside the font: the same arithmetic, no meaningful glyph.
                                            {'#', 35 - 21}, {'_', 95 - 65}};
  for (auto [ch, cell] : cases) EXPECT_EQ(GlyphCell(ch), cell) << ch;
}

TEST(Font, TextDrawsOneCellPerCharacter) {
  GraphicsManager& gm = FreshGraphics();
  for (const char* text : {"Go!", "GO!"}) {
    SpriteRecorder rec(gm);
    DrawText(0, 10, text, 0, 0xFF00FF00, 16);
    ASSERT_EQ(rec.calls.size(), 3u) << text;
    const int32_t cells[] = {6, 14, 43};
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(rec.calls[i].cell, cells[i]) << text;
      EXPECT_EQ(rec.calls[i].corners[2], 0xFF00FF00u);
      EXPECT_FALSE(rec.calls[i].rotateWithView);
    }
    // Monospaced: the third character covers x 32..48.
    EXPECT_EQ(rec.calls[2].rect.x1, 32);
    EXPECT_EQ(rec.calls[2].rect.x2, 48);
    EXPECT_EQ(rec.calls[2].rect.y1, 10);
    EXPECT_EQ(rec.calls[2].rect.y2, 26);
  }
}

TEST(TextQueue, CentredTextAndOneFrameLife) {
  GraphicsManager& gm = FreshGraphics();
  QueueCentredText(0, 0, "ABCD", 20, 0xFFFFFFFF, 0);
  ASSERT_EQ(gm.queuedTexts, 1);
  EXPECT_EQ(gm.textQueue[0].x, -40);
  EXPECT_EQ(gm.textQueue[0].y, -10);
  QueueCentredText(100, 50, "ABC", 15, 0xFFFFFFFF, 0);  // 22.5 and 7.5 truncate
  EXPECT_EQ(gm.textQueue[1].x, 78);
  EXPECT_EQ(gm.textQueue[1].y, 43);

  SpriteRecorder rec(gm);
  RenderFrame();
  int glyphs = 0;
  for (const auto& c : rec.calls) glyphs += IsGlyph(c);
  EXPECT_EQ(glyphs, 7);
  EXPECT_EQ(gm.queuedTexts, 0);
  rec.calls.clear();
  RenderFrame();
  glyphs = 0;
  for (const auto& c : rec.calls) glyphs += IsGlyph(c);
  EXPECT_EQ(glyphs, 0);  // queued once, drawn on the next frame only
}

TEST(FormatPoints, GroupsEveryValue) {
  const struct {
    int32_t value;
    bool signAlways;
    const char* text;
  } cases[] = {
      {0, false, "0"},          {999, false, "999"},           {1000, false, "1,000"},
      {-1234, false, "-1,234"}, {1234567, false, "1,234,567"}, {INT_MIN, false, "-2,147,483,648"},
      {INT_MAX, false, "2,147,483,647"}, {100000, false, "100,000"},
      {1500, true, "+1,500"},   {0, true, "-0"},               {-20, true, "-20"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatPoints(c.value, c.signAlways), c.text) << c.value;
}

// A place no number on the screen (a physics run wild, a peer's Score with
// any bits in it) shows at the centre: no undefined conversion to pixels.
TEST(ScorePopup, APlaceBeyondTheScreenShowsAtTheCentre) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  for (const Vec2 place : {Vec2{nan, 0}, Vec2{0, nan}, Vec2{inf, -inf}, Vec2{3e38f, -3e38f}}) {
    GraphicsManager& gm = FreshGraphics();
    gm.viewAngle = 0.3f;
    ShowScorePopup(500, place, 1);
    ASSERT_EQ(gm.popupList.size(), 1u);
    EXPECT_EQ(gm.popupList[0].x, -8 * 4) << place.x << " " << place.y;
    EXPECT_EQ(gm.popupList[0].y, -8) << place.x << " " << place.y;
  }
}

TEST(ScorePopup, StartsAtTheTurnedPlaceRisesAndFades) {
  GraphicsManager& gm = FreshGraphics();
  gm.viewAngle = kPi / 2;
  ShowScorePopup(1500, Vec2{100, 0}, 2);
  ASSERT_EQ(gm.popupList.size(), 1u);
  const ScorePopup& p = gm.popupList[0];
  EXPECT_EQ(p.text, "+1,500");
  EXPECT_EQ(p.x, -48);
  EXPECT_EQ(p.y, 92);
  // A popup only shows points: the match's score table counts them.
  EXPECT_EQ(gm.scores[2].points, 0);

  const struct {
    uint32_t ms;
    int32_t y, alpha;
    bool finished;
  } poses[] = {{0, 92, 255, false}, {500, 117, 127, false}, {999, 141, 0, false}, {1000, 142, 0, true}};
  for (const auto& c : poses) {
    const PopupPose pose = PopupPoseAt(92, c.ms, 1000);
    EXPECT_EQ(pose.y, c.y) << c.ms;
    EXPECT_EQ(pose.alpha, c.alpha) << c.ms;
    EXPECT_EQ(pose.finished, c.finished) << c.ms;
  }

  // Drawn with a black shadow, then in the player's colour (lightened to
  // read on the floor) at the same alpha.
  platform::AdvanceVirtualClock(500);
  SpriteRecorder rec(gm);
  RenderFrame();
  std::vector<SpriteCall> glyphs;
  for (const auto& c : rec.calls)
    if (IsGlyph(c)) glyphs.push_back(c);
  ASSERT_EQ(glyphs.size(), 12u);
  EXPECT_EQ(glyphs[0].corners[0], 0x7F000000u);
  EXPECT_EQ(glyphs[0].rect.x1, -45);
  EXPECT_EQ(glyphs[0].rect.y1, 114);
  EXPECT_EQ(glyphs[6].corners[0], (ReadableTint(0xFF0000FFu, kFloorColour) & 0x00FFFFFFu) | 0x7F000000u);
  EXPECT_EQ(glyphs[6].rect.y1, 117);

  // Removed on the first frame at which its second is over.
  platform::AdvanceVirtualClock(500);
  RenderFrame();
  EXPECT_TRUE(gm.popupList.empty());
  EXPECT_EQ(gm.livePopups, 0);
}

TEST(ScorePopup, TheThirtySixthIsNotShown) {
  GraphicsManager& gm = FreshGraphics();
  for (int i = 0; i < 36; ++i) ShowScorePopup(10, Vec2{0, 0}, 5);
  EXPECT_EQ(gm.livePopups, 35);
  EXPECT_EQ(gm.popupList.size(), 35u);
}

// The panel reads the score table it is given on every frame: a change
// made there (an award, or scores handed over whole) shows on the next
// frame, sorted, with no popup; a reset puts the rows back in player order.
TEST(Scoreboard, ShowsTheScoreTableOnEveryFrame) {
  GraphicsManager& gm = FreshGraphics();
  gm.scoreboardRows = 4;
  int32_t table[8] = {0, 0, 0, 0};
  ShowScoreTable(table);
  RenderFrame();
  const struct {
    int32_t points[4];
    std::vector<std::pair<int32_t, int32_t>> shown;  // top row first
  } frames[] = {
      {{0, 500, 0, 0}, {{1, 500}, {3, 0}, {2, 0}, {0, 0}}},
      {{66500, 59500, 55500, 100}, {{0, 66500}, {1, 59500}, {2, 55500}, {3, 100}}},
      {{-20, 59500, 55500, 70000}, {{3, 70000}, {1, 59500}, {2, 55500}, {0, -20}}},
  };
  for (const auto& f : frames) {
    for (int k = 0; k < 4; ++k) table[k] = f.points[k];
    RenderFrame();
    std::vector<std::pair<int32_t, int32_t>> shown;
    for (const ScoreboardRow& r : ShownScoreboard()) shown.emplace_back(r.player, r.points);
    EXPECT_EQ(shown, f.shown) << f.points[0];
  }
  EXPECT_TRUE(gm.popupList.empty());
  ResetScores();
  EXPECT_EQ(gm.scores[3].player, 3);
  EXPECT_EQ(gm.scores[3].points, 0);
}

TEST(Scoreboard, HighestOnTopRightAligned) {
  GraphicsManager& gm = FreshGraphics();
  const int32_t points[8] = {300, -20, 1500, 0};
  ShowScoreTable(points);
  gm.scoreboardVisible = true;
  gm.scoreboardRows = 4;
  SpriteRecorder rec(gm);
  RenderFrame();
  // Rows by their y, each read back from its cells.
  std::map<int32_t, std::pair<std::string, SpriteCall>> rows;
  const std::string cells = "ABCDEFGHIJKLMNOPQRSTUVWXYZ 0123456789+-,:.'!";
  for (const auto& c : rec.calls)
    if (IsGlyph(c)) {
      auto& row = rows[c.rect.y1];
      row.first += cells[static_cast<size_t>(c.cell)];
      row.second = c;  // the last character
    }
  ASSERT_EQ(rows.size(), 4u);
  const struct {
    int32_t y;
    const char* text;
    ARGB colour;
  } expected[] = {{272, "1,500", 0xFF0000FF}, {252, "300", 0xFFFF0000}, {232, "0", 0xFFFFFF00}, {212, "-20", 0xFF00FF00}};
  for (const auto& e : expected) {
    ASSERT_TRUE(rows.count(e.y)) << e.y;
    EXPECT_EQ(rows[e.y].first, e.text);
    EXPECT_EQ(rows[e.y].second.rect.x2, -284) << e.text;
    EXPECT_EQ(rows[e.y].second.corners[0], ReadableTint(e.colour, kScoreRowColour)) << e.text;
  }
  // Equal points keep their order; credits still find a player by its field.
  ScorePopup entries[3];
  entries[0].player = 4;
  entries[1].player = 1;
  entries[2].player = 6;
  entries[0].points = 5;
  entries[1].points = 5;
  entries[2].points = -1;
  SortScoreboard(entries, 3);
  EXPECT_EQ(entries[0].player, 6);
  EXPECT_EQ(entries[1].player, 4);
  EXPECT_EQ(entries[2].player, 1);
}

}  // namespace
}  // namespace QUILO

namespace QUILO {
namespace {

TEST(ShortenedName, CutsToFitWithAMarkAndDropsARemarkWhole) {
  struct Case {
    const char* name;
    size_t chars;
    const char* shown;
  };
  const Case cases[] = {
      {"Ana", 8, "Ana"},
      {"Maximilian Royce", 16, "Maximilian Royce"},
      {"Maximilian Royce", 9, "Maximili."},
      {"Maximilian Royce", 12, "Maximilian."},  // no blank before the mark
      {"Computer (Normal)", 17, "Computer (Normal)"},
      {"Computer (Normal)", 12, "Computer"},
      {"Computer (Normal)", 6, "Compu."},
  };
  for (const Case& c : cases) EXPECT_EQ(ShortenedName(c.name, c.chars), c.shown) << c.name << " in " << c.chars;
}

}  // namespace
}  // namespace QUILO
