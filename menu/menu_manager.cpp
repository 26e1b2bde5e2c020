#include "menu/menu_manager.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <string>

#include "core/codes.h"
#include "core/types.h"
#include "menu/menu_calls.h"
#include "menu/chat_box.h"
#include "menu/options_screen.h"
#include "sim/match/world.h"

namespace QUILO {
namespace {

// Widget ids the screens react to.
enum : int32_t {
  kCreateGame = 19,
  kJoinGame = 20,
  kCredits = 21,
  kQuitGame = 22,
  kOptions = 33,
  kNoButton = 38,
  kReturnToMenu = 39,
  kStartGame = 40,
  kJoinGame2 = 41,
  kArrowLeft = 42,
  kArrowRight = 43,
  kReturnToCreate = 46,
  kAdvancedSettings = 47,
  kPreviousGame = 51,
  kNextGame = 52,
  kLeaveGame = 53,
  kRecordings = 54,
};

constexpr ARGB kGrey = 0xFF7D7D7D;
constexpr ARGB kWhite = 0xFFFFFFFF;
// A line about what cannot be chosen, lighter than the background's grey.
constexpr ARGB kGreyText = 0xFFC8C8C8;
constexpr ARGB kBlackText = 0xFF000000;
// Screen fade colours carry alpha 0: the fade supplies it.
constexpr ARGB kFadeBlack = 0x00000000;
constexpr ARGB kFadeWhite = 0x00FFFFFF;

std::string Number(int32_t v) { return FormatPoints(v, false); }

constexpr const char* kCustomName = "Custom";
constexpr int32_t kSmallestText = 12;
constexpr ARGB kResultPlate = 0xE0141420;
// The setting the create screen's third pair of arrows steps.
constexpr const char* kLevelAction = "level";

}  // namespace

std::string PlayerLabel(NetworkManager& net, int32_t player) {
  const std::string name = net.SlotName(player);
  if (name.empty()) return PlayerColourName(player);
  return std::string(name).append(" (").append(PlayerColourName(player)).append(")");
}

const char* PlayerColourName(int32_t player) {
  static constexpr const char* kNames[8] = {"Red", "Green", "Blue", "Yellow", "Dark Grey", "Violet", "Cyan",
                                            "Brown"};
  return player >= 0 && player < 8 ? kNames[player] : "Nobody";
}

std::string TimeLimitText(uint32_t seconds) {
  const uint32_t m = seconds / 60, s = seconds % 60;
  // Seconds always in two digits: 180 reads 3:00, 210 reads 3:30.
  std::string text = Number(static_cast<int32_t>(m)) + ":";
  if (s < 10) text += "0";
  text += Number(static_cast<int32_t>(s));
  return text + " time limit";
}

void MenuManager::Init() {
  matchTypeCount = static_cast<uint8_t>(GetMatchTypeCount());
  widgets.screen = kScreenSplash;
  input_.Init();
  random.Seed(static_cast<uint32_t>(std::time(nullptr)));
  LoadMenuDescription(widgets);
  settings = GetMatchSettings(0, 6, 180, 0);
  ApplyOptions(CurrentOptions(), net_, input_);
  computerLevel = CurrentOptions().computerLevel;
}

int32_t MenuManager::Frame() {
  lastMouse = input_.MouseStateNow();
  lastKeys = input_.MenuKeysNow();
  // In a lobby (hosting on the create screens, or joined) the chat line
  // takes the keys first.
  const int32_t s = widgets.screen;
  const LobbyState lobby = net_.State();
  const bool inLobby = !transitionActive && !fadingOut &&
                       (((s == kScreenCreate || s == kScreenAdvanced) && lobby == Hosting) ||
                        (s == kScreenJoin && joinedSlot != 255 && lobby == Joined));
  if (inLobby) GameChat().Frame(net_, input_, ChatPlace::kLobby, &lastKeys);
  else GameChat().Close(input_);
  int32_t result = 0;
  startDelayMs = MenuStartDelayMs();
  const uint32_t d = startDelayMs;

  if (startingRequested) {
    startingRequested = 0;
    fadingOut = 1;
    StartScreenFade(3 * d / 4, true, kFadeBlack);
    startClock.Restart(3 * d / 4);
  }
  if (fadingOut && startClock.Elapsed() > 0) {
    fadingOut = 0;
    StartScreenFade(d / 4, false, kFadeBlack);
    result = 1;
  } else {
    result = RunScreen();
  }
  // A screen that has just opened has its focus from the first frame.
  if (!transitionActive) KeepFocusOnScreen(widgets);
  return result;
}

int32_t MenuManager::RunScreen() {
  const int32_t screen = widgets.screen;
  if (screen == kScreenSplash) {
    ScreenSplash();
    return 0;
  }
  if (screen == kScreenQuit) return 0;

  ShowSpiralBackground();
  int32_t result = 0;
  switch (screen) {
    case kScreenMain: ScreenMain(result); break;
    case kScreenCreate: ScreenCreate(); break;
    case kScreenAdvanced: ScreenAdvanced(); break;
    case kScreenWinner: ScreenWinner(); break;
    case kScreenCredits: ScreenCredits(); break;
    case kScreenOptions: ScreenOptions(); break;
    case kScreenRecordings: ScreenRecordings(); break;
    default: ScreenJoin(); break;
  }
  if (widgets.screen != kScreenQuit) DrawCursor(lastMouse);
  return result;
}

bool MenuManager::Transition(int32_t from, int32_t to, bool* first) {
  if (!transitionActive) {
    if (first) *first = true;
    transitionActive = true;
    DrawTransition(widgets, from, to);
    return false;
  }
  if (first) *first = false;
  DrawRisingButton(widgets);
  if (!DrawTransition(widgets, from, to)) return false;
  transitionActive = false;
  widgets.screen = to;
  return true;
}

// --- splash ---------------------------------------------------------------

bool MenuManager::RunSplash() {
  if (!splashClock) splashClock.emplace(3500u);
  ShowSplash(splashImage);
  if (splashClock->Elapsed() == 0) return false;

  struct Step {
    int32_t image, phase;
    int32_t fadeMs;  // -1: no fade
    bool toColour;
    ARGB colour;
    int32_t nextImage, nextPhase;
    uint32_t nextPeriod;
  };
  static constexpr Step kSteps[] = {
      {1, 2, 750, true, kFadeBlack, 1, 0, 1500},
      {1, 0, 750, false, kFadeBlack, 2, 1, 750},
      {2, 1, -1, false, 0, 2, 2, 3500},
      {2, 2, 750, true, kFadeBlack, 2, 0, 1500},
      {2, 0, 1500, false, kFadeBlack, 3, 1, 1500},
      {3, 1, -1, false, 0, 3, 2, 3500},
      {3, 2, 75, true, kFadeWhite, 3, 0, 75},
  };
  if (splashImage == 3 && splashPhase == 0) {
    StartScreenFade(750, false, kFadeWhite);
    return true;
  }
  for (const Step& s : kSteps) {
    if (s.image != splashImage || s.phase != splashPhase) continue;
    if (s.fadeMs >= 0) StartScreenFade(static_cast<uint32_t>(s.fadeMs), s.toColour, s.colour);
    splashImage = s.nextImage;
    splashPhase = s.nextPhase;
    splashClock->Restart(s.nextPeriod);
    return false;
  }
  return true;  // an unknown state ends the sequence rather than hanging on it
}

void MenuManager::ScreenSplash() {
  if (!lastKeys.select && !lastMouse.leftReleased) {
    if (RunSplash()) {
      FadeBackgroundTo(kGrey);
      widgets.screen = kScreenMain;
    }
    return;
  }
  FadeBackgroundTo(kGrey);
  StartScreenFade(0, false, kFadeBlack);
  widgets.screen = kScreenMain;
}

// --- main -----------------------------------------------------------------

void MenuManager::ScreenMain(int32_t& result) {
  // Back from the create screens, the lobby they announced closes.
  net_.StopHosting();
  auto games = net_.GetGameList();
  for (MenuButton& b : widgets.buttons) {
    if (b.screen != kScreenMain) continue;
    if (b.id == kJoinGame && games.empty()) b.state = Disabled;
    else if (b.state == Disabled) b.state = Normal;
  }
  if (quitAsked) {
    DrawWidgets(widgets);
    RunQuitQuestion(result);
    return;
  }
  // Join Game stays greyed while no game is heard; the line under it then
  // tells a silent network from one that hears no host.
  NoteGamesHeard(!games.empty());
  if (!transitionActive && games.empty()) QueueNoGamesLine(true);
  if (!transitionActive) lastActivated = UpdateWidgets(widgets, lastMouse, lastKeys, lastAction);

  bool first = false;
  switch (lastActivated) {
    case kCreateGame:
      if (!transitionActive) {
        settings.seed = static_cast<uint32_t>(random.Next());
        otherPlayers = 0;
        FadeBackgroundToPlayer(0);
      }
      Transition(kScreenMain, kScreenCreate, &first);
      break;
    case kJoinGame:
      if (Transition(kScreenMain, kScreenJoin, &first)) {
        games = net_.GetGameList();
        // A match in progress is joined only by choice: the player sees it
        // running first.
        if (games.size() == 1 && !GameRunning(games[0]) && GameJoinable(net_, games[0])) {
          net_.RequestJoin(GameHost(games[0]));
          selectedHost = GameHost(games[0]);
          SetJoinButtons(true);
        } else {
          selectedHost = 0;
          SetJoinButtons(false);
        }
        joinedSlot = 255;
      }
      break;
    case kCredits:
      Transition(kScreenMain, kScreenCredits, &first);
      break;
    case kOptions:
      if (!transitionActive) options.Enter();
      Transition(kScreenMain, kScreenOptions, &first);
      break;
    case kRecordings:
      Transition(kScreenMain, kScreenRecordings, &first);
      if (first) ReadRecordingList();
      break;
    case kQuitGame:
      quitAsked = true;
      quitYesFocused = false;
      questionMouse = lastMouse;
      break;
    default:
      break;
  }
}

void MenuManager::RunQuitQuestion(int32_t& result) {
  struct Answer {
    const char* text;
    int32_t x;
    bool yes;
  };
  static constexpr Answer kAnswers[] = {{"Yes", -90, true}, {"No", 90, false}};
  constexpr int32_t kAnswerY = -20, kHalfW = 70, kHalfH = 28;
  const bool mouseUsed = lastMouse.cursorX != questionMouse.cursorX || lastMouse.cursorY != questionMouse.cursorY ||
                         lastMouse.leftReleased != questionMouse.leftReleased;
  questionMouse = lastMouse;
  const Answer* clicked = nullptr;
  for (const Answer& a : kAnswers) {
    const bool inside = lastMouse.cursorX >= a.x - kHalfW && lastMouse.cursorX <= a.x + kHalfW &&
                        lastMouse.cursorY >= kAnswerY - kHalfH && lastMouse.cursorY <= kAnswerY + kHalfH;
    if (inside && mouseUsed) quitYesFocused = a.yes;
    if (inside && lastMouse.leftReleased) clicked = &a;
  }
  if (lastKeys.left || lastKeys.right || lastKeys.up || lastKeys.down) quitYesFocused = !quitYesFocused;
  bool answered = false, yes = false;
  if (clicked) {
    answered = true;
    yes = clicked->yes;
  } else if (lastKeys.back) {
    answered = true;
  } else if (lastKeys.select) {
    answered = true;
    yes = quitYesFocused;
  }
  if (answered) {
    quitAsked = false;
    if (yes) {
      widgets.screen = kScreenQuit;
      result = 2;
    }
    return;
  }
  QueuePlate(SpriteRect{-260, -70, 260, 110}, 0xE0000000);
  QueueCentredText(0, 55, "Quit QUILO?", 32, kWhite, 0);
  for (const Answer& a : kAnswers) {
    const bool focused = a.yes == quitYesFocused;
    if (focused) QueuePlate(SpriteRect{a.x - kHalfW, kAnswerY - kHalfH, a.x + kHalfW, kAnswerY + kHalfH}, 0xFF5A5A5A);
    QueueCentredText(a.x, kAnswerY, a.text, 24, focused ? 0xFFFFE040 : 0xFFB0B0B0, 0);
  }
}

void MenuManager::SetJoinButtons(bool joined, size_t games, bool joinable) {
  for (MenuButton& b : widgets.buttons) {
    if (b.screen != kScreenJoin) continue;
    if (b.id == kPreviousGame || b.id == kNextGame) {
      b.state = joined || games < 2 ? Disabled : Normal;
    } else if (b.id == kJoinGame2) {
      b.state = joined || games == 0 || !joinable ? Disabled : Normal;
    } else if (b.id == kLeaveGame) {
      b.state = joined ? Normal : Disabled;
    }
  }
}

// --- create and advanced --------------------------------------------------

void MenuManager::QueueCreateTexts(const MatchSettings& s, bool withLobbyTexts) {
  const char* arenaText = s.arena == 8   ? "Octagon 8-player Arena"
                          : s.arena == 6 ? "Hexagon 6-player Arena"
                                         : "Square 4-player Arena";
  QueueCentredText(0, -190, arenaText, 18, kWhite, 0);
  QueueCentredText(0, -241, TimeLimitText(s.timeLimit).c_str(), 15, kWhite, 0);
  const bool custom = s.matchType == CustomMatchType;
  // Values set one by one have no match type: the name says so, and the
  // description gives the values START GAME plays.
  if (custom) {
    // Smaller, to stay between the match type's arrows.
    const std::string name = std::string(kCustomName) + " (from " + GetMatchTypeName(customFrom) + ")";
    QueueCentredText(0, 60, name.c_str(), 16, kWhite, 0);
  } else {
    QueueCentredText(0, 60, GetMatchTypeName(s.matchType).c_str(), 24, kWhite, 0);
  }
  const std::vector<std::string> lines =
      custom ? std::vector<std::string>{Number(s.pointLimit) + " Points, " + Number(s.pinballs) + " Pinballs, " +
                                            Number(s.bumpers) + " Bumpers",
                                        Number(s.bombs) + " Bomb Gremlins, " + Number(s.boids) + " Boids, " +
                                            Number(s.trainWalls) + " Train Walls"}
             : GetMatchTypeDescription(s.matchType);
  for (size_t k = 0; k < lines.size(); ++k) {
    QueueText(-315, 5 - 25 * static_cast<int32_t>(k), lines[k].c_str(), 0, kWhite, 14);
  }
  if (!withLobbyTexts) return;
  std::string joined;
  if (otherPlayers == 0) joined = "No other players have joined.";
  else if (otherPlayers == 1) joined = "1 other player has joined.";
  else joined = Number(otherPlayers) + " other players have joined.";
  QueueText(-330, 150, joined.c_str(), 0, kWhite, 16);
  // Black on the dark spiral reads only on a light plate (the shadow gives
  // the glyphs an edge). Size 12 is the least the menus use for anything a
  // player must read.
  QueuePlate(SpriteRect{-336, 91, -330 + 49 * kSmallestText + 6, 128}, 0xD0D8D8E4);
  QueueTextWithLightShadow(-330, 112, "Wait for players to join, then press START GAME.", kBlackText, kSmallestText);
  QueueTextWithLightShadow(-330, 95, "Adjust settings below.", kBlackText, kSmallestText);
}

void MenuManager::QueueSlotList(int32_t players) {
  // Four to a row under the match's description, each in its player's
  // colour: who is in the lobby, and what the computer will play.
  NetworkManager& n = net_;
  const int32_t count = std::clamp(players, 0, 8);
  for (int32_t k = 0; k < count; ++k) {
    std::string name = n.SlotName(k);
    if (name.empty()) name = n.SlotIsComputer(k) ? ComputerSeatName(n) : PlayerColourName(k);
    const std::string text = std::to_string(k + 1).append(" ").append(name);
    // Ringed in light: some player colours are as dark as the spiral.
    QueueTextWithLightHalo(-480 + 240 * (k % 4), -110 - 25 * (k / 4), text.c_str(), PlayerColour(k), 11);
  }
}

void MenuManager::QueueAdvancedTexts() {
  QueueText(40, 10, (Number(settings.pointLimit) + " Points").c_str(), 0, kWhite, 12);
  QueueText(30, -70, (Number(settings.pinballs) + " Pinballs").c_str(), 0, kWhite, 12);
  QueueText(30, -110, (Number(settings.bumpers) + " Bumpers").c_str(), 0, kWhite, 12);
  QueueText(30, -240, (Number(settings.bombs) + " Bomb Gremlins").c_str(), 0, kWhite, 12);
  QueueText(30, -285, (Number(settings.boids) + " Boids").c_str(), 0, kWhite, 12);
  QueueText(30, -330, (Number(settings.trainWalls) + " Train Walls").c_str(), 0, kWhite, 12);
}

void MenuManager::QueueLevelTexts(uint8_t level) {
  QueueCentredText(380, 165, "Computer players", kSmallestText, kWhite, 0);
  QueueCentredText(380, 135, ComputerLevelName(level), 18, kWhite, 0);
}

void MenuManager::RunSettingWidgets() {
  lastActivated = UpdateWidgets(widgets, lastMouse, lastKeys, lastAction);
  DrawRisingButton(widgets);
  if ((lastActivated == kArrowLeft || lastActivated == kArrowRight) && lastAction == kLevelAction) {
    computerLevel = StepComputerLevel(computerLevel, lastActivated == kArrowRight);
    // The player's own choice, kept for the next time this player hosts.
    CurrentOptions().computerLevel = computerLevel;
    SaveCurrentOptions();
  } else if (lastActivated == kArrowLeft || lastActivated == kArrowRight) {
    AdjustMatchSetting(settings, lastAction,
                       lastActivated == kArrowRight ? AdjustDirection::Up : AdjustDirection::Down,
                       matchTypeCount);
  }
}

void MenuManager::AnnounceOrHold(std::optional<Stopwatch>& announce) {
  if (fadingOut) {
    // Once the match is on its way no button acts: a second START GAME
    // would restart the fade, and Return to Menu would leave a lobby whose
    // match is being set up.
    lastActivated = kNoButton;
    return;
  }
  if (!announce) announce.emplace(100u);
  if (announce->Elapsed() > 0) {
    announce->Restart();
    otherPlayers = net_.AnnounceLobby(settings);
  }
}

void MenuManager::ScreenCreate() {
  // Back from the advanced screen the values set there stay, as a custom
  // match: what the screen shows, the lobby announces and START GAME plays
  // are the same. A custom record from anywhere else (a game looked at on
  // the join screen, the last match) gives way to a match type.
  if (settings.matchType == CustomMatchType && !advancedVisited) settings.matchType = 2;
  if (!transitionActive) {
    const bool wasCustom = settings.matchType == CustomMatchType;
    RunSettingWidgets();
    // Stepping the match type leaves the custom values for the type's own.
    if (wasCustom && settings.matchType != CustomMatchType) advancedVisited = false;
    QueueCreateTexts(settings, true);
    QueueSlotList(settings.arena);
    QueueLevelTexts(computerLevel);
  }
  // The lobby tells the level with every announcement, and the host's
  // computer players play at it.
  if (!fadingOut) net_.SetComputerLevel(computerLevel);
  AnnounceOrHold(createAnnounce);

  bool first = false;
  switch (lastActivated) {
    case kStartGame:
      startingRequested = 1;
      if (!advancedVisited) {
        settings = GetMatchSettings(settings.matchType, settings.arena, settings.timeLimit, settings.seed);
        SetPlacing(1);
      }
      net_.SendStart(settings);
      advancedVisited = false;
      break;
    case kReturnToMenu:
      if (!transitionActive) {
        net_.LeaveLobby();
        FadeBackgroundTo(kGrey);
      }
      if (Transition(kScreenCreate, kScreenMain, &first)) FadeBackgroundTo(kGrey);
      break;
    case kAdvancedSettings:
      // A custom match goes back to the advanced screen with its values.
      if (!transitionActive && settings.matchType != CustomMatchType) {
        customFrom = settings.matchType;
        settings = GetMatchSettings(settings.matchType, settings.arena, settings.timeLimit, settings.seed);
      }
      advancedVisited = true;
      Transition(kScreenCreate, kScreenAdvanced, &first);
      break;
    default:
      break;
  }
}

void MenuManager::ScreenAdvanced() {
  settings.matchType = CustomMatchType;
  if (!transitionActive) RunSettingWidgets();
  AnnounceOrHold(advancedAnnounce);

  bool first = false;
  bool backToCreateEnded = false;
  switch (lastActivated) {
    case kReturnToCreate:
      backToCreateEnded = Transition(kScreenAdvanced, kScreenCreate, &first);
      // The create screen's heading is the button that first led to it.
      if (first) {
        for (int32_t i = 0; i < static_cast<int32_t>(widgets.buttons.size()); ++i)
          if (widgets.buttons[i].screen == kScreenMain && widgets.buttons[i].id == kCreateGame) widgets.risingButton = i;
      }
      break;
    case kReturnToMenu:
      if (!transitionActive) {
        net_.LeaveLobby();
        FadeBackgroundTo(kGrey);
      }
      if (Transition(kScreenAdvanced, kScreenMain, &first)) FadeBackgroundTo(kGrey);
      break;
    case kStartGame:
      startingRequested = 1;
      net_.SendStart(settings);
      SetPlacing(1);
      break;
    default:
      break;
  }
  if (!transitionActive || backToCreateEnded) QueueAdvancedTexts();
}

// --- join -----------------------------------------------------------------

void MenuManager::ScreenJoin() {
  // A machine looking for games hosts none.
  net_.StopHosting();
  auto games = net_.GetGameList();
  if (selectedHost == 0 && !games.empty()) selectedHost = GameHost(games[0]);
  NoteGamesHeard(!games.empty());
  if (!transitionActive) {
    DrawRisingButton(widgets);
    lastActivated = UpdateWidgets(widgets, lastMouse, lastKeys, lastAction);
  }

  if (lastActivated == kStartGame) {
    widgets.screen = kScreenMain;
    FadeBackgroundTo(kGrey);
  }
  if (joinedSlot == 255) {
    size_t index = 0;
    bool found = false;
    for (size_t i = 0; i < games.size(); ++i) {
      if (GameHost(games[i]) == selectedHost) {
        index = i;
        found = true;
        break;
      }
    }
    if (found && games.size() > 1) {
      if (lastActivated == kPreviousGame) {
        selectedHost = GameHost(games[index == 0 ? games.size() - 1 : index - 1]);
      } else if (lastActivated == kNextGame) {
        selectedHost = GameHost(games[(index + 1) % games.size()]);
      }
    }
    // With no game on the list there is nobody to ask.
    if (lastActivated == kJoinGame2 && selectedHost != 0) net_.RequestJoin(selectedHost);
    // A running game may be watched instead: no slot, no input.
    if (!transitionActive && found && GameRunning(games[index]) &&
        GameJoinable(net_, games[index]) && WatchKeyPressed(input_))
      net_.WatchMatch(selectedHost);
  } else if (lastActivated == kLeaveGame) {
    net_.LeaveLobby();
    joinedSlot = 255;
    this->OnJoinResult(255);
  }
  games = net_.GetGameList();
  const MatchSettings* found = nullptr;
  const GameListEntry* entry = nullptr;
  for (const auto& g : games) {
    if (GameHost(g) == selectedHost) {
      found = &GameSettings(g);
      entry = &g;
      break;
    }
  }
  // A game of another build's network is shown greyed, never joined.
  const bool joinable = !entry || GameJoinable(net_, *entry);
  SetJoinButtons(joinedSlot != 255, games.size(), joinable);
  const bool running = !fadingOut && entry && GameRunning(*entry) && joinedSlot == 255;
  if (!fadingOut && !found) {
    selectedHost = 0;
    joinedSlot = 255;
    if (!transitionActive && games.empty()) QueueNoGamesLine(false);
  } else {
    // The menu's settings follow the game on show, so a Create Game from
    // here begins with what the player was looking at.
    settings = fadingOut ? world_.settings : *found;
    const MatchSettings shown = settings;
    if (shown.matchType == CustomMatchType) {
      QueueCentredText(0, 60, "Game with Advanced Setup", 24, kWhite, 0);
      if (!joinable && !transitionActive) QueueText(-330, 150, GameNeedsText(*entry).c_str(), 0, kGreyText, 14);
      else if (running && !transitionActive) QueueRunningText(GameTimeLeftMs(*entry));
    } else if (!transitionActive) {
      QueueCreateTexts(shown, false);
      if (joinedSlot != 255 && !fadingOut) QueueSlotList(shown.arena);
      if (entry && entry->computerLevel < kComputerLevels) QueueLevelTexts(entry->computerLevel);
      if (!joinable) {
        QueueText(-330, 150, GameNeedsText(*entry).c_str(), 0, kGreyText, 14);
      } else if (joinedSlot == 255 && !net_.JoinRefusal().empty()) {
        QueueText(-330, 150, net_.JoinRefusal().c_str(), 0, kWhite, 14);
      } else if (running) {
        QueueRunningText(GameTimeLeftMs(*entry));
      } else {
        QueueText(-330, 150,
                  joinedSlot == 255 ? "To join this game, press Join Game." : " You have joined this game.",
                  0, kWhite, 14);
      }
    }
  }

  bool first = false;
  if (lastActivated == kReturnToMenu) {
    if (!transitionActive) net_.LeaveLobby();
    if (Transition(kScreenJoin, kScreenMain, &first)) FadeBackgroundTo(kGrey);
  }
}

void MenuManager::QueueRunningText(uint32_t timeLeftMs) {
  // Whole seconds rounded up, as the match clock shows them.
  const uint32_t s = timeLeftMs / 1000 + (timeLeftMs % 1000 != 0);
  std::string text = "Running, " + Number(static_cast<int32_t>(s / 60)) + ":";
  if (s % 60 < 10) text += "0";
  text += Number(static_cast<int32_t>(s % 60)) + " left. To join it, press Join Game; to watch it, W.";
  QueueText(-330, 150, text.c_str(), 0, kWhite, 14);
}

// A screen that stays empty cannot tell "no host" from "a network that
// hears none": after 3 s with no game, one line names what this machine
// listens on, refreshed each second as interfaces come and go.
void MenuManager::NoteGamesHeard(bool any) {
  // 3 s without a game heard: a game leaves the list 500 ms after its last
  // announcement, so the rest counts from the last frame that listed one.
  if (!noGamesClock) noGamesClock.emplace(3000u - 500u);
  if (any) noGamesClock->Restart();
}

void MenuManager::QueueNoGamesLine(bool onMainScreen) {
  if (!noGamesClock || noGamesClock->Elapsed() == 0) return;
  if (!interfacesClock || interfacesClock->Elapsed() > 0 || noGamesText.empty()) {
    if (!interfacesClock) interfacesClock.emplace(1000u);
    interfacesClock->Restart();
    noGamesText = NoGamesText(platform::ListeningInterfaces(MenuInterfaces()));
  }
  if (onMainScreen)
    QueueCentredText(0, -365, noGamesText.c_str(), 14, kWhite, 0);
  else
    QueueText(-330, 150, noGamesText.c_str(), 0, kWhite, 14);
}

std::string NoGamesText(const std::vector<platform::NetInterface>& listening) {
  if (listening.empty()) return "No games found: no network is up";
  // What fits the screen right of the game texts' left edge at size 14.
  constexpr size_t kRoom = 60;
  std::string text = "No games found on";
  for (size_t i = 0; i < listening.size(); ++i) {
    const platform::NetInterface& n = listening[i];
    const std::string one = (i ? ", " : " ") + n.name + " " + platform::DottedHost(n.address);
    const size_t left = listening.size() - i - 1;
    const std::string more = left ? ", and " + std::to_string(left) + " more" : "";
    if (i > 0 && text.size() + one.size() + more.size() > kRoom) {
      text += ", and " + std::to_string(listening.size() - i) + " more";
      break;
    }
    text += one;
  }
  return text;
}

// --- winner and credits ---------------------------------------------------

void MenuManager::ScreenWinner() {
  lastActivated = UpdateWidgets(widgets, lastMouse, lastKeys, lastAction);
  if (winners.empty() && shownEndCode == kEndLocalLeft) {
    QueueText(-172, 272, "You left the match", 0, 0x99000000, 32);
    QueueText(-175, 275, "You left the match", 0, 0xCCFFFFFF, 32);
    const std::string rank = "Your rank was " + Number(placing);
    QueueText(-172, 172, rank.c_str(), 0, 0x99000000, 32);
    QueueText(-175, 175, rank.c_str(), 0, 0xCCFFFFFF, 32);
    MarkScoreboard(shownLocalPlayer < 8 ? shownLocalPlayer : -1, 0);
  } else if (winners.empty()) {
    const char* reason = shownEndCode == kEndLostHost    ? "Lost contact with server"
                         : shownEndCode == kEndHostEnded ? "Server ended game early"
                                                         : "An unknown error occured";
    QueueText(-400, 50, reason, 0, 0x99000000, 32);
    QueueText(-403, 53, reason, 0, 0xCCFFFFFF, 32);
  } else {
    const char* heading = winners.size() == 1 ? "We have a winner" : "We have winners";
    QueueText(-172, 272, heading, 0, 0x99000000, 32);
    QueueText(-175, 275, heading, 0, 0xCCFFFFFF, 32);
    const std::string rank = "Your rank was " + Number(placing);
    QueueText(-172, 172, rank.c_str(), 0, 0x99000000, 32);
    QueueText(-175, 175, rank.c_str(), 0, 0xCCFFFFFF, 32);
    QueueResultMarks();
    if (!fireworks) fireworks.emplace(1000u);
    if (fireworks->Elapsed() > 0) {
      fireworks->Restart();
      EffectDesc e;
      e.x = static_cast<float>(random.Next() % 1000 - 500);
      e.y = static_cast<float>(random.Next() % 1000 - 500);
      e.durationMs = 5000.0f;
      e.size1 = 5.0f;
      e.size2 = 5.0f;
      e.spread = kTwoPi;
      e.particleCount = 200;
      e.speed = 2;
      e.tag = 0;
      e.kind = 2;
      // A lone winner's fireworks are in the winner's colour.
      if (winners.size() == 1 && winners[0] < 8) AddTintedEffect(e, PlayerColour(winners[0]));
      else AddEffect(e);
    }
  }
  if (lastActivated == kReturnToMenu) {
    ToggleScoreboard();
    widgets.screen = kScreenMain;
    FadeBackgroundTo(kGrey);
  }
}

void MenuManager::QueueResultMarks() {
  // Below the result: who won and who this machine played, each name in
  // its player's colour, ringed in light as the ground is the winner's
  // colour; and on the scoreboard the same rows labelled.
  // Names make the lines long: each is set as large as fits right of
  // the score panel (24 at most), and winners that do not fit one line at
  // a readable size stand one to a line.
  constexpr int32_t kLeft = -175, kRight = 505, kLargest = 24;
  auto fitted = [&](size_t chars) {
    return std::clamp<int32_t>((kRight - kLeft) / static_cast<int32_t>(std::max<size_t>(chars, 1)), 10, kLargest);
  };
  uint8_t winnerBits = 0;
  const std::string label = winners.size() == 1 ? "Winner: " : "Winners: ";
  std::vector<std::string> names;
  size_t oneLine = label.size();
  for (size_t i = 0; i < winners.size(); ++i) {
    if (winners[i] < 8) winnerBits = static_cast<uint8_t>(winnerBits | (1u << winners[i]));
    names.push_back(PlayerLabel(net_, winners[i]) + (i + 1 < winners.size() ? "," : ""));
    oneLine += names.back().size() + 1;
  }
  const bool together = fitted(oneLine) >= 16;
  // On a dark plate the names read whatever the ground's colour (the
  // winner's own): each in its player's colour, lightened as far as it takes.
  // The plate as tall as the lines and as wide as the widest of them.
  const int32_t lowest = 115 - 30 * (together ? 0 : static_cast<int32_t>(names.size())) - (shownLocalPlayer < 8 ? 40 : 0);
  int32_t widest = together ? fitted(oneLine) * static_cast<int32_t>(oneLine) : kLargest * static_cast<int32_t>(label.size());
  if (!together)
    for (const std::string& n : names) widest = std::max(widest, 24 + fitted(n.size() + 2) * static_cast<int32_t>(n.size()));
  if (shownLocalPlayer < 8) {
    const size_t chars = std::strlen("You played ") + PlayerLabel(net_, shownLocalPlayer).size();
    widest = std::max(widest, fitted(chars) * static_cast<int32_t>(chars));
  }
  QueuePlate(SpriteRect{-185, lowest - 13, std::min(kRight, kLeft + widest + 10), 148}, kResultPlate);
  int32_t y = 115;
  int32_t size = together ? fitted(oneLine) : kLargest;
  QueueText(kLeft + 2, y - 2, label.c_str(), 0, 0x99000000, size);
  QueueText(kLeft, y, label.c_str(), 0, 0xCCFFFFFF, size);
  int32_t x = kLeft + size * static_cast<int32_t>(label.size());
  for (size_t i = 0; i < names.size(); ++i) {
    if (!together) {
      y -= 30;
      x = kLeft + 24;
      size = fitted(names[i].size() + 2);
    }
    QueueText(x, y, names[i].c_str(), 0, ReadableTint(PlayerColour(winners[i]), kResultPlate), size);
    x += size * static_cast<int32_t>(names[i].size() + 1);
  }
  if (shownLocalPlayer < 8) {
    const std::string you = "You played ";
    const std::string who = PlayerLabel(net_, shownLocalPlayer);
    const int32_t s = fitted(you.size() + who.size());
    y -= 40;
    QueueText(kLeft + 2, y - 2, you.c_str(), 0, 0x99000000, s);
    QueueText(kLeft, y, you.c_str(), 0, 0xCCFFFFFF, s);
    QueueText(kLeft + s * static_cast<int32_t>(you.size()), y, who.c_str(), 0,
              ReadableTint(PlayerColour(shownLocalPlayer), kResultPlate), s);
  }
  MarkScoreboard(shownLocalPlayer < 8 ? shownLocalPlayer : -1, winnerBits);
}

void MenuManager::ScreenOptions() {
  if (transitionActive) {
    bool first = false;
    if (Transition(kScreenOptions, kScreenMain, &first)) FadeBackgroundTo(kGrey);
    return;
  }
  // The screen's own rows take the keys; the button only when it has the
  // focus, and nothing (not even Escape) while a key or a name is awaited.
  MenuKeys widgetKeys{};
  // The button looks chosen only while the focus is on its row.
  const MenuButton* back = FindButton(widgets, kScreenOptions, kReturnToMenu);
  const int32_t backIndex = back ? static_cast<int32_t>(back - widgets.buttons.data()) : -1;
  selectedWidget = options.Row() == OptionsScreen::kReturnRow ? backIndex : -1;
  if (options.KeysForWidgets()) widgetKeys = lastKeys;
  else if (!options.Capturing() && !options.EditingName()) widgetKeys.back = lastKeys.back;
  const MouseState widgetMouse = options.Capturing() || options.EditingName() ? MouseState{} : lastMouse;
  lastActivated = UpdateWidgets(widgets, widgetMouse, widgetKeys, lastAction);
  DrawRisingButton(widgets);
  if (options.Frame(lastKeys, lastMouse, lastActivated == kReturnToMenu)) {
    SaveCurrentOptions();
    bool first = false;
    Transition(kScreenOptions, kScreenMain, &first);
  }
}

void MenuManager::ScreenCredits() {
  if (!transitionActive) {
    lastActivated = UpdateWidgets(widgets, lastMouse, lastKeys, lastAction);
    DrawRisingButton(widgets);
  }
  if (lastActivated == kReturnToMenu) {
    if (!transitionActive) FadeBackgroundTo(kGrey);
    bool first = false;
    Transition(kScreenCredits, kScreenMain, &first);
  }
}

// --- events from the lobby and the match ----------------------------------

void MenuManager::OnJoinResult(uint8_t slot) {
  if (slot < 255) {
    if (selectedHost == 0) return;
    joinedSlot = slot;
    FadeBackgroundToPlayer(slot <= 7 ? slot : -1);
    return;
  }
  joinedSlot = 255;
  selectedHost = 0;
  FadeBackgroundToPlayer(-1);
}

void MenuManager::OnMatchStarting() {
  startingRequested = 1;
  settings = world_.settings;
  SetPlacing(1);
}

void MenuManager::ShowWinner(uint8_t player, uint8_t p) {
  widgets.screen = kScreenWinner;
  winners.assign(1, player);
  placing = p;
}

void MenuManager::ShowWinners(const std::vector<uint8_t>& list, uint8_t p) {
  widgets.screen = kScreenWinner;
  winners = list;
  placing = p;
  shownEndCode = kEndTimeUp;
}

void MenuManager::ShowMatchAborted(uint8_t code) {
  // A player who left sees the standings as they stood, as after any other
  // broken-off match.
  winners.clear();
  widgets.screen = kScreenWinner;
  shownEndCode = code;
}

}  // namespace QUILO
