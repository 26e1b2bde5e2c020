#pragma once
// One entry for hostile datagrams around the direct game query, shared by
// the libFuzzer target and the corpus replay of the normal build: a host
// with an open lobby and a machine that lists it by address take each
// input as a datagram from a chosen sender, then run a frame. The state
// lives on between inputs.
//
// Input: byte 0 picks the sender (bits 0-2), the receiver (bit 3: the
// host, else the other machine) and, on bit 4, a custom game for the host
// to announce (the longest announcement); the rest is the datagram.
//
// A fault: the host sent anyone more announcement bytes in answer than
// that sender's datagram held, or a listed game has no valid arena.
#include <cstdint>
#include <memory>

#include "config/match_settings.h"
#include "net/network_manager.h"
#include "platform/clock.h"

namespace QUILO::fuzz {

class NetQueryWorld {
 public:
  static constexpr uint32_t kHost = platform::MakeHost(10, 0, 0, 1);
  static constexpr uint32_t kSeeker = platform::MakeHost(10, 9, 0, 7);

  NetQueryWorld() {
    platform::UseVirtualClock(1000);
    host_ = std::make_unique<NetworkManager>();
    seeker_ = std::make_unique<NetworkManager>();
    host_->ApplySettings();
    seeker_->ApplySettings();
    seeker_->SetListedAddresses({kHost});
    host_->GetTransport().SetTap([this](uint32_t to, const uint8_t* d, size_t len) {
      if (to == kBroadcastAddress) return;
      SplitDatagram(d, len, kHost, [&](const NetMessage& m) {
        if (m.type == msg::Announce && to == sender_) answered_ += 2u + m.length;
      });
      if (to == kSeeker) seeker_->GetTransport().InjectDatagram(kHost, d, len);
    });
    seeker_->GetTransport().SetTap([this](uint32_t to, const uint8_t* d, size_t len) {
      if (to == kHost) host_->GetTransport().InjectDatagram(kSeeker, d, len);
    });
  }

  void Feed(const uint8_t* data, size_t size) {
    if (size < 1) return;
    static constexpr uint32_t kSenders[8] = {kSeeker, kHost, platform::MakeHost(10, 0, 0, 3),
                                             platform::MakeHost(192, 168, 1, 9), kLoopbackAddress,
                                             kBroadcastAddress, 0, platform::MakeHost(10, 9, 0, 8)};
    // Our own frame's traffic goes first, so that what follows is the
    // answer to this datagram alone.
    Frame();
    MatchSettings s;
    s.arena = 6;
    s.timeLimit = 120;
    s.matchType = (data[0] & 0x10) ? CustomMatchType : 1;
    if (host_->State() != Hosting) host_->LeaveLobby();
    host_->AnnounceLobby(s);
    sender_ = kSenders[data[0] & 7];
    answered_ = 0;
    NetworkManager& to = (data[0] & 0x08) ? *host_ : *seeker_;
    to.GetTransport().InjectDatagram(sender_, data + 1, size - 1);
    to.Receive();
    // The flush of that one machine only: what it answers this datagram.
    to.Update();
    if (&to == host_.get() && sender_ != kSeeker && answered_ > size - 1) ++faults_;
    sender_ = 0;
    for (const GameListEntry& g : seeker_->GetGameList())
      if (g.settings.arena != 4 && g.settings.arena != 6 && g.settings.arena != 8) ++faults_;
    Frame();
  }

  int Faults() const { return faults_; }
  NetworkManager& Seeker() { return *seeker_; }

 private:
  void Frame() {
    host_->Receive();
    seeker_->Receive();
    host_->Update();
    seeker_->Update();
    platform::AdvanceVirtualClock(16);
  }

  std::unique_ptr<NetworkManager> host_;
  std::unique_ptr<NetworkManager> seeker_;
  uint32_t sender_ = 0;
  size_t answered_ = 0;
  int faults_ = 0;
};

}  // namespace QUILO::fuzz
