#include "net/transport.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "core/bytes.h"

namespace QUILO {

namespace {

constexpr uint32_t kFirstResendMs = 250;
constexpr uint32_t kLeastResendMs = 50;  // a frame each way and some
constexpr uint32_t kMostResendMs = 4000;
// Backing off stops here, unless the round trip alone asks for longer.
constexpr uint32_t kLongestResendGapMs = 1000;
constexpr uint32_t kMostBackoff = 16;

}  // namespace

uint32_t Peer::RoundTripResendMs() const {
  return measured ? std::clamp(rttMs + 4 * rttDeviationMs, kLeastResendMs, kMostResendMs) : kFirstResendMs;
}

uint32_t Peer::ResendAfterMs() const {
  const uint32_t base = RoundTripResendMs();
  // Unmeasured, backing off goes on until a message gets through once.
  const uint32_t most = measured ? std::max(base, kLongestResendGapMs) : kMostResendMs;
  return std::min(base * backoff, most);
}

uint32_t Peer::LossAfterMs(uint32_t ackTimeoutMs) const {
  // From the round trip as measured, not as backed off: a machine that has
  // gone answers nothing, and its backing off must not keep it alive.
  return std::max(3 * ackTimeoutMs, measured ? 3 * RoundTripResendMs() : 0);
}

NetMessage ChannelMessage(const Peer& p) {
  NetMessage c;
  c.type = msg::Channel;
  c.address = p.address;
  c.length = 8;
  PutU32(c.payload, p.sendId);
  PutU32(c.payload + 4, p.pending.empty() ? p.lastSent : p.pending.front().sequence - 1);
  return c;
}

// Everything the receive thread uses lives here, shared with it, so that a
// thread abandoned at shutdown never touches a transport that has moved on.
struct Transport::ReceiveState {
  std::mutex lock;  // guards `incoming` and nothing else
  std::deque<NetMessage> incoming;
  std::atomic<uint8_t> stopRequested{0};
  platform::UdpSocket socket;
  // Who closes the socket: the main thread after a join, or the thread
  // itself when it was abandoned (so the descriptor is never reused under it).
  std::mutex exitLock;
  bool abandoned = false;
  bool exited = false;
};

Transport::Transport() : receive_(std::make_shared<ReceiveState>()) {}

Transport::~Transport() { Close(); }

bool Transport::Open(uint16_t port) {
  if (open_) return true;
  auto state = std::make_shared<ReceiveState>();
  state->socket = platform::UdpOpen(false);
  if (!platform::UdpBind(state->socket, port)) {
    platform::UdpClose(state->socket);
    return false;
  }
  sendSocket_ = platform::UdpOpen(true);
  if (!sendSocket_.IsOpen()) {
    platform::UdpClose(state->socket);
    return false;
  }
  {
    // Messages delivered locally before the start stay queued.
    std::lock_guard<std::mutex> old(receive_->lock);
    state->incoming = std::move(receive_->incoming);
  }
  receive_ = state;
  port_ = port;
  thread_ = std::thread(ReceiveLoop, state);
  open_ = true;
  return true;
}

bool Transport::Close() {
  if (!open_) return true;
  auto state = receive_;
  state->stopRequested = 1;
  // The datagram to ourselves is how every build wakes its thread; shutting
  // the socket down covers a loopback that is down or lossy.
  const uint8_t wake = msg::Wake;
  platform::UdpSendTo(sendSocket_, &wake, 1, {kLoopbackAddress, port_});
  platform::UdpWake(state->socket);

  // A real wait for a real thread: the game's (possibly virtual) clock
  // has nothing to say here.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(1000);
  while (state->stopRequested != 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::yield();
  bool stopped = false;
  {
    std::lock_guard<std::mutex> g(state->exitLock);
    stopped = state->exited || state->stopRequested == 0;
    if (!stopped) state->abandoned = true;
  }
  if (stopped) {
    thread_.join();
    platform::UdpClose(state->socket);
  } else {
    thread_.detach();
  }
  platform::UdpClose(sendSocket_);

  // A fresh queue for whatever comes next; the abandoned thread keeps its own.
  auto fresh = std::make_shared<ReceiveState>();
  if (stopped) fresh->incoming = std::move(state->incoming);
  receive_ = fresh;
  open_ = false;
  return stopped;
}

void Transport::ReceiveLoop(std::shared_ptr<ReceiveState> state) {
  // Larger than any datagram we accept, so an oversized one is seen as such.
  static constexpr size_t kBuffer = 2048;
  uint8_t buffer[kBuffer];
  for (;;) {
    platform::UdpAddress from;
    const int32_t n = platform::UdpReceive(state->socket, buffer, kBuffer, &from);
    // The wake byte and anything else from our own loopback is never a
    // message of another machine; neither is anything claiming to be everybody.
    if (n > 0) QueueDatagram(*state, from.host, buffer, static_cast<size_t>(n));
    if (state->stopRequested != 0) {
      std::lock_guard<std::mutex> g(state->exitLock);
      state->stopRequested = 0;
      state->exited = true;
      if (state->abandoned) platform::UdpClose(state->socket);
      return;
    }
  }
}

std::unique_lock<std::mutex> Transport::HoldIncoming() {
  return std::unique_lock<std::mutex>(receive_->lock);
}

void Transport::QueueDatagram(ReceiveState& state, uint32_t sender, const uint8_t* data, size_t length) {
  if (length > kMaxDatagram) return;
  // The wake byte and anything else from our own loopback is never another
  // machine's message, and nobody sends as everybody or as no one.
  if (sender == kLoopbackAddress || sender == kBroadcastAddress || sender == 0) return;
  // A Channel message names the channel of the messages after it in the
  // same datagram; it is not queued itself.
  uint32_t channel = 0, base = 0;
  SplitDatagram(data, length, sender, [&](NetMessage m) {
    if (m.type == msg::Channel) {
      if (m.length == 8) {
        channel = GetU32(m.payload);
        base = GetU32(m.payload + 4);
      }
      return;
    }
    m.channel = channel;
    m.channelBase = base;
    std::lock_guard<std::mutex> g(state.lock);
    state.incoming.push_back(m);
  });
}

void Transport::InjectDatagram(uint32_t sender, const uint8_t* data, size_t length) {
  QueueDatagram(*receive_, sender, data, length);
}

void Transport::DeliverLocally(NetMessage m) {
  m.address = kLoopbackAddress;
  m.local = true;
  std::lock_guard<std::mutex> g(receive_->lock);
  receive_->incoming.push_back(m);
}

bool Transport::TakeIncoming(NetMessage& out) {
  std::lock_guard<std::mutex> g(receive_->lock);
  if (receive_->incoming.empty()) return false;
  out = receive_->incoming.front();
  receive_->incoming.pop_front();
  return true;
}

Peer* Transport::FindPeer(const PeerKey& key) {
  for (Peer& p : peers_)
    if (p.key == key) return &p;
  return nullptr;
}

Peer& Transport::FindOrAddPeer(const PeerKey& key) {
  if (Peer* p = FindPeer(key)) return *p;
  peers_.emplace_back();
  Peer& p = peers_.back();
  p.key = key;
  p.address = key.address;
  p.datagram.address = key.address;
  p.sendId = 0;
  while (p.sendId == 0) p.sendId = static_cast<uint32_t>(channelIds_());
  p.lastSentAt = p.lastHeardAt = Now();
  return p;
}

void Transport::RemovePeer(const PeerKey& key) {
  peers_.remove_if([&](const Peer& p) { return p.key == key; });
}

bool Transport::Accept(const NetMessage& m) {
  if (m.local) return true;
  if (IsAck(m.type)) {
    // An ack covers every message up to its number. Acks never create a peer.
    if (Peer* p = FindPeer(KeyOf(m))) {
      p->lastHeardAt = Now();
      for (const NetMessage& sent : p->pending)
        if (sent.sequence == m.sequence && sent.sends == 1) Measure(*p, Now() - sent.sentAt);
      while (!p->pending.empty() && p->pending.front().sequence <= m.sequence)
        p->pending.pop_front();
    }
    return false;
  }
  if (!IsReliable(m.type) || m.address == kLoopbackAddress || m.address == kBroadcastAddress) {
    if (!SendsAlone(m.type))
      if (Peer* p = FindPeer(KeyOf(m))) p->lastHeardAt = Now();
    return true;
  }
  Peer& p = FindOrAddPeer(KeyOf(m));
  p.lastHeardAt = Now();
  if (m.channel != 0 && m.channel != p.recvId) {
    // A channel we have not heard before. A record that has heard another
    // (or numbered messages without one) belonged to another process; one
    // made by our own sends only takes the name, and what we sent stays.
    if (p.recvId != 0 || p.lastReceived != 0) StartAfresh(p);
    p.recvId = m.channel;
    p.lastReceived = m.channelBase;
  } else if (m.channel != 0 && m.channelBase > p.lastReceived) {
    // The sender gave up what it had not delivered (it took us for a new
    // process): go on from where it goes on.
    p.lastReceived = m.channelBase;
  } else if (m.channel == 0 && p.ended && m.sequence == 1 && p.lastReceived > 1) {
    // A machine of the first wire after its Leave: 1 opens a new channel,
    // and ours to it starts again from 1 as well, as it expects.
    StartAfresh(p);
    p.lastSent = 0;
    p.recvId = 0;
    p.lastReceived = 0;
  }
  NetMessage ack;
  ack.type = static_cast<uint8_t>(m.type | AckFlag);
  ack.address = m.address;
  ack.sequence = m.sequence;
  if (m.sequence <= p.lastReceived) {
    // A repeat: our ack was lost, so say it again, but handle nothing twice.
    QueueMessage(ack);
    return false;
  }
  if (m.sequence == p.lastReceived + 1) {
    p.lastReceived = m.sequence;
    p.ended = m.type == msg::Leave;
    QueueMessage(ack);
    return true;
  }
  return false;  // a gap: the sender resends the missing ones first
}

void Transport::StartAfresh(Peer& p) {
  // What we had not delivered was for the process that is gone. Our
  // numbering goes on: the Channel base tells the newcomer where, and a
  // live process wrongly taken for a new one (a forged datagram) skips the
  // dropped messages instead of waiting for them for ever.
  p.pending.clear();
  p.ended = false;
  if (restarted_) restarted_(p.address);
}

void Transport::Measure(Peer& p, uint32_t sampleMs) {
  // As TCP smooths it: an eighth of each sample, a quarter of its deviation.
  if (!p.measured) {
    p.rttMs = sampleMs;
    p.rttDeviationMs = sampleMs / 2;
    p.measured = true;
  } else {
    const uint32_t off = sampleMs > p.rttMs ? sampleMs - p.rttMs : p.rttMs - sampleMs;
    p.rttDeviationMs = (3 * p.rttDeviationMs + off + 2) / 4;
    p.rttMs = (7 * p.rttMs + sampleMs + 4) / 8;
  }
  p.backoff = 1;
}

void Transport::CheckPeers(uint32_t keepAliveMs, uint32_t ackTimeoutMs,
                           const std::function<void(uint32_t)>& lost) {
  const uint32_t now = Now();
  // A long pass of this machine's own (an arena being built, a stall) is
  // time in which it could not take its peers' answers: they wait in the
  // queue, or the peers were held up as well, as they are when every machine
  // builds its arena at the count-in. That time does not count against them.
  const uint32_t away = now - lastCheck_;
  // Only what was already there before the pass moves on with it: a time
  // taken since would land in the future.
  auto shift = [&](uint32_t& t) {
    if (static_cast<int32_t>(t - lastCheck_) <= 0) t += away;
  };
  if (checked_ && away > kLongPassMs)
    for (Peer& p : peers_) {
      shift(p.lastHeardAt);
      for (NetMessage& m : p.pending) shift(m.queuedAt);
    }
  checked_ = true;
  lastCheck_ = now;
  std::vector<uint32_t> silent;
  for (Peer& p : peers_) {
    const uint32_t loss = p.LossAfterMs(ackTimeoutMs);
    // A machine that talks but takes none of ours for that long is no
    // partner either.
    if (now - p.lastHeardAt > loss || (!p.pending.empty() && now - p.pending.front().queuedAt > 4 * loss)) {
      silent.push_back(p.address);
    } else if (p.pending.empty() && now - p.lastSentAt > std::min(keepAliveMs, loss / 3)) {
      NetMessage k;
      k.type = msg::KeepAlive;
      k.address = p.address;
      QueueMessage(k);
    }
  }
  for (uint32_t a : silent) {
    lost(a);
    RemovePeer(a);  // in case the reaction left it
  }
}

void Transport::SendDatagram(uint32_t to, const uint8_t* data, size_t length) {
  if (tap_) {
    tap_(to, data, length);
    return;
  }
  if (!open_) return;
  platform::UdpSendTo(sendSocket_, data, length, {to, port_});  // send errors are ignored
}

bool Transport::TryAppend(Peer& p, const NetMessage& m) {
  if (!IsReliable(m.type) || IsAck(m.type) || p.named) return AppendMessage(p.datagram, m);
  // The first reliable message of a datagram goes behind our Channel, and
  // only together with it.
  const NetMessage c = ChannelMessage(p);
  const size_t both = EncodedSize(c) + EncodedSize(m);
  if (p.datagram.length + EncodedSize(c) + 5 > kMaxDatagram || p.datagram.length + both > kMaxDatagram)
    return false;
  AppendMessage(p.datagram, c);
  AppendMessage(p.datagram, m);
  p.named = true;
  return true;
}

void Transport::AppendOrSend(Peer& p, const NetMessage& m) {
  if (TryAppend(p, m)) return;
  SendDatagram(p.address, p.datagram.data, p.datagram.length);
  p.datagram.length = 0;
  p.named = false;
  TryAppend(p, m);
}

void Transport::GiveToPeer(Peer& p, NetMessage m) {
  if (IsReliable(m.type) && !IsAck(m.type)) {
    m.sequence = ++p.lastSent;
    m.queuedAt = m.sentAt = Now();
    m.sends = 1;
    p.pending.push_back(m);
    ++p.reliableSent;
    ++p.reliableCopies;
  }
  AppendOrSend(p, m);
}

void Transport::Flush(const uint32_t* slots, int slotCount) {
  const uint32_t now = Now();
  for (Peer& p : peers_) {
    p.datagram.address = p.address;
    p.datagram.length = 0;
    p.named = false;
    // The receiver takes messages only in order, so once the oldest is
    // overdue everything sent after it is resent as well, before anything
    // new and in one datagram where it fits.
    bool resent = false;
    if (!p.pending.empty() && now - p.pending.front().sentAt >= p.ResendAfterMs()) {
      for (NetMessage& m : p.pending) {
        m.sentAt = now;
        ++m.sends;
        ++p.reliableCopies;
        AppendOrSend(p, m);
      }
      resent = true;
    }
    if (resent) p.backoff = std::min(p.backoff * 2, kMostBackoff);
  }
  while (!outgoing_.empty()) {
    NetMessage m = outgoing_.front();
    outgoing_.pop_front();
    if (SendsAlone(m.type)) {
      SendAlone(m);
      continue;
    }
    if (m.address == kBroadcastAddress) {
      for (int i = 0; i < slotCount; ++i) {
        const uint32_t a = slots[i];
        if (a == 0) continue;
        if (a == kLoopbackAddress) {
          if (!IsSnapshot(m.type)) DeliverLocally(m);
        } else {
          GiveToPeer(FindOrAddPeer(a), m);
        }
      }
    } else if (m.address == kLoopbackAddress) {
      DeliverLocally(m);
    } else {
      GiveToPeer(FindOrAddPeer(m.address), m);
    }
  }
  for (Peer& p : peers_) {
    if (p.datagram.length == 0) continue;
    SendDatagram(p.address, p.datagram.data, p.datagram.length);
    p.lastSentAt = now;
  }
}

}  // namespace QUILO
