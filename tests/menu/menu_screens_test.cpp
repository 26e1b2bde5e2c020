#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/frames.h"
#include "gfx/graphics.h"
#include "gfx/scene.h"
#include "gfx/text.h"
#include "config/match_settings.h"
#include "config/game_config.h"
#include "config/match_types.h"
#include "core/bytes.h"
#include "gfx/graphics.h"
#include "gfx/scene.h"
#include "input/input_manager.h"
#include "match/match_manager.h"
#include "menu/menu_manager.h"
#include "sim/match/world.h"
#include "net/network.h"
#include "net/wire.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/input.h"
#include "platform/udp.h"
#include "platform/window.h"

namespace QUILO {
namespace {

// A small layout: the four main buttons in a column, the create screen's
// arrows and its three buttons, the join screen's five.
constexpr const char* kLayout =
    "button 0 100 312 90 -900 100 -900 100 none main buttonCreateGame ; "
    "button 0 0 312 90 -900 0 -900 0 none main buttonJoinGame ; "
    "button 0 -100 312 90 -900 -100 -900 -100 none main buttonCredits ; "
    "button 0 -200 312 90 -900 -200 -900 -200 none main buttonQuitGame ; "
    "button -260 -231 48 48 -900 -231 -900 -231 timelimit create buttonArrowLeft ; "
    "button 260 -231 48 48 900 -231 900 -231 timelimit create buttonArrowRight ; "
    "button -340 -320 177 96 -340 -700 -340 -700 none create buttonReturnToMenu ; "
    "button 340 -320 207 128 340 -700 340 -700 none create buttonStartGame ; "
    "button -400 -120 207 128 -900 -120 -900 -120 none join buttonPreviousGame ; "
    "button 400 -120 207 128 900 -120 900 -120 none join buttonNextGame ; "
    "button -340 -320 177 96 -340 -700 -340 -700 none join buttonReturnToMenu ; "
    "button 0 -320 207 128 0 -700 0 -700 none join buttonJoinGame2 ; "
    "button 340 -320 207 128 340 -700 340 -700 none join buttonLeaveGame d";

constexpr uint32_t FakeHost(uint8_t last) { return platform::MakeHost(10, 0, 0, last); }

// What this machine sent, by message type and destination.
struct Sent {
  uint8_t type;
  uint32_t to;
  uint32_t sequence;
  std::vector<uint8_t> payload;
};
std::vector<Sent> g_sent;

// The shipped match types, once.
void LoadShippedMatchTypes() {
  auto& types = GetGameConfig().matchTypes;
  if (types.empty()) ReadMatchTypesFile(QUILO_CONTENT_DIR "/Bin/MatchTypes.cfg", types);
}

// The real menu on the headless backends and the virtual clock, with the
// game's one network object wired to a tap instead of sockets. Other
// machines exist only as Announce datagrams handed to its transport.
class MenuScreensTest : public ::testing::Test {
 protected:
  // The match the menu hands a started game to (never started up here).
  MatchWorld world_;
  NetworkManager net_;
  InputManager input_;
  MenuManager menu_{world_, net_, input_};
  MatchManager match_{world_, net_, input_};
  void SetUp() override {
    platform::SetBackend(platform::Backend::Headless);
    platform::UdpSetDisabled(true);
    // Time only moves forwards from test to test, so that what an earlier
    // test started (a game's expiry, a resend) is over rather than ahead.
    static int64_t start = 0;
    start += 1000000;
    platform::UseVirtualClock(start);
    platform::ResetInputDevices();
    input_.Init();
    g_sent.clear();
    net_.GetTransport().SetTap([](uint32_t to, const uint8_t* d, size_t n) {
      SplitDatagram(d, n, 0, [&](const NetMessage& m) { g_sent.push_back({m.type, to, m.sequence, std::vector<uint8_t>(m.payload, m.payload + m.length)}); });
    });
    net_.LeaveLobby();
    ForgetFakeHosts();
    // Games heard by an earlier test fall silent and leave the list.
    platform::AdvanceVirtualClock(1000);
    net_.GetGameList();

    MenuManager& m = Menu();
    ParseMenuDescription(m.widgets, kLayout);
    m.widgets.screen = kScreenMain;
    m.transitionActive = false;
    m.lastActivated = -1;
    m.startingRequested = 0;
    m.fadingOut = 0;
    m.selectedHost = 0;
    m.joinedSlot = 255;
    m.winners.clear();
    m.settings = GetMatchSettings(0, 6, 180, 0);
    selectedWidget = 0;
    Frame();  // the engine's first call only stores the mouse
  }
  void TearDown() override {
    ForgetFakeHosts();
    net_.GetTransport().SetTap(nullptr);
    platform::ResetInputDevices();
    platform::UseRealClock();
  }

  MenuManager& Menu() { return menu_; }
  // The menu as the advanced screen leaves it on its way back to the
  // create screen: match type 1's values with 21 pinballs and 35 boids.
  MenuManager& BackFromAdvanced() {
    LoadShippedMatchTypes();
    EXPECT_GE(GetMatchTypeCount(), 3);
    MenuManager& m = Menu();
    m.matchTypeCount = static_cast<uint8_t>(GetMatchTypeCount());
    m.settings = GetMatchSettings(1, 6, 180, 77);
    m.settings.matchType = CustomMatchType;
    m.settings.pinballs = 21;
    m.settings.boids = 35;
    m.advancedVisited = true;
    m.customFrom = 1;
    m.widgets.screen = kScreenCreate;
    return m;
  }
  // No resend to a fake host outlives its test.
  void ForgetFakeHosts() {
    for (uint8_t last = 1; last < 10; ++last) net_.GetTransport().RemovePeer(FakeHost(last));
  }

  // One 16 ms frame; the fake hosts announce before it.
  int32_t Frame() {
    for (size_t i = 0; i < hosts.size(); ++i) Announce(hosts[i], static_cast<uint8_t>(4 + 2 * (i % 3)));
    const int32_t r = MenuPass(menu_, match_);
    platform::AdvanceVirtualClock(16);
    return r;
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Frame();
  }
  void Key(uint8_t code) {
    platform::InjectKey(code, true);
    Frame();
    platform::InjectKey(code, false);
    Frame();
  }
  // Select the button with this id on the current screen and press Return;
  // then let any slide finish.
  void Press(int32_t id) {
    const auto& buttons = Menu().widgets.buttons;
    for (size_t i = 0; i < buttons.size(); ++i)
      if (buttons[i].id == id && buttons[i].screen == Menu().widgets.screen) selectedWidget = static_cast<int32_t>(i);
    Key(platform::key::kReturn);
    for (int i = 0; i < 120 && Menu().transitionActive; ++i) Frame();
  }
  void Announce(uint32_t host, uint8_t arena) {
    NetMessage m;
    m.type = msg::Announce;
    m.length = 7;
    m.payload[0] = 0;
    m.payload[1] = 0;
    m.payload[2] = arena;
    PutU32(m.payload + 3, 180);
    Datagram d;
    AppendMessage(d, m);
    net_.GetTransport().InjectDatagram(host, d.data, d.length);
  }
  // First sendings only: a reliable message goes out again on every flush
  // until it is acknowledged, and nobody acknowledges here.
  static int SentCount(uint8_t type, uint32_t to = kAnyone) {
    int n = 0;
    for (size_t i = 0; i < g_sent.size(); ++i) {
      const Sent& s = g_sent[i];
      if (s.type != type || (to != kAnyone && s.to != to)) continue;
      bool again = false;
      for (size_t j = 0; j < i && IsReliable(type); ++j)
        again = again || (g_sent[j].type == type && g_sent[j].to == s.to && g_sent[j].sequence == s.sequence);
      n += !again;
    }
    return n;
  }
  static constexpr uint32_t kAnyone = 0xFFFFFFFEu;
  MenuButton& Button(int32_t screen, int32_t id) {
    MenuButton* b = FindButton(Menu().widgets, screen, id);
    EXPECT_NE(b, nullptr);
    return *b;
  }

  std::vector<uint32_t> hosts;
};

TEST_F(MenuScreensTest, JoinGameIsDisabledAndUnreachableWithoutGames) {
  Frame();
  EXPECT_EQ(Button(kScreenMain, 20).state, Disabled);
  // Down from Create Game passes the greyed Join Game over, to Credits.
  selectedWidget = 0;
  Key(platform::key::kDown);
  EXPECT_EQ(Menu().widgets.buttons[selectedWidget].id, 21);
  EXPECT_EQ(Button(kScreenMain, 20).state, Disabled);

  hosts = {FakeHost(5)};
  Frames(2);
  EXPECT_EQ(Button(kScreenMain, 20).state, Normal);
}

TEST_F(MenuScreensTest, EnteringTheJoinScreenWithOneGameJoinsWithoutAClick) {
  hosts = {FakeHost(5)};
  Frames(2);
  Press(20);
  ASSERT_EQ(Menu().widgets.screen, kScreenJoin);
  EXPECT_EQ(Menu().selectedHost, FakeHost(5));
  Frames(2);
  EXPECT_EQ(SentCount(msg::JoinRequest, FakeHost(5)), 1);
}

TEST_F(MenuScreensTest, ThreeGamesNextAndPreviousWrapAround) {
  hosts = {FakeHost(5), FakeHost(6), FakeHost(7)};
  Frames(2);
  Press(20);
  ASSERT_EQ(Menu().widgets.screen, kScreenJoin);
  Frame();
  EXPECT_EQ(SentCount(msg::JoinRequest), 0);  // more than one game: the player chooses
  EXPECT_EQ(Menu().selectedHost, FakeHost(5));
  struct Step {
    int32_t button;
    uint32_t host;
  };
  for (Step s : {Step{52, FakeHost(6)}, Step{52, FakeHost(7)}, Step{52, FakeHost(5)}, Step{51, FakeHost(7)},
                 Step{51, FakeHost(6)}}) {
    Press(s.button);
    EXPECT_EQ(Menu().selectedHost, s.host) << "after button " << s.button;
  }
  Press(41);
  EXPECT_EQ(SentCount(msg::JoinRequest, FakeHost(6)), 1);
}

// The texts of one menu frame, read before the render empties the queue.
std::vector<std::string> FrameTexts(MenuManager& menu) {
  menu.Net().Receive();
  menu.Frame();
  std::vector<std::string> texts;
  for (const TextRecord& t : GetGraphicsManager().textQueue) texts.push_back(t.text);
  menu.Net().Update();
  RenderFrame();
  platform::AdvanceVirtualClock(16);
  return texts;
}

bool SaysNoGames(const std::vector<std::string>& texts) {
  for (const std::string& t : texts)
    if (t.rfind("No games found", 0) == 0) return true;
  return false;
}

TEST_F(MenuScreensTest, TheJoinScreenSaysSoWhenNoGameIsHeardForThreeSeconds) {
  hosts = {FakeHost(5)};
  Frames(2);
  Press(20);
  ASSERT_EQ(Menu().widgets.screen, kScreenJoin);
  EXPECT_FALSE(SaysNoGames(FrameTexts(Menu())));
  hosts.clear();  // the host falls silent; its game leaves the list after 500 ms
  bool early = false;
  for (int ms = 0; ms < 2900; ms += 16) early = early || SaysNoGames(FrameTexts(Menu()));
  EXPECT_FALSE(early) << "nothing before 3 s without a game";
  bool said = false;
  for (int ms = 0; ms < 300 && !said; ms += 16) said = SaysNoGames(FrameTexts(Menu()));
  EXPECT_TRUE(said);
  // Sockets are off in this test, so the machine listens nowhere.
  const auto texts = FrameTexts(Menu());
  EXPECT_NE(std::find(texts.begin(), texts.end(), "No games found: no network is up"), texts.end());
  hosts = {FakeHost(6)};  // a game comes back: the line goes at once
  Frame();
  EXPECT_FALSE(SaysNoGames(FrameTexts(Menu())));
}

// Join Game is greyed there, so the main screen is where a player without
// a game first looks.
TEST_F(MenuScreensTest, TheMainScreenSaysSoUnderAGreyedJoinGame) {
  Frames(2);
  ASSERT_EQ(Menu().widgets.screen, kScreenMain);
  bool early = false;
  for (int ms = 0; ms < 2400; ms += 16) early = early || SaysNoGames(FrameTexts(Menu()));
  EXPECT_FALSE(early) << "nothing before 3 s without a game";
  bool said = false;
  for (int ms = 0; ms < 300 && !said; ms += 16) said = SaysNoGames(FrameTexts(Menu()));
  EXPECT_TRUE(said);
  hosts = {FakeHost(6)};  // a game is heard: Join Game lights and the line goes
  Frame();
  EXPECT_FALSE(SaysNoGames(FrameTexts(Menu())));
}

TEST(NoGamesTextTest, NamesTheInterfacesThatFit) {
  auto iface = [](const char* name, uint32_t address, uint32_t mask) {
    platform::NetInterface n;
    n.name = name;
    n.address = address;
    n.netmask = mask;
    n.up = true;
    return n;
  };
  const uint32_t m24 = platform::MakeHost(255, 255, 255, 0), m16 = platform::MakeHost(255, 255, 0, 0);
  const auto eth0 = iface("eth0", platform::MakeHost(10, 0, 0, 5), m24);
  const auto wlan0 = iface("wlan0", platform::MakeHost(192, 168, 1, 7), m24);
  const auto tun0 = iface("tun0", platform::MakeHost(172, 16, 4, 2), m16);
  struct Case {
    std::vector<platform::NetInterface> list;
    const char* text;
  };
  const Case cases[] = {
      {{}, "No games found: no network is up"},
      {{eth0}, "No games found on eth0 10.0.0.5"},
      {{eth0, wlan0}, "No games found on eth0 10.0.0.5, wlan0 192.168.1.7"},
      // No more than the screen holds right of the texts' left edge.
      {{eth0, wlan0, tun0}, "No games found on eth0 10.0.0.5, and 2 more"},
      {{tun0, iface("br1", platform::MakeHost(1, 2, 3, 4), platform::MakeHost(255, 255, 255, 255))},
       "No games found on tun0 172.16.4.2, br1 1.2.3.4"},
  };
  for (const Case& c : cases) EXPECT_EQ(NoGamesText(c.list), c.text);
}

TEST_F(MenuScreensTest, JoinWithNoGameAsksNobody) {
  Menu().widgets.screen = kScreenJoin;
  Frame();
  Press(41);
  EXPECT_EQ(SentCount(msg::JoinRequest), 0);
}

TEST_F(MenuScreensTest, TimeLimitTexts) {
  struct Case {
    uint32_t seconds;
    const char* text;
  };
  for (Case c : {Case{180, "3:00 time limit"}, Case{210, "3:30 time limit"}, Case{300, "5:00 time limit"},
                 Case{30, "0:30 time limit"}, Case{600, "10:00 time limit"}}) {
    EXPECT_EQ(TimeLimitText(c.seconds), c.text);
  }
}

TEST_F(MenuScreensTest, TheCreateScreenAnnouncesEveryTenthOfASecond) {
  Press(19);
  ASSERT_EQ(Menu().widgets.screen, kScreenCreate);
  g_sent.clear();
  Frames(63);  // about a second
  const int announces = SentCount(msg::Announce);
  EXPECT_GE(announces, 8);
  EXPECT_LE(announces, 11);
  // The time arrows change the limit in whole steps that the text shows.
  const uint32_t before = Menu().settings.timeLimit;
  Press(42);
  EXPECT_LT(Menu().settings.timeLimit, before);
  // Back to the main screen: the lobby closes.
  Press(39);
  EXPECT_EQ(Menu().widgets.screen, kScreenMain);
  g_sent.clear();
  Frames(20);
  EXPECT_EQ(SentCount(msg::Announce), 0);
}

TEST_F(MenuScreensTest, HowAMatchEndsDecidesTheScreen) {
  struct Case {
    uint8_t code;
    int32_t screen;
  };
  for (Case c : {Case{101, kScreenWinner}, Case{100, kScreenWinner}, Case{102, kScreenWinner}}) {
    Menu().widgets.screen = kScreenCreate;
    Menu().winners = {3};
    Menu().ShowMatchAborted(c.code);
    EXPECT_EQ(Menu().widgets.screen, c.screen) << int(c.code);
    EXPECT_TRUE(Menu().winners.empty());
    // The main screen comes straight up: its buttons answer on the next frame.
    Frame();
    EXPECT_EQ(Menu().widgets.screen, c.screen) << int(c.code);
  }
  Menu().ShowWinners({1, 2}, 2);
  EXPECT_EQ(Menu().widgets.screen, kScreenWinner);
  EXPECT_EQ(Menu().shownEndCode, kEndTimeUp);
}

// The settings the lobby hands the match when this machine's own Start is
// handled: what START GAME plays.
struct StartCatcher {
  explicit StartCatcher(NetworkManager& net) : net_(net) {
    net_.Hooks().setCurrentMatchSettings = [this](const MatchSettings& s) {
      played = s;
      ++starts;
    };
  }
  ~StartCatcher() { net_.Hooks().setCurrentMatchSettings = nullptr; }
  NetworkManager& net_;
  MatchSettings played;
  int starts = 0;
};

const Sent* LastSent(uint8_t type) {
  for (auto i = g_sent.rbegin(); i != g_sent.rend(); ++i)
    if (i->type == type) return &*i;
  return nullptr;
}

// The texts one run of the menu queued, taken from the queue.
std::vector<TextRecord> TakeTexts() {
  GraphicsManager& gm = GetGraphicsManager();
  std::vector<TextRecord> texts = gm.textQueue;
  gm.textQueue.clear();
  gm.queuedTexts = 0;
  return texts;
}

const TextRecord* FindText(const std::vector<TextRecord>& texts, const std::string& text) {
  for (const TextRecord& t : texts)
    if (t.text == text) return &t;
  return nullptr;
}

// Back from the advanced screen, the create screen shows the values set
// there as a custom match, announces them whole, and START GAME plays them
// under that name; stepping the match type leaves them for the type's own.
TEST_F(MenuScreensTest, BackFromAdvancedTheCreateScreenShowsWhatStartPlays) {
  MenuManager& m = BackFromAdvanced();
  TakeTexts();
  m.Frame();
  const std::vector<TextRecord> texts = TakeTexts();
  EXPECT_EQ(m.settings.matchType, CustomMatchType);
  EXPECT_NE(FindText(texts, "Custom (from " + GetMatchTypeName(1) + ")"), nullptr);
  EXPECT_EQ(FindText(texts, GetMatchTypeName(2)), nullptr);
  bool valuesShown = false;
  for (const TextRecord& t : texts) valuesShown = valuesShown || t.text.find("21 Pinballs") != std::string::npos;
  EXPECT_TRUE(valuesShown);
  // Both black lines keep their place and colour, each over a light copy.
  for (const char* line : {"Wait for players to join, then press START GAME.", "Adjust settings below."}) {
    const TextRecord* t = FindText(texts, line);
    ASSERT_NE(t, nullptr) << line;
    int copies = 0;
    for (const TextRecord& r : texts) copies += r.text == line;
    EXPECT_EQ(copies, 2) << line;
    const TextRecord& last = *std::find_if(texts.rbegin(), texts.rend(), [&](const TextRecord& r) { return r.text == line; });
    EXPECT_EQ(last.colour, 0xFF000000u) << line;
    EXPECT_EQ(last.x, -330);
    EXPECT_EQ(last.size, 12);
  }
  TakeTexts();

  // What a joiner hears: the whole record, as a custom match.
  Frames(8);
  const Sent* announce = LastSent(msg::Announce);
  ASSERT_NE(announce, nullptr);
  ASSERT_EQ(announce->payload.size(), 58u);
  EXPECT_EQ(announce->payload[1], CustomMatchType);
  EXPECT_EQ(ParseMatchSettings(announce->payload.data() + 2).pinballs, 21);
  TakeTexts();

  StartCatcher start{net_};
  Press(40);  // START GAME
  Frames(2);
  ASSERT_EQ(start.starts, 1);
  const MatchSettings& played = start.played;
  EXPECT_EQ(played.matchType, CustomMatchType);
  EXPECT_EQ(played.pinballs, 21);
  EXPECT_EQ(played.boids, 35);
  EXPECT_EQ(played.seed, 77u);
  TakeTexts();
}

TEST_F(MenuScreensTest, SteppingTheMatchTypeLeavesTheCustomValues) {
  MenuManager& m = BackFromAdvanced();
  m.lastAction = "gamemodes";
  // The arrow of the test layout steps the time; ask for the match type.
  for (MenuButton& b : m.widgets.buttons)
    if (b.id == 43 && b.screen == kScreenCreate) b.action = "gamemodes";
  Press(43);
  TakeTexts();
  EXPECT_EQ(m.settings.matchType, 0);
  EXPECT_FALSE(m.advancedVisited);
  StartCatcher start{net_};
  Press(40);
  Frames(2);
  ASSERT_EQ(start.starts, 1);
  const MatchSettings& played = start.played;
  EXPECT_EQ(played.matchType, 0);
  EXPECT_EQ(played.pinballs, GetMatchSettings(0, 6, 180, 0).pinballs);
  TakeTexts();
}

// Below the two result lines the winner screen names the winner and the
// colour this machine played, and asks the scoreboard to label both rows.
TEST_F(MenuScreensTest, TheWinnerScreenNamesTheWinnerAndMarksTheLocalRow) {
  MenuManager& m = Menu();
  m.ShowWinner(2, 3);
  m.shownLocalPlayer = 1;
  TakeTexts();
  GetGraphicsManager().plateQueue.clear();
  m.Frame();
  const std::vector<TextRecord> texts = TakeTexts();
  ASSERT_NE(FindText(texts, "We have a winner"), nullptr);
  const TextRecord* label = FindText(texts, "Winner: ");
  const TextRecord* name = nullptr;
  for (const TextRecord& t : texts)
    if (t.text == "Blue") name = &t;
  ASSERT_NE(label, nullptr);
  ASSERT_NE(name, nullptr);
  EXPECT_LT(name->y, 172);  // below "Your rank was 3"
  const TextRecord* mine = nullptr;
  for (const TextRecord& t : texts)
    if (t.text == "Green") mine = &t;
  ASSERT_NE(mine, nullptr);
  // Each name in its player's colour, lightened to read on the dark plate
  // under the lines, whatever the ground.
  EXPECT_EQ(name->colour, ReadableTint(PlayerColour(2), 0xFF141420));
  EXPECT_EQ(mine->colour, ReadableTint(PlayerColour(1), 0xFF141420));
  EXPECT_EQ(GetGraphicsManager().plateQueue.size(), 1u);
  GetGraphicsManager().plateQueue.clear();
  EXPECT_LT(mine->y, name->y);
  EXPECT_EQ(GetGraphicsManager().markedLocalPlayer, 1);
  EXPECT_EQ(GetGraphicsManager().markedWinners, 1u << 2);
  MarkScoreboard(-1, 0);
}


// The shipped layout, every screen walked with the keyboard alone: each
// opens with its natural focus, and no arrow ever leaves it on nothing, on
// a greyed button or on another screen.
TEST_F(MenuScreensTest, EveryScreenKeepsItsFocusUnderTheArrows) {
  std::string layout;
  ASSERT_TRUE(platform::ReadWholeFile(QUILO_CONTENT_DIR "/Bin/menu.cfg", layout));
  LoadShippedMatchTypes();
  MenuManager& m = Menu();
  m.matchTypeCount = static_cast<uint8_t>(GetMatchTypeCount());
  ParseMenuDescription(m.widgets, layout);
  struct Case {
    int32_t screen;
    bool gameHeard;
    int32_t opensOn;
  };
  const Case cases[] = {{kScreenMain, false, 19},   {kScreenCreate, false, 40}, {kScreenAdvanced, false, 40},
                        {kScreenJoin, false, 39},   {kScreenJoin, true, 41},    {kScreenWinner, false, 39},
                        {kScreenCredits, false, 39}};
  using namespace platform::key;
  const uint8_t walk[] = {kUp, kUp, kLeft, kDown, kDown, kDown, kRight, kRight, kDown, kUp, kLeft, kUp, kUp, kUp};
  for (const Case& c : cases) {
    hosts.clear();
    if (c.gameHeard) hosts = {FakeHost(5)};
    Frames(2);
    m.selectedHost = 0;
    m.joinedSlot = 255;
    m.widgets.screen = c.screen;
    selectedWidget = 0;  // the main screen's first button: another screen's for most
    Frame();
    const std::string where = "screen " + std::to_string(c.screen) + (c.gameHeard ? " with a game" : "");
    auto focusIsUsable = [&] {
      return selectedWidget >= 0 && selectedWidget < static_cast<int32_t>(m.widgets.buttons.size()) &&
             m.widgets.buttons[selectedWidget].screen == c.screen &&
             m.widgets.buttons[selectedWidget].state != Disabled;
    };
    ASSERT_TRUE(focusIsUsable()) << where;
    EXPECT_EQ(m.widgets.buttons[selectedWidget].id, c.opensOn) << where;
    for (uint8_t key : walk) {
      Key(key);
      EXPECT_EQ(m.widgets.screen, c.screen) << where << " key " << int(key);
      EXPECT_TRUE(focusIsUsable()) << where << " key " << int(key);
    }
  }
  hosts.clear();
}

// QUIT GAME asks first, with No focused: Return keeps the game; so does
// Escape; Left then Return quits. Escape on the main screen itself does
// nothing at all.
TEST_F(MenuScreensTest, QuitAsksFirstAndEscapeOnTheMainScreenDoesNothing) {
  using namespace platform::key;
  MenuManager& m = Menu();
  Key(kEscape);
  EXPECT_EQ(m.widgets.screen, kScreenMain);
  EXPECT_FALSE(m.quitAsked);
  for (uint8_t answer : {kReturn, kEscape}) {
    Press(22);
    ASSERT_TRUE(m.quitAsked);
    TakeTexts();
    m.Frame();
    EXPECT_NE(FindText(TakeTexts(), "Quit QUILO?"), nullptr);
    EXPECT_FALSE(m.quitYesFocused);
    Key(answer);
    EXPECT_FALSE(m.quitAsked) << int(answer);
    EXPECT_EQ(m.widgets.screen, kScreenMain) << int(answer);
  }
  Press(22);
  platform::InjectKey(kLeft, true);
  Frame();
  platform::InjectKey(kLeft, false);
  Frame();
  EXPECT_TRUE(m.quitYesFocused);
  platform::InjectKey(kReturn, true);
  EXPECT_EQ(Frame(), 2);
  platform::InjectKey(kReturn, false);
  EXPECT_EQ(m.widgets.screen, kScreenQuit);
}

// Left and Right on a value row step it, whichever of its arrows holds the
// focus; the focus stays on the row.
TEST_F(MenuScreensTest, LeftAndRightOnAValueRowStepTheValue) {
  MenuManager& m = Menu();
  m.widgets.screen = kScreenCreate;
  Frame();
  const uint32_t start = m.settings.timeLimit;
  for (int i = 0; i < static_cast<int32_t>(m.widgets.buttons.size()); ++i)
    if (m.widgets.buttons[i].screen == kScreenCreate && m.widgets.buttons[i].id == 43) selectedWidget = i;
  const int32_t row = selectedWidget;
  Key(platform::key::kLeft);
  EXPECT_LT(m.settings.timeLimit, start);
  Key(platform::key::kRight);
  Key(platform::key::kRight);
  EXPECT_GT(m.settings.timeLimit, start);
  EXPECT_EQ(selectedWidget, row);
}

// With no game heard the join screen greys what cannot act, and a game
// that goes silent takes its Join Game with it.
TEST_F(MenuScreensTest, TheJoinScreenGreysWhatCannotActWithoutAGame) {
  MenuManager& m = Menu();
  m.widgets.screen = kScreenJoin;
  Frames(2);
  for (int32_t id : {51, 52, 41, 53}) EXPECT_EQ(Button(kScreenJoin, id).state, Disabled) << id;
  EXPECT_EQ(m.widgets.buttons[selectedWidget].id, 39);
  hosts = {FakeHost(5)};
  Frames(2);
  EXPECT_EQ(Button(kScreenJoin, 41).state, Normal);
  hosts.clear();
  platform::AdvanceVirtualClock(1000);
  Frames(2);
  EXPECT_EQ(Button(kScreenJoin, 41).state, Disabled);
  EXPECT_EQ(m.widgets.buttons[selectedWidget].id, 39);
}

// A game whose host speaks another wire is listed greyed with the version
// it needs, never joined by itself nor by Join Game.
TEST_F(MenuScreensTest, AGameOfAnotherWireIsShownGreyedWithTheVersionItNeeds) {
  hosts = {FakeHost(5)};
  Frames(2);
  NetMessage v;
  v.type = msg::Version;
  v.length = 5;
  const uint8_t payload[5] = {9, 3, '9', '.', '1'};
  std::memcpy(v.payload, payload, sizeof payload);
  Datagram d;
  AppendMessage(d, v);
  net_.GetTransport().InjectDatagram(FakeHost(5), d.data, d.length);
  Frames(2);
  Press(20);
  ASSERT_EQ(Menu().widgets.screen, kScreenJoin);
  Frames(2);
  TakeTexts();
  Menu().Frame();
  EXPECT_NE(FindText(TakeTexts(), "This game needs version 9.1."), nullptr);
  EXPECT_EQ(Button(kScreenJoin, 41).state, Disabled);
  Press(41);
  EXPECT_EQ(SentCount(msg::JoinRequest, FakeHost(5)), 0);
  EXPECT_EQ(SentCount(msg::Hello, FakeHost(5)), 0);
}

// A running game on the join screen is watched with W: the menu asks its
// host to watch, not to join.
TEST_F(MenuScreensTest, WOnARunningGameAsksToWatchIt) {
  auto running = [this] {
    NetMessage m;
    m.type = msg::AnnounceRunning;
    m.length = 12;
    PutU32(m.payload, 90000);
    m.payload[4] = 2;  // slots the computer plays
    m.payload[5] = 1;
    m.payload[6] = 0;
    m.payload[7] = 4;
    PutU32(m.payload + 8, 180);
    Datagram d;
    AppendMessage(d, m);
    net_.GetTransport().InjectDatagram(FakeHost(5), d.data, d.length);
  };
  running();
  Frame();
  running();
  Press(20);
  ASSERT_EQ(Menu().widgets.screen, kScreenJoin);
  for (int i = 0; i < 3; ++i) {
    running();
    Frame();
  }
  EXPECT_EQ(Menu().selectedHost, FakeHost(5));
  EXPECT_EQ(SentCount(msg::JoinRunning, FakeHost(5)), 0) << "a running game is joined only by choice";
  running();
  Key(platform::key::kW);
  EXPECT_EQ(SentCount(msg::Watch, FakeHost(5)), 1);
  EXPECT_EQ(SentCount(msg::JoinRunning, FakeHost(5)), 0);
}

}  // namespace
}  // namespace QUILO
