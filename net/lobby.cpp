// The lobby: announcing, joining, starting, leaving, and taking over a
// match whose host left.
//
// Payloads (little-endian):
//   Announce    0 joined (u8), 1 matchType (u8); then either 2 arena (u8),
//               3-6 timeLimit (u32): 7 bytes; or, for CustomMatchType,
//               2-57 the whole MatchSettings: 58 bytes
//   JoinRequest none
//   JoinReply   0 slot granted, 255 refused
//   Start       0-55 MatchSettings; then the address (u32) of each slot
//               1 .. arena-1: 56 + 4 * (arena - 1) bytes
//   Begin       none
//   Leave       none
//   AnnounceRunning, JoinRunning, CatchUp, Seat: see net/wire.h. A running
//               match is announced only by AnnounceRunning, which a machine
//               of the first wire ignores, so it never lists one nor asks
//               to join one; its JoinRequest to a running match is refused.
//
// Everything taken from a datagram is checked before it is used: the
// sender against the slot it speaks for, every slot number against the
// eight slots, the arena against 4, 6 and 8, the length against the arena.
#include <cstring>

#include "core/bytes.h"
#include "net/network_manager.h"

namespace QUILO {
namespace {

bool ValidArena(uint8_t arena) { return arena == 4 || arena == 6 || arena == 8; }

}  // namespace

void NetworkManager::BecomeHost() {
  state_ = Hosting;
  localSlot_ = 0;
  hostSlot_ = 0;
  slotAddress_[0] = kLoopbackAddress;
  for (int i = 1; i < kSlots; ++i) slotAddress_[i] = 0;
  for (uint32_t& a : formerAddress_) a = 0;
  noRemotePlayers_ = 1;
  watchers_.clear();
  watching_ = false;
}

uint8_t NetworkManager::AnnouncePayload(const MatchSettings& s, uint8_t* p) const {
  p[0] = RemotePlayerCount();
  p[1] = s.matchType;
  if (s.matchType != CustomMatchType) {
    p[2] = s.arena;
    PutU32(p + 3, s.timeLimit);
    return 7;
  }
  SerialiseMatchSettings(s, p + 2);
  return 2 + kMatchSettingsSize;
}

uint8_t NetworkManager::AnnounceLobby(const MatchSettings& s) {
  if (state_ == HostStarting || state_ == ClientStarting) return RemotePlayerCount();
  if (state_ != Hosting) BecomeHost();
  playerCount_ = s.arena;
  uint8_t p[2 + kMatchSettingsSize] = {};
  const uint8_t length = AnnouncePayload(s, p);
  Queue(msg::Announce, kBroadcastAddress, p, length);
  QueueComputerLevel(kBroadcastAddress);
  QueueVersion(msg::Version, kBroadcastAddress);
  RememberAnnounce(p, length);
  return RemotePlayerCount();
}

void NetworkManager::AnnounceRunning() {
  if (ComputerSlots() == 0) return;  // nothing to take over
  if (runningAnnounceWatch_.Elapsed() == 0) return;
  runningAnnounceWatch_.Restart();
  uint8_t p[kRunningAnnounceMax] = {};
  Queue(msg::AnnounceRunning, kBroadcastAddress, p, RunningAnnouncePayload(p));
  QueueComputerLevel(kBroadcastAddress);
  QueueVersion(msg::Version, kBroadcastAddress);
}

void NetworkManager::QueueComputerLevel(uint32_t address) {
  const uint8_t level = computerLevel_;
  Queue(msg::ComputerLevel, address, &level, 1);
}

void NetworkManager::OnComputerLevel(const NetMessage& m) {
  if (m.local || m.length < 1 || m.payload[0] >= kComputerLevels) return;
  const uint8_t level = m.payload[0];
  if (state_ == Idle || state_ == Joined) {
    // Only a game already heard of: its Announce came first.
    for (DiscoveredGame& g : discovered_)
      if (g.entry.hostAddress == m.address) g.entry.computerLevel = level;
  }
  // Ours to keep, should the host leave us its match.
  if (state_ == Joined && FromHost(m)) computerLevel_ = level;
}

uint8_t NetworkManager::RunningAnnouncePayload(uint8_t* p) const {
  PutU32(p, GetTimeLeft());
  p[4] = ComputerSlots();
  return static_cast<uint8_t>(5 + AnnouncePayload(matchSettings_, p + 5));
}

uint8_t NetworkManager::ComputerSlots() const {
  uint8_t n = 0;
  for (int i = 0; i < SlotCount(); ++i) n += slotAddress_[i] == 0;
  return n;
}

std::vector<GameListEntry> NetworkManager::GetGameList() const {
  std::vector<GameListEntry> list;
  for (const DiscoveredGame& g : discovered_)
    if (g.expiry.Elapsed() == 0) list.push_back(g.entry);
  return list;
}

void NetworkManager::StopHosting() {
  if (state_ == Hosting) state_ = Idle;
}

void NetworkManager::RequestJoin(uint32_t hostAddress) {
  if (state_ == HostStarting || state_ == ClientStarting) return;
  state_ = Idle;
  joinAskedAddress_ = hostAddress;
  joinRunningAsked_ = false;
  watchAsked_ = false;
  watching_ = false;
  joinRefusal_.clear();
  askedWire_ = 0;
  askedGameVersion_.clear();
  for (const DiscoveredGame& g : discovered_) {
    if (g.entry.hostAddress != hostAddress) continue;
    if (!GameSpeaksWire(g.entry, wireVersion_)) {
      // It would only part from us: the player is told why at once.
      joinAskedAddress_ = 0;
      joinRefusal_ = "This game " + NeedsVersionText(g.entry.wireVersion, g.entry.gameVersion) + ".";
      if (hooks_.onJoinResult) hooks_.onJoinResult(255);
      return;
    }
    joinRunningAsked_ = g.entry.running;
    if (g.entry.computerLevel < kComputerLevels) computerLevel_ = g.entry.computerLevel;
  }
  // Reliable and in order: the host reads our versions before the request.
  QueueVersion(msg::Hello, hostAddress);
  Queue(joinRunningAsked_ ? msg::JoinRunning : msg::JoinRequest, hostAddress, nullptr, 0);
}

void NetworkManager::SendStart(const MatchSettings& asked) {
  if (state_ == HostStarting || state_ == ClientStarting) return;
  if (state_ != Hosting) BecomeHost();
  const MatchSettings s = WithCountsHeld(asked);
  playerCount_ = s.arena;
  uint8_t p[kMaxPayload] = {};
  SerialiseMatchSettings(s, p);
  size_t length = kMatchSettingsSize;
  for (int i = 1; i < s.arena && i < kSlots; ++i) {
    PutU32(p + length, slotAddress_[i]);
    length += 4;
  }
  Queue(msg::Start, kBroadcastAddress, p, static_cast<uint8_t>(length));
}

void NetworkManager::LeaveLobby() {
  switch (state_) {
    case HostPlaying:
    case ClientPlaying:
      // The players never heard of a watcher: only its host is told.
      Queue(msg::Leave, Watching() ? slotAddress_[hostSlot_] : kBroadcastAddress, nullptr, 0);
      CallEndMatch(kEndLocalLeft);
      state_ = Idle;
      break;
    case Hosting:
      Queue(msg::Leave, kBroadcastAddress, nullptr, 0);
      state_ = Idle;
      break;
    case Joined:
      Queue(msg::Leave, slotAddress_[hostSlot_], nullptr, 0);
      break;
    default: break;
  }
}

uint32_t NetworkManager::GetTimeLeft() const {
  if (state_ == HostStarting || state_ == ClientStarting) return matchDurationMs_;
  // Once the end has passed there is no time left (the same test as the
  // time limit's): the difference must not wrap round to 4.29 million s.
  const uint32_t now = transport_.Now();
  return now >= matchEndMs_ ? 0u : matchEndMs_ - now;
}

uint8_t NetworkManager::RemotePlayerCount() const {
  if (state_ == Idle) return 255;
  uint8_t n = 0;
  for (int i = 0; i < SlotCount(); ++i)
    if (slotAddress_[i] != 0 && slotAddress_[i] != kLoopbackAddress) ++n;
  return n;
}

bool NetworkManager::ReadAnnounce(const uint8_t* p, size_t length, MatchSettings& s) const {
  if (length < 2) return false;
  const uint8_t type = p[1];
  if (type != CustomMatchType) {
    if (length != 7 || !ValidArena(p[2])) return false;
    const uint32_t timeLimit = GetU32(p + 3);
    if (hooks_.getMatchSettings) {
      s = hooks_.getMatchSettings(type, p[2], timeLimit, 0);
    } else {
      s.arena = p[2];
      s.matchType = type;
      s.timeLimit = timeLimit;
    }
    return true;
  }
  if (length != 2 + kMatchSettingsSize) return false;
  s = ParseMatchSettings(p + 2);
  return ValidArena(s.arena) && CountsWithinBounds(s);
}

NetworkManager::DiscoveredGame& NetworkManager::Discover(uint32_t host) {
  // A game silent for 500 ms is forgotten before anything is heard, so one
  // that comes back is listed after those that kept announcing.
  std::erase_if(discovered_, [](const DiscoveredGame& g) { return g.expiry.Elapsed() > 0; });
  for (DiscoveredGame& g : discovered_) {
    if (g.entry.hostAddress == host) {
      g.expiry.Restart();
      return g;
    }
  }
  discovered_.emplace_back();
  discovered_.back().entry.hostAddress = host;
  return discovered_.back();
}

void NetworkManager::OnAnnounce(const NetMessage& m) {
  if (state_ != Idle && state_ != Joined) return;
  MatchSettings s;
  if (m.local || !ReadAnnounce(m.payload, m.length, s)) return;
  GameListEntry& e = Discover(m.address).entry;
  e.joined = m.payload[0];
  e.settings = s;
  e.running = false;
  e.timeLeftMs = 0;
  e.computerSlots = 0;
}

void NetworkManager::OnAnnounceRunning(const NetMessage& m) {
  if (state_ != Idle && state_ != Joined) return;
  MatchSettings s;
  if (m.local || m.length < 5 || !ReadAnnounce(m.payload + 5, m.length - 5u, s)) return;
  const uint8_t free = m.payload[4];
  if (free == 0 || free > s.arena) return;
  GameListEntry& e = Discover(m.address).entry;
  e.joined = m.payload[5];
  e.settings = s;
  e.running = true;
  e.timeLeftMs = GetU32(m.payload);
  e.computerSlots = free;
}

void NetworkManager::OnJoinRequest(const NetMessage& m) {
  uint8_t reply = 255;
  if (state_ == Hosting && !m.local && !WireRefused(m.address)) {
    // A machine asking again (a second click, a reply it never saw) keeps
    // the slot it has instead of taking a second one.
    for (int i = 0; i < SlotCount() && reply == 255; ++i)
      if (slotAddress_[i] == m.address) reply = static_cast<uint8_t>(i);
    for (int i = 0; i < SlotCount() && reply == 255; ++i) {
      if (slotAddress_[i] == 0) {
        slotAddress_[i] = m.address;
        formerAddress_[i] = m.address;
        noRemotePlayers_ = 0;
        reply = static_cast<uint8_t>(i);
      }
    }
  }
  Queue(msg::JoinReply, m.address, &reply, 1);
}

void NetworkManager::OnJoinReply(const NetMessage& m) {
  if (state_ != Idle) return;
  if (m.address != joinAskedAddress_) return;
  const uint8_t slot = m.payload[0];
  if (slot == 255) {
    joinRunningAsked_ = false;
    if (askedWire_ != 0 && !WiresPlayTogether(askedWire_, wireVersion_))
      joinRefusal_ = "This game " + NeedsVersionText(askedWire_, askedGameVersion_) + ".";
    if (hooks_.onJoinResult) hooks_.onJoinResult(255);
    return;
  }
  if (joinRunningAsked_) return;  // a running match answers with a CatchUp
  if (slot == 0 || slot >= kSlots) return;  // slot 0 is the host's own
  localSlot_ = slot;
  hostSlot_ = 0;
  for (int i = 0; i < kSlots; ++i) slotAddress_[i] = 0;
  slotAddress_[0] = m.address;
  slotAddress_[slot] = kLoopbackAddress;
  state_ = Joined;
  if (hooks_.onJoinResult) hooks_.onJoinResult(localSlot_);
}

void NetworkManager::OnStart(const NetMessage& m) {
  if (state_ != Hosting && state_ != Joined) return;
  if (!FromHost(m) || m.length < kMatchSettingsSize) return;
  const MatchSettings s = ParseMatchSettings(m.payload);
  if (!ValidArena(s.arena) || m.length != kMatchSettingsSize + 4 * (s.arena - 1)) return;
  if (state_ == Joined && localSlot_ >= s.arena) return;  // no place for us in it
  if (state_ == Joined && !CountsWithinBounds(s)) {
    // More than this game builds in a frame, and built otherwise than the
    // host builds it the match would part: this machine stays out of it.
    Queue(msg::Leave, m.address, nullptr, 0);
    state_ = Idle;
    if (hooks_.onJoinResult) hooks_.onJoinResult(255);
    return;
  }

  catchUpScoresPending_ = false;
  for (int i = 1; i < kSlots; ++i)
    TakeSlotAddress(i, i < s.arena ? GetU32(m.payload + kMatchSettingsSize + 4 * (i - 1)) : 0);
  slotAddress_[localSlot_] = kLoopbackAddress;
  if (slotAddress_[0] != kLoopbackAddress) formerAddress_[0] = slotAddress_[0];
  PrepareMatch(s, false);
  if (state_ == Hosting) {
    for (int i = 1; i < playerCount_; ++i)
      if (slotAddress_[i] == 0) CallAddController(static_cast<uint8_t>(i));
    state_ = HostStarting;
    startWatch_.Restart();
  } else {
    state_ = ClientStarting;
  }
  if (hooks_.onMatchStarting) hooks_.onMatchStarting();
}

void NetworkManager::TakeSlotAddress(int slot, uint32_t a) {
  // Only our own slot may mean this machine, and no slot means everybody.
  if (a == kLoopbackAddress || a == kBroadcastAddress) a = 0;
  slotAddress_[slot] = a;
  formerAddress_[slot] = a;
}

void NetworkManager::PrepareMatch(const MatchSettings& s, bool begun) {
  matchSettings_ = s;
  matchDurationMs_ = s.timeLimit * 1000u;
  playerCount_ = s.arena;
  if (hooks_.setCurrentMatchSettings) hooks_.setCurrentMatchSettings(s);
  awaitingSetUp_ = true;
  deferredBegin_ = begun;
  deferredEnd_ = kEndNone;
  deferredScores_.clear();
  scoreChanges_ = 0;
  closing_ = false;
  offeredAny_ = false;
  for (int i = 0; i < kSlots; ++i) closingHeard_[i] = closingAwaited_[i] = false;
}

void NetworkManager::OnBegin(const NetMessage& m) {
  if (state_ != HostStarting && state_ != ClientStarting) return;
  if (!FromHost(m)) return;
  state_ = state_ == HostStarting ? HostPlaying : ClientPlaying;
  snapshotNumber_ = 0;
  forceSnapshot_ = 0;
  ForgetKeptSnapshot();
  CallBeginMatch();
  snapshotWatch_.Restart();
  matchEndMs_ = transport_.Now() + matchDurationMs_;
}

void NetworkManager::TakeOver() {
  state_ = HostPlaying;
  for (int i = 0; i < SlotCount(); ++i)
    if (slotAddress_[i] == 0) CallAddController(static_cast<uint8_t>(i));
  noRemotePlayers_ = RemotePlayerCount() == 0 ? 1 : 0;
  // The old host's last Scores may have reached some machines and not
  // others; from here on every machine holds this machine's table.
  QueueScoreTable(0, kBroadcastAddress);
}

int NetworkManager::Successor() const {
  const uint32_t host = slotAddress_[hostSlot_ < kSlots ? hostSlot_ : 0];
  for (int i = 0; i < kSlots; ++i)
    if (slotAddress_[i] != 0 && slotAddress_[i] != host) return i;
  return -1;
}

void NetworkManager::HostLeft(uint32_t host) {
  const int next = Successor();
  for (int i = 0; i < kSlots; ++i)
    if (slotAddress_[i] == host) slotAddress_[i] = 0;
  if (next < 0) return;
  hostSlot_ = static_cast<uint8_t>(next);
  if (slotAddress_[hostSlot_] == kLoopbackAddress) TakeOver();
}

void NetworkManager::OnLeave(const NetMessage& m) {
  if (m.local) return;  // our own goodbye, seen after we have gone
  const uint32_t sender = m.address;
  switch (state_) {
    case Hosting:
      for (int i = 0; i < kSlots; ++i)
        if (slotAddress_[i] == sender) slotAddress_[i] = 0;
      RefreshNoRemotePlayers();
      break;
    case HostStarting:  // the match is already promised to its slots
    case HostPlaying:
      DropWatcher(sender);
      for (int i = 0; i < SlotCount(); ++i)
        if (slotAddress_[i] == sender) GiveToComputer(static_cast<uint8_t>(i));
      RefreshNoRemotePlayers();
      break;
    case ClientPlaying: {
      if (sender == slotAddress_[hostSlot_] && Watching()) {
        // No other machine knows this one: what it watched ends with its host.
        CallEndMatch(kEndLostHost);
        state_ = Idle;
        break;
      }
      if (sender == slotAddress_[hostSlot_] && !closing_) {
        HostLeft(sender);
        break;
      }
      for (int i = 0; i < kSlots; ++i)
        if (slotAddress_[i] == sender) slotAddress_[i] = 0;
      break;
    }
    case Joined:
      std::erase_if(discovered_, [&](const DiscoveredGame& g) { return g.entry.hostAddress == sender; });
      break;
    default: break;
  }
}

void NetworkManager::PeerLost(uint32_t address) {
  MachineGone(address);
  transport_.RemovePeer(address);
}

void NetworkManager::MachineGone(uint32_t address) {
  const bool isHost = address == slotAddress_[hostSlot_ < kSlots ? hostSlot_ : 0];
  switch (state_) {
    case ClientStarting:
      // A client whose host vanished during the count-in would otherwise
      // wait for a Begin that never comes.
      if (isHost) {
        CallEndMatch(kEndLostHost);
        state_ = Idle;
      }
      break;
    case ClientPlaying:
      if (isHost && Watching()) {
        // No other machine knows a watcher: what it watched ends with its host.
        CallEndMatch(kEndLostHost);
        state_ = Idle;
      } else if (isHost && !closing_ && !rejoining_) {
        StartRejoining();
      } else if (!isHost && closing_) {
        for (int i = 0; i < kSlots; ++i)
          if (slotAddress_[i] == address) closingAwaited_[i] = false;
      }
      break;
    case HostStarting:
    case HostPlaying:
      DropWatcher(address);
      for (int i = 0; i < SlotCount(); ++i)
        if (slotAddress_[i] == address && i != localSlot_) {
          GiveToComputer(static_cast<uint8_t>(i));
          heldFor_[i] = address;
          slotLostAt_[i] = transport_.Now();
        }
      RefreshNoRemotePlayers();
      break;
    case Hosting:
      for (int i = 0; i < kSlots; ++i)
        if (slotAddress_[i] == address) slotAddress_[i] = 0;
      RefreshNoRemotePlayers();
      break;
    case Joined:
      if (isHost) {
        if (hooks_.onJoinResult) hooks_.onJoinResult(255);
        state_ = Idle;
      }
      break;
    default: break;
  }
}

void NetworkManager::GiveToComputer(uint8_t slot) {
  slotAddress_[slot] = 0;
  CallAddController(slot);
  QueueSeat(slot, 0);
}

void NetworkManager::QueueSeat(uint8_t slot, uint32_t address) {
  uint8_t p[5];
  p[0] = slot;
  PutU32(p + 1, address);
  Queue(msg::Seat, kBroadcastAddress, p, sizeof p);
}

void NetworkManager::OnJoinRunning(const NetMessage& m) {
  int slot = -1;
  if (state_ == HostPlaying && !m.local && m.address != kLoopbackAddress && !WireRefused(m.address)) {
    // Its own slot if it still holds it (it asks again), else the one it
    // played before, else the first the computer plays.
    for (int i = 0; i < SlotCount() && slot < 0; ++i)
      if (slotAddress_[i] == m.address) slot = i;
    for (int i = 0; i < SlotCount() && slot < 0; ++i)
      if (slotAddress_[i] == 0 && formerAddress_[i] == m.address) slot = i;
    // A slot whose machine was lost a moment ago is held for it.
    for (int i = 0; i < SlotCount() && slot < 0; ++i)
      if (slotAddress_[i] == 0 && (heldFor_[i] == 0 || transport_.Now() - slotLostAt_[i] >= kRejoinMs))
        slot = i;
  }
  if (slot < 0) {
    const uint8_t refused = 255;
    Queue(msg::JoinReply, m.address, &refused, 1);
    return;
  }
  SeatPerson(static_cast<uint8_t>(slot), m.address);
}

void NetworkManager::SeatPerson(uint8_t slot, uint32_t address) {
  const bool fromComputer = slotAddress_[slot] == 0;
  slotAddress_[slot] = address;
  formerAddress_[slot] = address;
  heldFor_[slot] = 0;
  noRemotePlayers_ = 0;
  if (fromComputer && hooks_.removeController) hooks_.removeController(slot);

  // Everything to build the same arena and take up the match where it is;
  // the snapshots that follow bring the entities.
  uint8_t p[kMaxPayload] = {};
  p[0] = slot;
  Queue(msg::CatchUp, address, p, WriteCatchUp(p));
  // The CatchUp's scores with how many changes they hold, which the
  // joiner needs should it ever have to set its table beside others'.
  QueueScoreTable(0, address);
  // Then the other machines, so they take its flipper presses.
  QueueSeat(slot, address);
  forceSnapshot_ = 1;
}

// A CatchUp's payload after its first byte (the slot granted, or a
// watcher's 1): the host's slot, the settings, every slot's address, the
// scores, the time left and the snapshot number. Returns its length.
uint8_t NetworkManager::WriteCatchUp(uint8_t* p) const {
  const int n = SlotCount();
  p[1] = hostSlot_;
  SerialiseMatchSettings(matchSettings_, p + 2);
  size_t at = 2 + kMatchSettingsSize;
  for (int i = 0; i < n; ++i, at += 4) {
    const uint32_t a = slotAddress_[i];
    PutU32(p + at, a == kLoopbackAddress ? 0u : a);
  }
  for (int i = 0; i < n; ++i, at += 4)
    PutI32(p + at, hooks_.getScore ? hooks_.getScore(static_cast<uint8_t>(i)) : 0);
  PutU32(p + at, GetTimeLeft());
  PutU32(p + at + 4, snapshotNumber_);
  at += 8;
  return static_cast<uint8_t>(at);
}

const uint8_t* NetworkManager::TakeCatchUpSeats(const NetMessage& m, uint8_t arena) {
  const uint8_t slot = m.payload[0], host = m.payload[1];
  hostSlot_ = host;
  const uint8_t* at = m.payload + 2 + kMatchSettingsSize;
  for (int i = 0; i < kSlots; ++i) TakeSlotAddress(i, i < arena ? GetU32(at + 4 * i) : 0);
  slotAddress_[host] = m.address;
  slotAddress_[slot] = kLoopbackAddress;
  return at + 4 * arena;
}

void NetworkManager::OnCatchUp(const NetMessage& m) {
  if (rejoining_ && state_ == ClientPlaying && !m.local && m.address == rejoinHost_) {
    ResumeFromCatchUp(m);
    return;
  }
  if (state_ != Idle || m.local || !joinRunningAsked_ || m.address != joinAskedAddress_) return;
  if (m.length < 2 + kMatchSettingsSize) return;
  const MatchSettings s = ParseMatchSettings(m.payload + 2);
  if (!ValidArena(s.arena) || m.length != 2 + kMatchSettingsSize + 8 * s.arena + 8) return;
  const uint8_t slot = m.payload[0], host = m.payload[1];
  if (slot >= s.arena || host >= s.arena || slot == host) return;
  if (!CountsWithinBounds(s)) {
    joinRunningAsked_ = false;
    Queue(msg::Leave, m.address, nullptr, 0);
    if (hooks_.onJoinResult) hooks_.onJoinResult(255);
    return;
  }

  joinRunningAsked_ = false;
  localSlot_ = slot;
  PlayCaughtUp(s, TakeCatchUpSeats(m, s.arena));
}

// The rest of a CatchUp, from its scores on, for a joiner and a watcher
// alike: the match runs already, so it begins here as soon as it is built.
void NetworkManager::PlayCaughtUp(const MatchSettings& s, const uint8_t* at) {
  for (int i = 0; i < kSlots; ++i) catchUpScores_[i] = i < s.arena ? GetI32(at + 4 * i) : 0;
  at += 4 * s.arena;
  PrepareMatch(s, true);
  const uint32_t left = GetU32(at);
  matchEndMs_ = transport_.Now() + (left < matchDurationMs_ ? left : matchDurationMs_);
  snapshotNumber_ = GetU32(at + 4);
  ForgetKeptSnapshot();
  forceSnapshot_ = 0;
  noRemotePlayers_ = 0;
  catchUpScoresPending_ = true;
  state_ = ClientPlaying;
  if (hooks_.onJoinResult) hooks_.onJoinResult(localSlot_);
  if (hooks_.onMatchStarting) hooks_.onMatchStarting();
}

void NetworkManager::OnSeat(const NetMessage& m) {
  if (state_ != ClientStarting && state_ != ClientPlaying) return;
  if (m.local || !FromHost(m) || m.length != 5) return;
  const uint8_t slot = m.payload[0];
  if (slot >= SlotCount() || slot == localSlot_ || slot == hostSlot_) return;
  uint32_t a = GetU32(m.payload + 1);
  if (a == kLoopbackAddress || a == kBroadcastAddress) return;
  slotAddress_[slot] = a;
  if (a != 0) formerAddress_[slot] = a;
}

void NetworkManager::StartRejoining() {
  rejoinHost_ = slotAddress_[hostSlot_];
  for (int i = 0; i < kSlots; ++i)
    if (slotAddress_[i] == rejoinHost_) slotAddress_[i] = 0;
  rejoining_ = true;
  rejoinSince_ = transport_.Now();
  rejoinAskedAt_ = rejoinSince_ - 1000;
  UpdateRejoining();
}

void NetworkManager::UpdateRejoining() {
  if (!rejoining_) return;
  if (state_ != ClientPlaying) {
    rejoining_ = false;
    return;
  }
  const uint32_t now = transport_.Now();
  if (now - rejoinSince_ >= kRejoinMs || static_cast<int32_t>(now - matchEndMs_) >= 0) {
    // Nobody takes this match back now: end it as every machine that lost
    // the host does, on the fullest score table among them.
    rejoining_ = false;
    StartClosing();
    return;
  }
  // One request at a time: the transport resends it, and a new one goes
  // only once the last was answered or its channel given up.
  const Peer* p = transport_.FindPeer(rejoinHost_);
  if ((p && !p->pending.empty()) || now - rejoinAskedAt_ < 1000) return;
  rejoinAskedAt_ = now;
  Queue(msg::JoinRunning, rejoinHost_, nullptr, 0);
}

void NetworkManager::ResumeFromCatchUp(const NetMessage& m) {
  if (m.length < 2 + kMatchSettingsSize) return;
  const MatchSettings s = ParseMatchSettings(m.payload + 2);
  if (!(s == matchSettings_) || m.length != 2 + kMatchSettingsSize + 8 * s.arena + 8) return;
  const uint8_t slot = m.payload[0], host = m.payload[1];
  // Another slot would be another player's match: keep looking.
  if (slot != localSlot_ || host >= s.arena || slot == host) return;
  const uint8_t* at = TakeCatchUpSeats(m, s.arena);
  // The scores it missed; the ScoreTable after this says how many changes.
  if (hooks_.setScore)
    for (int i = 0; i < s.arena; ++i) hooks_.setScore(static_cast<uint8_t>(i), GetI32(at + 4 * i));
  at += 4 * s.arena;
  const uint32_t left = GetU32(at);
  matchEndMs_ = transport_.Now() + (left < matchDurationMs_ ? left : matchDurationMs_);
  snapshotNumber_ = GetU32(at + 4);
  ForgetKeptSnapshot();
  noRemotePlayers_ = 0;
  rejoining_ = false;
}

}  // namespace QUILO
