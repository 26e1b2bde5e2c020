// A host that takes no seat of its own (quilo-host) vanished mid-match: the
// players carry its match on, the machine in the lowest slot as the host,
// as they do when a host leaves. A machine that lost only its own link to
// the host must not start a second match beside the first, so nobody takes
// over on its own word: each survivor tells the others it lost the host
// (HostGone 0), and the lowest slot takes over only once every other
// machine of the match has said so (HostGone 1 to all). Without that word
// within kMigrateMs the match goes the way of any lost host: rejoining,
// then the closing score tables. Payload in net/wire.h.
#include "net/network_manager.h"

namespace QUILO {
namespace {
constexpr uint8_t kLostHostToo = 0, kCarryOn = 1;
}  // namespace

int NetworkManager::NextHostSlot() const {
  for (int i = 0; i < SlotCount(); ++i)
    if (slotAddress_[i] != 0) return i;
  return -1;
}

void NetworkManager::StartMigration() {
  migrating_ = true;
  migrateSince_ = transport_.Now();
  // Broadcast goes to the slots as they stand at the flush, once the
  // host's have been emptied.
  const uint8_t kind = kLostHostToo;
  Queue(msg::HostGone, kBroadcastAddress, &kind, 1);
}

void NetworkManager::UpdateMigration() {
  if (!migrating_) return;
  if (state_ != ClientPlaying || !rejoining_) {
    migrating_ = false;
    return;
  }
  const int next = NextHostSlot();
  if (next >= 0 && slotAddress_[next] == kLoopbackAddress) {
    const uint32_t now = transport_.Now();
    bool everyone = true;
    for (int i = 0; i < SlotCount(); ++i) {
      const bool heard = hostGoneFrom_[i] && now - hostGoneAt_[i] <= 2 * kMigrateMs;
      if (slotAddress_[i] != 0 && slotAddress_[i] != kLoopbackAddress && !heard) everyone = false;
    }
    if (everyone) {
      migrating_ = false;
      rejoining_ = false;
      hostSlot_ = static_cast<uint8_t>(next);
      const uint8_t kind = kCarryOn;
      Queue(msg::HostGone, kBroadcastAddress, &kind, 1);
      TakeOver();
      return;
    }
  }
  // No agreement: the match goes the way of any lost host.
  if (transport_.Now() - migrateSince_ >= kMigrateMs) migrating_ = false;
}

void NetworkManager::OnHostGone(const NetMessage& m) {
  if (state_ != ClientPlaying || m.local || m.length != 1 || watching_) return;
  int slot = -1;
  for (int i = 0; i < SlotCount() && slot < 0; ++i)
    if (slotAddress_[i] == m.address && i != hostSlot_) slot = i;
  if (slot < 0) return;
  if (m.payload[0] == kLostHostToo) {
    // Kept even before this machine misses the host itself.
    hostGoneFrom_[slot] = true;
    hostGoneAt_[slot] = transport_.Now();
  } else if (m.payload[0] == kCarryOn && rejoining_ && slot == NextHostSlot()) {
    // Only a machine that lost the host too follows the new one, and only
    // the one every machine would choose.
    migrating_ = false;
    rejoining_ = false;
    hostDedicated_ = false;
    hostSlot_ = static_cast<uint8_t>(slot);
    noRemotePlayers_ = 0;
  }
}

}  // namespace QUILO
