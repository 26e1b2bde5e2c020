#include "net/transport.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/bytes.h"
#include "net/wire.h"
#include "platform/clock.h"

namespace QUILO {
namespace {

constexpr uint32_t kA = platform::MakeHost(10, 0, 0, 2);
constexpr uint32_t kB = platform::MakeHost(10, 0, 0, 3);

struct Sent {
  uint32_t to;
  std::vector<uint8_t> bytes;
  std::vector<NetMessage> messages;
  int channels;
};

constexpr size_t kChannelBytes = 10;  // type, length, id, base

NetMessage Make(uint8_t type, uint32_t address, uint32_t sequence = 0, uint8_t length = 0) {
  NetMessage m;
  m.type = type;
  m.address = address;
  m.sequence = sequence;
  m.length = length;
  for (int i = 0; i < length; ++i) m.payload[i] = static_cast<uint8_t>(i);
  return m;
}

class TransportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::UseVirtualClock(5000);
    t = std::make_unique<Transport>();
    t->SetTap([this](uint32_t to, const uint8_t* d, size_t n) {
      Sent s{to, std::vector<uint8_t>(d, d + n), {}, 0};
      // The Channel message that heads reliable traffic is counted apart.
      SplitDatagram(d, n, to, [&](const NetMessage& m) {
        if (m.type == msg::Channel) {
          ++s.channels;
          return;
        }
        s.messages.push_back(m);
      });
      sent.push_back(s);
    });
  }
  void TearDown() override {
    t.reset();
    platform::UseRealClock();
  }

  // A datagram from `from` holding `ms`, as the receive thread would queue it.
  void Arrive(uint32_t from, std::vector<NetMessage> ms) {
    Datagram d;
    for (const NetMessage& m : ms) ASSERT_TRUE(AppendMessage(d, m));
    t->InjectDatagram(from, d.data, d.length);
  }
  // The sequence numbers of the messages that passed Accept.
  std::vector<uint32_t> Handle() {
    std::vector<uint32_t> handled;
    NetMessage m;
    while (t->TakeIncoming(m))
      if (t->Accept(m)) handled.push_back(m.sequence);
    return handled;
  }
  void Flush() {
    const uint32_t none[1] = {0};
    t->Flush(none, 1);
  }
  std::vector<uint32_t> AcksSentTo(uint32_t to) {
    std::vector<uint32_t> acks;
    for (const Sent& s : sent)
      if (s.to == to)
        for (const NetMessage& m : s.messages)
          if (IsAck(m.type)) acks.push_back(m.sequence);
    return acks;
  }

  std::unique_ptr<Transport> t;
  std::vector<Sent> sent;
};

TEST_F(TransportTest, GapIsDroppedUnacknowledgedUntilTheMissingOneArrives) {
  Arrive(kA, {Make(msg::FlipperInput, 0, 1, 1)});
  EXPECT_EQ(Handle(), std::vector<uint32_t>{1});
  Arrive(kA, {Make(msg::FlipperInput, 0, 3, 1)});
  EXPECT_TRUE(Handle().empty());
  Flush();
  EXPECT_EQ(AcksSentTo(kA), std::vector<uint32_t>{1});

  sent.clear();
  Arrive(kA, {Make(msg::FlipperInput, 0, 2, 1), Make(msg::FlipperInput, 0, 3, 1)});
  EXPECT_EQ(Handle(), (std::vector<uint32_t>{2, 3}));
  Flush();
  EXPECT_EQ(AcksSentTo(kA), (std::vector<uint32_t>{2, 3}));
  // The acks keep the acknowledged type, with the ack flag added.
  EXPECT_EQ(sent[0].messages[0].type, msg::FlipperInput | AckFlag);
}

TEST_F(TransportTest, RepeatIsAcknowledgedAgainButHandledOnce) {
  Arrive(kA, {Make(msg::Score, 0, 1, 13), Make(msg::Score, 0, 2, 13)});
  EXPECT_EQ(Handle(), (std::vector<uint32_t>{1, 2}));
  Arrive(kA, {Make(msg::Score, 0, 1, 13), Make(msg::Score, 0, 2, 13)});
  EXPECT_TRUE(Handle().empty());
  Flush();
  EXPECT_EQ(AcksSentTo(kA), (std::vector<uint32_t>{1, 2, 1, 2}));
}

TEST_F(TransportTest, AckCoversEverythingUpToItsNumberAndResendsTheRest) {
  for (int i = 0; i < 6; ++i) t->QueueMessage(Make(msg::End, kA, 0, 1));
  Flush();
  ASSERT_NE(t->FindPeer(kA), nullptr);
  EXPECT_EQ(t->FindPeer(kA)->pending.size(), 6u);

  Arrive(kA, {Make(msg::End | AckFlag, 0, 3)});
  Handle();
  Arrive(kA, {Make(msg::End | AckFlag, 0, 5)});
  Handle();
  ASSERT_EQ(t->FindPeer(kA)->pending.size(), 1u);
  EXPECT_EQ(t->FindPeer(kA)->pending.front().sequence, 6u);

  sent.clear();
  platform::AdvanceVirtualClock(250);  // the first resend time, before any round trip is known
  Flush();  // only 6 goes out again, under its old number
  ASSERT_EQ(sent.size(), 1u);
  ASSERT_EQ(sent[0].messages.size(), 1u);
  EXPECT_EQ(sent[0].messages[0].sequence, 6u);

  // An ack from a machine we never spoke to creates nothing.
  Arrive(kB, {Make(msg::End | AckFlag, 0, 9)});
  Handle();
  EXPECT_EQ(t->FindPeer(kB), nullptr);
}

TEST_F(TransportTest, FullSizeMessagesFillDatagramsThreeAtATime) {
  const NetMessage big = Make(msg::Start, kA, 0, 255);
  EXPECT_EQ(EncodedSize(big), 261u);
  for (int i = 0; i < 4; ++i) t->QueueMessage(big);
  Flush();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].bytes.size(), kChannelBytes + 783u);
  EXPECT_EQ(sent[0].messages.size(), 3u);
  EXPECT_EQ(sent[1].bytes.size(), kChannelBytes + 261u);
  EXPECT_EQ(sent[1].messages[0].sequence, 4u);

  // The resend of all four unacknowledged ones packs the same way.
  sent.clear();
  platform::AdvanceVirtualClock(250);
  Flush();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].messages.size(), 3u);
  EXPECT_EQ(sent[1].messages.size(), 1u);
}

TEST_F(TransportTest, BroadcastGoesToEverySlotOnce) {
  // A six-slot lobby: this machine first, two remote machines, three empty.
  const uint32_t slots[6] = {kLoopbackAddress, kA, kB, 0, 0, 0};
  struct Case {
    uint8_t type;
    uint8_t length;
    int local;
    std::vector<uint32_t> to;
  };
  const Case cases[] = {
      {msg::Score, 13, 1, {kA, kB}},
      {msg::Snapshot, 20, 0, {kA, kB}},             // the host never applies its own
      {msg::WideSnapshot, 20, 0, {kA, kB}},         // nor its wide parts
      {msg::Announce, 7, 0, {kBroadcastAddress}},  // on its own, to everybody
  };
  for (const Case& c : cases) {
    sent.clear();
    t->QueueMessage(Make(c.type, kBroadcastAddress, 0, c.length));
    t->Flush(slots, 6);
    int local = 0;
    NetMessage m;
    while (t->TakeIncoming(m)) {
      EXPECT_TRUE(m.local);
      EXPECT_EQ(m.address, kLoopbackAddress);
      ++local;
    }
    EXPECT_EQ(local, c.local) << int(c.type);
    std::vector<uint32_t> to;
    for (const Sent& s : sent)
      for (const NetMessage& sm : s.messages)
        if (sm.type == c.type) to.push_back(s.to);
    EXPECT_EQ(to, c.to) << int(c.type);
  }
}

TEST_F(TransportTest, ALongPassOfItsOwnDoesNotCountAgainstAPeer) {
  // A message to A goes out, then this machine is away for 1.5 s in one
  // pass (building an arena) while A's ack waits; A answers only after it.
  constexpr uint32_t kKeepAlive = 3000, kAckTimeout = 1000;
  t->QueueMessage(Make(msg::Score, kA));
  t->CheckPeers(kKeepAlive, kAckTimeout, [](uint32_t) {});
  Flush();
  ASSERT_EQ(t->FindPeer(kA)->pending.size(), 1u);
  platform::AdvanceVirtualClock(1500);
  bool lost = false;
  t->CheckPeers(kKeepAlive, kAckTimeout, [&](uint32_t) { lost = true; });
  EXPECT_FALSE(lost);
  // Frames of play again: a peer that stays silent is lost three seconds on.
  int64_t silentFor = 0;
  for (; silentFor < 5000 && !lost; silentFor += 16) {
    platform::AdvanceVirtualClock(16);
    t->CheckPeers(kKeepAlive, kAckTimeout, [&](uint32_t) { lost = true; });
  }
  EXPECT_TRUE(lost);
  EXPECT_GT(silentFor, 3000 - 32);
  EXPECT_LE(silentFor, 3000 + 32);
}

// A machine at a given round trip that acknowledges everything, except
// while it is silent; we send it a Score every `everyMs` (0: nothing but
// what the transport sends by itself). What each row must show: the round
// trip measured, few copies of each message, keep-alives on an idle
// channel, and loss only after three seconds of real silence.
TEST_F(TransportTest, ResendsAndLossFollowTheRoundTrip) {
  constexpr uint32_t kKeepAlive = 3000, kAckTimeout = 1000;
  constexpr int64_t kFrame = 16, kRun = 9000;
  struct Case {
    const char* what;
    int64_t rtt;
    int64_t everyMs;
    int64_t silentFrom, silentTo;  // nothing comes back from it in between
    int64_t lostAfter;             // -1: never lost; else ms after its last word, at most
    double mostCopies;             // copies per reliable message, at most
  };
  const Case cases[] = {
      {"a LAN", 20, 100, -1, -1, -1, 1.05},
      {"a slow link", 200, 100, -1, -1, -1, 1.1},
      {"a far machine: 1.4 s round trip", 1400, 100, -1, -1, -1, 1.6},
      {"an idle channel: keep-alives only", 20, 0, -1, -1, -1, 1.05},
      {"two seconds of silence cost nothing", 20, 100, 3000, 5000, -1, 3.0},
      {"a machine gone is lost three seconds after its last word", 20, 100, 3000, kRun, 3000 + 3 * kFrame, 99},
      {"an idle machine gone as well", 20, 0, 3000, kRun, 3000 + 3 * kFrame, 99},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    struct Echo {
      int64_t at;
      NetMessage ack;
    };
    std::vector<Echo> echoes;
    std::vector<int64_t> keepAlives;
    int64_t lostAt = -1, lastScore = -c.everyMs, lastWord = 0;
    int copies = 0;
    t->QueueMessage(Make(msg::JoinRequest, kA));  // first contact
    for (int64_t now = 0; now < kRun && lostAt < 0; now += kFrame) {
      for (size_t k = 0; k < echoes.size();)
        if (echoes[k].at <= now) {
          Arrive(kA, {echoes[k].ack});
          lastWord = now;
          echoes.erase(echoes.begin() + static_cast<long>(k));
        } else {
          ++k;
        }
      Handle();
      t->CheckPeers(kKeepAlive, kAckTimeout, [&](uint32_t) { lostAt = now; });
      if (c.everyMs > 0 && now - lastScore >= c.everyMs) {
        t->QueueMessage(Make(msg::Score, kA, 0, 13));
        lastScore = now;
      }
      sent.clear();
      Flush();
      const bool silent = now >= c.silentFrom && now < c.silentTo;
      for (const Sent& d : sent)
        for (const NetMessage& m : d.messages) {
          if (!IsReliable(m.type) || IsAck(m.type)) continue;
          ++copies;
          if (m.type == msg::KeepAlive && (keepAlives.empty() || m.sequence > 0)) keepAlives.push_back(now);
          // What it sends at the half-way point of the round trip, it
          // answers at once; the answer arrives half a round trip later.
          if (!silent && !(now + c.rtt / 2 >= c.silentFrom && now + c.rtt / 2 < c.silentTo))
            echoes.push_back({now + c.rtt, Make(m.type | AckFlag, 0, m.sequence)});
        }
      platform::AdvanceVirtualClock(kFrame);
    }
    if (c.lostAfter < 0) {
      EXPECT_EQ(lostAt, -1);
      const Peer* p = t->FindPeer(kA);
      ASSERT_NE(p, nullptr);
      ASSERT_TRUE(p->measured);
      // An ack waits up to a frame on each side.
      EXPECT_GE(p->rttMs, c.rtt - kFrame);
      EXPECT_LE(p->rttMs, c.rtt + 2 * kFrame);
      EXPECT_LE(double(p->reliableCopies) / p->reliableSent, c.mostCopies)
          << p->reliableCopies << " copies of " << p->reliableSent;
      EXPECT_EQ(int(p->reliableCopies), copies);
      if (c.everyMs == 0) {
        // Every second, a third of the loss time, sooner than keepAliveMs.
        ASSERT_GE(keepAlives.size(), 7u);
        for (size_t k = 1; k < keepAlives.size(); ++k) {
          EXPECT_GT(keepAlives[k] - keepAlives[k - 1], 1000);
          EXPECT_LE(keepAlives[k] - keepAlives[k - 1], 1000 + 2 * kFrame);
        }
      }
    } else {
      EXPECT_GT(lostAt - lastWord, 3000);
      EXPECT_LE(lostAt - lastWord, c.lostAfter);
      EXPECT_EQ(t->FindPeer(kA), nullptr);
    }
  }
}

TEST_F(TransportTest, OversizedOrCutDatagramsYieldOnlyWholeMessages) {
  std::vector<uint8_t> big(1025, msg::KeepAlive);
  t->InjectDatagram(kA, big.data(), big.size());
  NetMessage m;
  EXPECT_FALSE(t->TakeIncoming(m));

  // Two whole messages and the first bytes of a third.
  Datagram d;
  AppendMessage(d, Make(msg::Score, 0, 1, 13));
  AppendMessage(d, Make(msg::Snapshot, 0, 0, 9));
  AppendMessage(d, Make(msg::Start, 0, 2, 60));
  t->InjectDatagram(kA, d.data, d.length - 1);
  int n = 0;
  while (t->TakeIncoming(m)) ++n;
  EXPECT_EQ(n, 2);

  // The wake byte carries a reliable flag but no sequence: it parses as nothing.
  const uint8_t wake = msg::Wake;
  t->InjectDatagram(kA, &wake, 1);
  EXPECT_FALSE(t->TakeIncoming(m));

  // Only local delivery speaks as this machine; no datagram does.
  for (uint32_t from : {kLoopbackAddress, kBroadcastAddress, 0u}) {
    t->InjectDatagram(from, d.data, d.length);
    EXPECT_FALSE(t->TakeIncoming(m)) << from;
  }
}


NetMessage ChannelMsg(uint32_t id, uint32_t base) {
  NetMessage c = Make(msg::Channel, 0, 0, 8);
  PutU32(c.payload, id);
  PutU32(c.payload + 4, base);
  return c;
}

// The channel rules, one case per row: what machine kA sends in turn, and
// what of it we handle, whether we take kA for a new process, and what
// number our next reliable message to kA gets.
TEST_F(TransportTest, ChannelsTellARestartedMachineFromARepeat) {
  const NetMessage request1 = Make(msg::JoinRequest, 0, 1);
  struct Step {
    std::vector<NetMessage> datagram;
    std::vector<uint32_t> handled;
  };
  struct Case {
    const char* what;
    std::vector<Step> steps;
    int restarts;
    uint32_t ourNext;  // sequence of our next message to kA
  };
  const Case cases[] = {
      {"a new process names a new channel: its 1 is new, and ours to it is dropped",
       {{{ChannelMsg(7, 0), Make(msg::Score, 0, 1, 13), Make(msg::Score, 0, 2, 13)}, {1, 2}},
        {{ChannelMsg(9, 0), request1}, {1}}},
       1, 2},
      {"the same channel's resend of 1, after 2 got through, is a repeat",
       {{{ChannelMsg(7, 0), request1, Make(msg::Score, 0, 2, 13)}, {1, 2}},
        {{ChannelMsg(7, 0), request1, Make(msg::Score, 0, 2, 13)}, {}}},
       0, 2},
      {"the first wire's resend of 1 after 2 is a repeat too",
       {{{request1, Make(msg::Score, 0, 2, 13)}, {1, 2}}, {{request1}, {}}},
       0, 2},
      {"a first-wire machine's Leave ends its channel: 1 opens a new one, ours restarts",
       {{{request1, Make(msg::Leave, 0, 2)}, {1, 2}}, {{request1}, {1}}},
       1, 1},
      {"after its Leave the same first-wire process carries on with the next number",
       {{{request1, Make(msg::Leave, 0, 2)}, {1, 2}}, {{Make(msg::JoinRequest, 0, 3)}, {3}}},
       0, 2},
      {"a sender that gave messages up moves the base on: we go on from there",
       {{{ChannelMsg(7, 0), request1}, {1}}, {{ChannelMsg(7, 4), Make(msg::Score, 0, 5, 13)}, {5}}},
       0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    int restarts = 0;
    t->SetRestartHandler([&](uint32_t a) {
      EXPECT_EQ(a, kA);
      ++restarts;
    });
    // Something of ours to kA is already on its way and unacknowledged.
    t->QueueMessage(Make(msg::End, kA, 0, 1));
    Flush();
    for (const Step& step : c.steps) {
      Arrive(kA, step.datagram);
      EXPECT_EQ(Handle(), step.handled);
    }
    EXPECT_EQ(restarts, c.restarts);
    EXPECT_EQ(t->FindPeer(kA)->pending.empty(), c.restarts > 0);
    sent.clear();
    t->QueueMessage(Make(msg::End, kA, 0, 1));
    Flush();
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back().messages.back().sequence, c.ourNext);
    TearDown();
  }
  SetUp();
}

TEST_F(TransportTest, ReliableTrafficNamesItsChannelAndARecordOfOurOwnTakesTheName) {
  t->QueueMessage(Make(msg::Snapshot, kA, 0, 20));
  Flush();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].channels, 0);  // nothing reliable: no name

  sent.clear();
  t->QueueMessage(Make(msg::Score, kA, 0, 13));
  t->QueueMessage(Make(msg::Score, kA, 0, 13));
  Flush();
  ASSERT_EQ(sent.size(), 1u);
  ASSERT_EQ(sent[0].channels, 1);
  EXPECT_EQ(sent[0].bytes[0], msg::Channel);  // first, before what it names
  const uint32_t ours = GetU32(&sent[0].bytes[2]);
  EXPECT_NE(ours, 0u);
  EXPECT_EQ(GetU32(&sent[0].bytes[6]), 0u);  // nothing settled yet

  // kA answers for the first time: our record of it takes its name, and
  // what we sent it stays on its way.
  int restarts = 0;
  t->SetRestartHandler([&](uint32_t) { ++restarts; });
  Arrive(kA, {ChannelMsg(5, 0), Make(msg::Score, 0, 1, 13), Make(msg::Score | AckFlag, 0, 1)});
  EXPECT_EQ(Handle(), std::vector<uint32_t>{1});
  EXPECT_EQ(restarts, 0);
  ASSERT_EQ(t->FindPeer(kA)->pending.size(), 1u);

  // The base says what is settled: the ack of 1 moved it on.
  sent.clear();
  platform::AdvanceVirtualClock(250);
  Flush();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(GetU32(&sent[0].bytes[2]), ours);
  EXPECT_EQ(GetU32(&sent[0].bytes[6]), 1u);
}

}  // namespace
}  // namespace QUILO

namespace QUILO {
namespace {

// Two machines over a link that loses a tenth of the datagrams each way
// and delays the rest: every reliable message arrives, once and in order,
// nobody is lost, and the copies stay few (a loss costs a resend of what
// was in flight behind it, since the receiver takes nothing out of order;
// resending every frame cost a round trip's worth of frames per message).
TEST(TransportLinkTest, LossyLinkDeliversEverythingInOrderWithFewCopies) {
  constexpr int64_t kFrame = 16;
  struct Case {
    int64_t oneWayMs;
    int lossPercent;
    double mostCopies;
  };
  for (const Case c : {Case{1, 10, 1.4}, Case{100, 10, 2.0}, Case{100, 0, 1.02}}) {
    SCOPED_TRACE(c.oneWayMs);
    platform::UseVirtualClock(5000);
    struct InFlight {
      int64_t at;
      int to;
      std::vector<uint8_t> bytes;
    };
    std::vector<InFlight> wire;
    uint32_t rng = 12345;
    int64_t now = 0;
    Transport ends[2];
    const uint32_t address[2] = {kA, kB};
    for (int i = 0; i < 2; ++i)
      ends[i].SetTap([&, i](uint32_t, const uint8_t* d, size_t n) {
        rng = rng * 1103515245u + 12345u;
        if (static_cast<int>((rng >> 16) % 100) < c.lossPercent) return;
        wire.push_back({now + c.oneWayMs, 1 - i, std::vector<uint8_t>(d, d + n)});
      });
    std::vector<uint8_t> got[2];
    int lost = 0;
    uint8_t next[2] = {0, 0};
    for (; now < 20000; now += kFrame) {
      for (size_t k = 0; k < wire.size();)
        if (wire[k].at <= now) {
          ends[wire[k].to].InjectDatagram(address[1 - wire[k].to], wire[k].bytes.data(), wire[k].bytes.size());
          wire.erase(wire.begin() + static_cast<long>(k));
        } else {
          ++k;
        }
      for (int i = 0; i < 2; ++i) {
        NetMessage m;
        while (ends[i].TakeIncoming(m))
          if (ends[i].Accept(m) && m.type == msg::Score) got[i].push_back(m.payload[0]);
        ends[i].CheckPeers(3000, 1000, [&](uint32_t) { ++lost; });
        // A Score every other frame for the first 15 s, numbered in its payload.
        if (now < 15000 && (now / kFrame) % 2 == static_cast<int64_t>(i)) {
          NetMessage s = Make(msg::Score, address[1 - i], 0, 13);
          s.payload[0] = next[i]++;
          ends[i].QueueMessage(s);
        }
        const uint32_t none[1] = {0};
        ends[i].Flush(none, 1);
      }
      platform::AdvanceVirtualClock(kFrame);
    }
    EXPECT_EQ(lost, 0);
    for (int i = 0; i < 2; ++i) {
      const std::vector<uint8_t>& g = got[1 - i];
      ASSERT_EQ(g.size(), 469u);
      for (size_t k = 0; k < g.size(); ++k) ASSERT_EQ(g[k], static_cast<uint8_t>(k)) << k;
      const Peer* p = ends[i].FindPeer(address[1 - i]);
      ASSERT_NE(p, nullptr);
      EXPECT_LE(double(p->reliableCopies) / p->reliableSent, c.mostCopies)
          << p->reliableCopies << " copies of " << p->reliableSent;
    }
  }
  platform::UseRealClock();
}

}  // namespace
}  // namespace QUILO
