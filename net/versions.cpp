// Versions: a host tells what it speaks beside every announcement, so a
// machine of another wire lists its game as one it cannot join instead of
// joining it and parting from it silently; the Hello before a join lets the
// host refuse a machine of another wire, and lets that machine tell its
// player why. A machine of the first wire sends neither and ignores both,
// so it still joins and is joined as before. Payloads in net/wire.h.
#include <algorithm>
#include <cstring>

#include "config/recording.h"
#include "core/glyphs.h"
#include "net/network_manager.h"

namespace QUILO {

bool WiresPlayTogether(uint8_t a, uint8_t b) {
  // Every build plays with the first wire (0: one that says nothing).
  return a == b || a <= kFirstWireVersion || b <= kFirstWireVersion;
}

bool GameSpeaksWire(const GameListEntry& g, uint8_t ours) { return WiresPlayTogether(g.wireVersion, ours); }

std::string NeedsVersionText(uint8_t wireVersion, const std::string& gameVersion) {
  if (!gameVersion.empty()) return "needs version " + gameVersion;
  return "needs version " + std::to_string(wireVersion) + " of the network";
}

uint8_t NetworkManager::VersionPayload(uint8_t* p) const {
  const size_t n = std::min(std::strlen(kGameVersion), kMaxGameVersion);
  p[0] = wireVersion_;
  p[1] = static_cast<uint8_t>(n);
  std::memcpy(p + 2, kGameVersion, n);
  p[2 + n] = dedicatedHost_ ? kNoSeatFlag : 0;
  return static_cast<uint8_t>(3 + n);
}

void NetworkManager::QueueVersion(uint8_t type, uint32_t address) {
  uint8_t p[kVersionPayloadMax] = {};
  Queue(type, address, p, VersionPayload(p));
}

void NetworkManager::QueueVersionWithin(uint32_t address, size_t used, size_t asked) {
  uint8_t p[kVersionPayloadMax] = {};
  const uint8_t length = VersionPayload(p);
  // A message's type and length byte count as well.
  if (used + 2u + length <= asked) Queue(msg::Version, address, p, length);
}

namespace {
// The wire and game version of a Version or Hello, and its flags (0 from
// a build that sends none); false when malformed.
bool ReadVersion(const NetMessage& m, uint8_t& wire, std::string& game, uint8_t& flags) {
  if (m.length < 2 || m.payload[0] == 0) return false;
  const uint8_t n = m.payload[1];
  if (n > kMaxGameVersion || 2u + n > m.length) return false;
  wire = m.payload[0];
  game = KeepFontGlyphs(std::string(reinterpret_cast<const char*>(m.payload + 2), n), kMaxGameVersion);
  flags = 2u + n < m.length ? m.payload[2 + n] : 0;
  return true;
}
}  // namespace

void NetworkManager::OnVersion(const NetMessage& m) {
  uint8_t wire = 0, flags = 0;
  std::string game;
  if (m.local || (state_ != Idle && state_ != Joined) || !ReadVersion(m, wire, game, flags)) return;
  // Only a game already heard of: its Announce came first.
  for (DiscoveredGame& g : discovered_) {
    if (g.entry.hostAddress != m.address) continue;
    g.entry.wireVersion = wire;
    g.entry.gameVersion = game;
  }
}

void NetworkManager::OnHello(const NetMessage& m) {
  uint8_t wire = 0, flags = 0;
  std::string game;
  if (m.local || !ReadVersion(m, wire, game, flags)) return;
  if (m.address == joinAskedAddress_ && state_ == Idle) {
    // The host's answer, just ahead of its JoinReply.
    askedWire_ = wire;
    askedGameVersion_ = game;
    askedDedicated_ = (flags & kNoSeatFlag) != 0;
    return;
  }
  if (state_ != Hosting && state_ != HostPlaying) return;
  std::erase_if(hellos_, [&](const auto& h) { return h.first == m.address; });
  hellos_.emplace_back(m.address, wire);
  if (hellos_.size() > kHellosKept) hellos_.pop_front();
  QueueVersion(msg::Hello, m.address);
}

bool NetworkManager::WireRefused(uint32_t address) const {
  for (const auto& [a, wire] : hellos_)
    if (a == address) return !WiresPlayTogether(wire, wireVersion_);
  return false;  // no Hello: a machine of the first wire
}

}  // namespace QUILO
