// Players' names and chat: who plays each slot as people call them, and
// short lines between the machines of a lobby or a match. Payloads in
// net/wire.h.
//
// A name goes from each machine to its host (PlayerName); the host keeps
// every slot's and tells them to all (Roster) whenever a name or a slot's
// holder changes. Chat lines go to every slot; in a lobby the joined
// machines know only the host, which passes them on. Both are held to the
// font's glyphs and their lengths, so a peer can never put anything on
// another player's screen that the font cannot draw; and a machine is
// held to kChatPerSecond lines a second, by the sender and again by every
// receiver, so a flood from a modified build stops at the wire.
#include <cstring>

#include "core/glyphs.h"
#include "net/network_manager.h"

namespace QUILO {

void NetworkManager::SetLocalName(const std::string& name) { localName_ = KeepFontGlyphs(name, kMaxPlayerName); }

std::string NetworkManager::SlotName(int slot) const {
  if (slot < 0 || slot >= kSlots) return "";
  if (slotAddress_[slot] == kLoopbackAddress) return localName_;
  return slotNames_[slot];
}

void NetworkManager::UpdateNames() {
  const bool host = state_ == Hosting || state_ == HostStarting || state_ == HostPlaying;
  const bool client = state_ == Joined || state_ == ClientStarting || state_ == ClientPlaying;
  if (host) {
    nameSentTo_ = 0;
    uint8_t p[kMaxPayload] = {};
    uint32_t held[kSlots] = {};  // who holds each slot: a change there is news to a newcomer
    size_t at = 0;
    for (int i = 0; i < kSlots; ++i) {
      if (slotAddress_[i] == 0) slotNames_[i].clear();
      if (i < SlotCount() && slotAddress_[i] == 0) {
        p[at++] = kRosterComputer;
        continue;
      }
      const std::string& name = i < SlotCount() ? (slotAddress_[i] == kLoopbackAddress ? localName_ : slotNames_[i])
                                                : std::string();
      p[at++] = static_cast<uint8_t>(name.size());
      for (char c : name) p[at++] = static_cast<uint8_t>(c);
      held[i] = slotAddress_[i];
    }
    RosterSent& sent = rosterSent_;
    if (!sent.valid || sent.length != at || std::memcmp(sent.payload, p, at) != 0 ||
        std::memcmp(sent.held, held, sizeof held) != 0) {
      sent.valid = true;
      sent.length = at;
      std::memcpy(sent.payload, p, at);
      std::memcpy(sent.held, held, sizeof held);
      Queue(msg::Roster, kBroadcastAddress, p, static_cast<uint8_t>(at));
    }
    return;
  }
  rosterSent_.valid = false;
  if (!client) {
    nameSentTo_ = 0;
    return;
  }
  const uint32_t hostAddress = slotAddress_[hostSlot_ < kSlots ? hostSlot_ : 0];
  if (hostAddress == 0 || hostAddress == kLoopbackAddress) return;
  if (nameSentTo_ == hostAddress && nameSent_ == localName_) return;
  nameSentTo_ = hostAddress;
  nameSent_ = localName_;
  Queue(msg::PlayerName, hostAddress, reinterpret_cast<const uint8_t*>(localName_.data()),
        static_cast<uint8_t>(localName_.size()));
}

void NetworkManager::OnPlayerName(const NetMessage& m) {
  if (m.local || (state_ != Hosting && state_ != HostStarting && state_ != HostPlaying)) return;
  const std::string name =
      KeepFontGlyphs(std::string(reinterpret_cast<const char*>(m.payload), m.length), kMaxPlayerName);
  for (int i = 0; i < SlotCount(); ++i)
    if (slotAddress_[i] == m.address) slotNames_[i] = name;
}

void NetworkManager::OnRoster(const NetMessage& m) {
  if (m.local || (state_ != Joined && state_ != ClientStarting && state_ != ClientPlaying) || !FromHost(m)) return;
  std::string names[kSlots];
  bool computer[kSlots] = {};
  size_t at = 0;
  for (int i = 0; i < kSlots; ++i) {
    if (at >= m.length) return;  // cut short: keep what we had
    const size_t n = m.payload[at++];
    if (n == kRosterComputer) {
      computer[i] = true;
      continue;
    }
    if (at + n > m.length) return;
    names[i] = KeepFontGlyphs(std::string(reinterpret_cast<const char*>(m.payload + at), n), kMaxPlayerName);
    at += n;
  }
  for (int i = 0; i < kSlots; ++i) {
    slotNames_[i] = names[i];
    rosterComputer_[i] = computer[i];
  }
}

bool NetworkManager::SlotIsComputer(int slot) const {
  if (slot < 0 || slot >= kSlots) return false;
  // A host that takes no seat has the computer play its own.
  if (state_ != Idle && slot == hostSlot_ && (hostDedicated_ || (dedicatedHost_ && slot == localSlot_))) return true;
  if (state_ == Joined) return rosterComputer_[slot];
  return slot < SlotCount() && slotAddress_[slot] == 0 && state_ != Idle;
}

bool NetworkManager::ChatAllowed(uint8_t slot) {
  std::deque<uint32_t>& times = chatTimes_[slot <= kSlots ? slot : kSlots];
  const uint32_t now = transport_.Now();
  while (!times.empty() && now - times.front() >= 1000) times.pop_front();
  if (times.size() >= static_cast<size_t>(kChatPerSecond)) return false;
  times.push_back(now);
  return true;
}

bool NetworkManager::SendChat(const std::string& text, std::string* refusal) {
  auto refuse = [&](const char* why) {
    if (refusal) *refusal = why;
    return false;
  };
  const std::string line = KeepFontGlyphs(text, kMaxChatText);
  if (line.empty()) return refuse("");
  if (state_ == Idle) return refuse("Nobody to talk to: join or host a game first.");
  if (Watching() || WatchingLobby()) return refuse("Watchers only watch.");
  if (!ChatAllowed(kSlots)) return refuse("Not sent: at most 2 messages a second.");
  uint8_t p[1 + kMaxChatText] = {};
  p[0] = localSlot_;
  for (size_t i = 0; i < line.size(); ++i) p[1 + i] = static_cast<uint8_t>(line[i]);
  const uint8_t length = static_cast<uint8_t>(1 + line.size());
  if (state_ == Joined) {
    // The host passes it on; our own copy shows at once.
    Queue(msg::Chat, slotAddress_[hostSlot_], p, length);
    Queue(msg::Chat, kLoopbackAddress, p, length);
  } else {
    Queue(msg::Chat, kBroadcastAddress, p, length);
  }
  return true;
}

void NetworkManager::OnChat(const NetMessage& m) {
  if (state_ == Idle || m.length < 2) return;
  const uint8_t slot = m.payload[0];
  // A joined machine learns the match's size only from the Start.
  if (slot >= (state_ == Joined ? kSlots : SlotCount())) return;
  const bool ownSlot = !m.local && m.address == slotAddress_[slot];
  const bool relayed = !m.local && !ownSlot && FromHost(m) && state_ == Joined;
  if (!m.local && !ownSlot && !relayed) return;  // a machine speaks only for its own slot
  if (m.local && slot != localSlot_) return;
  const std::string line =
      KeepFontGlyphs(std::string(reinterpret_cast<const char*>(m.payload + 1), m.length - 1u), kMaxChatText);
  if (line.empty()) return;
  // Our own lines were counted when sent.
  if (!m.local && !ChatAllowed(slot)) return;
  if (state_ == Hosting && ownSlot) {
    // The lobby's other machines hear only from us.
    uint8_t p[1 + kMaxChatText] = {};
    p[0] = slot;
    for (size_t i = 0; i < line.size(); ++i) p[1 + i] = static_cast<uint8_t>(line[i]);
    for (int i = 0; i < SlotCount(); ++i)
      if (slotAddress_[i] != 0 && slotAddress_[i] != kLoopbackAddress && slotAddress_[i] != m.address)
        Queue(msg::Chat, slotAddress_[i], p, static_cast<uint8_t>(1 + line.size()));
  }
  ChatLine c{slot, line, transport_.Now()};
  chatLog_.push_back(c);
  while (chatLog_.size() > kChatKept) chatLog_.pop_front();
  newChat_.push_back(c);
  if (newChat_.size() > 4096) newChat_.erase(newChat_.begin());
}

std::vector<ChatLine> NetworkManager::TakeNewChat() {
  std::vector<ChatLine> out;
  out.swap(newChat_);
  return out;
}

}  // namespace QUILO
