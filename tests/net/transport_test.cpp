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
  // Frames of play again: a peer that stays silent is lost an ack timeout on.
  int64_t silentFor = 0;
  for (; silentFor < 3000 && !lost; silentFor += 16) {
    platform::AdvanceVirtualClock(16);
    t->CheckPeers(kKeepAlive, kAckTimeout, [&](uint32_t) { lost = true; });
  }
  EXPECT_TRUE(lost);
  EXPECT_GT(silentFor, 1000 - 32);
  EXPECT_LE(silentFor, 1000 + 32);
}

TEST_F(TransportTest, KeepAliveEveryIntervalAndLossAfterTheAckTimeout) {
  constexpr uint32_t kKeepAlive = 3000, kAckTimeout = 1000;
  std::vector<int64_t> keepAlives;
  int64_t lostAt = -1;
  uint32_t lastKeepAlive = 0;
  int64_t now = 0;
  t->QueueMessage(Make(msg::JoinRequest, kA));  // first contact, answered at once
  for (; now < 12000 && lostAt < 0; now += 16) {
    t->CheckPeers(kKeepAlive, kAckTimeout, [&](uint32_t a) {
      EXPECT_EQ(a, kA);
      lostAt = now;
    });
    sent.clear();
    Flush();
    for (const Sent& s : sent)
      for (const NetMessage& m : s.messages) {
        if (m.type == msg::KeepAlive && m.sequence > lastKeepAlive) {  // not a resend
          lastKeepAlive = m.sequence;
          keepAlives.push_back(now);
        }
        // The machine answers until it disappears after the second keep-alive.
        if (keepAlives.size() < 3) Arrive(kA, {Make(m.type | AckFlag, 0, m.sequence)});
      }
    Handle();
    platform::AdvanceVirtualClock(16);
  }
  ASSERT_EQ(keepAlives.size(), 3u);
  // Each a little over 3000 ms after the send that carried the last pending one.
  EXPECT_GT(keepAlives[0], 3000);
  EXPECT_LE(keepAlives[0], 3000 + 32);
  EXPECT_GT(keepAlives[1] - keepAlives[0], 3000);
  EXPECT_LE(keepAlives[1] - keepAlives[0], 3000 + 32);
  // The unanswered third keep-alive makes the peer lost a little over 1000 ms later.
  EXPECT_GT(lostAt - keepAlives[2], 1000);
  EXPECT_LE(lostAt - keepAlives[2], 1000 + 32);
  EXPECT_EQ(t->FindPeer(kA), nullptr);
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
  Flush();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(GetU32(&sent[0].bytes[2]), ours);
  EXPECT_EQ(GetU32(&sent[0].bytes[6]), 1u);
}

}  // namespace
}  // namespace QUILO
