// The RECORDINGS screen: this user's recorded matches, newest first, one
// line each (date, match type, arena, winner, length). Up and Down (or the
// pad, or the mouse) choose one, Return (A, a click on the chosen line)
// plays it; Escape or RETURN TO MENU goes back. The list is read when the
// screen opens, so a match just played is on it.
#include <algorithm>
#include <ctime>
#include <string>

#include "core/codes.h"
#include "menu/menu_calls.h"
#include "menu/menu_manager.h"

namespace QUILO {
namespace {

constexpr int32_t kRecordingsButton = 54;
constexpr int32_t kReturnToMenu = 39;
constexpr ARGB kWhite = 0xFFFFFFFF;
constexpr ARGB kGrey = 0xFF7D7D7D;
constexpr ARGB kLit = 0xFFFFD040;
constexpr ARGB kHeading = 0xFFB0C8FF;
constexpr ARGB kChosen = 0xFFC0A860;  // the chosen line while the focus is elsewhere
// The list's place on the screen: columns and rows.
constexpr int32_t kDateX = -480, kTypeX = -228, kArenaX = 2, kWinnerX = 128, kLengthX = 396;
constexpr int32_t kFirstRowY = 110, kRowHeight = 30, kRowsShown = 12;
constexpr int32_t kRowLeft = -450, kRowRight = 450;

std::string Clock(uint64_t ms) {
  const uint64_t s = ms / 1000;
  std::string text = std::to_string(s / 60) + ":";
  if (s % 60 < 10) text += "0";
  return text + std::to_string(s % 60);
}

std::string DateText(int64_t startedAt) {
  const std::time_t t = static_cast<std::time_t>(startedAt);
  std::tm tm{};
  localtime_r(&t, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &tm);
  return text;
}

// The line one recording gets; the player names, where the match had them.
RecordingLine LineOf(const std::string& path, const Recording& r, bool whole) {
  RecordingLine line;
  line.path = path;
  const RecordingHeader& h = r.header;
  const uint8_t n = h.settings.arena;
  line.date = DateText(h.startedAt);
  line.matchType = h.settings.matchType == CustomMatchType ? "Custom" : GetMatchTypeName(h.settings.matchType);
  line.arena = RecordedArenaName(n);
  line.length = Clock(r.totalMs);
  auto name = [&h](uint8_t seat) {
    return seat < h.seats.size() && !h.seats[seat].name.empty() ? h.seats[seat].name
                                                                  : std::string(PlayerColourName(seat));
  };
  if (!whole) {
    line.winner = "unfinished";
  } else if (IsWinnerCode(r.end.code)) {
    line.winner = name(r.end.code);
  } else if (r.end.code == kEndTimeUp || r.end.code == kEndNoPinball) {
    const int32_t best = *std::max_element(r.end.scores, r.end.scores + n);
    for (uint8_t k = 0; k < n; ++k)
      if (r.end.scores[k] == best) line.winner += (line.winner.empty() ? "" : ", ") + name(k);
  } else {
    line.winner = "broken off";
  }
  return line;
}

}  // namespace

const char* RecordedArenaName(uint8_t arena) {
  return arena == 8 ? "Octagon" : arena == 6 ? "Hexagon" : arena == 4 ? "Square" : "?";
}

void MenuManager::ReadRecordingList() {
  recordingLines.clear();
  for (const std::string& path : ListRecordings(recordingsFolder)) {
    Recording r;
    const RecordingStatus s = ReadRecordingFile(path, r, nullptr);
    // A match cut off by a crash can still be watched as far as it went.
    const bool whole = s == RecordingStatus::Ok;
    if ((whole || (s == RecordingStatus::Truncated && r.header.settings.arena != 0)) && r.steps > 0)
      recordingLines.push_back(LineOf(path, r, whole));
  }
  chosenRecording = 0;
  firstRecordingShown = 0;
  recordingListFocused = !recordingLines.empty();
}

void MenuManager::ScreenRecordings() {
  const int32_t count = static_cast<int32_t>(recordingLines.size());
  if (count == 0) recordingListFocused = false;
  MenuButton* back = FindButton(widgets, kScreenRecordings, kReturnToMenu);
  if (!transitionActive) {
    if (recordingListFocused) {
      // The list has the focus: the arrows and Return are its own, and the
      // button answers only the mouse and Escape.
      const bool inside = back && back->HitTest(lastMouse.cursorX, lastMouse.cursorY);
      if (back) back->state = inside ? (lastMouse.leftDown ? Pressed : Highlighted) : Normal;
      DrawWidgets(widgets);
      lastActivated = lastKeys.back || (inside && lastMouse.leftReleased) ? kReturnToMenu : NoWidget;
    } else {
      // On the button, Down goes back to the list.
      MenuKeys keys = lastKeys;
      const bool toList = keys.down && count > 0;
      keys.down = false;
      lastActivated = UpdateWidgets(widgets, lastMouse, keys, lastAction);
      if (toList) {
        recordingListFocused = true;
        lastKeys.down = false;
      }
    }
    DrawRisingButton(widgets);
  }
  if (lastActivated == kReturnToMenu) {
    if (!transitionActive) FadeBackgroundTo(kGrey);
    bool first = false;
    Transition(kScreenRecordings, kScreenMain, &first);
    return;
  }
  if (transitionActive) return;

  QueueText(kDateX, kFirstRowY + 40, "DATE", 0, kHeading, 16);
  QueueText(kTypeX, kFirstRowY + 40, "MATCH TYPE", 0, kHeading, 16);
  QueueText(kArenaX, kFirstRowY + 40, "ARENA", 0, kHeading, 16);
  QueueText(kWinnerX, kFirstRowY + 40, "WINNER", 0, kHeading, 16);
  QueueText(kLengthX, kFirstRowY + 40, "LENGTH", 0, kHeading, 16);
  if (count == 0) {
    QueueCentredText(0, kFirstRowY - 40, "No recordings yet: every match you play is kept here.", 16, kWhite, 0);
    return;
  }
  bool play = false;
  if (recordingListFocused) {
    if (lastKeys.down) chosenRecording = std::min(chosenRecording + 1, count - 1);
    // Up from the first line goes to the button above the list.
    if (lastKeys.up && chosenRecording == 0 && back) {
      recordingListFocused = false;
      selectedWidget = static_cast<int32_t>(back - widgets.buttons.data());
    }
    if (lastKeys.up) chosenRecording = std::max(chosenRecording - 1, 0);
    if (lastKeys.right) chosenRecording = std::min(chosenRecording + kRowsShown, count - 1);
    if (lastKeys.left) chosenRecording = std::max(chosenRecording - kRowsShown, 0);
    play = lastKeys.select;
  }
  // The mouse chooses the line it is over; a click on it plays it.
  const int32_t my = lastMouse.cursorY;
  if (lastMouse.cursorX >= kRowLeft && lastMouse.cursorX <= kRowRight && my <= kFirstRowY + kRowHeight / 2 &&
      my > kFirstRowY + kRowHeight / 2 - kRowsShown * kRowHeight) {
    const int32_t row = firstRecordingShown + (kFirstRowY + kRowHeight / 2 - my) / kRowHeight;
    if (row < count) {
      const bool moved = lastMouse.cursorX != lastRecordingMouseX || my != lastRecordingMouseY;
      if (moved || lastMouse.leftReleased) {
        chosenRecording = row;
        recordingListFocused = true;
      }
      if (lastMouse.leftReleased) play = true;
    }
  }
  lastRecordingMouseX = lastMouse.cursorX;
  lastRecordingMouseY = my;
  if (chosenRecording < firstRecordingShown) firstRecordingShown = chosenRecording;
  if (chosenRecording >= firstRecordingShown + kRowsShown) firstRecordingShown = chosenRecording - kRowsShown + 1;

  for (int32_t i = firstRecordingShown; i < count && i < firstRecordingShown + kRowsShown; ++i) {
    const RecordingLine& line = recordingLines[static_cast<size_t>(i)];
    const int32_t y = kFirstRowY - (i - firstRecordingShown) * kRowHeight;
    const ARGB c = i != chosenRecording ? kWhite : recordingListFocused ? kLit : kChosen;
    QueueText(kDateX, y, line.date.c_str(), 0, c, 14);
    QueueText(kTypeX, y, line.matchType.c_str(), 0, c, 14);
    QueueText(kArenaX, y, line.arena.c_str(), 0, c, 14);
    QueueText(kWinnerX, y, line.winner.c_str(), 0, c, 14);
    QueueText(kLengthX, y, line.length.c_str(), 0, c, 14);
  }
  const std::string where = std::to_string(chosenRecording + 1) + " of " + std::to_string(count) +
                            ": Return plays the chosen match, Escape goes back";
  QueueCentredText(0, kFirstRowY - kRowsShown * kRowHeight - 10, where.c_str(), 12, kWhite, 0);
  if (play) replayRequested = recordingLines[static_cast<size_t>(chosenRecording)].path;
}

void MenuManager::ShowRecordings() {
  widgets.screen = kScreenRecordings;
  // The heading shows the button that led here, as when it was chosen.
  if (MenuButton* b = FindButton(widgets, kScreenMain, kRecordingsButton))
    widgets.risingButton = static_cast<int32_t>(b - widgets.buttons.data());
  FadeBackgroundTo(kGrey);
  ToggleScoreboard();
  ReadRecordingList();
}

}  // namespace QUILO
