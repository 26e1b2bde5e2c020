#pragma once
// One entry for hostile datagrams, shared by the libFuzzer target and the
// regression test of the normal build: a host and a client in a running
// eight-player match, wired to each other, take each input as a datagram
// from a chosen sender, then run a frame. The state lives on between
// inputs, so streams of datagrams reach deep states; when a match ends the
// pair is brought back into a new one.
//
// A third machine joins the running match as it runs (AnnounceRunning,
// JoinRunning, CatchUp) and is sent back to join again whenever it is out.
//
// Input: byte 0 picks the receiver (bits 0-1: the client, the host, both,
// the joiner) and the sender (bits 2-4); the rest is the datagram. The same
// bytes are also applied directly as a snapshot part's payload to the
// replicated entities, which are more than the index byte can name: a
// Snapshot's, or a WideSnapshot's when bit 5 of byte 0 is set.
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "config/match_settings.h"
#include "core/bytes.h"
#include "net/network_manager.h"
#include "net/replication.h"
#include "platform/clock.h"

namespace QUILO::fuzz {

// A record of 1 to 31 bytes whose first byte is its length.
class FuzzEntity : public oNetwork {
 public:
  explicit FuzzEntity(uint8_t len) : length_(len) {}
  int32_t WriteState(uint8_t* out) override {
    out[0] = length_;
    std::memcpy(out + 1, data_, length_ - 1u);
    return length_;
  }
  int32_t ReadState(const uint8_t* in) override {
    length_ = std::clamp<uint8_t>(in[0], 1, kMaxRecord);
    std::memcpy(data_, in + 1, length_ - 1u);
    return length_;
  }
  static int32_t RecordLength(const uint8_t* d, size_t available) {
    if (available < 1 || d[0] < 1 || d[0] > kMaxRecord || d[0] > available) return -1;
    return d[0];
  }

 private:
  uint8_t length_;
  uint8_t data_[kMaxRecord] = {};
};

class NetFuzzWorld {
 public:
  static constexpr uint32_t kHost = platform::MakeHost(10, 0, 0, 1);
  static constexpr uint32_t kClient = platform::MakeHost(10, 0, 0, 2);
  static constexpr uint32_t kOther = platform::MakeHost(10, 0, 0, 3);

  NetFuzzWorld() {
    platform::UseVirtualClock(1000);
    host_ = std::make_unique<NetworkManager>();
    client_ = std::make_unique<NetworkManager>();
    joiner_ = std::make_unique<NetworkManager>();
    for (int i = 0; i < 300; ++i) entities_.push_back(std::make_unique<FuzzEntity>(static_cast<uint8_t>(5 + i % 27)));
    for (size_t i = 0; i < entities_.size(); ++i)
      // Every fifth class leaves the length to ReadState.
      list_.push_back({entities_[i].get(), i % 5 == 4 ? nullptr : &FuzzEntity::RecordLength});
    for (NetworkManager* n : {host_.get(), client_.get(), joiner_.get()}) {
      NetworkHooks& h = n->Hooks();
      h.replicatedEntities = [this] { return list_; };
      h.flipperCount = [] { return size_t{16}; };
      h.flipperCommand = [this](uint8_t p, uint8_t side, bool) { Touch(2u * p + side < 16); };
      h.awardPoints = [this](uint8_t p, Vec2, int32_t) { return Touch(p < 8); };
      h.addController = [this](uint8_t s) { Touch(s < 8); };
      h.removeController = [this](uint8_t s) { Touch(s < 8); };
      h.getScore = [this](uint8_t p) { return Touch(p < 8) ? 1 : 0; };
      h.setScore = [this](uint8_t p, int32_t) { Touch(p < 8); };
      h.endMatch = [](uint8_t) {};
      n->ApplySettings();
    }
    host_->GetTransport().SetTap([this](uint32_t to, const uint8_t* d, size_t len) {
      if (to == kClient) client_->GetTransport().InjectDatagram(kHost, d, len);
      if (to == kOther || to == kBroadcastAddress) joiner_->GetTransport().InjectDatagram(kHost, d, len);
    });
    client_->GetTransport().SetTap([this](uint32_t to, const uint8_t* d, size_t len) {
      if (to == kHost) host_->GetTransport().InjectDatagram(kClient, d, len);
      if (to == kOther) joiner_->GetTransport().InjectDatagram(kClient, d, len);
    });
    joiner_->GetTransport().SetTap([this](uint32_t to, const uint8_t* d, size_t len) {
      if (to == kHost) host_->GetTransport().InjectDatagram(kOther, d, len);
      if (to == kClient) client_->GetTransport().InjectDatagram(kOther, d, len);
    });
  }

  void Feed(const uint8_t* data, size_t size) {
    if (size < 1) return;
    Arm();
    if (host_->State() == HostPlaying && client_->State() == ClientPlaying) ++playingFeeds_;
    static constexpr uint32_t kSenders[8] = {kHost, kClient, kOther, platform::MakeHost(10, 0, 0, 99),
                                             kLoopbackAddress, kBroadcastAddress, 0, kHost};
    const uint32_t sender = kSenders[(data[0] >> 2) & 7];
    const int target = data[0] & 3;
    if (target == 0 || target == 2) client_->GetTransport().InjectDatagram(sender, data + 1, size - 1);
    if (target == 1 || target == 2) host_->GetTransport().InjectDatagram(sender, data + 1, size - 1);
    if (target == 3) joiner_->GetTransport().InjectDatagram(sender, data + 1, size - 1);

    NetMessage snapshot;
    snapshot.type = (data[0] & 0x20) ? msg::WideSnapshot : msg::Snapshot;
    snapshot.length = static_cast<uint8_t>(std::min<size_t>(size - 1, kMaxPayload));
    std::memcpy(snapshot.payload, data + 1, snapshot.length);
    ApplySnapshot(snapshot, list_);

    Frame();
  }

  NetworkManager& Host() { return *host_; }
  NetworkManager& Client() { return *client_; }
  NetworkManager& Joiner() { return *joiner_; }
  // Inputs after which the joiner was in the running match.
  int JoinedFeeds() const { return joinedFeeds_; }
  int Faults() const { return faults_; }
  // Inputs that met both machines in a running match.
  int PlayingFeeds() const { return playingFeeds_; }

 private:
  bool Touch(bool inBounds) {
    if (!inBounds) ++faults_;
    return false;
  }

  void Frame() {
    host_->Receive();
    client_->Receive();
    joiner_->Receive();
    host_->Update();
    client_->Update();
    joiner_->Update();
    host_->OnMatchSetUp();
    client_->OnMatchSetUp();
    joiner_->OnMatchSetUp();
    platform::AdvanceVirtualClock(16);
    // Out of the match: ask again once the host is heard announcing it.
    if (joiner_->State() == ClientPlaying) {
      ++joinedFeeds_;
    } else if (joiner_->State() != ClientStarting) {
      for (const GameListEntry& g : joiner_->GetGameList())
        if (g.running && g.hostAddress == kHost) joiner_->RequestJoin(kHost);
    }
  }

  // Back into a running match whenever either side has left it.
  void Arm() {
    if (host_->State() == HostPlaying && client_->State() == ClientPlaying) return;
    MatchSettings s;
    s.arena = 8;
    s.timeLimit = 60;
    if (host_->State() != Hosting) host_->AnnounceLobby(s);
    client_->RequestJoin(kHost);
    for (int i = 0; i < 4; ++i) Frame();
    host_->SendStart(s);
    for (int i = 0; i < 6 && client_->State() != ClientPlaying; ++i) Frame();
  }

  std::unique_ptr<NetworkManager> host_;
  std::unique_ptr<NetworkManager> client_;
  std::unique_ptr<NetworkManager> joiner_;
  int joinedFeeds_ = 0;
  std::vector<std::unique_ptr<FuzzEntity>> entities_;
  ReplicatedList list_;
  int faults_ = 0;
  int playingFeeds_ = 0;
};

}  // namespace QUILO::fuzz
