#include "menu/menu_widgets.h"

#include <algorithm>
#include <cstdint>
#include <locale>
#include <sstream>

#include "menu/menu_calls.h"
#include "platform/files.h"

namespace QUILO {

int32_t selectedWidget = 0;

namespace {

constexpr int32_t kStartGameId = 40;
constexpr int32_t kReturnToMenuId = 39;
constexpr int32_t kReturnToCreateId = 46;
constexpr int32_t kArrowLeftId = 42;
constexpr int32_t kArrowRightId = 43;
constexpr uint32_t kSlideMs = 1500;

struct KindEntry {
  const char* name;
  WidgetKind kind;
};

// Widget names fix the image (its texture-table index is the id) and the
// sheet layout of that image.
constexpr KindEntry kKinds[] = {
    {"bannerQUILO", {29, 582, 222, 582, 222}},
    {"buttonCreateGame", {19, 312, 512, 312, 90}},
    {"buttonQuitGame", {22, 312, 512, 312, 90}},
    {"buttonJoinGame", {20, 312, 512, 312, 90}},
    {"buttonCredits", {21, 312, 512, 312, 90}},
    {"buttonOptions", {33, 312, 512, 312, 90}},
    {"buttonRecordings", {54, 312, 512, 312, 90}},
    {"bannerRecordings", {55, 0, 0, 0, 0}},
    {"buttonReturnToMenu", {39, 177, 384, 177, 96}},
    {"bannerCredits", {31, 1024, 512, 1024, 512}},
    {"buttonStartGame", {40, 207, 512, 207, 128}},
    {"buttonArrowLeft", {42, 128, 128, 64, 64}},
    {"buttonArrowRight", {43, 128, 128, 64, 64}},
    {"bannerAdvancedSettings", {45, 0, 0, 0, 0}},
    {"bannerSettings", {44, 0, 0, 0, 0}},
    {"buttonAdvancedSettings", {47, 207, 512, 207, 128}},
    {"buttonReturnToCreate", {46, 207, 512, 207, 128}},
    {"buttonNextGame", {52, 207, 512, 207, 128}},
    {"buttonPreviousGame", {51, 207, 512, 207, 128}},
    {"buttonJoinGame2", {41, 207, 512, 207, 128}},
    {"buttonLeaveGame", {53, 207, 512, 207, 128}},
    {"buttonWatchGame", {56, 207, 512, 207, 128}},
};

struct Rect {
  int32_t left, top, right, bottom;
};

// The file's integers are any int32: a centre near a limit plus half a size
// does not fit in 32 bits. The edges are worked out in 64 bits and held at
// the int32 limits, and every later sum and difference of edges is taken in
// 64 bits, so no file can make the arithmetic overflow.
int32_t Saturate(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

Rect RectAround(int32_t x, int32_t y, int32_t width, int32_t height) {
  const int64_t hw = width / 2, hh = height / 2;
  return {Saturate(x - hw), Saturate(y - hh), Saturate(x + hw), Saturate(y + hh)};
}

template <typename W>
void QueueWidget(const W& w, int32_t id, float cx, float cy, int32_t frame) {
  RenderInfo info;
  info.texture = id;
  info.x = cx;
  info.y = cy;
  info.angle = 0.0f;
  info.width = static_cast<float>(int64_t{w.right} - w.left);
  info.height = static_cast<float>(int64_t{w.bottom} - w.top);
  info.colourFrom = 8;
  info.colourTo = 8;
  info.blend = 0.0f;
  info.sheetWidth = w.sheetWidth;
  info.sheetHeight = w.sheetHeight;
  info.cellWidth = w.cellWidth;
  info.cellHeight = w.cellHeight;
  info.frame = frame;
  QueueSprite(info);
}

template <typename W>
float CentreXOf(const W& w) {
  return static_cast<float>((int64_t{w.left} + w.right) / 2);
}
template <typename W>
float CentreYOf(const W& w) {
  return static_cast<float>((int64_t{w.top} + w.bottom) / 2);
}

void DrawButton(const MenuButton& b) { QueueWidget(b, b.id, CentreXOf(b), CentreYOf(b), b.state); }
void DrawBanner(const MenuBanner& b) { QueueWidget(b, b.id, CentreXOf(b), CentreYOf(b), b.state); }

bool MouseDiffers(const MouseState& a, const MouseState& b) {
  return a.leftDown != b.leftDown || a.leftReleased != b.leftReleased || a.rightDown != b.rightDown ||
         a.rightReleased != b.rightReleased || a.cursorX != b.cursorX || a.cursorY != b.cursorY;
}

enum class Direction { Up, Down, Left, Right };

// Nearest usable button of the screen strictly in the key's direction from
// the focused one, those in line with it (overlapping it across the
// direction: the same row for Left and Right) before any other; ties keep
// the first in list order. Disabled buttons are passed over: the focus
// never rests on what cannot be used.
int32_t Navigate(const MenuWidgets& w, Direction d) {
  if (selectedWidget < 0 || selectedWidget >= static_cast<int32_t>(w.buttons.size())) return selectedWidget;
  const MenuButton& from = w.buttons[selectedWidget];
  const int64_t ox = from.CentreX(), oy = from.CentreY();
  const bool across = d == Direction::Left || d == Direction::Right;
  int32_t best = -1;
  bool bestInLine = false;
  // Centres span 2^32 on each axis, so a squared distance needs 65 bits.
  using Wide = unsigned __int128;
  Wide bestDist = 0;
  for (int32_t i = 0; i < static_cast<int32_t>(w.buttons.size()); ++i) {
    const MenuButton& b = w.buttons[i];
    if (b.screen != w.screen || b.state == Disabled) continue;
    const int64_t cx = b.CentreX(), cy = b.CentreY();
    bool ahead = false;
    switch (d) {
      case Direction::Up: ahead = cy > oy; break;
      case Direction::Down: ahead = cy < oy; break;
      case Direction::Left: ahead = cx < ox; break;
      case Direction::Right: ahead = cx > ox; break;
    }
    if (!ahead) continue;
    const Wide dx = static_cast<Wide>(cx > ox ? cx - ox : ox - cx);
    const Wide dy = static_cast<Wide>(cy > oy ? cy - oy : oy - cy);
    const Wide dist = dx * dx + dy * dy;
    // In line: either centre lies within the other's extent across the move.
    const bool inLine = across ? ((cy >= from.top && cy <= from.bottom) || (oy >= b.top && oy <= b.bottom))
                               : ((cx >= from.left && cx <= from.right) || (ox >= b.left && ox <= b.right));
    if (best < 0 || (inLine && !bestInLine) || (inLine == bestInLine && dist < bestDist)) {
      best = i;
      bestDist = dist;
      bestInLine = inLine;
    }
  }
  return best < 0 ? selectedWidget : best;
}

// Only a button that opens another screen rises to be that screen's
// heading; one that acts where it stands (START GAME, JOIN GAME, the game
// list's PREVIOUS and NEXT) would fly up over the screen's texts.
bool LeadsToAScreen(int32_t id) {
  switch (id) {
    case 19: case 20: case 21: case 33: case kReturnToMenuId: case kReturnToCreateId: case 47: return true;
    default: return false;
  }
}

bool UsableOnScreen(const MenuWidgets& w, int32_t i) {
  return i >= 0 && i < static_cast<int32_t>(w.buttons.size()) && w.buttons[i].screen == w.screen &&
         w.buttons[i].state != Disabled;
}

// The other arrow of a value row: same screen, same setting.
int32_t RowArrow(const MenuWidgets& w, const MenuButton& from, int32_t id) {
  for (int32_t i = 0; i < static_cast<int32_t>(w.buttons.size()); ++i) {
    const MenuButton& b = w.buttons[i];
    if (b.screen == from.screen && b.id == id && b.action == from.action && b.state != Disabled) return i;
  }
  return -1;
}

float SlideFraction(const MenuWidgets& w) {
  float t = static_cast<float>(w.risingClock.Elapsed()) / static_cast<float>(kSlideMs);
  return t > 1.0f ? 1.0f : t;
}

float Lerp(float a, float b, float t) { return a + (b - a) * t; }

}  // namespace

bool MenuButton::HitTest(int32_t x, int32_t y) const {
  // The clickable part leaves out what the artwork keeps free of the label.
  const int32_t rightTrim = sheetWidth > 300 ? 135 : (sheetWidth == 128 ? 15 : 45);
  const int32_t upperTrim = cellHeight == 90 ? 7 : (cellHeight == 64 ? 15 : 0);
  return left <= x && x <= int64_t{right} - rightTrim && top <= y && y <= int64_t{bottom} - upperTrim;
}

int32_t ScreenFromName(const std::string& n) {
  if (n == "mosplash" || n == "hlxsplash") return kScreenSplash;
  if (n == "main") return kScreenMain;
  if (n == "create") return kScreenCreate;
  if (n == "advcreate") return kScreenAdvanced;
  if (n == "winner") return kScreenWinner;
  if (n == "credit") return kScreenCredits;
  if (n == "recordings") return kScreenRecordings;
  if (n == "quit") return kScreenQuit;
  if (n == "options") return kScreenOptions;
  return kScreenJoin;
}

WidgetKind WidgetKindFromName(const std::string& name) {
  for (const auto& k : kKinds)
    if (name == k.name) return k.kind;
  return {17, 0, 0, 0, 0};
}

void ParseMenuDescription(MenuWidgets& w, const std::string& text) {
  w.banners.assign(1, MenuBanner{});
  w.buttons.assign(1, MenuButton{});
  w.firstBanner = true;
  w.firstButton = true;

  std::istringstream in(text);
  in.imbue(std::locale::classic());
  std::string word;
  while (in >> word) {
    if (word == "button" || word == "banner") {
      int32_t x, y, width, height, entryX, entryY, exitX, exitY;
      if (!(in >> x >> y >> width >> height >> entryX >> entryY >> exitX >> exitY)) return;
      const Rect r = RectAround(x, y, width, height);
      if (word == "button") {
        std::string action, screenName, widgetName;
        if (!(in >> action >> screenName >> widgetName)) return;
        const WidgetKind k = WidgetKindFromName(widgetName);
        MenuButton b;
        b.left = r.left; b.top = r.top; b.right = r.right; b.bottom = r.bottom;
        b.entryX = entryX; b.entryY = entryY; b.exitX = exitX; b.exitY = exitY;
        b.action = action;
        b.cellWidth = k.cellWidth; b.cellHeight = k.cellHeight;
        b.sheetWidth = k.sheetWidth; b.sheetHeight = k.sheetHeight;
        b.state = Normal;
        b.screen = ScreenFromName(screenName);
        b.id = k.id;
        if (w.firstButton) {
          w.buttons[0] = b;
          w.firstButton = false;
        } else {
          w.buttons.push_back(b);
        }
      } else {
        std::string screenName, widgetName;
        if (!(in >> screenName >> widgetName)) return;
        const WidgetKind k = WidgetKindFromName(widgetName);
        MenuBanner b;
        b.left = r.left; b.top = r.top; b.right = r.right; b.bottom = r.bottom;
        b.id = k.id;
        b.entryX = entryX; b.entryY = entryY; b.exitX = exitX; b.exitY = exitY;
        b.cellWidth = k.cellWidth; b.cellHeight = k.cellHeight;
        b.sheetWidth = k.sheetWidth; b.sheetHeight = k.sheetHeight;
        b.state = Normal;
        b.screen = ScreenFromName(screenName);
        if (w.firstBanner) {
          w.banners[0] = b;
          w.firstBanner = false;
        } else {
          w.banners.push_back(b);
        }
      }
    }
    char separator;
    if (!(in >> separator) || separator == 'd') return;
  }
}

void LoadMenuDescription(MenuWidgets& w) {
  std::string text;
  if (!platform::ReadWholeFile("Bin/menu.cfg", text)) text.clear();
  ParseMenuDescription(w, text);
}

namespace {

// The button that Back stands for on the current screen: one step back from
// the advanced screen, else the way to the main menu; -1 where there is none
// (the main menu itself: backing out of it must not quit the game).
int32_t BackButton(const MenuWidgets& w) {
  int32_t found = -1;
  for (int32_t i = 0; i < static_cast<int32_t>(w.buttons.size()); ++i) {
    const MenuButton& b = w.buttons[i];
    if (b.screen != w.screen || b.state == Disabled) continue;
    if (b.id == kReturnToCreateId) return i;
    if (b.id == kReturnToMenuId && found < 0) found = i;
  }
  return found;
}

int32_t DefaultFocus(const MenuWidgets& w) {
  // What a player most likely wants next on each screen.
  static constexpr int32_t kPreferred[][4] = {
      {0, 0, 0, 0},                                               // splash
      {19, 20, 21, 22},                                           // main: Create Game
      {kStartGameId, 0, 0, 0},                                    // create
      {kStartGameId, 0, 0, 0},                                    // advanced
      {41, 53, 52, kReturnToMenuId},                              // join: the game on show
      {kReturnToMenuId, 0, 0, 0},                                 // winner
      {kReturnToMenuId, 0, 0, 0},                                 // credits
      {0, 0, 0, 0},                                               // quit
  };
  const int32_t n = static_cast<int32_t>(w.buttons.size());
  if (w.screen >= 0 && w.screen < 8) {
    for (int32_t id : kPreferred[w.screen]) {
      for (int32_t i = 0; id != 0 && i < n; ++i)
        if (w.buttons[i].id == id && UsableOnScreen(w, i)) return i;
    }
  }
  for (int32_t i = 0; i < n; ++i)
    if (UsableOnScreen(w, i)) return i;
  return -1;
}

}  // namespace

int32_t UpdateWidgets(MenuWidgets& w, const MouseState& mouse, const MenuKeys& keys,
                      std::string& action) {
  const bool mouseUsed = w.havePreviousMouse && MouseDiffers(mouse, w.previousMouse);
  w.previousMouse = mouse;
  w.havePreviousMouse = true;

  action = "none";
  int32_t result = NoWidget;

  // A screen always has its focus on something usable: a focus left on the
  // screen before, or on a button that has just been disabled, moves to the
  // screen's natural choice.
  KeepFocusOnScreen(w);

  // Left and Right on a value row step the value, as its arrows do.
  int32_t stepArrow = -1;
  if (UsableOnScreen(w, selectedWidget) && w.buttons[selectedWidget].action != "none" && (keys.left || keys.right) &&
      !keys.up && !keys.down) {
    stepArrow = RowArrow(w, w.buttons[selectedWidget], keys.left ? kArrowLeftId : kArrowRightId);
  }
  if (stepArrow < 0) {
    if (keys.up) selectedWidget = Navigate(w, Direction::Up);
    else if (keys.down) selectedWidget = Navigate(w, Direction::Down);
    else if (keys.left) selectedWidget = Navigate(w, Direction::Left);
    else if (keys.right) selectedWidget = Navigate(w, Direction::Right);
  }

  for (const MenuBanner& b : w.banners)
    if (b.screen == w.screen) DrawBanner(b);

  bool activated = false;
  for (int32_t i = 0; i < static_cast<int32_t>(w.buttons.size()); ++i) {
    MenuButton& b = w.buttons[i];
    if (b.screen != w.screen) continue;
    const bool inside = b.HitTest(mouse.cursorX, mouse.cursorY);
    const bool selects = (mouseUsed && inside && b.state != Disabled) ||
                         (i == selectedWidget && !activated);
    if (!selects) {
      if (b.state != Disabled) b.state = Normal;
      DrawButton(b);
      continue;
    }
    selectedWidget = i;
    b.state = Highlighted;
    if (mouse.leftDown && inside) b.state = Pressed;
    if ((mouse.leftReleased && inside) || keys.select) {
      if (b.action == "none" && LeadsToAScreen(b.id)) {
        w.risingButton = i;
        w.risingClock.Restart(0u);
      }
      action = b.action;
      result = b.id;
      activated = true;
    }
    DrawButton(b);
  }
  if (stepArrow >= 0 && !activated) {
    action = w.buttons[stepArrow].action;
    result = w.buttons[stepArrow].id;
    activated = true;
  }
  // Back activates the screen's return button as choosing it would.
  if (keys.back && !activated) {
    const int32_t i = BackButton(w);
    if (i >= 0) {
      const MenuButton& b = w.buttons[i];
      selectedWidget = i;
      if (b.action == "none" && LeadsToAScreen(b.id)) {
        w.risingButton = i;
        w.risingClock.Restart(0u);
      }
      action = b.action;
      result = b.id;
    }
  }
  return result;
}

void KeepFocusOnScreen(const MenuWidgets& w) {
  if (!UsableOnScreen(w, selectedWidget)) selectedWidget = DefaultFocus(w);
}

void DrawWidgets(const MenuWidgets& w) {
  for (const MenuBanner& b : w.banners)
    if (b.screen == w.screen) DrawBanner(b);
  for (const MenuButton& b : w.buttons)
    if (b.screen == w.screen) DrawButton(b);
}

bool DrawTransition(MenuWidgets& w, int32_t leaving, int32_t entering) {
  const float t = SlideFraction(w);
  for (const MenuBanner& b : w.banners) {
    if (b.screen == leaving) {
      QueueWidget(b, b.id, Lerp(CentreXOf(b), b.exitX, t), Lerp(CentreYOf(b), b.exitY, t), b.state);
    }
    if (b.screen == entering) {
      QueueWidget(b, b.id, Lerp(b.entryX, CentreXOf(b), t), Lerp(b.entryY, CentreYOf(b), t), b.state);
    }
  }
  for (int32_t i = 0; i < static_cast<int32_t>(w.buttons.size()); ++i) {
    if (i == w.risingButton) continue;
    const MenuButton& b = w.buttons[i];
    if (b.screen == leaving) {
      QueueWidget(b, b.id, Lerp(CentreXOf(b), b.exitX, t), Lerp(CentreYOf(b), b.exitY, t), b.state);
    }
    if (b.screen == entering) {
      QueueWidget(b, b.id, Lerp(b.entryX, CentreXOf(b), t), Lerp(b.entryY, CentreYOf(b), t), b.state);
    }
  }
  return t >= 1.0f;
}

void DrawRisingButton(MenuWidgets& w) {
  if (w.risingButton < 0 || w.risingButton >= static_cast<int32_t>(w.buttons.size())) return;
  const float t = SlideFraction(w);
  const MenuButton& b = w.buttons[w.risingButton];
  QueueWidget(b, b.id, CentreXOf(b), (1.0f - t) * CentreYOf(b) + t * 300.0f, Pressed);
}

void DrawCursor(const MouseState& mouse) {
  RenderInfo info;
  info.texture = 37;
  info.x = static_cast<float>(mouse.cursorX);
  info.y = static_cast<float>(mouse.cursorY);
  info.width = 64.0f;
  info.height = 64.0f;
  info.colourFrom = 8;
  info.colourTo = 8;
  info.sheetWidth = info.sheetHeight = info.cellWidth = info.cellHeight = 64;
  info.frame = 0;
  QueueSprite(info);
}

MenuButton* FindButton(MenuWidgets& w, int32_t screen, int32_t id) {
  for (MenuButton& b : w.buttons)
    if (b.screen == screen && b.id == id) return &b;
  return nullptr;
}

}  // namespace QUILO
