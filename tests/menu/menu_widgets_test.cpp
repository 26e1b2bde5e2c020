#include "menu/menu_widgets.h"

#include <gtest/gtest.h>

#include "gfx/graphics.h"
#include "gfx/scene.h"
#include "platform/clock.h"

namespace QUILO {
namespace {

class MenuWidgetsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::UseVirtualClock(10000);
    selectedWidget = 0;
  }
  void TearDown() override { platform::UseRealClock(); }

  // A frame of the engine with the given input; returns the activated id.
  int32_t Frame(const MouseState& m, const MenuKeys& k = {}) {
    std::string action;
    const int32_t id = UpdateWidgets(w, m, k, action);
    lastAction = action;
    return id;
  }

  MenuWidgets w;
  std::string lastAction;
};

TEST_F(MenuWidgetsTest, ButtonEntryGivesRectangleScreenSheetAndClickablePart) {
  ParseMenuDescription(w, "button 0 -100 312 90 -900 -100 900 -100 none main buttonCreateGame ;");
  ASSERT_EQ(w.buttons.size(), 1u);
  const MenuButton& b = w.buttons[0];
  EXPECT_EQ(b.left, -156);
  EXPECT_EQ(b.top, -145);
  EXPECT_EQ(b.right, 156);
  EXPECT_EQ(b.bottom, -55);
  EXPECT_EQ(b.screen, kScreenMain);
  EXPECT_EQ(b.id, 19);
  EXPECT_EQ(b.sheetWidth, 312);
  EXPECT_EQ(b.sheetHeight, 512);
  EXPECT_EQ(b.cellWidth, 312);
  EXPECT_EQ(b.cellHeight, 90);
  EXPECT_EQ(b.entryX, -900);
  EXPECT_EQ(b.exitX, 900);
  // Clickable: x from -156 to 21, y from -145 to -62.
  struct Case { int32_t x, y; bool inside; };
  for (Case c : {Case{-156, -145, true}, Case{21, -62, true}, Case{22, -100, false},
                 Case{0, -61, false}, Case{-157, -100, false}, Case{0, -146, false}}) {
    EXPECT_EQ(b.HitTest(c.x, c.y), c.inside) << c.x << "," << c.y;
  }
}

TEST_F(MenuWidgetsTest, ParsingRules) {
  // 'd' after the first entry ends the description.
  ParseMenuDescription(w,
                       "banner 0 200 100 50 0 0 0 0 main bannerQUILO d "
                       "button 0 0 10 10 0 0 0 0 none main buttonQuitGame ;");
  ASSERT_EQ(w.banners.size(), 1u);
  EXPECT_EQ(w.banners[0].id, 29);
  ASSERT_EQ(w.buttons.size(), 1u);  // the zero entry stays
  EXPECT_EQ(w.buttons[0].id, 0);
  EXPECT_TRUE(w.firstButton);

  // Unknown words are entries without fields; unknown names fall back.
  ParseMenuDescription(w,
                       "slider ; button 1 2 4 4 0 0 0 0 none nowhere mystery ; "
                       "button 0 0 10 10 0 0 0 0 none main buttonQuitGame ;");
  ASSERT_EQ(w.buttons.size(), 2u);
  EXPECT_EQ(w.buttons[0].screen, kScreenJoin);
  EXPECT_EQ(w.buttons[0].id, 17);
  EXPECT_EQ(w.buttons[0].sheetWidth, 0);
  EXPECT_EQ(w.buttons[1].id, 22);

  // A token that is not a number stops reading.
  ParseMenuDescription(w, "button 0 0 x 10 0 0 0 0 none main buttonQuitGame ;");
  EXPECT_EQ(w.buttons[0].id, 0);
}

// A menu file may hold any int32: a centre near a limit plus half a size
// does not fit in 32 bits. The edges stop at the limits, and the centre, the
// clickable part and the drawn size come out of the edges in order.
TEST_F(MenuWidgetsTest, WidgetsNearTheIntegerLimitsKeepTheirEdgesInOrder) {
  ParseMenuDescription(w,
                       "button 2147483000 0 2000 100 0 0 0 0 none main buttonCreateGame ; "
                       "button -2147483000 0 2000 100 0 0 0 0 none main buttonCreateGame ; "
                       "button 0 2147483647 100 2147483647 2147483647 -2147483648 "
                       "-2147483648 2147483647 none main buttonArrowLeft ; "
                       "banner -2147483648 -2147483648 2147483647 2147483647 0 0 0 0 main bannerQUILO ;");
  ASSERT_EQ(w.buttons.size(), 3u);
  const MenuButton& high = w.buttons[0];
  EXPECT_EQ(high.left, 2147482000);
  EXPECT_EQ(high.right, INT32_MAX);
  EXPECT_EQ(high.CentreX(), 2147482823);
  EXPECT_TRUE(high.HitTest(2147482100, 0));
  EXPECT_FALSE(high.HitTest(INT32_MAX, 0)) << "the trimmed right edge";
  const MenuButton& low = w.buttons[1];
  EXPECT_EQ(low.left, INT32_MIN);
  EXPECT_EQ(low.right, -2147482000);
  EXPECT_EQ(low.CentreX(), -2147482824);
  EXPECT_TRUE(low.HitTest(-2147482500, 0));
  EXPECT_EQ(w.buttons[2].top, 1073741824);
  EXPECT_EQ(w.buttons[2].bottom, INT32_MAX);
  EXPECT_EQ(w.banners[0].left, INT32_MIN);
  EXPECT_EQ(w.banners[0].right, -1073741825);

  w.screen = kScreenMain;
  GraphicsManager& gm = GetGraphicsManager();
  gm.queuedSprites = 0;
  Frame({});
  Frame({.cursorX = 2147482100, .cursorY = 0});
  EXPECT_EQ(w.buttons[0].state, Highlighted);
  ASSERT_GE(gm.queuedSprites, 4);
  for (int i = 0; i < gm.queuedSprites; ++i) {
    const RenderInfo& r = gm.spriteQueue[static_cast<size_t>(i)];
    EXPECT_GE(r.width, 0.0f);
    const SpriteRect rect = RenderInfoRect(r);
    EXPECT_LE(rect.x1, rect.x2);
    EXPECT_LE(rect.y1, rect.y2);
  }
  EXPECT_FLOAT_EQ(gm.spriteQueue[1].width, 2000.0f - 353.0f) << "up to INT32_MAX";

  // Squared distances between such centres need more than 64 bits: from the
  // far left, Right goes along the row to the far right, and Up to the one
  // above the middle.
  selectedWidget = 1;
  Frame({.cursorX = 2147482100, .cursorY = 0}, {.right = true});
  EXPECT_EQ(selectedWidget, 0);
  selectedWidget = 1;
  Frame({.cursorX = 2147482100, .cursorY = 0}, {.up = true});
  EXPECT_EQ(selectedWidget, 2);
}

// Three buttons in a column on the main screen.
constexpr const char* kColumn =
    "button 0 100 312 90 0 0 0 0 none main buttonCreateGame ; "
    "button 0 0 312 90 0 0 0 0 none main buttonJoinGame ; "
    "button 0 -100 312 90 0 0 0 0 none main buttonQuitGame ;";

TEST_F(MenuWidgetsTest, ArrowNavigationByNearestCentre) {
  ParseMenuDescription(w, kColumn);
  w.screen = kScreenMain;
  selectedWidget = 0;
  MouseState still{};
  Frame(still);
  MenuKeys up;
  up.up = true;
  Frame(still, up);
  EXPECT_EQ(selectedWidget, 0);  // nothing above the top button
  MenuKeys down;
  down.down = true;
  Frame(still, down);
  EXPECT_EQ(selectedWidget, 1);
  EXPECT_EQ(w.buttons[1].state, Highlighted);
  EXPECT_EQ(w.buttons[0].state, Normal);

  // A focus disabled under it moves to the screen's natural choice, and a
  // disabled button is passed over: the focus goes on to the next below.
  w.buttons[1].state = Disabled;
  Frame(still);
  EXPECT_EQ(selectedWidget, 0);
  Frame(still, down);
  EXPECT_EQ(selectedWidget, 2);
  EXPECT_EQ(w.buttons[1].state, Disabled);
}

TEST_F(MenuWidgetsTest, MouseSelectionPressAndReleaseOnAnotherButton) {
  ParseMenuDescription(w, kColumn);
  w.screen = kScreenMain;
  MouseState m{};
  Frame(m);  // the first call only stores the mouse
  m.cursorX = 0;
  m.cursorY = 100;
  m.leftDown = true;
  EXPECT_EQ(Frame(m), NoWidget);
  EXPECT_EQ(w.buttons[0].state, Pressed);
  // Dragged to the next button and released there: that one acts.
  m.cursorY = 0;
  m.leftDown = false;
  m.leftReleased = true;
  EXPECT_EQ(Frame(m), 20);
  EXPECT_EQ(lastAction, "none");
  EXPECT_EQ(w.risingButton, 1);

  // The mouse never highlights a disabled button.
  w.buttons[2].state = Disabled;
  m.leftReleased = false;
  m.cursorY = -100;
  Frame(m);
  EXPECT_EQ(w.buttons[2].state, Disabled);
  EXPECT_NE(selectedWidget, 2);
}

// Back (Escape, or a controller's B, Start or Back) takes the screen's way
// back as choosing that button would: one step from the advanced screen,
// to the main menu from the others, nothing on the main menu itself.
TEST_F(MenuWidgetsTest, BackActivatesTheScreensReturnButton) {
  ParseMenuDescription(w,
                       "button 0 100 312 90 -900 100 -900 100 none main buttonCreateGame ; "
                       "button -340 -320 177 96 -340 -700 -340 -700 none create buttonReturnToMenu ; "
                       "button 340 -320 207 128 340 -700 340 -700 none create buttonStartGame ; "
                       "button -340 -320 177 96 -340 -700 -340 -700 none advcreate buttonReturnToMenu ; "
                       "button 0 -320 207 128 0 -700 0 -700 none advcreate buttonReturnToCreate ; "
                       "button -340 -320 177 96 -340 -700 -340 -700 none winner buttonReturnToMenu d");
  MenuKeys back;
  back.back = true;
  const std::pair<int32_t, int32_t> cases[] = {
      {kScreenMain, NoWidget}, {kScreenCreate, 39}, {kScreenAdvanced, 46}, {kScreenWinner, 39}};
  for (auto [screen, id] : cases) {
    w.screen = screen;
    selectedWidget = 0;
    w.risingButton = -1;
    Frame({});
    EXPECT_EQ(Frame({}, back), id) << screen;
    if (id == NoWidget) continue;
    EXPECT_EQ(w.buttons[selectedWidget].id, id) << screen;
    EXPECT_EQ(w.risingButton, selectedWidget) << "the button rises as the new screen's heading";
  }
}

TEST_F(MenuWidgetsTest, StartGameDoesNotRestartTheRisingClockAndSlideTakes1500Ms) {
  ParseMenuDescription(w,
                       "button 0 100 207 128 -900 100 900 100 none create buttonStartGame ; "
                       "button 0 -100 207 128 -900 -100 900 -100 none create buttonAdvancedSettings ;");
  w.screen = kScreenCreate;
  MenuKeys select;
  select.select = true;
  selectedWidget = 1;
  Frame({});
  EXPECT_EQ(Frame({}, select), 47);
  EXPECT_EQ(w.risingButton, 1);
  platform::AdvanceVirtualClock(700);
  selectedWidget = 0;
  EXPECT_EQ(Frame({}, select), 40);
  EXPECT_EQ(w.risingButton, 1);
  EXPECT_FALSE(DrawTransition(w, kScreenCreate, kScreenAdvanced));
  platform::AdvanceVirtualClock(801);
  EXPECT_TRUE(DrawTransition(w, kScreenCreate, kScreenAdvanced));
}

}  // namespace
}  // namespace QUILO
