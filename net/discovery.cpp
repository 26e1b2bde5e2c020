#include "net/discovery.h"

#include <algorithm>
#include <cstring>

#include "net/network_manager.h"
#include "platform/udp.h"

namespace QUILO {

std::vector<uint32_t> ResolveHostAddresses(const std::vector<std::string>& texts, std::FILE* err) {
  std::vector<uint32_t> out;
  for (const std::string& text : texts) {
    uint32_t host = 0;
    const char* problem = nullptr;
    switch (platform::ResolveIPv4(text, &host)) {
      case platform::ResolveResult::Ok: break;
      case platform::ResolveResult::NotIPv4: problem = "is not an IPv4 address"; break;
      case platform::ResolveResult::Unresolved: problem = "cannot be resolved"; break;
      case platform::ResolveResult::NotAMachine: problem = "is not the address of another machine"; break;
    }
    if (problem) {
      if (err) std::fprintf(err, "quilo: host address \"%s\" %s; skipped\n", text.c_str(), problem);
      continue;
    }
    if (std::find(out.begin(), out.end(), host) == out.end()) out.push_back(host);
  }
  return out;
}

// The lobby and the transport each call in here at one place: AnnounceLobby
// remembers what it announced, the flush sends announcements and queries
// alone (Transport::SendAlone, at the end).

void NetworkManager::StartDiscovery() {
  if (hooks_.getHostAddresses) listedAddresses_ = ResolveHostAddresses(hooks_.getHostAddresses(), stderr);
  RefreshAnnounceTargets();
  interfacesWatch_.Restart();
}

void NetworkManager::SetListedAddresses(std::vector<uint32_t> addresses) {
  listedAddresses_ = std::move(addresses);
  RefreshAnnounceTargets();
}

void NetworkManager::RefreshAnnounceTargets() {
  // Only a transport on real sockets looks at the machine's interfaces: one
  // wired to a tap is a test's, and its LANs are the test's own.
  std::vector<uint32_t> targets;
  if (initialised_) targets = platform::BroadcastAddresses(platform::ListInterfaces());
  for (uint32_t a : listedAddresses_)
    if (std::find(targets.begin(), targets.end(), a) == targets.end()) targets.push_back(a);
  transport_.SetAnnounceTargets(std::move(targets));
}

void NetworkManager::UpdateDiscovery() {
  if (initialised_ && interfacesWatch_.Elapsed() > 0) {
    interfacesWatch_.Restart();
    RefreshAnnounceTargets();
  }
  // Asked while looking for games and while joined, so that the game keeps
  // being heard until it starts.
  if (state_ != Idle && state_ != Joined) return;
  if (listedAddresses_.empty() || queryWatch_.Elapsed() == 0) return;
  queryWatch_.Restart();
  uint8_t p[kGameQueryLength] = {kGameQueryVersion};
  for (uint32_t a : listedAddresses_) Queue(msg::GameQuery, a, p, kGameQueryLength);
}

void NetworkManager::RememberAnnounce(const uint8_t* payload, uint8_t length) {
  std::memcpy(announce_, payload, length);
  announceLength_ = length;
}

void NetworkManager::OnGameQuery(const NetMessage& m) {
  // Only another machine is answered, and never with more bytes than it
  // sent (so a forged sender gains nothing).
  if (m.local || m.address == kLoopbackAddress || m.address == kBroadcastAddress || m.address == 0) return;
  if (m.length < kGameQueryLength) return;
  static_assert(kRunningAnnounceMax <= kGameQueryLength, "an answer longer than the query");
  // What we would broadcast: an open lobby, or a running match a person
  // or a watcher may still come into.
  if (state_ == Hosting && announceLength_ != 0) {
    Queue(msg::Announce, m.address, announce_, announceLength_);
    // The level too, while both answers together stay within what was sent
    // (the longest, a running custom game's, goes without it).
    if (announceLength_ + kComputerLevelBytes <= m.length) QueueComputerLevel(m.address);
    QueueVersionWithin(m.address, announceLength_ + kComputerLevelBytes, m.length);
  } else if (state_ == HostPlaying && (ComputerSlots() != 0 || watchers_.size() < kMaxWatchers)) {
    uint8_t p[kRunningAnnounceMax] = {};
    const uint8_t length = RunningAnnouncePayload(p);
    Queue(msg::AnnounceRunning, m.address, p, length);
    if (length + kComputerLevelBytes <= m.length) QueueComputerLevel(m.address);
    QueueVersionWithin(m.address, length + kComputerLevelBytes, m.length);
  }
}

void Transport::SendAlone(const NetMessage& m) {
  Datagram d;
  if (!AppendMessage(d, m)) return;
  if (m.address != kBroadcastAddress) {
    SendDatagram(m.address, d.data, d.length);
    return;
  }
  SendDatagram(kBroadcastAddress, d.data, d.length);
  for (uint32_t to : announceTargets_) SendDatagram(to, d.data, d.length);
}

}  // namespace QUILO
