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
  noRemotePlayers_ = 1;
}

uint8_t NetworkManager::AnnounceLobby(const MatchSettings& s) {
  if (state_ == HostStarting || state_ == ClientStarting) return RemotePlayerCount();
  if (state_ != Hosting) BecomeHost();
  playerCount_ = s.arena;
  uint8_t p[2 + kMatchSettingsSize] = {};
  p[0] = RemotePlayerCount();
  p[1] = s.matchType;
  uint8_t length = 7;
  if (s.matchType != CustomMatchType) {
    p[2] = s.arena;
    PutU32(p + 3, s.timeLimit);
  } else {
    SerialiseMatchSettings(s, p + 2);
    length = 2 + kMatchSettingsSize;
  }
  Queue(msg::Announce, kBroadcastAddress, p, length);
  RememberAnnounce(p, length);
  return RemotePlayerCount();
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
  Queue(msg::JoinRequest, hostAddress, nullptr, 0);
}

void NetworkManager::SendStart(const MatchSettings& s) {
  if (state_ == HostStarting || state_ == ClientStarting) return;
  if (state_ != Hosting) BecomeHost();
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
      Queue(msg::Leave, kBroadcastAddress, nullptr, 0);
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

void NetworkManager::OnAnnounce(const NetMessage& m) {
  if (state_ != Idle && state_ != Joined) return;
  if (m.local || m.length < 2) return;
  MatchSettings s;
  const uint8_t type = m.payload[1];
  if (type != CustomMatchType) {
    if (m.length != 7 || !ValidArena(m.payload[2])) return;
    const uint32_t timeLimit = GetU32(m.payload + 3);
    if (hooks_.getMatchSettings) {
      s = hooks_.getMatchSettings(type, m.payload[2], timeLimit, 0);
    } else {
      s.arena = m.payload[2];
      s.matchType = type;
      s.timeLimit = timeLimit;
    }
  } else {
    if (m.length != 2 + kMatchSettingsSize) return;
    s = ParseMatchSettings(m.payload + 2);
    if (!ValidArena(s.arena)) return;
  }
  // A game silent for 500 ms is forgotten before anything is heard, so one
  // that comes back is listed after those that kept announcing.
  std::erase_if(discovered_, [](const DiscoveredGame& g) { return g.expiry.Elapsed() > 0; });
  DiscoveredGame* game = nullptr;
  for (DiscoveredGame& g : discovered_)
    if (g.entry.hostAddress == m.address) game = &g;
  if (!game) {
    discovered_.emplace_back();
    game = &discovered_.back();
    game->entry.hostAddress = m.address;
  } else {
    game->expiry.Restart();
  }
  game->entry.joined = m.payload[0];
  game->entry.settings = s;
}

void NetworkManager::OnJoinRequest(const NetMessage& m) {
  uint8_t reply = 255;
  if (state_ == Hosting && !m.local) {
    // A machine asking again (a second click, a reply it never saw) keeps
    // the slot it has instead of taking a second one.
    for (int i = 0; i < SlotCount() && reply == 255; ++i)
      if (slotAddress_[i] == m.address) reply = static_cast<uint8_t>(i);
    for (int i = 0; i < SlotCount() && reply == 255; ++i) {
      if (slotAddress_[i] == 0) {
        slotAddress_[i] = m.address;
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
    if (hooks_.onJoinResult) hooks_.onJoinResult(255);
    return;
  }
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

  scoringRule_ = s.scoringRule;
  matchDurationMs_ = s.timeLimit * 1000u;
  for (int i = 1; i < kSlots; ++i) {
    uint32_t a = i < s.arena ? GetU32(m.payload + kMatchSettingsSize + 4 * (i - 1)) : 0;
    // Only our own slot may mean this machine, and no slot means everybody.
    if (a == kLoopbackAddress || a == kBroadcastAddress) a = 0;
    slotAddress_[i] = a;
  }
  slotAddress_[localSlot_] = kLoopbackAddress;
  playerCount_ = s.arena;
  if (hooks_.setCurrentMatchSettings) hooks_.setCurrentMatchSettings(s);

  awaitingSetUp_ = true;
  deferredBegin_ = false;
  deferredEnd_ = kEndNone;
  deferredScores_.clear();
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

void NetworkManager::OnBegin(const NetMessage& m) {
  if (state_ != HostStarting && state_ != ClientStarting) return;
  if (!FromHost(m)) return;
  state_ = state_ == HostStarting ? HostPlaying : ClientPlaying;
  snapshotNumber_ = 0;
  forceSnapshot_ = 0;
  CallBeginMatch();
  snapshotWatch_.Restart();
  matchEndMs_ = transport_.Now() + matchDurationMs_;
}

void NetworkManager::TakeOver() {
  state_ = HostPlaying;
  for (int i = 0; i < SlotCount(); ++i)
    if (slotAddress_[i] == 0) CallAddController(static_cast<uint8_t>(i));
  noRemotePlayers_ = RemotePlayerCount() == 0 ? 1 : 0;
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
      for (int i = 0; i < SlotCount(); ++i) {
        if (slotAddress_[i] == sender) {
          slotAddress_[i] = 0;
          CallAddController(static_cast<uint8_t>(i));
        }
      }
      RefreshNoRemotePlayers();
      break;
    case ClientPlaying: {
      const bool fromHost = sender == slotAddress_[hostSlot_];
      for (int i = 0; i < kSlots; ++i)
        if (slotAddress_[i] == sender) slotAddress_[i] = 0;
      if (!fromHost) break;
      // The next machine in slot order carries the match on.
      for (int i = 0; i < kSlots; ++i) {
        if (slotAddress_[i] != 0) {
          hostSlot_ = static_cast<uint8_t>(i);
          break;
        }
      }
      if (slotAddress_[hostSlot_] == kLoopbackAddress) TakeOver();
      break;
    }
    case Joined:
      std::erase_if(discovered_, [&](const DiscoveredGame& g) { return g.entry.hostAddress == sender; });
      break;
    default: break;
  }
}

void NetworkManager::PeerLost(uint32_t address) {
  const bool isHost = address == slotAddress_[hostSlot_ < kSlots ? hostSlot_ : 0];
  switch (state_) {
    case ClientStarting:
    case ClientPlaying:
      // Also before the Begin: a client whose host vanished during the
      // count-in would otherwise wait for a Begin that never comes.
      if (isHost) {
        CallEndMatch(kEndLostHost);
        state_ = Idle;
      }
      break;
    case HostStarting:
    case HostPlaying:
      for (int i = 1; i < SlotCount(); ++i) {
        if (slotAddress_[i] == address) {
          CallAddController(static_cast<uint8_t>(i));
          slotAddress_[i] = 0;
        }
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
  transport_.RemovePeer(address);
}

}  // namespace QUILO
