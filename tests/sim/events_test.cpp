// Who counts what a world's entities report. The host's world takes an
// award into its scores at once, under the scoring rule, ends the match at
// the point limit and counts nothing after an end; a client's counts
// nothing; a tool's tally goes on after an end. Everything reported is
// noted, counted or not, in the order it came.
#include <gtest/gtest.h>

#include <vector>

#include "sim/match/events.h"
#include "sim/match/world.h"
#include "tests/sim/sim_fixture.h"

namespace QUILO {
namespace {

using EventsTest = testing::SimTest;

// Each row gets a fresh world, makes a single report and then checks three things: the noted
// event, the score and whether an end followed. Rows differ in few fields from their neighbours,
// so a failing row's text points at the rule that broke.
TEST_F(EventsTest, EachRefereeCountsAsItsRuleSays) {
  struct Case {
    const char* what;
    Referee referee;
    uint8_t scoringRule;
    int32_t pointLimit;
    int32_t before;
    uint8_t player;
    int32_t points;  // below zero: a penalty
    uint8_t force;
    bool counted;
    bool ends;
  };
  // The limit is compared with the score after the change: 4990 + 20 = 5010 ends the match, 4000 +
  // 999 = 4999 does not, and 4000 + 1000 lands on 5000 and does. A penalty is followed by the same
  // check, so 5600 - 500 = 5100 still ends it while 5400 - 500 = 4900 does not. Player 4 is
  // refused because a match of four numbers its players 0 to 3.
  const Case cases[] = {
      {"a client counts nothing", Referee::None, 0, 0, 100, 1, 500, 0, false, false},
      {"the host counts", Referee::Host, 0, 0, 100, 1, 500, 0, true, false},
      {"a limit of 0 never ends", Referee::Host, 0, 0, 1'000'000, 1, 500, 0, true, false},
      {"under a scoring rule an award is dropped", Referee::Host, 1, 0, 100, 1, 500, 0, false, false},
      {"a penalty always counts", Referee::Host, 1, 0, 100, 1, -500, 0, true, false},
      {"a forced award counts", Referee::Host, 1, 0, 100, 1, 300, 1, true, false},
      {"no such player", Referee::Host, 0, 0, 100, 4, 500, 0, false, false},
      {"reaching the limit ends", Referee::Host, 0, 5000, 4990, 1, 20, 0, true, true},
      {"just short of it", Referee::Host, 0, 5000, 4000, 1, 999, 0, true, false},
      {"exactly on it", Referee::Host, 0, 5000, 4000, 1, 1000, 0, true, true},
      {"still on it after a loss", Referee::Host, 0, 5000, 5600, 1, -500, 0, true, true},
      {"below it after a loss", Referee::Host, 0, 5000, 5400, 1, -500, 0, true, false},
      {"a tally has no limit", Referee::Tally, 0, 5000, 4990, 1, 20, 0, true, false},
      {"a tally keeps the scoring rule", Referee::Tally, 1, 0, 100, 1, 500, 0, false, false},
  };
  for (const Case& c : cases) {
    MatchWorld w;
    w.settings = testing::PlainMatch(4);
    w.settings.scoringRule = c.scoringRule;
    w.settings.pointLimit = c.pointLimit;
    w.referee = c.referee;
    // The guard keeps a row's player number from indexing past the score array.
    if (c.player < kMaxPlayers) w.scores[c.player] = c.before;
    const Vec2 place{3, 4};
    // ReportPenalty takes the loss as a positive amount, but the event holds it signed: -500 in
    // the table is passed as 500 and read back as -500.
    if (c.points < 0)
      ReportPenalty(w, c.player, place, -c.points);
    else
      ReportAward(w, c.player, place, c.points, c.force);
    // An uncounted report still leaves its one event. An end comes as a second event, after the
    // award that caused it.
    ASSERT_EQ(w.events.size(), c.ends ? 2u : 1u) << c.what;
    const MatchEvent& e = w.events[0];
    EXPECT_EQ(e.kind, MatchEvent::Kind::Award) << c.what;
    EXPECT_EQ(e.points, c.points) << c.what;
    EXPECT_EQ(e.penalty, c.points < 0) << c.what;
    EXPECT_EQ(e.place, place) << c.what;
    EXPECT_EQ(e.counted, c.counted) << c.what;
    if (c.player < kMaxPlayers) {
      EXPECT_EQ(w.scores[c.player], c.before + (c.counted ? c.points : 0)) << c.what;
    }
    if (c.ends) {
      // The end's code names the player whose report met the limit, even when that report was a
      // penalty.
      EXPECT_EQ(w.events[1].kind, MatchEvent::Kind::End) << c.what;
      EXPECT_EQ(w.events[1].code, c.player) << c.what;
      EXPECT_TRUE(w.events[1].counted) << c.what;
    }
  }
}

// Both referees get the same four calls, so the event list must be four long either way; just the
// counted flags and the score may differ.
TEST_F(EventsTest, AfterTheHostsEndNothingCountsButATallyGoesOn) {
  for (Referee referee : {Referee::Host, Referee::Tally}) {
    MatchWorld w;
    w.settings = testing::PlainMatch(4);
    w.referee = referee;
    NoteSound(w, 6, {1, 1});
    EndMatchAll(w, kEndNoPinball);
    ReportAward(w, 2, {}, 250, 0);
    EndMatchAll(w, kEndNoPinball);
    const bool host = referee == Referee::Host;
    ASSERT_EQ(w.events.size(), 4u);
    EXPECT_EQ(w.events[0].kind, MatchEvent::Kind::Sound);
    EXPECT_TRUE(w.events[1].counted);
    EXPECT_EQ(w.events[1].code, kEndNoPinball);
    // Under the host, the award of 250 and the second end come after the first end, so they are
    // noted with counted false and the score stays 0. The tally counts both and reaches 250.
    EXPECT_EQ(w.events[2].counted, !host);
    EXPECT_EQ(w.events[3].counted, !host) << "one end is all the host's network tells";
    EXPECT_EQ(w.scores[2], host ? 0 : 250);
  }
}

}  // namespace
}  // namespace QUILO
