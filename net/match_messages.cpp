// The messages of a running match: snapshots, scores, ends and flipper
// presses. The host decides; clients follow.
//
// Payloads (little-endian):
//   Snapshot, WideSnapshot  see net/replication.h
//   Score         0 player (u8), 1-4 points (i32, negative: a penalty),
//                 5-8 x of the place (f32), 9-12 y (f32)
//   End           0 end code: 0-7 that player won, 100 lost the host,
//                 101 left, 102 host ended early, 103 time up, 104 no pinball
//   FlipperInput  0 bits 0-2 player, bit 4 pressed, bit 5 second flipper
#include <algorithm>

#include "core/bytes.h"
#include "net/network_manager.h"

namespace QUILO {
namespace {

constexpr uint8_t kPressedBit = 0x10;
constexpr uint8_t kSecondFlipperBit = 0x20;

}  // namespace

void NetworkManager::TellAward(uint8_t player, Vec2 place, int32_t points) {
  if (state_ != HostPlaying) return;
  if (player >= playerCount_ || player >= kSlots) return;
  ++scoreChanges_;
  uint8_t p[13];
  p[0] = player;
  PutI32(p + 1, points);
  PutF32(p + 5, place.x);
  PutF32(p + 9, place.y);
  Queue(msg::Score, kBroadcastAddress, p, sizeof p);
}

void NetworkManager::TellEnd(uint8_t code) {
  if (state_ != HostPlaying) return;
  Queue(msg::End, kBroadcastAddress, &code, 1);
  state_ = Idle;
}

void NetworkManager::SendFlipperInput(uint8_t bits, uint8_t player) {
  if (state_ != HostPlaying && state_ != ClientPlaying) return;
  if (Watching()) return;  // a watcher plays no slot
  if (player == 255) player = localSlot_;
  if (player >= kSlots) return;
  const uint8_t b = static_cast<uint8_t>((bits & (kPressedBit | kSecondFlipperBit)) | player);
  Queue(msg::FlipperInput, kBroadcastAddress, &b, 1);
}

void NetworkManager::EndMatchAll(uint8_t code) {
  if (state_ != HostPlaying) return;
  Queue(msg::End, kBroadcastAddress, &code, 1);
  CallEndMatch(code);
  state_ = Idle;
}

void NetworkManager::UpdateMatch() {
  const uint32_t now = transport_.Now();
  if (now >= matchEndMs_) {
    const uint8_t code = kEndTimeUp;
    Queue(msg::End, kBroadcastAddress, &code, 1);
    CallEndMatch(code);
    state_ = Idle;
    return;
  }
  if (noRemotePlayers_) return;
  if (snapshotWatch_.Elapsed() > 0 || forceSnapshot_) {
    snapshotWatch_.Restart();
    ++snapshotNumber_;
    forceSnapshot_ = 0;
    SendSnapshot();
  }
}

void NetworkManager::SendSnapshot() {
  const ReplicatedList list = hooks_.replicatedEntities ? hooks_.replicatedEntities() : ReplicatedList{};
  WriteSnapshot(snapshotNumber_, list, [this](const NetMessage& m) {
    const size_t header = SnapshotHeaderSize(m.type);
    KeepSnapshotPart(GetU32(m.payload), SnapshotFirstIndex(m), 0,
                     std::vector<uint8_t>(m.payload + header, m.payload + m.length));
    transport_.QueueMessage(m);
    CopyToWatchers(m);
  });
  if (hooks_.onSnapshotRecords) hooks_.onSnapshotRecords(snapshotNumber_, LastSnapshotBytes());
}

// A new match numbers its snapshots from 0 again: parts kept from the last
// one must not pass for parts of the first.
void NetworkManager::ForgetKeptSnapshot() {
  keptParts_.clear();
  keptComplete_ = false;
  // Anything numbered as the match's current snapshot or later is news.
  entityNewest_.clear();
  snapshotFloor_ = snapshotNumber_ > 0 ? snapshotNumber_ - 1 : 0;
}

void NetworkManager::KeepSnapshotPart(uint32_t number, size_t first, size_t count, std::vector<uint8_t> bytes) {
  if (number != keptSnapshot_ || keptParts_.empty()) {
    keptSnapshot_ = number;
    keptParts_.clear();
    keptComplete_ = false;
  }
  for (KeptPart& part : keptParts_)
    if (part.first == first) {
      part.count = count;
      part.bytes = std::move(bytes);
      return;
    }
  keptParts_.push_back({first, count, std::move(bytes)});
}

std::vector<uint8_t> NetworkManager::LastSnapshotBytes() const {
  std::vector<const KeptPart*> parts;
  for (const KeptPart& part : keptParts_) parts.push_back(&part);
  std::sort(parts.begin(), parts.end(), [](const KeptPart* a, const KeptPart* b) { return a->first < b->first; });
  std::vector<uint8_t> out;
  for (const KeptPart* part : parts) out.insert(out.end(), part->bytes.begin(), part->bytes.end());
  return out;
}

bool NetworkManager::KeptSnapshotCovers(size_t entities) const {
  std::vector<std::pair<size_t, size_t>> spans;
  for (const KeptPart& part : keptParts_) spans.emplace_back(part.first, part.count);
  std::sort(spans.begin(), spans.end());
  size_t next = 0;
  for (const auto& span : spans) {
    if (span.first != next) return false;
    next += span.second;
  }
  return next == entities;
}

void NetworkManager::OnSnapshot(const NetMessage& m) {
  if (state_ != ClientPlaying || !FromHost(m) || m.length < SnapshotHeaderSize(m.type)) return;
  if (awaitingSetUp_) return;  // a joiner's arena is not built yet
  const uint32_t number = GetU32(m.payload);
  // Parts arrive out of order: each entity takes what is newer for it.
  if (number > snapshotNumber_) snapshotNumber_ = number;
  if (!hooks_.replicatedEntities) return;
  const ReplicatedList list = hooks_.replicatedEntities();
  if (entityNewest_.size() != list.size()) entityNewest_.assign(list.size(), snapshotFloor_);
  const size_t first = SnapshotFirstIndex(m);
  int stale = 0;
  const int applied = ApplySnapshot(m, list, &entityNewest_, &stale);
  recordsApplied_ += static_cast<uint64_t>(applied > 0 ? applied - stale : 0);
  recordsStale_ += static_cast<uint64_t>(stale);
  // The records kept for comparison are a whole snapshot's as the host
  // sent it: a part partly overtaken, or older than the one collected, is
  // not one.
  if (applied <= 0 || stale > 0 || (number < keptSnapshot_ && !keptParts_.empty())) return;
  // What is kept is this machine's own records of the entities just set,
  // written again: equal to the host's only if reading took everything the
  // host wrote.
  std::vector<uint8_t> records;
  for (size_t k = first; k < first + static_cast<size_t>(applied); ++k) {
    uint8_t record[kMaxRecord];
    const int32_t n = WriteRecord(list[k].entity, record, sizeof record);
    if (n > 0) records.insert(records.end(), record, record + n);
  }
  KeepSnapshotPart(number, first, static_cast<size_t>(applied), std::move(records));
  if (!keptComplete_ && KeptSnapshotCovers(list.size())) {
    keptComplete_ = true;
    if (hooks_.onSnapshotRecords) hooks_.onSnapshotRecords(number, LastSnapshotBytes());
  }
}

void NetworkManager::OnScore(const NetMessage& m) {
  if (state_ != ClientPlaying || !FromHost(m)) return;
  const uint8_t player = m.payload[0];
  if (player >= playerCount_ || player >= kSlots) return;
  const Vec2 place{GetF32(m.payload + 5), GetF32(m.payload + 9)};
  const int32_t points = GetI32(m.payload + 1);
  if (awaitingSetUp_) {
    if (deferredScores_.size() < kMaxDeferredScores) deferredScores_.push_back({player, place, points});
    return;
  }
  if (hooks_.awardPoints) hooks_.awardPoints(player, place, points);
  ++scoreChanges_;
}

NetworkManager::ScoreTableValue NetworkManager::OwnScoreTable() const {
  ScoreTableValue t;
  t.changes = scoreChanges_;
  t.slot = localSlot_;
  for (int i = 0; i < SlotCount(); ++i) t.scores[i] = hooks_.getScore ? hooks_.getScore(static_cast<uint8_t>(i)) : 0;
  return t;
}

void NetworkManager::QueueScoreTable(uint8_t kind, uint32_t to) {
  const ScoreTableValue t = OwnScoreTable();
  uint8_t p[5 + 4 * kSlots];
  p[0] = kind;
  PutU32(p + 1, t.changes);
  for (int i = 0; i < SlotCount(); ++i) PutI32(p + 5 + 4 * i, t.scores[i]);
  Queue(msg::ScoreTable, to, p, static_cast<uint8_t>(5 + 4 * SlotCount()));
}

void NetworkManager::TakeScoreTable(const ScoreTableValue& t) {
  scoreChanges_ = t.changes;
  if (awaitingSetUp_) {
    // A joiner's match is not built yet: these replace the CatchUp's.
    for (int i = 0; i < kSlots; ++i) catchUpScores_[i] = t.scores[i];
    catchUpScoresPending_ = true;
    deferredScores_.clear();
    return;
  }
  if (hooks_.setScore)
    for (int i = 0; i < SlotCount(); ++i) hooks_.setScore(static_cast<uint8_t>(i), t.scores[i]);
}

void NetworkManager::OnScoreTable(const NetMessage& m) {
  if (state_ != ClientPlaying || m.local || m.length != 5 + 4 * SlotCount()) return;
  ScoreTableValue t;
  t.changes = GetU32(m.payload + 1);
  for (int i = 0; i < SlotCount(); ++i) t.scores[i] = GetI32(m.payload + 5 + 4 * i);
  int sender = -1;
  for (int i = 0; i < SlotCount() && sender < 0; ++i)
    if (slotAddress_[i] == m.address) sender = i;
  if (sender < 0) return;
  t.slot = sender;

  if (m.payload[0] == 0) {
    if (closing_) return;
    if (!FromHost(m)) {
      // The machine next in line speaks as the host: it has taken the match
      // over, and the old host's Leave is still on its way here.
      if (sender != Successor()) return;
      HostLeft(slotAddress_[hostSlot_]);
      if (!FromHost(m)) return;
    }
    TakeScoreTable(t);
    return;
  }
  if (m.payload[0] != 1 || FromHost(m)) return;
  // Another machine has lost the host. If it is gone for this machine too
  // the next reliable message tells at once, without waiting for a keep-alive.
  if (!closing_) {
    const uint32_t host = slotAddress_[hostSlot_];
    if (host != 0 && host != kLoopbackAddress) Queue(msg::KeepAlive, host, nullptr, 0);
  }
  OfferClosingTable(t);
}

void NetworkManager::OfferClosingTable(const ScoreTableValue& t) {
  if (t.slot >= 0 && t.slot < kSlots) {
    closingHeard_[t.slot] = true;
    closingAwaited_[t.slot] = false;
  }
  if (closing_) {
    if (t.FullerThan(closingBest_)) closingBest_ = t;
    return;
  }
  if (!offeredAny_ || t.FullerThan(offered_)) offered_ = t;
  offeredAny_ = true;
}

void NetworkManager::StartClosing() {
  const uint32_t host = slotAddress_[hostSlot_];
  for (int i = 0; i < kSlots; ++i)
    if (slotAddress_[i] == host) slotAddress_[i] = 0;
  closingBest_ = OwnScoreTable();
  if (offeredAny_ && offered_.FullerThan(closingBest_)) closingBest_ = offered_;
  for (int i = 0; i < kSlots; ++i)
    closingAwaited_[i] = i < SlotCount() && i != localSlot_ && slotAddress_[i] != 0 && !closingHeard_[i];
  closing_ = true;
  // Long enough for every other machine to notice the silence too: within
  // an ack timeout of this one's table, which makes them ask the host.
  closingWatch_.Restart(timings_.ackTimeoutMs + timings_.keepAliveMs);
  QueueScoreTable(1, kBroadcastAddress);
  UpdateClosing();
}

void NetworkManager::UpdateClosing() {
  if (!closing_ || state_ != ClientPlaying) return;
  bool awaited = false;
  for (bool a : closingAwaited_) awaited = awaited || a;
  if (awaited && closingWatch_.Elapsed() == 0) return;
  closing_ = false;
  TakeScoreTable(closingBest_);
  CallEndMatch(kEndLostHost);
  state_ = Idle;
}

void NetworkManager::OnEnd(const NetMessage& m) {
  if (state_ != HostPlaying && state_ != ClientPlaying) return;
  if (!FromHost(m)) return;
  const uint8_t code = m.payload[0];
  if (IsWinnerCode(code) && code >= playerCount_) return;  // a winner who is not playing
  CallEndMatch(code);
  state_ = Idle;
}

void NetworkManager::OnFlipperInput(const NetMessage& m) {
  if (state_ != HostPlaying && state_ != ClientPlaying) return;
  const uint8_t b = m.payload[0];
  const uint8_t player = b & 0x07;
  if (player >= playerCount_) return;
  // A machine speaks for its own slot; the host also for the computer's.
  if (!m.local && m.address != slotAddress_[player] && !FromHost(m)) return;
  const uint8_t side = (b & kSecondFlipperBit) ? 1 : 0;
  const size_t flippers = hooks_.flipperCount ? hooks_.flipperCount() : 2u * playerCount_;
  if (2u * player + side >= flippers) return;
  if (hooks_.flipperCommand) hooks_.flipperCommand(player, side, (b & kPressedBit) != 0);
  forceSnapshot_ = 1;
  if (!m.local) CopyToWatchers(m);  // our own went out through Queue
}

}  // namespace QUILO
