#include "app/frames.h"

#include "app/shell.h"
#include "config/options.h"
#include "core/codes.h"
#include "gfx/graphics.h"
#include "gfx/scene.h"
#include "menu/chat_box.h"
#include "menu/menu_manager.h"
#include "net/network.h"
#include "sound/sound_manager.h"

namespace QUILO {

namespace {

// The score panel's names: the players' own, "Computer (level)" for a seat the
// computer plays, none where the colour is all that is known.
void PassScoreboardNames(NetworkManager& n) {
  // A frame nobody sees shows no names: a headless match made the strings
  // of every computer seat anew each frame for nothing.
  if (!GetGraphicsManager().SpritesSeen()) return;
  std::string names[8];
  const bool inMatch = n.State() == HostPlaying || n.State() == ClientPlaying || n.State() == HostStarting ||
                       n.State() == ClientStarting;
  for (int k = 0; k < 8; ++k) {
    names[k] = n.SlotName(k);
    if (names[k].empty() && inMatch && k < n.PlayerCount() && n.SlotAddress(k) == 0) names[k] = ComputerSeatName(n);
  }
  SetScoreboardNames(names);
}

// The recording chosen on the RECORDINGS screen, set up as a match; false
// when it cannot be read after all (it stays on the list's screen).
bool StartChosenReplay(MenuManager& menu, MatchManager& match) {
  const std::string path = menu.replayRequested;
  menu.replayRequested.clear();
  Recording recording;
  const RecordingStatus s = ReadRecordingFile(path, recording, nullptr);
  const bool playable =
      s == RecordingStatus::Ok || (s == RecordingStatus::Truncated && recording.header.settings.arena != 0);
  if (!playable) return false;
  match.StartReplay(std::move(recording), true);
  return true;
}

}  // namespace

int32_t MenuPass(MenuManager& menu, MatchManager& match) {
  NetworkManager& net = match.Net();
  net.Receive();
  int32_t mode = menu.Frame();
  if (mode == kModeMatch) {
    // The player may have turned recording off or on since the last match.
    match.recordingsOn = CurrentOptions().recordings;
    match.SetUpMatch();
  }
  else if (!menu.replayRequested.empty() && StartChosenReplay(menu, match)) mode = kModeMatch;
  net.Update();
  RenderFrame();
  return mode;
}

int32_t MatchPass(MenuManager& menu, MatchManager& match) {
  NetworkManager& net = match.Net();
  net.Receive();
  const MatchPhase phase = match.Update();
  InputManager& in = menu.Input();
  if (phase != MatchPhase::Over) GameChat().Frame(net, in, ChatPlace::kMatch, nullptr, phase != MatchPhase::Running);
  else GameChat().Close(in);
  if (phase == MatchPhase::Over) {
    // The last frame of a match draws nothing: the next is the menu's.
    ShowMatchEnd(menu, match.Finish());
    return kModeMenu;
  }
  net.Update();
  PassScoreboardNames(net);
  RenderFrame();
  if (phase == MatchPhase::Running) match.AfterFrame();
  return kModeMatch;
}

void ShowMatchEnd(MenuManager& menu, const MatchEnd& end) {
  if (end.replay) {
    menu.ShowRecordings();
    return;
  }
  menu.shownLocalPlayer = end.localPlayer;
  if (IsWinnerCode(end.code)) {
    menu.ShowWinner(end.code, end.placing);
    FadeBackgroundToPlayer(end.code);
  } else if (end.code == kEndTimeUp || end.code == kEndNoPinball) {
    menu.ShowWinners(end.leaders, end.placing);
    FadeBackgroundToPlayer(end.leaders.size() == 1 ? end.leaders[0] : -1);
  } else {
    menu.placing = end.placing;
    menu.ShowMatchAborted(end.code);
    FadeBackgroundToPlayer(-1);
  }
  // A time-out's last second.
  if (end.code == kEndTimeUp) PlayCountdown(0);
}

}  // namespace QUILO
