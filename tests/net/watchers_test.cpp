// Watching a running match: what the watcher is handed, what it follows,
// and that the players' match does not change because of it.
#include <gtest/gtest.h>

#include <algorithm>

#include "net/network_manager.h"
#include "tests/net/net_fixture.h"

namespace QUILO::nettest {
namespace {

class WatchTest : public Lan {
 protected:
  void Play() {
    OpenLobby(4, 1);
    StartMatch(4);
    ASSERT_EQ(machines[0]->net->State(), HostPlaying);
    const int32_t scores[8] = {100, -50, 300, 0};
    std::copy(scores, scores + 8, machines[0]->scores);
    machines[0]->entities.push_back(std::make_unique<FakeEntity>(12, 7));
    machines[1]->entities.push_back(std::make_unique<FakeEntity>(12, 0));
  }
  int SentBy(uint32_t from, uint32_t to) const {
    int n = 0;
    for (const WireMessage& w : wire) n += w.from == from && w.to == to;
    return n;
  }
};

TEST_F(WatchTest, AWatcherFollowsTheMatchWithoutASlotOrAWord) {
  Play();
  Machine& host = *machines[0];
  Machine& client = *machines[1];
  Machine& watcher = Add(Host(9));
  watcher.entities.push_back(std::make_unique<FakeEntity>(12, 0));
  Frames(8);
  wire.clear();
  host.calls.log.clear();
  watcher.net->WatchMatch(Host(1));
  Frames(3);
  EXPECT_EQ(watcher.calls.log, (std::vector<std::string>{"join 254", "starting"}));
  ASSERT_TRUE(watcher.net->Watching());
  EXPECT_EQ(watcher.net->SlotAddress(0), Host(1));
  EXPECT_EQ(watcher.net->SlotAddress(1), Host(2));
  // Nothing about the players' match changed: no slot, no seat, no score.
  EXPECT_TRUE(host.calls.log.empty());
  EXPECT_EQ(host.net->RemotePlayerCount(), 1);
  EXPECT_EQ(host.net->ComputerSlots(), 2);
  EXPECT_EQ(host.net->WatcherCount(), 1u);
  EXPECT_EQ(Sent(msg::Seat, Host(1)), 0);

  watcher.net->OnMatchSetUp();
  EXPECT_TRUE(watcher.calls.Has("score 2 300"));
  host.net->TellAward(3, {0, 0}, 250);
  watcher.net->SendFlipperInput(0x10, 255);
  EXPECT_FALSE(watcher.net->SendChat("hello"));
  Frames(3);
  EXPECT_TRUE(watcher.calls.Has("award 3 250"));
  EXPECT_EQ(watcher.entities[0]->state[0], 7) << "the snapshots reach it";
  // It says nothing to the players, and to the host only what a peer must.
  EXPECT_EQ(SentBy(Host(9), Host(2)), 0);
  EXPECT_EQ(Sent(msg::FlipperInput, Host(9)), 0);
  EXPECT_EQ(client.net->SlotAddress(2), 0u);

  host.net->EndMatchAll(kEndHostEnded);
  Frames(3);
  EXPECT_TRUE(watcher.calls.Has("end 102"));
  EXPECT_EQ(watcher.net->State(), Idle);
  EXPECT_FALSE(watcher.net->Watching());
}

// At most kMaxWatchers; a machine of another wire, a machine holding a
// slot and a host with no running match are refused; a watcher that goes
// is dropped.
TEST_F(WatchTest, WatchersAreHeldToTheirNumberAndToWhoMayWatch) {
  Play();
  Machine& host = *machines[0];
  std::vector<Machine*> watchers;
  for (int i = 0; i < 9; ++i) watchers.push_back(&Add(Host(static_cast<uint8_t>(10 + i))));
  Frames(8);
  for (Machine* w : watchers) w->net->WatchMatch(Host(1));
  Frames(3);
  for (int i = 0; i < 8; ++i) EXPECT_TRUE(watchers[i]->net->Watching()) << i;
  EXPECT_TRUE(watchers[8]->calls.Has("join 255"));
  EXPECT_EQ(watchers[8]->net->JoinRefusal(), "This game cannot be watched now.");
  EXPECT_EQ(host.net->WatcherCount(), NetworkManager::kMaxWatchers);

  watchers[0]->net->LeaveLobby();
  Frames(3);
  EXPECT_EQ(host.net->WatcherCount(), NetworkManager::kMaxWatchers - 1);
  EXPECT_FALSE(host.calls.Has("bot 1")) << "a watcher's goodbye frees no slot";
  EXPECT_EQ(host.net->SlotAddress(1), Host(2));

  Machine& newer = Add(Host(30));
  newer.net->SetWireVersion(kWireVersion + 1);
  newer.net->WatchMatch(Host(1));
  Frames(3);
  EXPECT_TRUE(newer.calls.Has("join 255"));
  EXPECT_FALSE(newer.net->Watching());

  host.net->EndMatchAll(kEndHostEnded);
  Frames(3);
  Machine& late = Add(Host(31));
  late.net->WatchMatch(Host(1));
  Frames(3);
  EXPECT_TRUE(late.calls.Has("join 255")) << "no running match";
}

}  // namespace
}  // namespace QUILO::nettest
