// Watchers: machines that see a match without a slot. The host hands a
// watcher what a joiner's CatchUp holds and from then on a copy of
// everything it sends the match's slots; the watcher builds the arena and
// follows the snapshots like any client, but sends no input and counts in
// no score table. It costs the host one more copy of each message a frame;
// the players' machines never hear of it. Payloads in net/wire.h.
//
// A watcher of a lobby waits, told so, and is handed the match at its
// Begin. A player may leave its slot and stay on as a watcher of the same
// match, which goes on here without a new arena. When a host leaves its
// match, or a host that takes no seat of its own vanishes, its watchers
// ask the machine in the lowest slot, which is the one to carry the match
// on, until it lets them watch. A player's host that vanishes takes its
// match with it, for its watchers as before.
#include <algorithm>

#include "core/bytes.h"
#include "net/network_manager.h"

namespace QUILO {

bool NetworkManager::WatchersSee(uint8_t type) {
  switch (type) {
    case msg::Snapshot:
    case msg::WideSnapshot:
    case msg::Score:
    case msg::End:
    case msg::FlipperInput:
    case msg::Seat:
    case msg::ScoreTable:
    case msg::Roster:
    case msg::Chat:
    case msg::Leave: return true;  // only the host's own: the match moves on
    default: return false;
  }
}

void NetworkManager::CopyToWatchers(const NetMessage& m) {
  if (state_ != HostPlaying || !WatchersSee(m.type)) return;
  for (uint32_t w : watchers_) {
    NetMessage copy = m;
    copy.address = w;
    transport_.QueueMessage(copy);
  }
}

void NetworkManager::DropWatcher(uint32_t address) { std::erase(watchers_, address); }

void NetworkManager::WatchMatch(uint32_t hostAddress) {
  if (state_ != Idle) return;
  watching_ = false;
  joinAskedAddress_ = hostAddress;
  joinRunningAsked_ = false;
  watchAsked_ = true;
  joinRefusal_.clear();
  askedWire_ = 0;
  askedDedicated_ = false;
  askedGameVersion_.clear();
  for (const DiscoveredGame& g : discovered_) {
    if (g.entry.hostAddress != hostAddress || GameSpeaksWire(g.entry, wireVersion_)) continue;
    watchAsked_ = false;
    joinAskedAddress_ = 0;
    joinRefusal_ = "This game " + NeedsVersionText(g.entry.wireVersion, g.entry.gameVersion) + ".";
    if (hooks_.onJoinResult) hooks_.onJoinResult(255);
    return;
  }
  QueueVersion(msg::Hello, hostAddress);
  Queue(msg::Watch, hostAddress, nullptr, 0);
}

namespace {
constexpr uint8_t kWatchRefused = 0, kWatchGranted = 1, kWatchWaiting = 2;
}  // namespace

void NetworkManager::OnWatch(const NetMessage& m) {
  if (m.local || m.address == kLoopbackAddress || m.address == kBroadcastAddress) return;
  bool holdsSlot = false;
  for (int i = 0; i < SlotCount(); ++i) holdsSlot = holdsSlot || slotAddress_[i] == m.address;
  const bool known = std::find(watchers_.begin(), watchers_.end(), m.address) != watchers_.end();
  // During the count-in the match is promised but not yet running: such a
  // watcher waits as in the lobby.
  const bool lobby = state_ == Hosting || state_ == HostStarting;
  const bool granted = (state_ == HostPlaying || lobby) && !holdsSlot && !WireRefused(m.address) &&
                       (known || watchers_.size() < kMaxWatchers);
  uint8_t p[kMaxPayload] = {};
  if (!granted) {
    p[0] = kWatchRefused;
    Queue(msg::WatchReply, m.address, p, 1);
    return;
  }
  if (!known) watchers_.push_back(m.address);
  if (lobby) {
    p[0] = kWatchWaiting;
    Queue(msg::WatchReply, m.address, p, 1);
    return;
  }
  p[0] = kWatchGranted;
  Queue(msg::WatchReply, m.address, p, WriteCatchUp(p));
  QueueScoreTable(0, m.address);
  // The names: the next update sends every slot the roster again, and the
  // watcher its copy.
  rosterSent_.valid = false;
  forceSnapshot_ = 1;
  noRemotePlayers_ = 0;
}

void NetworkManager::WelcomeLobbyWatchers() {
  for (uint32_t w : watchers_) {
    uint8_t p[kMaxPayload] = {};
    p[0] = kWatchGranted;
    Queue(msg::WatchReply, w, p, WriteCatchUp(p));
    QueueScoreTable(0, w);
  }
  if (!watchers_.empty()) noRemotePlayers_ = 0;
}

void NetworkManager::OnWatchReply(const NetMessage& m) {
  if (m.local || !watchAsked_ || m.address != joinAskedAddress_ || m.length < 1) return;
  if (state_ == ClientPlaying && watching_) {
    // A player who left its slot to watch, or a watcher following the
    // match to its next host: the match is here already.
    if (m.payload[0] == kWatchGranted && m.length >= 2 + kMatchSettingsSize) {
      ResumeWatching(m, ParseMatchSettings(m.payload + 2));
    } else if (m.payload[0] != kWatchGranted && !following_) {
      // Refused: what is left is the leave it began with.
      watchAsked_ = false;
      watching_ = false;
      CallEndMatch(kEndLocalLeft);
      state_ = Idle;
    }
    return;
  }
  const bool waitingInLobby = state_ == Joined && watching_;
  if (state_ != Idle && !waitingInLobby) return;
  if (m.payload[0] == kWatchWaiting && state_ == Idle) {
    watching_ = true;
    localSlot_ = kWatcherSlot;
    hostSlot_ = 0;
    for (uint32_t& a : slotAddress_) a = 0;
    slotAddress_[0] = m.address;
    hostDedicated_ = askedDedicated_;
    state_ = Joined;
    if (hooks_.onJoinResult) hooks_.onJoinResult(kWatcherSlot);
    return;
  }
  if (m.payload[0] != kWatchGranted) {
    if (waitingInLobby) return;
    watchAsked_ = false;
    if (askedWire_ != 0 && !WiresPlayTogether(askedWire_, wireVersion_))
      joinRefusal_ = "This game " + NeedsVersionText(askedWire_, askedGameVersion_) + ".";
    else
      joinRefusal_ = "This game cannot be watched now.";
    if (hooks_.onJoinResult) hooks_.onJoinResult(255);
    return;
  }
  if (m.length < 2 + kMatchSettingsSize) return;
  const MatchSettings s = ParseMatchSettings(m.payload + 2);
  if ((s.arena != 4 && s.arena != 6 && s.arena != 8) || m.length != 2 + kMatchSettingsSize + 8 * s.arena + 8) return;
  const uint8_t host = m.payload[1];
  if (host >= s.arena) return;
  watchAsked_ = false;
  if (!CountsWithinBounds(s)) {
    Queue(msg::Leave, m.address, nullptr, 0);
    watching_ = false;
    state_ = Idle;
    joinRefusal_ = "This game is larger than this build plays.";
    if (hooks_.onJoinResult) hooks_.onJoinResult(255);
    return;
  }
  watching_ = true;
  localSlot_ = kWatcherSlot;
  hostSlot_ = host;
  hostDedicated_ = askedDedicated_;
  const uint8_t* at = m.payload + 2 + kMatchSettingsSize;
  for (int i = 0; i < kSlots; ++i) TakeSlotAddress(i, i < s.arena ? GetU32(at + 4 * i) : 0);
  slotAddress_[host] = m.address;
  PlayCaughtUp(s, at + 4 * s.arena);
}

void NetworkManager::ResumeWatching(const NetMessage& m, const MatchSettings& s) {
  if (!(s == matchSettings_) || m.length != 2 + kMatchSettingsSize + 8 * s.arena + 8) return;
  const uint8_t host = m.payload[1];
  if (host >= s.arena) return;
  watchAsked_ = false;
  if (following_) hostDedicated_ = false;  // the next host has a seat
  following_ = false;
  hostSlot_ = host;
  const uint8_t* at = m.payload + 2 + kMatchSettingsSize;
  for (int i = 0; i < kSlots; ++i) TakeSlotAddress(i, i < s.arena ? GetU32(at + 4 * i) : 0);
  slotAddress_[host] = m.address;
  at += 4 * s.arena;
  // The scores it may have missed; the ScoreTable after this counts them.
  if (hooks_.setScore)
    for (int i = 0; i < s.arena; ++i) hooks_.setScore(static_cast<uint8_t>(i), GetI32(at + 4 * i));
  at += 4 * s.arena;
  const uint32_t left = GetU32(at);
  matchEndMs_ = transport_.Now() + (left < matchDurationMs_ ? left : matchDurationMs_);
  snapshotNumber_ = GetU32(at + 4);
  ForgetKeptSnapshot();
  noRemotePlayers_ = 0;
}

bool NetworkManager::CanStayToWatch() const {
  return state_ == ClientPlaying && !watching_ && !rejoining_ && !closing_ && localSlot_ < SlotCount();
}

bool NetworkManager::LeaveToWatch() {
  if (!CanStayToWatch()) return false;
  const uint32_t host = slotAddress_[hostSlot_];
  const uint8_t slot = localSlot_;
  // The slot is given up first, so the host hands it to the computer and
  // then finds a machine that holds none asking to watch.
  slotAddress_[slot] = 0;
  Queue(msg::Leave, kBroadcastAddress, nullptr, 0);
  watching_ = true;
  watchAsked_ = true;
  localSlot_ = kWatcherSlot;
  joinAskedAddress_ = host;
  Queue(msg::Watch, host, nullptr, 0);
  return true;
}

void NetworkManager::StartFollowing() {
  const uint32_t host = slotAddress_[hostSlot_];
  for (uint32_t& a : slotAddress_)
    if (a == host) a = 0;
  following_ = true;
  followSince_ = transport_.Now();
  followAskedAt_ = followSince_ - 1000;
  UpdateFollowing();
}

void NetworkManager::UpdateFollowing() {
  if (!following_) return;
  if (state_ != ClientPlaying) {
    following_ = false;
    return;
  }
  const uint32_t now = transport_.Now();
  const int next = NextHostSlot();
  if (next < 0 || now - followSince_ >= kRejoinMs || static_cast<int32_t>(now - matchEndMs_) >= 0) {
    // Nobody carried the match on, or nobody is left to: it ends here.
    following_ = false;
    watchAsked_ = false;
    CallEndMatch(kEndLostHost);
    state_ = Idle;
    return;
  }
  // Refused while that machine still waits for the others' word: ask again.
  if (now - followAskedAt_ < 1000) return;
  followAskedAt_ = now;
  watchAsked_ = true;
  joinAskedAddress_ = slotAddress_[next];
  QueueVersion(msg::Hello, joinAskedAddress_);
  Queue(msg::Watch, joinAskedAddress_, nullptr, 0);
}

}  // namespace QUILO
