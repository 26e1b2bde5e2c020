// Watchers: machines that see a running match without a slot. The host
// hands a watcher what a joiner's CatchUp holds and from then on a copy of
// everything it sends the match's slots; the watcher builds the arena and
// follows the snapshots like any client, but sends no input and counts in
// no score table. It costs the host one more copy of each message a frame;
// the players' machines never hear of it. Payloads in net/wire.h.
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
    case msg::Chat: return true;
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
  joinAskedAddress_ = hostAddress;
  joinRunningAsked_ = false;
  watchAsked_ = true;
  joinRefusal_.clear();
  askedWire_ = 0;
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

void NetworkManager::OnWatch(const NetMessage& m) {
  if (m.local || m.address == kLoopbackAddress || m.address == kBroadcastAddress) return;
  bool holdsSlot = false;
  for (int i = 0; i < SlotCount(); ++i) holdsSlot = holdsSlot || slotAddress_[i] == m.address;
  const bool known = std::find(watchers_.begin(), watchers_.end(), m.address) != watchers_.end();
  const bool granted = state_ == HostPlaying && !holdsSlot && !WireRefused(m.address) &&
                       (known || watchers_.size() < kMaxWatchers);
  uint8_t p[kMaxPayload] = {};
  if (!granted) {
    Queue(msg::WatchReply, m.address, p, 1);
    return;
  }
  if (!known) watchers_.push_back(m.address);
  p[0] = 1;
  Queue(msg::WatchReply, m.address, p, WriteCatchUp(p));
  QueueScoreTable(0, m.address);
  // The names: the next update sends every slot the roster again, and the
  // watcher its copy.
  rosterSent_.valid = false;
  forceSnapshot_ = 1;
  noRemotePlayers_ = 0;
}

void NetworkManager::OnWatchReply(const NetMessage& m) {
  if (state_ != Idle || m.local || !watchAsked_ || m.address != joinAskedAddress_ || m.length < 1) return;
  if (m.payload[0] != 1) {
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
    joinRefusal_ = "This game is larger than this build plays.";
    if (hooks_.onJoinResult) hooks_.onJoinResult(255);
    return;
  }
  watching_ = true;
  localSlot_ = kWatcherSlot;
  hostSlot_ = host;
  const uint8_t* at = m.payload + 2 + kMatchSettingsSize;
  for (int i = 0; i < kSlots; ++i) TakeSlotAddress(i, i < s.arena ? GetU32(at + 4 * i) : 0);
  slotAddress_[host] = m.address;
  PlayCaughtUp(s, at + 4 * s.arena);
}

}  // namespace QUILO
