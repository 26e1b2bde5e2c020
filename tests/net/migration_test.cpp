// A host that takes no seat vanishes mid-match: the players carry the
// match on, but only when all of them lost it, and its watchers follow.
#include <gtest/gtest.h>

#include "net/network_manager.h"
#include "tests/net/net_fixture.h"

namespace QUILO::nettest {
namespace {

class MigrationTest : public Lan {
 protected:
  // A host at .1 (taking no seat when `dedicated`), players at .2 and .3,
  // a watcher at .9.
  void Play(bool dedicated) {
    Machine& host = Add(Host(1));
    host.net->SetDedicatedHost(dedicated);
    host.net->AnnounceLobby(Settings(4));
    for (uint8_t a : {2, 3}) {
      Add(Host(a)).net->RequestJoin(Host(1));
      Frames(3);
    }
    StartMatch(4);
    Add(Host(9)).net->WatchMatch(Host(1));
    Frames(3);
    machines[3]->net->OnMatchSetUp();
    for (auto& m : machines) m->calls.log.clear();
  }
};

TEST_F(MigrationTest, TheLowestSlotCarriesTheMatchOnOnceEveryPlayerLostTheHost) {
  struct Case {
    const char* what;
    bool dedicated;
    bool onlyOneLink;  // only slot 1's link to the host is lost
    bool leaves;       // the host says goodbye
    bool carriesOn;
  };
  const Case cases[] = {
      {"a host with no seat vanishes", true, false, false, true},
      {"a player's host vanishes: as ever, the players look for it", false, false, false, false},
      {"slot 1 alone loses the host, which plays on with slot 2", true, true, false, false},
      {"a player's host leaves: as ever, slot 1 carries on", false, false, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    machines.clear();
    Play(c.dedicated);
    Machine& host = *machines[0];
    Machine& first = *machines[1];
    Machine& second = *machines[2];
    Machine& watcher = *machines[3];
    ASSERT_TRUE(watcher.net->Watching());
    ASSERT_EQ(first.net->HostIsDedicated(), c.dedicated);
    EXPECT_EQ(first.net->SlotIsComputer(0), c.dedicated) << "the seat of a host with none is the computer's";
    EXPECT_EQ(watcher.net->SlotIsComputer(0), c.dedicated);
    if (c.onlyOneLink) {
      host.cutTo = first.address;
      first.cutTo = host.address;
    } else if (c.leaves) {
      host.net->LeaveLobby();
      Frames(3);
    } else {
      host.silent = true;
    }
    Frames(200, 50);  // ten seconds
    EXPECT_EQ(first.net->State(), c.carriesOn ? HostPlaying : ClientPlaying);
    EXPECT_EQ(second.net->HostSlot(), c.carriesOn ? 1 : 0);
    EXPECT_FALSE(first.calls.Has("end 100"));
    EXPECT_FALSE(second.calls.Has("end 100"));
    if (c.carriesOn) {
      EXPECT_TRUE(first.calls.Has("bot 0")) << "the host's seat goes to the computer";
      EXPECT_FALSE(second.net->Rejoining());
      EXPECT_TRUE(watcher.net->Watching()) << "the watcher follows the match";
      EXPECT_EQ(watcher.net->SlotAddress(watcher.net->HostSlot()), first.address);
      first.net->TellAward(2, {0, 0}, 90);
      Frames(3);
      EXPECT_TRUE(second.calls.Has("award 2 90"));
      EXPECT_TRUE(watcher.calls.Has("award 2 90"));
    } else {
      EXPECT_EQ(second.net->State(), ClientPlaying);
      EXPECT_EQ(host.net->State(), HostPlaying);
    }
    if (c.onlyOneLink) {
      EXPECT_FALSE(second.net->Rejoining()) << "slot 2 still has its host";
      EXPECT_EQ(host.net->SlotAddress(2), second.address);
    }
  }
}

// Slot 2 lost the host a while ago, said so, and found it again; when slot
// 1 alone loses it later, that old word must not make a second match.
TEST_F(MigrationTest, AWordFromALossSinceMendedDoesNotCountLater) {
  Play(true);
  Machine& host = *machines[0];
  Machine& first = *machines[1];
  Machine& second = *machines[2];
  // Only what the host sends slot 2 is lost, so the host keeps its slot
  // and slot 1 keeps its word.
  host.cutTo = second.address;
  Frames(100, 50);
  ASSERT_TRUE(second.net->Rejoining());
  host.cutTo = 0;
  Frames(300, 50);
  ASSERT_FALSE(second.net->Rejoining());
  ASSERT_EQ(second.net->State(), ClientPlaying);
  host.cutTo = first.address;
  first.cutTo = host.address;
  Frames(200, 50);
  EXPECT_EQ(first.net->State(), ClientPlaying);
  EXPECT_EQ(host.net->State(), HostPlaying);
  EXPECT_EQ(second.net->HostSlot(), 0);
}

}  // namespace
}  // namespace QUILO::nettest
