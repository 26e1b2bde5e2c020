#pragma once
// Datagrams and reliability: how messages reach the other machines.
//
// The transport knows machines by address and messages by their type byte
// and nothing of lobbies or matches. Each frame the main thread
//   1. takes what the receive thread queued (TakeIncoming) and passes each
//      message through Accept, which settles acks, repeats and gaps;
//   2. runs CheckPeers (loss and keep-alives);
//   3. Flushes: every peer's unacknowledged reliable messages whose resend
//      is due go out again, then everything queued this frame, packed into
//      one datagram per peer (a further one only when the first is full).
// Reliable messages carry a per-peer sequence number and are handled
// strictly in order: a gap is dropped unacknowledged, since the sender
// resends it until it is acknowledged.
//
// Resends follow the round trip. Each channel keeps a smoothed round trip
// and its mean deviation, measured from the acknowledgement of a message
// sent once (the ack of a resent one cannot tell which copy it answers).
// Once the oldest unacknowledged message has waited the round trip plus
// four deviations, it and everything after it go out again; each further
// time the wait doubles, up to a second (or the round-trip wait itself,
// when that is longer), until a measurement starts it afresh. Until the
// first measurement the wait starts at a quarter of a second and doubles
// up to four seconds, so a channel far longer than that still gets a
// message through once, and so its first measurement.
//
// A peer is lost when nothing at all has come from it (an ack, a message,
// a snapshot) for the loss time: three times `ackTimeoutMs`, or three
// resend times when the round trip makes that longer. A moment's silence of
// a second or two then costs a stutter, not the match. So that silence
// means something, every peer hears from us at least every third of its
// loss time (a keep-alive when nothing else went), sooner than
// `keepAliveMs` when that is longer.
//
// The receive thread touches only its socket, its buffer, its stop flag and
// the incoming queue, which is the one thing guarded by a lock.
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "core/stopwatch.h"
#include "net/wire.h"
#include "platform/udp.h"

namespace QUILO {

// Records are kept one per address: sends go to addresses, and a machine
// has one process at a time. Which process, and so which run of sequence
// numbers, is the channel: machines that speak the Channel message name
// theirs in every datagram that carries reliable messages (a random id per
// record and a base, the number up to which all is settled), so a process
// restarted at the same address is known at its first datagram: the record
// then starts afresh in both directions instead of taking the newcomer's
// first messages for repeats. Sequence numbers alone cannot tell: the first
// message of a new process (a JoinRequest numbered 1) looks exactly like a
// late resend of an old one whose ack was lost while later messages got
// through, and a record started afresh on such a resend would drop the
// live process's next messages as repeats.
//
// A machine of the first wire names no channel; its record follows the
// sequence rules alone, except after its Leave: the Leave ends its channel,
// and a message numbered 1 then opens a new one (a new process), while the
// next number carries the old one on (the same process joining again).
struct PeerKey {
  uint32_t address = 0;
  bool operator==(const PeerKey&) const = default;
};

// The record a received message belongs to.
inline PeerKey KeyOf(const NetMessage& m) { return PeerKey{m.address}; }

struct Peer {
  PeerKey key;
  uint32_t address = 0;  // where its datagrams go
  uint32_t lastReceived = 0;  // last reliable sequence accepted from it
  uint32_t lastSent = 0;      // last sequence given to a reliable message for it
  std::deque<NetMessage> pending;  // sent, not yet acknowledged, oldest first
  Datagram datagram;
  uint32_t lastSentAt = 0;   // networkClock of the last datagram sent to it
  uint32_t lastHeardAt = 0;  // and of the last message that came from it
  // The round trip in ms, smoothed, and its mean deviation; none until the
  // first ack of a message sent once.
  bool measured = false;
  uint32_t rttMs = 0;
  uint32_t rttDeviationMs = 0;
  uint32_t backoff = 1;  // doubled by each frame that resent, reset by a measurement
  // Counted for reports: reliable messages given to it, and every copy of
  // them that went out (first sendings and resends).
  uint32_t reliableSent = 0;
  uint32_t reliableCopies = 0;
  // How long without its ack before a message is resent: from the round
  // trip alone, and as backed off.
  uint32_t RoundTripResendMs() const;
  uint32_t ResendAfterMs() const;
  // How long without a word from it before it is lost.
  uint32_t LossAfterMs(uint32_t ackTimeoutMs) const;
  uint32_t sendId = 0;  // names our side of the channel in our Channel messages
  uint32_t recvId = 0;  // names its side; 0 until heard (never, from the first wire)
  bool ended = false;   // its last accepted message was a Leave
  bool named = false;   // the datagram being built already carries our Channel
};

class Transport {
 public:
  using Tap = std::function<void(uint32_t to, const uint8_t* data, size_t length)>;

  Transport();
  ~Transport();
  Transport(const Transport&) = delete;
  Transport& operator=(const Transport&) = delete;

  // Opens both sockets on `port` and starts the receive thread.
  bool Open(uint16_t port);
  // Stops the thread (waiting at most about a second, then abandoning it)
  // and closes the sockets. Returns false when the thread was abandoned.
  bool Close();
  bool IsOpen() const { return open_; }

  // Sends go to `tap` instead of the socket: tests and tools wire machines
  // together in one process with it.
  void SetTap(Tap tap) { tap_ = std::move(tap); }

  // What the receive thread does with one datagram of `length` bytes from
  // `sender`: anything over 1024 bytes, or from 127.0.0.1, 255.255.255.255
  // or 0.0.0.0, is dropped whole; the rest is split into the queue.
  void InjectDatagram(uint32_t sender, const uint8_t* data, size_t length);

  void QueueMessage(const NetMessage& m) { outgoing_.push_back(m); }
  void DeliverLocally(NetMessage m);
  bool TakeIncoming(NetMessage& out);

  // Settles one received message: an ack clears its peer's pending list, a
  // reliable message is acknowledged and checked against the sequence.
  // Returns true when the message is new and is to be handled.
  bool Accept(const NetMessage& m);
  // Called from Accept, before the message is handled, when the machine at
  // an address turns out to be a new process: the old one is gone.
  void SetRestartHandler(std::function<void(uint32_t address)> h) { restarted_ = std::move(h); }

  Peer* FindPeer(const PeerKey& key);
  Peer& FindOrAddPeer(const PeerKey& key);
  void RemovePeer(const PeerKey& key);
  // The channel of the machine at `address`, as the sends name it.
  Peer* FindPeer(uint32_t address) { return FindPeer(PeerKey{address}); }
  Peer& FindOrAddPeer(uint32_t address) { return FindOrAddPeer(PeerKey{address}); }
  void RemovePeer(uint32_t address) { RemovePeer(PeerKey{address}); }
  const std::list<Peer>& Peers() const { return peers_; }

  // Loss and keep-alives. `lost` is called once for each peer silent for
  // its loss time (see above); it is expected to remove it. Time between
  // two calls beyond kLongPassMs (a frame far longer than any frame of
  // play) is not counted.
  static constexpr uint32_t kLongPassMs = 250;
  void CheckPeers(uint32_t keepAliveMs, uint32_t ackTimeoutMs,
                  const std::function<void(uint32_t)>& lost);

  // Sends everything. Messages to the broadcast address (other than
  // announcements) go to each of `slots`: 0 is empty, the loopback address
  // is this machine.
  void Flush(const uint32_t* slots, int slotCount);

  // Announcements (with the computer players' level that follows each) and
  // game queries belong to no channel: each goes alone
  // in a datagram of its own, with no peer made for it. An announcement to
  // the broadcast address goes to 255.255.255.255 and to every one of
  // `announceTargets` (each LAN's own broadcast address, listed machines).
  static bool SendsAlone(uint8_t type) {
    return type == msg::Announce || type == msg::AnnounceRunning || type == msg::GameQuery ||
           type == msg::ComputerLevel || type == msg::Version;
  }
  void SetAnnounceTargets(std::vector<uint32_t> targets) { announceTargets_ = std::move(targets); }

  // networkClock: milliseconds since the transport was (re)started.
  uint32_t Now() const { return clock_.Elapsed(); }
  void RestartClock() {
    clock_.Restart(0);
    checked_ = false;
  }

  // Holds the incoming queue's lock: the receive thread then stalls at its
  // next message. Lets a test stand in for a thread that does not stop.
  std::unique_lock<std::mutex> HoldIncoming();

 private:
  struct ReceiveState;

  void GiveToPeer(Peer& p, NetMessage m);
  void AppendOrSend(Peer& p, const NetMessage& m);
  bool TryAppend(Peer& p, const NetMessage& m);
  void StartAfresh(Peer& p);
  void Measure(Peer& p, uint32_t sampleMs);
  void SendDatagram(uint32_t to, const uint8_t* data, size_t length);
  void SendAlone(const NetMessage& m);
  static void ReceiveLoop(std::shared_ptr<ReceiveState> state);
  static void QueueDatagram(ReceiveState& state, uint32_t sender, const uint8_t* data, size_t length);

  bool open_ = false;
  uint16_t port_ = 0;
  platform::UdpSocket sendSocket_;
  std::shared_ptr<ReceiveState> receive_;
  std::thread thread_;
  std::deque<NetMessage> outgoing_;
  std::list<Peer> peers_;
  Stopwatch clock_{0u};
  uint32_t lastCheck_ = 0;
  bool checked_ = false;
  Tap tap_;
  std::function<void(uint32_t)> restarted_;
  std::vector<uint32_t> announceTargets_;
  // Channel ids come from the system's entropy, never from the match's
  // generator, whose draws every machine of a match must share.
  std::mt19937 channelIds_{std::random_device{}()};
};

// The Channel message that names `p`'s side of the channel to it.
NetMessage ChannelMessage(const Peer& p);

}  // namespace QUILO
