// The match manager on one machine, offline: scores and the point limit,
// placings and the winners screen, the final countdown, the clock text and
// the boid swarm's choice of opponent. Every case starts clean, alone or in
// one process with the others: a fresh network object, match world and
// match manager.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/frames.h"
#include "app/wiring.h"
#include "config/match_types.h"
#include "gfx/graphics.h"
#include "input/input_manager.h"
#include "menu/menu_manager.h"
#include "net/network.h"
#include "net/network_manager.h"
#include "platform/clock.h"
#include "platform/udp.h"
#include "platform/window.h"
#include "match/match_manager.h"
#include "sim/match/events.h"
#include "sim/match/world.h"
#include "tests/temp_folder.h"

namespace QUILO {
namespace {

class MatchManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetBackend(platform::Backend::Headless);
    platform::UseVirtualClock(1000);
    platform::UdpSetDisabled(true);
    match_.graphicsDevice = platform::RenderDeviceKind::None;
    WireSubsystems(menu_, match_);
    match_.StartUp();
    net_.Init();
  }

  // The network's clock starts as it is made: on the virtual clock.
  struct VirtualClock {
    VirtualClock() { platform::UseVirtualClock(1000); }
  } clock_;
  MatchWorld world_;
  NetworkManager net_;
  InputManager input_;
  MenuManager menu_{world_, net_, input_};
  MatchManager match_{world_, net_, input_};

  static MatchSettings Settings(uint8_t arena, int32_t pointLimit = 0, uint32_t timeLimit = 180) {
    MatchSettings s = GetMatchSettings(0, arena, timeLimit, 4321);
    s.pointLimit = pointLimit;
    return s;
  }

  // The settings of a match on this machine without running one.
  void UseSettings(const MatchSettings& s) {
    world_.settings = s;
    for (int32_t& points : world_.scores) points = 0;
  }

  // Hosts an offline match to its Begin, as the menu and the lobby do.
  void HostMatch(const MatchSettings& s) {
    bool starting = false;
    net_.Hooks().onMatchStarting = [&starting] { starting = true; };
    net_.SendStart(s);
    for (int i = 0; i < 200 && !starting; ++i) {
      net_.Receive();
      net_.Update();
      platform::AdvanceVirtualClock(16);
    }
    ASSERT_TRUE(starting);
    match_.SetUpMatch();
    for (int i = 0; i < 200 && match_.Waiting(); ++i) {
      MatchPass(menu_, match_);
      platform::AdvanceVirtualClock(16);
    }
    ASSERT_FALSE(match_.Waiting());
  }

  // This machine joins a host at 10.0.0.1 and is given `slot`.
  void JoinAs(uint8_t slot) {
    const uint32_t host = platform::MakeHost(10, 0, 0, 1);
    net_.RequestJoin(host);
    const uint8_t reply[6] = {msg::JoinReply, 1, 0, 0, 0, slot};
    net_.GetTransport().InjectDatagram(host, reply, sizeof reply);
    net_.Receive();
    ASSERT_EQ(net_.GetLocalSlot(), slot);
  }

  void SetScores(const std::vector<int32_t>& scores) {
    for (int32_t& points : world_.scores) points = 0;
    for (size_t k = 0; k < scores.size(); ++k) world_.scores[k] = scores[k];
  }
};

// What the host's world noted is handed on at the match's next hand-over:
// the counted award (already in the scores) and the end go to the network,
// which tells them and stops, and the match ends; what was not counted is
// only shown in the frame's report.
TEST_F(MatchManagerTest, WhatTheHostsWorldNotedIsToldAndEndsTheMatch) {
  HostMatch(Settings(4, 1000));
  ASSERT_EQ(net_.State(), HostPlaying);
  world_.events.clear();
  world_.referee = Referee::Host;
  NoteSound(world_, 6, Vec2{});
  ReportAward(world_, 2, Vec2{1, 2}, 1500, 0);  // past the limit: the end follows
  ReportAward(world_, 1, Vec2{}, 500, 0);      // after the end: not counted
  world_.referee = Referee::None;
  EXPECT_EQ(world_.scores[2], 1500) << "counted as it was reported";
  EXPECT_EQ(world_.scores[1], 0);
  EXPECT_EQ(match_.GetScore(2), 1500);

  EXPECT_EQ(MatchPass(menu_, match_), 0) << "the match is over";
  EXPECT_EQ(net_.State(), Idle);
  EXPECT_EQ(match_.EndCode(), 2);
  EXPECT_EQ(world_.scores[2], 1500) << "the hand-over counts nothing again";
  EXPECT_TRUE(world_.events.empty());
  std::vector<MatchEvent::Kind> kinds;
  for (const MatchEvent& e : match_.LastFrame().events) kinds.push_back(e.kind);
  ASSERT_GE(kinds.size(), 4u);
  EXPECT_EQ(std::vector<MatchEvent::Kind>(kinds.begin(), kinds.begin() + 4),
            (std::vector<MatchEvent::Kind>{MatchEvent::Kind::Sound, MatchEvent::Kind::Award, MatchEvent::Kind::End,
                                           MatchEvent::Kind::Award}));
}

// The player's option turns recording off: a match played then keeps
// nothing in the recordings folder (with it on, the menus' own run keeps
// one, see recordings_flow.sh).
TEST_F(MatchManagerTest, WithRecordingsOffAMatchKeepsNothing) {
  quilo_test::TempFolder folder;
  match_.recordingsFolder = folder / "recordings";
  match_.recordingsOn = false;
  HostMatch(Settings(4, 0, 5));
  for (int i = 0; i < 30; ++i) {
    MatchPass(menu_, match_);
    platform::AdvanceVirtualClock(16);
  }
  EXPECT_TRUE(match_.LastRecording().empty());
  EXPECT_FALSE(std::filesystem::exists(folder / "recordings"));
}

TEST_F(MatchManagerTest, PlacingIsSharedAndATimeOutShowsEveryLeader) {
  JoinAs(1);
  MatchManager& mm = match_;
  UseSettings(Settings(4));
  struct Case { std::vector<int32_t> scores; uint8_t placing; };
  const Case cases[] = {{{3000, 3000, 1000, 500}, 1}, {{3000, 2999, 1000, 500}, 2},
                        {{4000, 0, 3000, 1}, 4},      {{0, 0, 0, 0}, 1}};
  for (const Case& c : cases) {
    SetScores(c.scores);
    EXPECT_EQ(mm.LocalPlacing(), c.placing) << c.scores[0] << " " << c.scores[1];
  }

  SetScores({3000, 3000, 1000, 500});
  mm.BeginMatch();
  mm.EndMatch(103);
  EXPECT_EQ(MatchPass(menu_, match_), 0);
  EXPECT_EQ(menu_.winners, (std::vector<uint8_t>{0, 1}));
  EXPECT_EQ(menu_.placing, 1);
  EXPECT_EQ(mm.ControllerCount(), 0u);
}

TEST_F(MatchManagerTest, APersonTakingASlotOverStopsItsComputerPlayerAndTakesTheScores) {
  MatchManager& mm = match_;
  HostMatch(Settings(4));
  ASSERT_EQ(mm.ControllerCount(), 3u);
  for (int i = 0; i < 120; ++i) {  // the computer players get going
    MatchPass(menu_, match_);
    platform::AdvanceVirtualClock(16);
  }
  mm.RemoveController(2);
  ASSERT_EQ(mm.ControllerCount(), 2u);
  for (const BotController& c : mm.controllers) EXPECT_NE(c.player, 2);
  mm.RemoveController(2);  // nobody left to stop
  EXPECT_EQ(mm.ControllerCount(), 2u);

  // Scores handed over whole: set, not added, and the placing follows.
  SetScores({0, 50});
  mm.lastPlacing = 2;
  mm.SetScore(1, 700);
  mm.SetScore(3, -20);
  EXPECT_EQ(mm.GetScore(1), 700);
  EXPECT_EQ(mm.GetScore(3), -20);
  EXPECT_EQ(mm.lastPlacing, 2);
  mm.SetScore(1, 0);
  EXPECT_EQ(mm.lastPlacing, 1);
}

TEST_F(MatchManagerTest, AwardsMoveThePlacingShownOnlyWhenItChanges) {
  MatchManager& mm = match_;
  UseSettings(Settings(4));
  mm.lastPlacing = 1;
  mm.AwardPoints(2, {0, 0}, 100);
  EXPECT_EQ(mm.lastPlacing, 2);
  mm.AwardPoints(0, {0, 0}, 100);
  EXPECT_EQ(mm.lastPlacing, 1) << "level with the leader shares first place";
  mm.AwardPoints(3, {0, 0}, 500);
  EXPECT_EQ(mm.lastPlacing, 2);
}

TEST_F(MatchManagerTest, EndCodesPickTheScreen) {
  MatchManager& mm = match_;
  struct Case { uint8_t code; std::vector<uint8_t> winners; uint8_t shown; };
  const Case cases[] = {{2, {2}, 0}, {104, {3}, 103}, {100, {}, 100}, {177, {}, 177}};
  for (const Case& c : cases) {
    UseSettings(Settings(4));
    mm.SetUpMatch();
    EXPECT_EQ(MatchPass(menu_, match_), 1) << "a match that has not begun waits";
    mm.BeginMatch();
    SetScores({10, 20, 30, 40});
    menu_.shownEndCode = 0;
    mm.EndMatch(c.code);
    EXPECT_EQ(MatchPass(menu_, match_), 0) << int(c.code);
    EXPECT_EQ(menu_.winners, c.winners) << int(c.code);
    if (c.shown) {
      EXPECT_EQ(menu_.shownEndCode, c.shown) << int(c.code);
    }
  }
}

// The countdown announces each of the last five seconds once, at most one a
// frame, however far the clock jumps between frames.
TEST_F(MatchManagerTest, CountdownOneSecondAFrame) {
  HostMatch(Settings(4, 0, 20));
  MatchManager& mm = match_;
  auto runTo = [&](uint32_t leftMs) {
    platform::AdvanceVirtualClock(net_.GetTimeLeft() - leftMs);
    ASSERT_EQ(net_.GetTimeLeft(), leftMs);
    MatchPass(menu_, match_);
  };
  runTo(6000);
  EXPECT_EQ(mm.countdown, 5);
  runTo(3300);
  EXPECT_EQ(mm.countdown, 4) << "5 sounds";
  runTo(3300);
  EXPECT_EQ(mm.countdown, 3) << "4 sounds in the next frame";
  runTo(3001);
  EXPECT_EQ(mm.countdown, 3) << "3 waits for the clock";
  runTo(2999);
  EXPECT_EQ(mm.countdown, 2);
}

TEST_F(MatchManagerTest, CountdownFromFourSecondsLeft) {
  HostMatch(Settings(4, 0, 20));
  MatchManager& mm = match_;
  platform::AdvanceVirtualClock(net_.GetTimeLeft() - 4300);
  MatchPass(menu_, match_);
  EXPECT_EQ(mm.countdown, 4) << "5 sounds";
  MatchPass(menu_, match_);
  EXPECT_EQ(mm.countdown, 4) << "4 waits until below 4 s";
  platform::AdvanceVirtualClock(301);
  MatchPass(menu_, match_);
  EXPECT_EQ(mm.countdown, 3);
}

// Past the end of the match the time left is none, not a wrapped count of
// some 4.29 million seconds: the clock of the last frames and of the frame
// that ends the match reads 0:00.
TEST_F(MatchManagerTest, ClockShowsNoTimeOnceTheMatchIsOver) {
  HostMatch(Settings(4, 0, 30));
  GraphicsManager& gm = GetGraphicsManager();
  auto clockText = [&] {
    for (int i = 0; i < gm.queuedTexts; ++i)
      if (gm.textQueue[i].x == -448 && gm.textQueue[i].y == -339) return gm.textQueue[i].text;
    return std::string("(no clock)");
  };
  platform::AdvanceVirtualClock(net_.GetTimeLeft() - 1);
  EXPECT_EQ(net_.GetTimeLeft(), 1u);
  platform::AdvanceVirtualClock(17);
  EXPECT_EQ(net_.GetTimeLeft(), 0u) << "16 ms past the end";
  MatchPass(menu_, match_);  // the time limit ends the match in this frame
  platform::AdvanceVirtualClock(5000);
  EXPECT_EQ(net_.GetTimeLeft(), 0u) << "5 s past the end";
  EXPECT_EQ(MatchPass(menu_, match_), 0);  // the end of the match: queued, not drawn
  EXPECT_EQ(clockText(), " 0:00");
}

TEST(MatchClockText, WholeSecondsRoundedUp) {
  struct Case { uint32_t ms; const char* text; };
  const Case cases[] = {{599000, " 9:59"}, {599001, "10:00"}, {65000, " 1:05"}, {0, " 0:00"},
                        {1, " 0:01"},      {59999, " 1:00"},  {5999000, "99:59"},
                        // The sum wraps in 32 bits: just below 2^32 reads as none left.
                        {0xFFFFFFFFu, " 0:00"}, {0xFFFFFC19u, " 0:00"}};
  for (const Case& c : cases) {
    char out[6];
    MatchClockText(c.ms, out);
    EXPECT_STREQ(out, c.text) << c.ms;
  }
}

TEST_F(MatchManagerTest, BestOpponentKeepsTheLowerIndexOnTies) {
  MatchManager& mm = match_;
  UseSettings(Settings(6));
  struct Case { std::vector<int32_t> scores; uint8_t player, best; };
  const Case cases[] = {
      {{0, 0, 0, 0, 0, 0}, 0, 1},       {{0, 0, 0, 0, 0, 0}, 3, 0},
      {{9, 5, 5, 0, 0, 0}, 0, 1},       {{9, 5, 7, 7, 0, 0}, 0, 2},
      {{-5, -5, -1, -9, 0, -2}, 4, 2},  {{0, 0, 0, 0, 0, 0, 50}, 1, 0},  // player 6 is not in a 6-player match
  };
  for (const Case& c : cases) {
    SetScores(c.scores);
    EXPECT_EQ(mm.BestOpponent(c.player), c.best) << "player " << int(c.player);
  }
}

}  // namespace
}  // namespace QUILO
