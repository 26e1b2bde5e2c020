// The frame-level work of the network object: start-up, shutdown, the
// per-frame receive and update, and the dispatch of received messages to
// the lobby (lobby.cpp) and the match (match_messages.cpp).
#include "net/network_manager.h"

#include "net/network.h"
#include "net/simulation_link.h"

namespace QUILO {

NetworkManager::NetworkManager() {
  transport_.SetRestartHandler([this](uint32_t a) { MachineGone(a); });
}

NetworkManager::~NetworkManager() { Shutdown(); }

void NetworkManager::ApplySettings() {
  if (hooks_.getNetworkSettings) timings_ = hooks_.getNetworkSettings();
  snapshotWatch_.Restart(timings_.snapshotIntervalMs);
  startWatch_.Restart(timings_.startDelayMs);
}

bool NetworkManager::Init() {
  if (initialised_) return true;
  ApplySettings();
  if (!transport_.Open(timings_.port)) {
    // The lobby runs on locally: its clock starts now, as with a socket.
    transport_.RestartClock();
    // An offline run opens no socket on purpose: no port was refused.
    unboundPort_ = platform::UdpDisabled() ? 0 : timings_.port;
    return false;
  }
  unboundPort_ = 0;
  transport_.RestartClock();
  state_ = Idle;
  initialised_ = true;
  StartDiscovery();
  return true;
}

void NetworkManager::Shutdown() {
  if (!initialised_) return;
  transport_.Close();
  initialised_ = false;
}

void NetworkManager::Receive() {
  NetMessage m;
  while (transport_.TakeIncoming(m)) {
    if (transport_.Accept(m)) Dispatch(m);
  }
}

void NetworkManager::Update() {
  transport_.CheckPeers(timings_.keepAliveMs, timings_.ackTimeoutMs,
                        [this](uint32_t a) { PeerLost(a); });
  if (state_ == HostStarting && startWatch_.Elapsed() > 0) Queue(msg::Begin, kBroadcastAddress, nullptr, 0);
  if (state_ == HostPlaying) UpdateMatch();
  if (state_ == HostPlaying) AnnounceRunning();
  UpdateRejoining();
  UpdateClosing();
  UpdateDiscovery();
  UpdateNames();
  transport_.Flush(slotAddress_, SlotCount());
}

void NetworkManager::Queue(uint8_t type, uint32_t to, const uint8_t* payload, uint8_t length) {
  NetMessage m;
  m.type = type;
  m.address = to;
  m.length = length;
  for (uint8_t i = 0; i < length; ++i) m.payload[i] = payload[i];
  transport_.QueueMessage(m);
  if (to == kBroadcastAddress && !watchers_.empty()) CopyToWatchers(m);
}

bool NetworkManager::FromHost(const NetMessage& m) const {
  if (m.local) return true;
  const uint32_t host = slotAddress_[hostSlot_ < kSlots ? hostSlot_ : 0];
  return host != 0 && host != kLoopbackAddress && m.address == host;
}

void NetworkManager::Dispatch(const NetMessage& m) {
  switch (m.type) {
    case msg::Announce: OnAnnounce(m); break;
    case msg::GameQuery: OnGameQuery(m); break;
    case msg::JoinRequest: OnJoinRequest(m); break;
    case msg::JoinReply: OnJoinReply(m); break;
    case msg::Start: OnStart(m); break;
    case msg::Begin: OnBegin(m); break;
    case msg::Leave: OnLeave(m); break;
    case msg::Snapshot:
    case msg::WideSnapshot: OnSnapshot(m); break;
    case msg::Score: OnScore(m); break;
    case msg::End: OnEnd(m); break;
    case msg::FlipperInput: OnFlipperInput(m); break;
    case msg::AnnounceRunning: OnAnnounceRunning(m); break;
    case msg::JoinRunning: OnJoinRunning(m); break;
    case msg::CatchUp: OnCatchUp(m); break;
    case msg::Seat: OnSeat(m); break;
    case msg::PlayerName: OnPlayerName(m); break;
    case msg::Roster: OnRoster(m); break;
    case msg::Chat: OnChat(m); break;
    case msg::ScoreTable: OnScoreTable(m); break;
    case msg::ComputerLevel: OnComputerLevel(m); break;
    case msg::Version: OnVersion(m); break;
    case msg::Hello: OnHello(m); break;
    case msg::Watch: OnWatch(m); break;
    case msg::WatchReply: OnWatchReply(m); break;
    default: break;  // keep-alives, the wake byte and unknown types only needed their ack
  }
}

void NetworkManager::OnMatchSetUp() {
  if (!awaitingSetUp_) return;
  awaitingSetUp_ = false;
  const bool begin = deferredBegin_;
  const uint8_t end = deferredEnd_;
  deferredBegin_ = false;
  deferredEnd_ = kEndNone;
  if (begin && hooks_.beginMatch) hooks_.beginMatch();
  if (catchUpScoresPending_ && hooks_.setScore)
    for (int i = 0; i < SlotCount(); ++i) hooks_.setScore(static_cast<uint8_t>(i), catchUpScores_[i]);
  catchUpScoresPending_ = false;
  for (const DeferredScore& d : deferredScores_) {
    if (hooks_.awardPoints) hooks_.awardPoints(d.player, d.place, d.points);
    ++scoreChanges_;
  }
  deferredScores_.clear();
  if (end != kEndNone && hooks_.endMatch) hooks_.endMatch(end);
}

void NetworkManager::CallBeginMatch() {
  if (awaitingSetUp_) {
    deferredBegin_ = true;
    return;
  }
  if (hooks_.beginMatch) hooks_.beginMatch();
}

void NetworkManager::CallEndMatch(uint8_t code) {
  if (awaitingSetUp_) {
    // The match is not built yet: begin it once it is, so its next frame
    // can end it; a match that never began would wait for ever.
    deferredBegin_ = true;
    deferredEnd_ = code;
    return;
  }
  // Built but not begun (the host was lost during the count-in): a waiting
  // match never reaches its end, so it begins first.
  if ((state_ == HostStarting || state_ == ClientStarting) && hooks_.beginMatch) hooks_.beginMatch();
  if (hooks_.endMatch) hooks_.endMatch(code);
}

void NetworkManager::CallAddController(uint8_t slot) {
  if (hooks_.addController) hooks_.addController(slot);
}

void NetworkManager::RefreshNoRemotePlayers() {
  if (state_ != Idle && RemotePlayerCount() == 0 && watchers_.empty()) noRemotePlayers_ = 1;
}

}  // namespace QUILO
