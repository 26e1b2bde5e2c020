/*
 * Drives InputManager through the headless platform: keys, mouse buttons, pads and timed scripts
 * go in by injection or by a loaded script, and the manager's menu, match and mouse reads are
 * checked against them. What is injected shows up at the next read, and that read also moves the
 * held state on, so the number and order of reads between injections is part of what is tested.
 * Flipper commands come back from the match read and are gathered in one shared list, which the
 * fixture empties at the start. Two plain tests at the end check the script parser and the SDL
 * scan code table without a manager.
 */
#include "input/input_manager.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "platform/clock.h"
#include "platform/input.h"
#include "platform/window.h"

namespace QUILO {
namespace {

using Sent = std::vector<std::pair<uint8_t, uint8_t>>;
// Grows across reads until something clears it. A test that cares about one step either clears it
// first, compares its size, or looks at back().
Sent g_sent;

// What the match manager sends of a read: its commands in order, as the
// local player's.
void Send(const PlayerControls& c) {
  // flipperCommandCount bounds the array; entries at or past it are not part of this read.
  for (uint8_t i = 0; i < c.flipperCommandCount; ++i) g_sent.push_back({c.flipperCommands[i], kLocalPlayer});
}

// Keeps the result of Init in initOk_ instead of asserting it, because one test starts with
// failing devices and expects Init to return false.
class InputTest : public ::testing::Test {
 protected:
  void SetUp() override { Start(false); }
  void TearDown() override { platform::ResetInputDevices(); }
  // Also called a second time inside a test to start over with failing devices. The backend, clock
  // and devices are set before Init, and the manager is replaced by a fresh one so no held key or
  // leave state carries over from the earlier start.
  void Start(bool failDevices) {
    platform::SetBackend(platform::Backend::Headless);
    platform::UseVirtualClock(1000);
    platform::ResetInputDevices(failDevices);
    in_ = InputManager{};
    g_sent.clear();
    initOk_ = in_.Init();
  }
  // The match frame's order: read the controls, then send what the read produced.
  PlayerControls ReadAndSend() {
    // Reading and sending are two steps: the read only hands back commands, and nothing reaches
    // g_sent until Send copies them there.
    const PlayerControls c = in_.PlayerControlsNow();
    Send(c);
    return c;
  }
  InputManager in_;
  bool initOk_ = false;
};

// A press is the difference between two polls, so a second poll with no new event ends KeyPressed
// while KeyDown stays true. Polling twice in one frame would therefore lose a press.
TEST_F(InputTest, KeyPressedOnlyOnTheFirstPollAfterGoingDown) {
  platform::InjectKey(platform::key::kReturn, true);
  in_.PollKeyboard();
  EXPECT_TRUE(in_.KeyPressed(platform::key::kReturn));
  EXPECT_TRUE(in_.KeyDown(platform::key::kReturn));
  in_.PollKeyboard();
  EXPECT_FALSE(in_.KeyPressed(platform::key::kReturn));
  EXPECT_TRUE(in_.KeyDown(platform::key::kReturn));
  platform::InjectKey(platform::key::kReturn, false);
  in_.PollKeyboard();
  EXPECT_FALSE(in_.KeyPressed(platform::key::kReturn));
  EXPECT_TRUE(in_.KeyUp(platform::key::kReturn));
}

TEST_F(InputTest, KeyHeldAtStartUpIsNoPress) {
  // SetUp has already run Init, so start-up is repeated here by hand to get Space down before
  // Init. Such a key counts as held, and the first menu read gives no select.
  platform::ResetInputDevices();
  in_ = InputManager{};
  platform::InjectKey(platform::key::kSpace, true);
  ASSERT_TRUE(in_.Init());
  EXPECT_FALSE(in_.MenuKeysNow().select);
}

TEST_F(InputTest, MenuKeysTable) {
  struct Case {
    // A member pointer names the field each key must set, so one loop checks all six keys; Return
    // and Space share select.
    uint8_t code;
    bool MenuKeys::*field;
  } cases[] = {
      {platform::key::kLeft, &MenuKeys::left},     {platform::key::kRight, &MenuKeys::right},
      {platform::key::kUp, &MenuKeys::up},         {platform::key::kDown, &MenuKeys::down},
      {platform::key::kReturn, &MenuKeys::select}, {platform::key::kSpace, &MenuKeys::select},
  };
  for (const Case& c : cases) {
    platform::InjectKey(c.code, true);
    MenuKeys k = in_.MenuKeysNow();
    EXPECT_TRUE(k.*(c.field)) << int(c.code);
    // Adding the bools counts the moves made, which catches a key that sets its own field and
    // another one too.
    int pressed = k.left + k.right + k.up + k.down + k.select;
    EXPECT_EQ(pressed, 1) << int(c.code);
    EXPECT_FALSE(in_.MenuKeysNow().*(c.field)) << "held key pressed twice: " << int(c.code);
    platform::InjectKey(c.code, false);
    // This read takes in the release, so the next row starts with no key held.
    in_.MenuKeysNow();
  }
}

// Each side is one switch fed by several keys and a mouse button: up is sent when the first of
// them goes down, down when the last is let go. Here Right Ctrl and the button give one up,
// releasing Ctrl gives nothing, and releasing the button gives the down.
TEST_F(InputTest, FlipperCommandsFollowAnyOfTheirKeysOrButtons) {
  // Right Ctrl and the right button together; letting go of only one keeps
  // the flipper up and sends nothing.
  platform::InjectKey(platform::key::kRightCtrl, true);
  // Mouse button 0 works the left flipper and 1 the right.
  platform::InjectMouseButton(1, true);
  EXPECT_EQ(ReadAndSend().controlState, ControlState::kPlaying);
  EXPECT_EQ(g_sent, (Sent{{kFlipperRightUp, kLocalPlayer}}));
  platform::InjectKey(platform::key::kRightCtrl, false);
  ReadAndSend();
  EXPECT_EQ(g_sent.size(), 1u);
  platform::InjectMouseButton(1, false);
  ReadAndSend();
  EXPECT_EQ(g_sent.back(), std::make_pair(kFlipperRightDown, kLocalPlayer));

  // Each key of each side, pressed and released alone.
  struct Case {
    uint8_t code;
    uint8_t up, down;
  } cases[] = {
      {platform::key::kLeft, kFlipperLeftUp, kFlipperLeftDown},
      {platform::key::kLeftCtrl, kFlipperLeftUp, kFlipperLeftDown},
      {platform::key::kLeftShift, kFlipperLeftUp, kFlipperLeftDown},
      {platform::key::kRight, kFlipperRightUp, kFlipperRightDown},
      {platform::key::kRightShift, kFlipperRightUp, kFlipperRightDown},
  };
  for (const Case& c : cases) {
    g_sent.clear();
    platform::InjectKey(c.code, true);
    ReadAndSend();
    // The second read finds the key still held and must add nothing, or the exact two-entry list
    // below would not match.
    ReadAndSend();
    platform::InjectKey(c.code, false);
    ReadAndSend();
    EXPECT_EQ(g_sent, (Sent{{c.up, kLocalPlayer}, {c.down, kLocalPlayer}})) << int(c.code);
  }
  g_sent.clear();
  platform::InjectMouseButton(0, true);
  ReadAndSend();
  EXPECT_EQ(g_sent, (Sent{{kFlipperLeftUp, kLocalPlayer}}));
}

TEST_F(InputTest, ReadingTheControlsSendsNothingByItself) {
  platform::InjectKey(platform::key::kRight, true);
  platform::InjectKey(platform::key::kLeft, true);
  const PlayerControls c = in_.PlayerControlsNow();
  EXPECT_TRUE(g_sent.empty());
  ASSERT_EQ(c.flipperCommandCount, 2);
  EXPECT_EQ(c.flipperCommands[0], kFlipperRightUp);
  EXPECT_EQ(c.flipperCommands[1], kFlipperLeftUp);
  // The held state moved on with the read: the next one has nothing to send.
  EXPECT_EQ(in_.PlayerControlsNow().flipperCommandCount, 0);
  // The first result still holds its two commands after the second read, so it may be sent later.
  Send(c);
  EXPECT_EQ(g_sent, (Sent{{kFlipperRightUp, kLocalPlayer}, {kFlipperLeftUp, kLocalPlayer}}));
}

TEST_F(InputTest, EscapeAsksAndASecondEscapeOrReturnLeavesAnythingElsePlaysOn) {
  using namespace platform::key;
  struct Case {
    uint8_t answer;
    ControlState after;
  };
  const Case cases[] = {{kEscape, ControlState::kLeaveRequested},
                        {kReturn, ControlState::kLeaveRequested},
                        {kUp, ControlState::kPlaying},
                        {kLeft, ControlState::kPlaying}};
  for (const Case& c : cases) {
    // The row before may have ended in kLeaveRequested, where flippers are dead. The reset returns
    // to kPlaying, and the read after it flushes leftovers before the list is cleared.
    in_.ResetState();
    ReadAndSend();
    g_sent.clear();
    platform::InjectKey(kEscape, true);
    EXPECT_EQ(ReadAndSend().controlState, ControlState::kLeaveAsked) << int(c.answer);
    // The release has to be read before the answer, otherwise a second Escape would be a held key
    // and not a new press.
    platform::InjectKey(kEscape, false);
    // Still asking, the flippers work: the match goes on meanwhile.
    EXPECT_EQ(ReadAndSend().controlState, ControlState::kLeaveAsked) << int(c.answer);
    platform::InjectKey(c.answer, true);
    EXPECT_EQ(ReadAndSend().controlState, c.after) << int(c.answer);
    platform::InjectKey(c.answer, false);
    ReadAndSend();
  }
  // The flipper key that answered flipped too.
  EXPECT_EQ(g_sent, (Sent{{kFlipperLeftUp, kLocalPlayer}, {kFlipperLeftDown, kLocalPlayer}}));
}

TEST_F(InputTest, LeavingStopsTheFlippersUntilReset) {
  // First round: kPlaying to kLeaveAsked. Second round: kLeaveAsked to kLeaveRequested.
  for (int i = 0; i < 2; ++i) {
    platform::InjectKey(platform::key::kEscape, true);
    ReadAndSend();
    platform::InjectKey(platform::key::kEscape, false);
    ReadAndSend();
  }
  platform::InjectKey(platform::key::kLeft, true);
  platform::InjectMouseButton(1, true);
  EXPECT_EQ(ReadAndSend().controlState, ControlState::kLeaveRequested);
  EXPECT_TRUE(g_sent.empty());

  // The key and the button are still down. Once reset, the next read reports both as fresh ups, so
  // a flipper held through the reset rises without being pressed again.
  in_.ResetState();
  EXPECT_EQ(ReadAndSend().controlState, ControlState::kPlaying);
  // The left key went down first, yet the right command leads: the order goes by side, not by time
  // of press.
  EXPECT_EQ(g_sent, (Sent{{kFlipperRightUp, kLocalPlayer}, {kFlipperLeftUp, kLocalPlayer}}));
}

// The steps add up, each starting where the last one ended. The reachable range is -511 to 511
// across and -383 to 383 down, and y is the old y minus dy. In the last step x goes 511 - 1022 =
// -511 and is kept, while y would be -383 - 766 = -1149 and stays at -383.
TEST_F(InputTest, CursorDropsAMoveThatWouldLeaveTheScreen) {
  struct Step {
    int32_t dx, dy;
    int32_t x, y;
  } steps[] = {
      {600, 0, 0, 0},       // beyond 511: dropped whole, not clamped
      {500, 0, 500, 0},     //
      {11, 0, 511, 0},      // the last column is reachable
      {1, 0, 511, 0},       //
      {0, 383, 511, -383},  // the mouse moving down moves the cursor down
      {0, 1, 511, -383},    //
      {-1022, 766, -511, -383},  // x fits, y does not: each axis on its own
  };
  for (const Step& s : steps) {
    platform::InjectMouseMove(s.dx, s.dy);
    MouseState m = in_.MouseStateNow();
    EXPECT_EQ(m.cursorX, s.x) << s.dx << "," << s.dy;
    EXPECT_EQ(m.cursorY, s.y) << s.dx << "," << s.dy;
  }
}

TEST_F(InputTest, ButtonEdgesAndBurstsSpillIntoTheNextPoll) {
  platform::InjectMouseButton(0, true);
  MouseState m = in_.MouseStateNow();
  EXPECT_TRUE(m.leftDown);
  EXPECT_FALSE(m.leftReleased);
  // Both events fall between two reads, and the one read below must report the left release and
  // the right press together.
  platform::InjectMouseButton(0, false);
  platform::InjectMouseButton(1, true);
  m = in_.MouseStateNow();
  EXPECT_FALSE(m.leftDown);
  EXPECT_TRUE(m.leftReleased);
  EXPECT_TRUE(m.rightDown);
  platform::InjectMouseButton(1, false);
  m = in_.MouseStateNow();
  EXPECT_TRUE(m.rightReleased);
  // A release is reported by a single read, like a key press.
  EXPECT_FALSE(in_.MouseStateNow().rightReleased);

  // 20 moves of one unit: 16 now, 4 next time.
  for (int i = 0; i < 20; ++i) platform::InjectMouseMove(1, 0);
  // One read takes at most 16 queued events and leaves the rest in order for the next, so a burst
  // arrives late but is not lost. The third read finds the queue empty and the cursor stays at 20.
  EXPECT_EQ(in_.MouseStateNow().cursorX, 16);
  EXPECT_EQ(in_.MouseStateNow().cursorX, 20);
  EXPECT_EQ(in_.MouseStateNow().cursorX, 20);
}

TEST_F(InputTest, DisabledInputReadsNothingAndSendsNothing) {
  Start(/*failDevices=*/true);
  EXPECT_FALSE(initOk_);
  EXPECT_TRUE(in_.Disabled());
  platform::InjectKey(platform::key::kRight, true);
  platform::InjectKey(platform::key::kEscape, true);
  platform::InjectKey(platform::key::kReturn, true);
  platform::InjectMouseButton(0, true);
  platform::InjectMouseMove(100, 100);
  EXPECT_EQ(ReadAndSend().controlState, ControlState::kPlaying);
  EXPECT_TRUE(g_sent.empty());
  EXPECT_FALSE(in_.MenuKeysNow().select);
  MouseState m = in_.MouseStateNow();
  EXPECT_FALSE(m.leftDown);
  EXPECT_EQ(m.cursorX, 0);
  EXPECT_EQ(m.cursorY, 0);
  // With input disabled KeyDown and KeyUp are both false, so one must not be taken as the opposite
  // of the other.
  EXPECT_FALSE(in_.KeyDown(platform::key::kRight));
  EXPECT_FALSE(in_.KeyUp(platform::key::kRight));
}

TEST_F(InputTest, ScriptPlaysAgainstTheVirtualClock) {
  std::string error;
  // Script times count in milliseconds from the load, here at clock 1000, so 100 falls due at
  // 1100. Events play in order of time, not of line. Code 28 is Return, which the menu reads as
  // select.
  ASSERT_TRUE(platform::LoadInputScript(
      "# open the menu entry, then flip\n"
      "100 key down 28\n"
      "  0 mouse move 10 -5   # first, despite its line\n"
      "100 mouse button 1 down\n"
      "150 key up 28\n"
      "150 mouse button 1 up\n",
      &error))
      << error;
  EXPECT_EQ(in_.MouseStateNow().cursorX, 10);
  EXPECT_FALSE(in_.MenuKeysNow().select);
  // One millisecond short of the key event: clock 1099 must still give nothing.
  platform::AdvanceVirtualClock(99);
  EXPECT_FALSE(in_.MenuKeysNow().select);
  platform::AdvanceVirtualClock(1);
  EXPECT_TRUE(in_.MenuKeysNow().select);
  // The menu read just before took the Return; the mouse button due at the same time is still
  // there for the match read.
  ReadAndSend();
  EXPECT_EQ(g_sent, (Sent{{kFlipperRightUp, kLocalPlayer}}));
  platform::AdvanceVirtualClock(50);
  ReadAndSend();
  EXPECT_EQ(g_sent.back(), std::make_pair(kFlipperRightDown, kLocalPlayer));
  // The script moved the mouse by -5, and up on the mouse is up for the cursor, hence +5.
  EXPECT_EQ(in_.MouseStateNow().cursorY, 5);
  EXPECT_EQ(platform::PendingScriptEvents(), 0u);
}

// A controller's part in each action, through the script as the headless
// runner plays it: the shoulders and the triggers work the flippers.
TEST_F(InputTest, ControllerShouldersAndTriggersWorkTheFlippers) {
  struct Case {
    const char* press;
    const char* release;
    uint8_t up, down;
  } cases[] = {
      {"pad button leftshoulder down", "pad button leftshoulder up", kFlipperLeftUp, kFlipperLeftDown},
      {"pad axis lefttrigger 32767", "pad axis lefttrigger 0", kFlipperLeftUp, kFlipperLeftDown},
      {"pad button rightshoulder down", "pad button rightshoulder up", kFlipperRightUp, kFlipperRightDown},
      {"pad axis righttrigger 20000", "pad axis righttrigger 100", kFlipperRightUp, kFlipperRightDown},
  };
  for (const Case& c : cases) {
    g_sent.clear();
    std::string error;
    // Each script starts its own time. The second one loads at clock 1010, so its release is due
    // at 1020 and the two reads before the clock moves see the press alone.
    ASSERT_TRUE(platform::LoadInputScript(std::string("0 ") + c.press + "\n10 " + c.release + "\n", &error))
        << error;
    ReadAndSend();
    ReadAndSend();  // held: nothing more
    platform::AdvanceVirtualClock(10);
    ReadAndSend();
    EXPECT_EQ(g_sent, (Sent{{c.up, kLocalPlayer}, {c.down, kLocalPlayer}})) << c.press;
  }
}

// Pads are merged before commands are worked out: two shoulders held on different pads make one
// left up. Pulling pad 2 drops the right flipper, whose trigger it alone held, and the left falls
// when pad 1 goes as well.
TEST_F(InputTest, ControllersReadAsOneAndAPulledOneLetsGo) {
  platform::InjectPadButton(1, platform::pad::kLeftShoulder, true);
  platform::InjectPadButton(2, platform::pad::kLeftShoulder, true);
  platform::InjectPadAxis(2, platform::pad::kRightTrigger, 30000);
  ReadAndSend();
  EXPECT_EQ(g_sent, (Sent{{kFlipperRightUp, kLocalPlayer}, {kFlipperLeftUp, kLocalPlayer}}));
  // The other controller still holds the left flipper; the trigger goes with its pad.
  platform::InjectPadRemoved(2);
  ReadAndSend();
  EXPECT_EQ(g_sent.size(), 3u);
  EXPECT_EQ(g_sent.back(), std::make_pair(kFlipperRightDown, kLocalPlayer));
  platform::InjectPadRemoved(1);
  ReadAndSend();
  EXPECT_EQ(g_sent.back(), std::make_pair(kFlipperLeftDown, kLocalPlayer));
}

// The trigger has two thresholds, so what a value means depends on the state before it: 8000
// leaves a resting flipper down but keeps a raised one up. It rises somewhere above 8000 and by
// 9000, and falls below 5000 and by 4000. After that fall 7000 does not raise it again.
TEST_F(InputTest, TriggersNeedAFirmPullAndDoNotFlutter) {
  // (trigger value, whether the flipper is up afterwards)
  const std::pair<int16_t, bool> steps[] = {{3000, false}, {8000, false}, {9000, true},  {5000, true},
                                            {8000, true},  {4000, false}, {7000, false}, {32767, true}};
  bool up = false;
  for (auto [value, expected] : steps) {
    platform::InjectPadAxis(0, platform::pad::kLeftTrigger, value);
    const size_t before = g_sent.size();
    ReadAndSend();
    // A command is due just where the state changes, at 9000, 4000 and 32767; the other five steps
    // must leave the list as long as it was.
    if (expected != up) {
      ASSERT_EQ(g_sent.size(), before + 1) << value;
      EXPECT_EQ(g_sent.back().first, expected ? kFlipperLeftUp : kFlipperLeftDown) << value;
    } else {
      EXPECT_EQ(g_sent.size(), before) << value;
    }
    up = expected;
  }
}

TEST_F(InputTest, ControllerMovesChoosesAndGoesBackInTheMenus) {
  struct Case {
    platform::pad::Button button;
    bool MenuKeys::*field;
  } cases[] = {
      {platform::pad::kDpadUp, &MenuKeys::up},     {platform::pad::kDpadDown, &MenuKeys::down},
      {platform::pad::kDpadLeft, &MenuKeys::left}, {platform::pad::kDpadRight, &MenuKeys::right},
      {platform::pad::kA, &MenuKeys::select},      {platform::pad::kB, &MenuKeys::back},
      {platform::pad::kStart, &MenuKeys::back},    {platform::pad::kBack, &MenuKeys::back},
  };
  for (const Case& c : cases) {
    platform::InjectPadButton(0, c.button, true);
    const MenuKeys k = in_.MenuKeysNow();
    EXPECT_TRUE(k.*(c.field)) << int(c.button);
    // Unlike the keyboard table, this sum takes in back, since three of the buttons map to it.
    EXPECT_EQ(k.left + k.right + k.up + k.down + k.select + k.back, 1) << int(c.button);
    EXPECT_FALSE(in_.MenuKeysNow().*(c.field)) << "held button pressed twice: " << int(c.button);
    platform::InjectPadButton(0, c.button, false);
    in_.MenuKeysNow();
  }
  // Escape sets the same back field in the menus that B, Start and Back do.
  platform::InjectKey(platform::key::kEscape, true);
  EXPECT_TRUE(in_.MenuKeysNow().back);
}

// The stick is turned into single presses. A lean of 20000 moves and one of 12000 does not; after
// a move the same direction is armed again only once the stick has come well back, which 9000 is
// not and 4000 is. A change of direction needs no stop at the centre, as the last step shows.
TEST_F(InputTest, StickMovesOncePerPushTheWayItLeansMost) {
  // (x, y, the move it makes); y grows towards the player.
  struct Step {
    int16_t x, y;
    bool MenuKeys::*move;  // null: no move
  } steps[] = {
      {0, -12000, nullptr},             // inside the dead zone
      {0, -20000, &MenuKeys::up},       // pushed
      {0, -32000, nullptr},             // held over: once per push
      {0, -9000, nullptr},              // eased, not let go
      {0, -20000, nullptr},             //   so no second move
      {0, -4000, nullptr},              // let go
      {0, -20000, &MenuKeys::up},       // pushed again
      {0, 0, nullptr},
      {24000, 15000, &MenuKeys::right}, // a diagonal takes its larger side
      {0, 0, nullptr},
      {-15000, 24000, &MenuKeys::down},
      {-30000, 0, &MenuKeys::left},     // swept round: down let go, left pushed
  };
  for (const Step& s : steps) {
    // Both axes are set before the one read, so it judges the pair and not a half-changed
    // position.
    platform::InjectPadAxis(0, platform::pad::kLeftX, s.x);
    platform::InjectPadAxis(0, platform::pad::kLeftY, s.y);
    const MenuKeys k = in_.MenuKeysNow();
    const int moves = k.left + k.right + k.up + k.down;
    EXPECT_EQ(moves, s.move ? 1 : 0) << s.x << "," << s.y;
    if (s.move) {
      EXPECT_TRUE(k.*(s.move)) << s.x << "," << s.y;
    }
  }
  // The stick is no flipper.
  ReadAndSend();
  // The stick still leans fully left from the last step, which the match read must not take as the
  // left flipper.
  EXPECT_TRUE(g_sent.empty());
}

TEST_F(InputTest, StartOrBackAsksToLeaveTheMatchButBDoesNot) {
  const std::pair<platform::pad::Button, bool> cases[] = {
      {platform::pad::kB, false}, {platform::pad::kA, false},
      {platform::pad::kStart, true}, {platform::pad::kBack, true}};
  for (auto [button, leaves] : cases) {
    // Clears the leave question that Start raised in the row before, so Back is tried from
    // kPlaying and not taken as an answer.
    in_.ResetState();
    platform::InjectPadButton(0, button, true);
    EXPECT_EQ(ReadAndSend().controlState == ControlState::kLeaveAsked, leaves) << int(button);
    platform::InjectPadButton(0, button, false);
  }
}

TEST_F(InputTest, AltReturnAndF11SwitchFullScreenAndAltReturnChoosesNothing) {
  using platform::key::kReturn;
  struct Case {
    std::vector<uint8_t> held;  // pressed in this order
    bool select, fullScreen;
  } cases[] = {
      {{platform::key::kLeftAlt, kReturn}, false, true},
      {{platform::key::kRightAlt, kReturn}, false, true},
      {{platform::key::kF11}, false, true},
      {{kReturn}, true, false},
      // Return already down when Alt comes: neither.
      {{kReturn, platform::key::kLeftAlt}, false, false},
  };
  for (const Case& c : cases) {
    MenuKeys k;
    for (uint8_t code : c.held) {
      platform::InjectKey(code, true);
      // One read per key lets the manager see the order of the presses. k keeps the last read
      // alone, so in the final row the select that Return gave on its own is overwritten, and the
      // read that brings Alt must add none.
      k = in_.MenuKeysNow();
    }
    EXPECT_EQ(k.select, c.select) << int(c.held.back());
    // The request is set by a keyboard read and cleared by taking it, so it waits until asked for
    // and answers true once.
    EXPECT_EQ(in_.TakeFullScreenRequest(), c.fullScreen) << int(c.held.back());
    EXPECT_FALSE(in_.TakeFullScreenRequest()) << "one press, one switch";
    for (uint8_t code : c.held) platform::InjectKey(code, false);
    in_.MenuKeysNow();
  }
  // The match's read of the keyboard sees the switch as well.
  platform::InjectKey(platform::key::kF11, true);
  ReadAndSend();
  EXPECT_TRUE(in_.TakeFullScreenRequest());
}

TEST(InputScript, RejectsMalformedLinesAndKeepsNothing) {
  // Among these are values just out of range: 300 does not fit a key code's uint8_t, and 32768 is
  // one above the largest int16_t axis value. Missing words, unknown names, extra words and a
  // negative time are refused too.
  const char* bad[] = {"10 key down", "10 key press 28", "x key down 1", "10 key down 300",
                       "10 mouse button 3 down", "10 mouse move 1", "10 pad up",
                       "10 pad button z down", "10 pad button a press", "10 pad axis leftx 32768",
                       "10 pad axis wheel 5",
                       "-5 key down 1", "10 key down 1 extra"};
  for (const char* line : bad) {
    std::string error;
    // The good first line puts the bad one second, so the error must name the line that failed and
    // not merely the first.
    std::string text = std::string("0 key down 1\n") + line + "\n";
    EXPECT_FALSE(platform::LoadInputScript(text, &error)) << line;
    EXPECT_NE(error.find("line 2"), std::string::npos) << error;
  }
}

// The right-hand numbers are the ones script key lines use: SDL's Return, 40, gives the 28 pressed
// in the script test.
TEST(InputScanCodes, GameKeysMapFromSdl) {
  // SDL scancodes by USB usage: Escape 41, Return 40, Space 44, arrows 79-82,
  // Ctrl/Shift 224/225/228/229, A 4, Z 29, 1 30, F1 58.
  const std::pair<int, int> table[] = {{41, 1},   {40, 28},  {44, 57},  {82, 200}, {80, 203},
                                       {79, 205}, {81, 208}, {224, 29}, {228, 157},
                                       {225, 42}, {229, 54}, {4, 30},   {29, 44},  {30, 2},
                                       {58, 59},  {0, 0}};
  // The pair of zeros is SDL's unknown key, which maps to code 0.
  for (auto [sdl, code] : table) EXPECT_EQ(platform::ScanCodeFromSdl(sdl), code) << sdl;
}

}  // namespace
}  // namespace QUILO
