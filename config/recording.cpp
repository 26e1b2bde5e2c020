/*
 * Writes a match as checksummed chunks while it is played, and turns such a file back into events
 * and runs of equal steps. RecordingWriter gathers operations in a buffer; Step() closes a frame,
 * and Flush() wraps the buffer in a chunk. ReadRecording() checks a chunk's sum before decoding it
 * and builds the Recording that RecordingCursor walks. Writer and reader share the codes and
 * limits below, so a change to the bytes of one needs the same change in the other. The last
 * functions name, list and prune the files.
 */
#include "config/recording.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "core/bytes.h"

namespace QUILO {

const char* const kGameVersion = "QUILO 1.0";

namespace {

constexpr char kMagic[8] = {'Q', 'U', 'I', 'L', 'O', 'R', 'E', 'C'};
constexpr size_t kPrefix = sizeof kMagic + 2;
constexpr uint8_t kHeaderChunk = 'H', kFramesChunk = 'F', kEndChunk = 'E';
// No writer makes a chunk anywhere near this; a larger length is damage.
constexpr uint32_t kMaxChunk = 1u << 20;
constexpr size_t kMaxVersionText = 64;
constexpr size_t kEndLength = 1 + 4 + 4 * kMaxPlayers + 8;

// These values are stored in the files, so changing one calls for a new kRecordingFormat. A byte
// below 0x20 is itself a flipper command, and one from 0x40 up holds the step's length.
enum : uint8_t {
  kOpAward = 0x20,
  kOpSetScore = 0x21,
  kOpSeat = 0x22,
  kOpTakeOver = 0x23,
  kOpRandom = 0x24,
  kOpRun = 0x30,
  kOpStep = 0x31,
  kOpShortStep = 0x40,
};
constexpr uint32_t kMaxShortStep = 0xFF - kOpShortStep;

void AppendU64(std::vector<uint8_t>& out, uint64_t v) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void AppendU32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
// The length goes out as one byte, so `limit` must not exceed 255. A longer text is cut to `limit`
// bytes, which keeps it within what ReadText() accepts.
void PutText(std::vector<uint8_t>& out, const std::string& s, size_t limit) {
  const size_t n = std::min(s.size(), limit);
  out.push_back(static_cast<uint8_t>(n));
  out.insert(out.end(), s.begin(), s.begin() + static_cast<std::ptrdiff_t>(n));
}

// Two statements fix the order of the reads; within one expression the high half could be taken
// first.
uint64_t ReadU64(ByteReader& r) {
  const uint64_t lo = r.U32();
  const uint64_t hi = r.U32();
  return lo | (hi << 32);
}

bool ReadText(ByteReader& r, std::string& out, size_t limit) {
  const uint8_t n = r.U8();
  if (!r.Ok() || n > limit || r.Remaining() < n) return false;
  out.assign(reinterpret_cast<const char*>(r.Here()), n);
  r.Skip(n);
  return true;
}

bool ReadVarint(ByteReader& r, uint32_t& out) {
  out = 0;
  for (int shift = 0; shift < 35; shift += 7) {
    const uint8_t b = r.U8();
    if (!r.Ok()) return false;
    // Four bytes give 28 bits, so the fifth may fill just its low four. The mask also covers the
    // continuation bit, which refuses a sixth byte.
    if (shift == 28 && (b & 0xF0) != 0) return false;  // beyond 32 bits
    out |= static_cast<uint32_t>(b & 0x7F) << shift;
    if ((b & 0x80) == 0) return true;
  }
  return false;
}

bool ValidArena(uint8_t n) { return n == 4 || n == 6 || n == 8; }

bool ReadHeader(ByteReader& r, RecordingHeader& h) {
  if (!ReadText(r, h.gameVersion, kMaxVersionText)) return false;
  h.startedAt = static_cast<int64_t>(ReadU64(r));
  uint8_t settings[kMatchSettingsSize];
  if (!r.Bytes(settings, sizeof settings)) return false;
  h.settings = ParseMatchSettings(settings);
  h.localSeat = r.U8();
  h.host = r.U8();
  // The arena size is settled before it sizes `seats`; ReadFrames() later uses it as the limit for
  // player numbers.
  if (!r.Ok() || !ValidArena(h.settings.arena) || h.localSeat >= h.settings.arena || h.host > 1) return false;
  h.seats.resize(h.settings.arena);
  for (RecordingSeat& seat : h.seats) {
    seat.controller = r.U8();
    if (!ReadText(r, seat.name, kMaxSeatName)) return false;
  }
  return r.Ok() && r.Remaining() == 0;
}

// The operations of one 'F' chunk, appended to `out`.
bool ReadFrames(ByteReader& r, Recording& out) {
  const uint8_t n = out.header.settings.arena;
  // Events past the last run's range are pending and must come before these steps, so they force a
  // new run; with none pending, steps of the same length only lengthen the last one. The bytes
  // 0x17 0x50 0x30 0x02 give one event (player 5, side 1, pressed) and one run of 3 steps of 16 ms
  // that owns it.
  auto addSteps = [&out](uint32_t ms, uint32_t count) {
    RecordedRun* last = out.runs.empty() ? nullptr : &out.runs.back();
    const uint32_t covered = last ? last->firstEvent + last->eventCount : 0;
    const uint32_t pending = static_cast<uint32_t>(out.events.size()) - covered;
    if (last && pending == 0 && last->stepMs == ms)
      last->count += count;
    else
      out.runs.push_back({ms, count, covered, pending});
    out.steps += count;
    out.totalMs += static_cast<uint64_t>(ms) * count;
  };
  while (r.Remaining() > 0) {
    const uint8_t op = r.U8();
    RecordedEvent e;
    if (op < kOpAward) {
      e.kind = RecordedEvent::Flipper;
      e.player = static_cast<uint8_t>(op >> 2);
      e.value = op & 3;
      if (e.player >= n) return false;
      out.events.push_back(e);
      continue;
    }
    switch (op) {
      case kOpAward:
        e.kind = RecordedEvent::Award;
        e.player = r.U8();
        e.points = r.I32();
        e.place.x = r.F32();
        e.place.y = r.F32();
        if (!r.Ok() || e.player >= n) return false;
        out.events.push_back(e);
        continue;
      case kOpSetScore:
        e.kind = RecordedEvent::SetScore;
        e.player = r.U8();
        e.points = r.I32();
        if (!r.Ok() || e.player >= n) return false;
        out.events.push_back(e);
        continue;
      case kOpSeat:
        e.kind = RecordedEvent::Seat;
        e.player = r.U8();
        e.value = r.U8();
        if (!r.Ok() || e.player >= n) return false;
        out.events.push_back(e);
        continue;
      case kOpTakeOver:
        e.kind = RecordedEvent::TakeOver;
        out.events.push_back(e);
        continue;
      case kOpRandom:
        e.kind = RecordedEvent::Random;
        e.points = r.I32();
        if (!r.Ok()) return false;
        out.events.push_back(e);
        continue;
      case kOpRun: {
        uint32_t count = 0;
        // A run repeats the previous step's length, so a step must have come before it, in this
        // chunk or an earlier one.
        if (!ReadVarint(r, count) || count == 0 || out.runs.empty()) return false;
        addSteps(out.runs.back().stepMs, count);
        continue;
      }
      case kOpStep: {
        uint32_t ms = 0;
        if (!ReadVarint(r, ms)) return false;
        addSteps(ms, 1);
        continue;
      }
      default:
        if (op < kOpShortStep) return false;
        addSteps(op - kOpShortStep, 1);
        continue;
    }
  }
  return true;
}

// Events written after the last step wait in a run of no steps.
void KeepTrailingEvents(Recording& out) {
  // Called after the last chunk, for the events that no run covers. With 7 events and runs
  // covering 5, it adds {0, 0, 5, 2}.
  const uint32_t events = static_cast<uint32_t>(out.events.size());
  const uint32_t covered = out.runs.empty() ? 0 : out.runs.back().firstEvent + out.runs.back().eventCount;
  if (events > covered) out.runs.push_back({0, 0, covered, events - covered});
}

RecordingStatus Fail(RecordingStatus s, std::string* why, const std::string& text) {
  if (why) *why = text;
  return s;
}

}  // namespace

// The table holds the effect of each byte value and is built on the first call. Inverting on entry
// and exit lets a result be passed back as `crc`, so data may be summed in pieces.
uint32_t Crc32(const uint8_t* data, size_t size, uint32_t crc) {
  static const auto table = [] {
    std::vector<uint32_t> t(256);
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  crc = ~crc;
  for (size_t i = 0; i < size; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

// Moves past used-up runs first, and past a run of no steps too. Events come with a run's first
// step only: a run of 3 gives them once, then a null pointer and 0 twice. The pointer leads into
// the Recording, which must outlive the cursor and keep its events unchanged.
bool RecordingCursor::Next(uint32_t& stepMs, const RecordedEvent*& events, uint32_t& eventCount) {
  while (run_ < r_->runs.size() && within_ >= r_->runs[run_].count) {
    ++run_;
    within_ = 0;
  }
  if (run_ >= r_->runs.size()) return false;
  const RecordedRun& run = r_->runs[run_];
  stepMs = run.stepMs;
  eventCount = within_ == 0 ? run.eventCount : 0;
  events = eventCount ? &r_->events[run.firstEvent] : nullptr;
  ++within_;
  ++step_;
  ms_ += stepMs;
  return true;
}

RecordingStatus ReadRecording(const uint8_t* data, size_t size, Recording& out, std::string* why) {
  out = Recording{};
  if (size < sizeof kMagic) {
    // A short file that matches so far is a cut recording, not a foreign one; an empty file counts
    // as NotRecording.
    if (size > 0 && std::memcmp(data, kMagic, size) == 0)
      return Fail(RecordingStatus::Truncated, why, "the recording ends inside its first bytes");
    return Fail(RecordingStatus::NotRecording, why, "not a match recording");
  }
  if (std::memcmp(data, kMagic, sizeof kMagic) != 0)
    return Fail(RecordingStatus::NotRecording, why, "not a match recording");
  if (size < kPrefix) return Fail(RecordingStatus::Truncated, why, "the recording ends inside its first bytes");
  const uint16_t format = GetU16(data + sizeof kMagic);
  if (format != kRecordingFormat)
    return Fail(RecordingStatus::OtherFormat, why,
                "the recording is in format " + std::to_string(format) + "; this game reads format " +
                    std::to_string(kRecordingFormat));

  size_t at = kPrefix;
  bool header = false;
  while (at < size) {
    if (out.ended) return Fail(RecordingStatus::Damaged, why, "the recording is damaged: data after its end");
    if (size - at < 9) return Fail(RecordingStatus::Truncated, why, "the recording is cut off");
    const uint8_t type = data[at];
    const uint32_t length = GetU32(data + at + 1);
    // Tested before the remaining size, so an absurd length is reported as damage and not as a cut
    // file. It also keeps 5 + length from wrapping.
    if (length > kMaxChunk)
      return Fail(RecordingStatus::Damaged, why, "the recording is damaged at byte " + std::to_string(at));
    if (size - at - 9 < length) return Fail(RecordingStatus::Truncated, why, "the recording is cut off");
    const uint8_t* payload = data + at + 5;
    if (Crc32(data + at, 5 + length) != GetU32(payload + length))
      return Fail(RecordingStatus::Damaged, why, "the recording is damaged at byte " + std::to_string(at));
    ByteReader r(payload, length);
    bool good = false;
    // The first chunk must be the header. A second header finds `header` set, matches neither
    // branch below and leaves `good` false.
    if (!header) {
      good = type == kHeaderChunk && ReadHeader(r, out.header);
      header = good;
    } else if (type == kFramesChunk) {
      good = ReadFrames(r, out);
    } else if (type == kEndChunk && length == kEndLength) {
      out.end.code = r.U8();
      out.end.steps = r.U32();
      for (int32_t& s : out.end.scores) s = r.I32();
      out.end.stateHash = ReadU64(r);
      // If a whole chunk of steps is lost, the other checksums still agree; comparing the counts
      // catches it.
      good = r.Ok() && out.end.steps == out.steps;
      out.ended = good;
    }
    if (!good) {
      const bool keepsHeader = header;
      out.ended = false;
      if (!keepsHeader) out = Recording{};
      return Fail(RecordingStatus::Damaged, why, "the recording is damaged at byte " + std::to_string(at));
    }
    at += 9 + length;
  }
  KeepTrailingEvents(out);
  if (!header) return Fail(RecordingStatus::Truncated, why, "the recording is cut off before its header");
  if (!out.ended) return Fail(RecordingStatus::Truncated, why, "the recording is cut off before the match's end");
  if (why) why->clear();
  return RecordingStatus::Ok;
}

RecordingStatus ReadRecordingFile(const std::string& path, Recording& out, std::string* why) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    out = Recording{};
    return Fail(RecordingStatus::Unreadable, why, "cannot read " + path);
  }
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return ReadRecording(bytes.data(), bytes.size(), out, why);
}

// --- writer ---------------------------------------------------------------

RecordingWriter::~RecordingWriter() { Abandon(); }

// Closes a recording still open on this object and resets the counters. The header is flushed at
// once, so a crash in the first second still leaves it readable. The result is also false when the
// prefix or header could not be written.
bool RecordingWriter::Open(const std::string& path, const RecordingHeader& h) {
  Abandon();
  file_ = std::fopen(path.c_str(), "wb");
  if (!file_) return false;
  buffer_.clear();
  lastStep_ = UINT32_MAX;
  run_ = 0;
  lastWasStep_ = false;
  msSinceFlush_ = 0;
  steps_ = 0;
  written_ = 0;
  std::vector<uint8_t> prefix(kMagic, kMagic + sizeof kMagic);
  prefix.push_back(static_cast<uint8_t>(kRecordingFormat));
  prefix.push_back(static_cast<uint8_t>(kRecordingFormat >> 8));
  std::vector<uint8_t> payload;
  PutText(payload, h.gameVersion.empty() ? kGameVersion : h.gameVersion, kMaxVersionText);
  AppendU64(payload, static_cast<uint64_t>(h.startedAt));
  uint8_t settings[kMatchSettingsSize];
  SerialiseMatchSettings(h.settings, settings);
  payload.insert(payload.end(), settings, settings + sizeof settings);
  payload.push_back(h.localSeat);
  payload.push_back(h.host);
  for (uint8_t i = 0; i < h.settings.arena; ++i) {
    const RecordingSeat seat = i < h.seats.size() ? h.seats[i] : RecordingSeat{};
    payload.push_back(seat.controller);
    PutText(payload, seat.name, kMaxSeatName);
  }
  if (std::fwrite(prefix.data(), 1, prefix.size(), file_) != prefix.size()) {
    Abandon();
    return false;
  }
  written_ = prefix.size();
  WriteChunk(kHeaderChunk, payload);
  if (file_) std::fflush(file_);
  return file_ != nullptr;
}

// 200 goes out as 0xC8 0x01: the low 7 bits with the high bit set, then the rest.
void RecordingWriter::PutVarint(uint32_t v) {
  while (v >= 0x80) {
    Put(static_cast<uint8_t>(v | 0x80));
    v >>= 7;
  }
  Put(static_cast<uint8_t>(v));
}

// A run of equal steps is written out before anything else.
void RecordingWriter::EndRun() {
  // Cleared even with no run to write: after an event the next Step() must name its length again,
  // so a run never reaches across events or chunks.
  lastWasStep_ = false;
  if (run_ == 0) return;
  Put(kOpRun);
  PutVarint(run_);
  run_ = 0;
}

void RecordingWriter::Flipper(uint8_t player, uint8_t side, bool pressed) {
  // A larger player or side would spill into other bits or into the codes from 0x20 up. Player 5,
  // side 1, pressed gives 20 | 2 | 1 = 0x17.
  if (!file_ || player >= kMaxPlayers || side > 1) return;
  EndRun();
  Put(static_cast<uint8_t>(player << 2 | side << 1 | (pressed ? 1 : 0)));
}

void RecordingWriter::Award(uint8_t player, int32_t points, Vec2 place) {
  if (!file_) return;
  EndRun();
  uint8_t p[13];
  p[0] = player;
  PutU32(p + 1, static_cast<uint32_t>(points));
  PutF32(p + 5, place.x);
  PutF32(p + 9, place.y);
  Put(kOpAward);
  buffer_.insert(buffer_.end(), p, p + sizeof p);
}

void RecordingWriter::SetScore(uint8_t player, int32_t points) {
  if (!file_) return;
  EndRun();
  Put(kOpSetScore);
  Put(player);
  AppendU32(buffer_, static_cast<uint32_t>(points));
}

void RecordingWriter::Seat(uint8_t seat, uint8_t controller) {
  if (!file_) return;
  EndRun();
  Put(kOpSeat);
  Put(seat);
  Put(controller);
}

void RecordingWriter::TakeOver() {
  if (!file_) return;
  EndRun();
  Put(kOpTakeOver);
}

void RecordingWriter::Random(uint32_t state) {
  if (!file_) return;
  EndRun();
  Put(kOpRandom);
  AppendU32(buffer_, state);
}

void RecordingWriter::Step(uint32_t stepMs) {
  if (!file_) return;
  // A step right after another of its length, with nothing between, only
  // lengthens the run.
  const bool plain = lastWasStep_ && lastStep_ == stepMs;
  // For three steps of 16 ms the first writes 0x50 and the others raise run_ to 2, which EndRun()
  // later writes as 0x30 0x02.
  if (plain) {
    ++run_;
  } else {
    EndRun();
    if (stepMs <= kMaxShortStep) {
      Put(static_cast<uint8_t>(kOpShortStep + stepMs));
    } else {
      Put(kOpStep);
      PutVarint(stepMs);
    }
  }
  lastStep_ = stepMs;
  lastWasStep_ = true;
  ++steps_;
  // A step of 0 ms counts as 1, so even such steps reach a flush by time. The limits are tested at
  // a frame's end, which keeps the events before a step in its chunk.
  msSinceFlush_ += std::max<uint32_t>(stepMs, 1);
  if (msSinceFlush_ >= kFlushMs || buffer_.size() >= kBufferLimit - 64) Flush();
}

// Ends the run first, so its count is in this chunk and the first step of the next one names its
// own length. An empty buffer writes no chunk.
void RecordingWriter::Flush() {
  EndRun();
  msSinceFlush_ = 0;
  if (!file_ || buffer_.empty()) return;
  WriteChunk(kFramesChunk, buffer_);
  buffer_.clear();
  if (file_) std::fflush(file_);
}

// Builds the chunk in memory so the checksum can run over type, length and payload in one pass. A
// short write closes the file directly, not through Abandon(), whose Flush() would come back here.
void RecordingWriter::WriteChunk(uint8_t type, const std::vector<uint8_t>& payload) {
  if (!file_) return;
  std::vector<uint8_t> chunk;
  chunk.reserve(payload.size() + 9);
  chunk.push_back(type);
  AppendU32(chunk, static_cast<uint32_t>(payload.size()));
  chunk.insert(chunk.end(), payload.begin(), payload.end());
  AppendU32(chunk, Crc32(chunk.data(), chunk.size()));
  if (std::fwrite(chunk.data(), 1, chunk.size(), file_) != chunk.size()) {
    // A full disk ends the recording, never the match.
    std::fclose(file_);
    file_ = nullptr;
    return;
  }
  written_ += chunk.size();
}

// Buffered operations must go out before the end chunk, as ReadRecording() refuses data after it.
// The count written is the writer's own steps_; end.steps is not used.
void RecordingWriter::Finish(const RecordingEnd& end) {
  if (!file_) return;
  Flush();
  std::vector<uint8_t> payload;
  payload.push_back(end.code);
  AppendU32(payload, steps_);
  for (int32_t s : end.scores) AppendU32(payload, static_cast<uint32_t>(s));
  AppendU64(payload, end.stateHash);
  WriteChunk(kEndChunk, payload);
  Abandon();
}

void RecordingWriter::Abandon() {
  if (!file_) return;
  Flush();
  std::fclose(file_);
  file_ = nullptr;
}

// --- the folder -----------------------------------------------------------

std::string RecordingsFolder() {
  // A relative XDG_DATA_HOME is to be ignored, as the base directory rules say.
  const char* data = std::getenv("XDG_DATA_HOME");
  if (data && data[0] == '/') return std::string(data) + "/quilo/recordings";
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return std::string(home) + "/.local/share/quilo/recordings";
  return {};
}

std::string NewRecordingPath(const std::string& folder, int64_t startedAt) {
  const std::time_t t = static_cast<std::time_t>(startedAt);
  std::tm tm{};
  // UTC, so a change of time zone or daylight saving does not upset the order of the names.
  gmtime_r(&t, &tm);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
  // Names sort by time; a second match in the same second counts on.
  std::string path;
  std::error_code ec;
  for (int k = 1; k < 1000; ++k) {
    char suffix[8];
    std::snprintf(suffix, sizeof suffix, "-%03d", k);
    path = folder + "/" + stamp + suffix + ".qrec";
    if (!std::filesystem::exists(path, ec)) break;
  }
  return path;
}

std::vector<std::string> ListRecordings(const std::string& folder) {
  std::vector<std::string> out;
  std::error_code ec;
  if (folder.empty()) return out;
  // With `ec` given, a missing folder yields an empty list, not an exception.
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    if (entry.path().extension() == ".qrec" && entry.is_regular_file(ec)) out.push_back(entry.path().string());
  }
  // Descending text order is newest first, since the stamp runs from year to second at a fixed
  // width.
  std::sort(out.begin(), out.end(), [](const std::string& a, const std::string& b) { return a > b; });
  return out;
}

void PruneRecordings(const std::string& folder, int keep) {
  const std::vector<std::string> all = ListRecordings(folder);
  std::error_code ec;
  // With 53 files and 50 to keep, indexes 50 to 52 go. A negative `keep` counts as 0 and selects
  // them all; a file that cannot be removed is passed over.
  for (size_t i = static_cast<size_t>(std::max(keep, 0)); i < all.size(); ++i) std::filesystem::remove(all[i], ec);
}

}  // namespace QUILO
