#pragma once
// Menu widgets: banners (pictures) and buttons (pictures that can be chosen).
// Which widgets exist, where and on which screen, is read from Bin/menu.cfg;
// the program knows a widget only by its name, which fixes its image and its
// identity. Every screen runs the same engine each frame: selection by mouse
// and arrow keys, the four looks, activation, drawing and the slide between
// screens.
#include <cstdint>
#include <string>
#include <vector>

#include "core/stopwatch.h"
#include "core/types.h"
#include "input/input_manager.h"

namespace QUILO {

enum WidgetState : int32_t { Normal = 0, Highlighted = 1, Pressed = 2, Disabled = 3 };

// The id UpdateWidgets answers when no button was activated.
constexpr int32_t NoWidget = 37;

enum MenuScreen : int32_t {
  kScreenSplash = 0,
  kScreenMain = 1,
  kScreenCreate = 2,
  kScreenAdvanced = 3,
  kScreenJoin = 4,
  kScreenWinner = 5,
  kScreenCredits = 6,
  kScreenQuit = 7,
  kScreenOptions = 8,
  kScreenRecordings = 9,
};

struct MenuButton {
  int32_t left = 0, top = 0, right = 0, bottom = 0;  // y up: top is the lower edge
  int32_t entryX = 0, entryY = 0;
  int32_t exitX = 0, exitY = 0;
  std::string action;
  int32_t cellWidth = 0, cellHeight = 0, sheetWidth = 0, sheetHeight = 0;
  WidgetState state = Normal;
  int32_t screen = 0;
  int32_t id = 0;

  bool HitTest(int32_t x, int32_t y) const;
  // Summed in 64 bits: a widget near the int32 limits must not overflow.
  int32_t CentreX() const { return static_cast<int32_t>((int64_t{left} + right) / 2); }
  int32_t CentreY() const { return static_cast<int32_t>((int64_t{top} + bottom) / 2); }
};

struct MenuBanner {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  int32_t id = 0;
  int32_t entryX = 0, entryY = 0;
  int32_t exitX = 0, exitY = 0;
  int32_t cellWidth = 0, cellHeight = 0, sheetWidth = 0, sheetHeight = 0;
  WidgetState state = Normal;
  int32_t screen = 0;
};

int32_t ScreenFromName(const std::string& name);

struct WidgetKind {
  int32_t id;
  int32_t sheetWidth, sheetHeight, cellWidth, cellHeight;
};
WidgetKind WidgetKindFromName(const std::string& name);

// The widget engine's state: the lists, the current screen and the rising
// button that led to it.
struct MenuWidgets {
  std::vector<MenuBanner> banners;
  std::vector<MenuButton> buttons;
  bool firstBanner = true;
  bool firstButton = true;
  int32_t screen = 0;
  int32_t risingButton = 0;
  Stopwatch risingClock;

  // Previous mouse, to tell whether the mouse was used this frame.
  bool havePreviousMouse = false;
  MouseState previousMouse{};
};

// Index into the button list; -1 for none. Survives changes of screen.
extern int32_t selectedWidget;

// Fills `w` from the text of a menu description (tokens; one separator
// character after each entry, 'd' ending the description).
void ParseMenuDescription(MenuWidgets& w, const std::string& text);
// Reads Bin/menu.cfg into `w`; a missing file leaves the zero entries.
void LoadMenuDescription(MenuWidgets& w);

int32_t UpdateWidgets(MenuWidgets& w, const MouseState& mouse, const MenuKeys& keys,
                      std::string& action);
bool DrawTransition(MenuWidgets& w, int32_t leaving, int32_t entering);
// Puts the focus on the current screen's natural choice unless it already
// rests on a usable button of that screen.
void KeepFocusOnScreen(const MenuWidgets& w);
// The current screen's widgets as they stand, answering nothing (under a
// question asked over the screen).
void DrawWidgets(const MenuWidgets& w);
void DrawRisingButton(MenuWidgets& w);
void DrawCursor(const MouseState& mouse);

// The button with this id on this screen; null when there is none.
MenuButton* FindButton(MenuWidgets& w, int32_t screen, int32_t id);

}  // namespace QUILO
