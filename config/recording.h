#pragma once
// Match recordings: everything needed to play a match again on this
// machine, written while it is played.
//
// A match's outcome follows from its settings (the seed among them), the
// length of every physics step and the flipper presses that reached the
// arena before each step. A recording holds exactly that, plus what a
// machine that is not the match's authority cannot work out for itself
// (the host's awards as it received them, the handed-over scores of a
// catch-up) and what a viewer wants to know (seats, names, joins, leaves,
// the end, a hash of the final state).
//
// File layout (little-endian):
//   "QUILOREC"  8 bytes
//   format      u16 (kRecordingFormat); a reader stops at once on another
//   then chunks, each  type u8 ('H', 'F' or 'E'), length u32, payload,
//                      crc32 u32 over type, length and payload
//   'H' once, first: game version (u8 n, n bytes), started (u64 seconds
//       since 1970), the 56-byte match settings, local seat u8, host u8
//       (1: this machine was the match's authority), per seat of the arena
//       controller u8 (255 a person, else the computer's kind) and name
//       (u8 n, n bytes, n <= 31)
//   'F' any number: a stream of operations, cut only between frames
//       0x00-0x1F  a flipper command before the next step:
//                  player << 2 | side << 1 | pressed
//       0x20       award (by a machine that was not the host from the start):
//                  player u8, points i32, x f32, y f32
//       0x21       score handed over: player u8, points i32
//       0x22       seat: seat u8, controller u8 (as in the header)
//       0x23       this machine took the match over as its host
//       0x24       the match generator's state before the next step (u32),
//                  where something outside the steps drew from it
//       0x30 n     n more steps of the previous step's length (n varint)
//       0x31 ms    one step of ms milliseconds (varint)
//       0x40-0xFF  one step of (op - 0x40) milliseconds
//   'E' once, last: end code u8, steps u32, scores 8 x i32, state hash u64
// Varints: 7 bits a byte, low first, high bit set on all but the last.
//
// The writer flushes a chunk at least every second of match time, so a
// crash loses at most that; such a file reads as truncated but its frames
// up to the cut can still be watched.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "config/match_settings.h"
#include "core/types.h"

namespace QUILO {

constexpr uint16_t kRecordingFormat = 1;
extern const char* const kGameVersion;
constexpr uint8_t kSeatPerson = 255;
constexpr size_t kMaxSeatName = 31;
constexpr int kKeptRecordings = 50;

struct RecordingSeat {
  uint8_t controller = kSeatPerson;
  std::string name;
};

struct RecordingHeader {
  std::string gameVersion;
  int64_t startedAt = 0;  // seconds since 1970, UTC
  MatchSettings settings{};
  uint8_t localSeat = 0;
  uint8_t host = 1;
  std::vector<RecordingSeat> seats;  // one per seat of the arena
};

// What happened before a step, in the order it happened.
struct RecordedEvent {
  enum Kind : uint8_t { Flipper, Award, SetScore, Seat, TakeOver, Random };
  Kind kind = Flipper;
  uint8_t player = 0;
  uint8_t value = 0;  // Flipper: side << 1 | pressed; Seat: controller
  int32_t points = 0;  // Random: the generator's state
  Vec2 place{};
};

// `count` steps of one length; the events come before the first of them.
struct RecordedRun {
  uint32_t stepMs = 0;
  uint32_t count = 0;
  uint32_t firstEvent = 0;  // index into Recording::events
  uint32_t eventCount = 0;
};

struct RecordingEnd {
  uint8_t code = 0;
  uint32_t steps = 0;
  int32_t scores[kMaxPlayers] = {};
  uint64_t stateHash = 0;
};

struct Recording {
  RecordingHeader header;
  std::vector<RecordedEvent> events;
  std::vector<RecordedRun> runs;
  uint64_t steps = 0;
  uint64_t totalMs = 0;
  bool ended = false;  // the 'E' chunk was read
  RecordingEnd end;
};

// Walks a recording step by step.
class RecordingCursor {
 public:
  explicit RecordingCursor(const Recording& r) : r_(&r) {}
  // The next step's length and the events before it; false at the end.
  bool Next(uint32_t& stepMs, const RecordedEvent*& events, uint32_t& eventCount);
  uint64_t Step() const { return step_; }  // steps taken so far
  uint64_t Ms() const { return ms_; }

 private:
  const Recording* r_;
  size_t run_ = 0;
  uint32_t within_ = 0;
  uint64_t step_ = 0;
  uint64_t ms_ = 0;
};

enum class RecordingStatus : uint8_t {
  Ok,
  Unreadable,   // no such file, or it cannot be read
  NotRecording,
  OtherFormat,
  Truncated,    // ends early; what was read is usable
  Damaged,      // a chunk fails its check or holds what no writer writes
};

// Reads a whole recording. On Truncated, `out` holds everything up to the
// last whole chunk; on the other failures it holds nothing useful. `why`
// gets one line for a person.
RecordingStatus ReadRecording(const uint8_t* data, size_t size, Recording& out, std::string* why);
RecordingStatus ReadRecordingFile(const std::string& path, Recording& out, std::string* why);

// Writes one recording as the match goes. Every call after a failed Open
// (or a failed write) does nothing, so the match never notices.
class RecordingWriter {
 public:
  RecordingWriter() = default;
  ~RecordingWriter();
  RecordingWriter(const RecordingWriter&) = delete;
  RecordingWriter& operator=(const RecordingWriter&) = delete;

  bool Open(const std::string& path, const RecordingHeader& header);
  bool IsOpen() const { return file_ != nullptr; }

  void Flipper(uint8_t player, uint8_t side, bool pressed);
  void Award(uint8_t player, int32_t points, Vec2 place);
  void SetScore(uint8_t player, int32_t points);
  void Seat(uint8_t seat, uint8_t controller);
  void TakeOver();
  void Random(uint32_t state);
  // Ends a frame that stepped the physics by `stepMs`.
  void Step(uint32_t stepMs);
  void Finish(const RecordingEnd& end);
  // Closes without an end chunk (a match that never began).
  void Abandon();
  uint64_t BytesWritten() const { return written_; }
  uint32_t Steps() const { return steps_; }

  // Unflushed bytes never exceed this; a second of steps is far smaller.
  static constexpr size_t kBufferLimit = 8192;
  static constexpr uint32_t kFlushMs = 1000;

 private:
  void Put(uint8_t b) { buffer_.push_back(b); }
  void PutVarint(uint32_t v);
  void EndRun();
  void Flush();
  void WriteChunk(uint8_t type, const std::vector<uint8_t>& payload);

  std::FILE* file_ = nullptr;
  std::vector<uint8_t> buffer_;
  uint32_t lastStep_ = UINT32_MAX;
  uint32_t run_ = 0;
  bool lastWasStep_ = false;
  uint32_t msSinceFlush_ = 0;
  uint32_t steps_ = 0;
  uint64_t written_ = 0;
};

uint32_t Crc32(const uint8_t* data, size_t size, uint32_t crc = 0);

// Where this user's recordings live: $XDG_DATA_HOME/quilo/recordings, or
// ~/.local/share/quilo/recordings; empty when neither can be found.
std::string RecordingsFolder();
// A new file name in `folder` for a match started at `startedAt`.
std::string NewRecordingPath(const std::string& folder, int64_t startedAt);
// The recordings of `folder`, newest first.
std::vector<std::string> ListRecordings(const std::string& folder);
// Deletes the oldest recordings of `folder` beyond the newest `keep`.
void PruneRecordings(const std::string& folder, int keep);

}  // namespace QUILO
