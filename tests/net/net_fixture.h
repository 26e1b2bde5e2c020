#pragma once
// A LAN inside one process: several network objects whose transports are
// wired together by their taps, on the virtual clock. Datagrams can be
// dropped per sender to stand for a machine that went silent.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/bytes.h"
#include "net/network_manager.h"
#include "platform/clock.h"

namespace QUILO::nettest {

constexpr uint32_t Host(uint8_t last) { return platform::MakeHost(10, 0, 0, last); }

// A record of every call the network makes into the game.
struct Calls {
  std::vector<std::string> log;
  bool Has(const std::string& s) const {
    for (const auto& l : log)
      if (l == s) return true;
    return false;
  }
  int Count(const std::string& s) const {
    int n = 0;
    for (const auto& l : log) n += l == s;
    return n;
  }
};

// A replicated entity whose record is its length byte followed by data.
class FakeEntity : public oNetwork {
 public:
  explicit FakeEntity(uint8_t recordLength = 12, uint8_t fill = 0) : length(recordLength) {
    std::memset(state, fill, sizeof state);
  }
  int32_t WriteState(uint8_t* out) override {
    out[0] = length;
    std::memcpy(out + 1, state, length - 1u);
    return length;
  }
  int32_t ReadState(const uint8_t* in) override {
    ++reads;
    length = in[0];
    std::memcpy(state, in + 1, length - 1u);
    return length;
  }
  static int32_t RecordLength(const uint8_t* data, size_t available) {
    if (available < 1 || data[0] < 1 || data[0] > available) return -1;
    return data[0];
  }
  uint8_t length;
  uint8_t state[64];
  int reads = 0;
};

inline ReplicatedList ListOf(std::vector<std::unique_ptr<FakeEntity>>& v) {
  ReplicatedList l;
  for (auto& e : v) l.push_back({e.get(), &FakeEntity::RecordLength});
  return l;
}

inline MatchSettings Settings(uint8_t arena, uint32_t timeLimit = 180) {
  MatchSettings s;
  s.arena = arena;
  s.matchType = 0;
  s.seed = 1234;
  s.timeLimit = timeLimit;
  return s;
}

struct Machine {
  uint32_t address = 0;
  std::unique_ptr<NetworkManager> net;
  Calls calls;
  std::vector<std::unique_ptr<FakeEntity>> entities;
  int32_t scores[8] = {};  // what the match would answer when asked
  bool silent = false;  // its datagrams are lost
  uint32_t cutTo = 0;   // its datagrams to the machine at this address are lost
  // It speaks only the first wire: the wide snapshot parts reach it as a
  // type it does not know, which it steps over.
  bool narrowWire = false;
};

// The datagram without its wide snapshot parts.
inline Datagram WithoutWideParts(uint32_t from, const uint8_t* d, size_t n) {
  Datagram out;
  SplitDatagram(d, n, from, [&](const NetMessage& m) {
    if (m.type != msg::WideSnapshot) AppendMessage(out, m);
  });
  return out;
}

class Lan : public ::testing::Test {
 protected:
  void SetUp() override { platform::UseVirtualClock(100000); }
  void TearDown() override {
    machines.clear();
    platform::UseRealClock();
  }

  Machine& Add(uint32_t address) {
    machines.push_back(std::make_unique<Machine>());
    Machine& m = *machines.back();
    m.address = address;
    Wire(m);
    return m;
  }

  // The process at machine `m`'s address ends and a new one starts there,
  // knowing nothing of the old one's channels, lobby or match.
  void Restart(Machine& m) {
    m.net.reset();
    m.calls.log.clear();
    Wire(m);
  }

  void Wire(Machine& m) {
    m.net = std::make_unique<NetworkManager>();
    NetworkHooks& h = m.net->Hooks();
    Calls* c = &m.calls;
    Machine* self = &m;
    h.onJoinResult = [c](uint8_t s) { c->log.push_back("join " + std::to_string(s)); };
    h.onMatchStarting = [c] { c->log.push_back("starting"); };
    h.beginMatch = [c] { c->log.push_back("begin"); };
    h.addController = [c](uint8_t s) { c->log.push_back("bot " + std::to_string(s)); };
    h.removeController = [c](uint8_t s) { c->log.push_back("person " + std::to_string(s)); };
    h.endMatch = [c](uint8_t code) { c->log.push_back("end " + std::to_string(code)); };
    h.awardPoints = [c](uint8_t p, Vec2, int32_t pts) {
      c->log.push_back("award " + std::to_string(p) + " " + std::to_string(pts));
    };
    h.getScore = [self](uint8_t p) { return p < 8 ? self->scores[p] : 0; };
    h.setScore = [c](uint8_t p, int32_t pts) {
      c->log.push_back("score " + std::to_string(p) + " " + std::to_string(pts));
    };
    h.flipperCommand = [c](uint8_t p, uint8_t side, bool pressed) {
      c->log.push_back("flipper " + std::to_string(2 * p + side) + (pressed ? " down" : " up"));
    };
    h.replicatedEntities = [self] { return ListOf(self->entities); };
    m.net->ApplySettings();
    m.net->GetTransport().SetTap([this, self](uint32_t to, const uint8_t* d, size_t n) {
      if (self->silent) return;
      SplitDatagram(d, n, self->address, [&](const NetMessage& msg) {
        wire.push_back({self->address, to, msg});
      });
      for (auto& other : machines) {
        // A broadcast reaches everybody, the sender too.
        if (to != kBroadcastAddress && other->address != to) continue;
        if (other->address == self->cutTo) continue;
        if (other->narrowWire) {
          const Datagram narrow = WithoutWideParts(self->address, d, n);
          other->net->GetTransport().InjectDatagram(self->address, narrow.data, narrow.length);
        } else {
          other->net->GetTransport().InjectDatagram(self->address, d, n);
        }
      }
    });
  }

  // One frame on every machine, as the menu and match frames run it.
  void Frame(int64_t ms = 16) {
    for (auto& m : machines) m->net->Receive();
    for (auto& m : machines) m->net->Update();
    platform::AdvanceVirtualClock(ms);
  }
  void Frames(int n, int64_t ms = 16) {
    for (int i = 0; i < n; ++i) Frame(ms);
  }

  // Host at .1 announces; each joiner asks and is answered.
  void OpenLobby(uint8_t arena, int joiners) {
    Machine& host = Add(Host(1));
    for (int i = 0; i < joiners; ++i) Add(Host(static_cast<uint8_t>(2 + i)));
    host.net->AnnounceLobby(Settings(arena));
    for (int i = 0; i < joiners; ++i) {
      machines[1 + i]->net->RequestJoin(Host(1));
      Frames(3);
    }
  }

  // Starts the match and runs until every machine has begun.
  void StartMatch(uint8_t arena) {
    machines[0]->net->SendStart(Settings(arena));
    for (int i = 0; i < 10; ++i) {
      Frame();
      for (auto& m : machines) m->net->OnMatchSetUp();
    }
  }

  // First sendings of reliable messages of `type` from `from` (resends left out).
  int Sent(uint8_t type, uint32_t from) const {
    std::set<std::pair<uint32_t, uint32_t>> seen;
    int n = 0;
    for (const WireMessage& w : wire)
      if (w.from == from && w.m.type == type && (!IsReliable(type) || seen.insert({w.to, w.m.sequence}).second)) ++n;
    return n;
  }
  // Injects one message from `from` straight into machine `to`'s receive queue.
  void Forge(Machine& to, uint32_t from, NetMessage m) {
    if (IsReliable(m.type)) m.sequence = ++forgedSequence[{from, to.address}];
    Datagram d;
    ASSERT_TRUE(AppendMessage(d, m));
    to.net->GetTransport().InjectDatagram(from, d.data, d.length);
  }

  struct WireMessage {
    uint32_t from;
    uint32_t to;
    NetMessage m;
  };
  std::vector<WireMessage> wire;
  std::map<std::pair<uint32_t, uint32_t>, uint32_t> forgedSequence;
  std::vector<std::unique_ptr<Machine>> machines;
};

}  // namespace QUILO::nettest
