#pragma once
// The menu: mode 0 of the main loop. Splash sequence, main, create,
// advanced create, join, winner, credits and quit screens, with the network
// lobby running underneath: the create screens host, the join screen joins,
// and a match starts on every machine when the host's Start is handled.
//
// The shell runs the frame around the menu's (the network's receive before
// it, the network update and the render after it), sets the match up when
// Frame answers 1, and shows a finished match's result here (ShowWinner,
// ShowWinners, ShowMatchAborted).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "config/computer_level.h"
#include "config/match_settings.h"
#include "config/recording.h"
#include "core/random.h"
#include "core/stopwatch.h"
#include "menu/menu_widgets.h"
#include "menu/options_screen.h"
#include "platform/udp.h"

namespace QUILO {

struct MatchWorld;

// One line of the RECORDINGS screen.
struct RecordingLine {
  std::string path;
  std::string date, matchType, arena, winner, length;
};

class MenuManager {
 public:
  // The game's is made by the shell (app/main.cpp) and handed to what needs
  // it; tests make their own. The world is the match it shows (a starting
  // or fading match's settings come from it); the network object is the
  // lobby its screens work; the input manager is what its screens read.
  MenuManager(const MatchWorld& world, NetworkManager& net, InputManager& input)
      : options(net, input), world_(world), net_(net), input_(input) {}
  MenuManager(const MenuManager&) = delete;
  MenuManager& operator=(const MenuManager&) = delete;
  NetworkManager& Net() { return net_; }
  InputManager& Input() { return input_; }

  void Init();
  int32_t Frame();

  void OnJoinResult(uint8_t slot);
  void OnMatchStarting();
  void ShowWinner(uint8_t player, uint8_t placing);
  void ShowWinners(const std::vector<uint8_t>& list, uint8_t placing);
  void ShowMatchAborted(uint8_t code);
  // Back from watching a recording: the list again.
  void ShowRecordings();

  // Where the RECORDINGS screen looks (empty: it lists none).
  std::string recordingsFolder;
  // The recording the viewer chose to watch; the shell takes it from here.
  std::string replayRequested;
  std::vector<RecordingLine> recordingLines;
  int32_t chosenRecording = 0;
  int32_t firstRecordingShown = 0;

  MenuWidgets widgets;

  // The fields the screens use, in their design order (screen lives in widgets).
  // The new game's seed and the winner screen's fireworks: the menu's own
  // stream, seeded from the time of day.
  RandomStream random;
  uint8_t matchTypeCount = 0;
  uint8_t startingRequested = 0;
  uint8_t fadingOut = 0;
  Stopwatch startClock;
  uint8_t otherPlayers = 0;
  // The level of the computer players this machine's lobbies get.
  uint8_t computerLevel = kDefaultComputerLevel;
  std::vector<uint8_t> winners;
  uint8_t placing = 1;
  uint8_t shownEndCode = 0;
  MatchSettings settings;
  uint32_t selectedHost = 0;
  uint8_t joinedSlot = 255;
  // The player this machine held in the match whose result is shown (255:
  // none known); set by the shell with the result.
  uint8_t shownLocalPlayer = 255;

  // This frame's input, read once at the start of the frame.
  MouseState lastMouse{};
  MenuKeys lastKeys{};
  std::string lastAction = "none";

  int32_t lastActivated = -1;
  bool transitionActive = false;
  bool advancedVisited = false;
  // The match type a custom set-up started from, named beside "Custom".
  uint8_t customFrom = 0;

  // QUIT GAME asks first; the answer that is focused when it opens is No.
  bool quitAsked = false;
  bool quitYesFocused = false;

  // Splash state: image 1, phase 2 at first; its stopwatch starts on first use.
  int32_t splashImage = 1;
  int32_t splashPhase = 2;

  OptionsScreen options;

 private:
  const MatchWorld& world_;
  NetworkManager& net_;
  InputManager& input_;

  int32_t RunScreen();
  void ScreenSplash();
  void ScreenMain(int32_t& result);
  void ScreenCreate();
  void ScreenAdvanced();
  void ScreenJoin();
  void ScreenWinner();
  void ScreenCredits();
  void ScreenRecordings();
  void ReadRecordingList();
  int32_t lastRecordingMouseX = 0, lastRecordingMouseY = 0;
  bool recordingListFocused = false;
  void ScreenOptions();

  bool RunSplash();
  // "Quit QUILO?" over the main screen: the arrows move between Yes and No,
  // Return or a click answers, Escape means No.
  void RunQuitQuestion(int32_t& result);
  MouseState questionMouse{};
  // The create and advanced screens: widgets and their setting arrows, then
  // the lobby announced every 100 ms on the screen's own stopwatch.
  void RunSettingWidgets();
  void AnnounceOrHold(std::optional<Stopwatch>& announce);
  // One frame of the slide a -> b; `first` says whether this is the frame
  // the button was activated. Returns true on the frame the slide ends.
  bool Transition(int32_t from, int32_t to, bool* first);
  void QueueCreateTexts(const MatchSettings& s, bool withLobbyTexts);
  // The join screen's line for a match in progress, instead of the hint.
  void QueueRunningText(uint32_t timeLeftMs);
  // "Computer players" over the level's name, right of the lobby's lines.
  void QueueLevelTexts(uint8_t level);
  void QueueAdvancedTexts();
  // The lobby's slots by name (create screen, and the join screen once joined).
  void QueueSlotList(int32_t players);
  void QueueResultMarks();
  // While joined only Leave works; otherwise browsing needs two games and
  // joining one heard.
  void SetJoinButtons(bool joined, size_t games = 2, bool joinable = true);
  // Counts the 3 s without a game heard, on whichever screen lists games.
  void NoteGamesHeard(bool any);
  // Left-aligned with the join screen's texts, or centred under the main
  // screen's buttons.
  void QueueNoGamesLine(bool onMainScreen);

  // Each starts on its first use, not with the menu.
  std::optional<Stopwatch> createAnnounce;
  std::optional<Stopwatch> advancedAnnounce;
  std::optional<Stopwatch> fireworks;
  std::optional<Stopwatch> splashClock;
  std::optional<Stopwatch> noGamesClock;
  std::optional<Stopwatch> interfacesClock;
  std::string noGamesText;
  uint32_t startDelayMs = 0;
};

// "Square", "Hexagon" or "Octagon".
const char* RecordedArenaName(uint8_t arena);

// "m:ss time limit" for a limit in seconds.
std::string TimeLimitText(uint32_t seconds);
// "Red", "Green", ... for players 0-7, in the colour order of the palette.
const char* PlayerColourName(int32_t player);
// "Ana (Red)" for a player whose name is known, else the colour's name.
std::string PlayerLabel(NetworkManager& net, int32_t player);

// The line when no game is heard: "No games found on eth0 10.0.0.5, wlan0
// 192.168.1.7", as many interfaces as fit. The font has no slash, so the
// prefix lengths are left out rather than shown as a gap.
std::string NoGamesText(const std::vector<platform::NetInterface>& listening);

}  // namespace QUILO
