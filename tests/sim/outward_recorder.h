/*
 * Swaps the hooks held by Outward() for lambdas that append their arguments to one shared record.
 * A test calls RecordOutward, runs the simulation, then reads Recorded(). StopRecordingOutward
 * puts default hooks back.
 */
#pragma once
// Records the simulation's outward calls so tests can check awards,
// penalties, sounds and bursts without the subsystems that own them.
#include <cstdint>
#include <vector>

#include "sim/outward.h"

namespace QUILO::testing {

struct AwardCall {
  int32_t player;
  Vec2 place;
  int32_t points;
  uint8_t force;
};
struct SoundCall {
  int32_t code;
  Vec2 place;
};
struct ChimeCall {
  int32_t code;
  int32_t level;
};

struct OutwardRecord {
  std::vector<AwardCall> awards;
  std::vector<AwardCall> penalties;
  std::vector<SoundCall> sounds;
  std::vector<ChimeCall> chimes;
  std::vector<EffectDesc> effects;
  std::vector<uint8_t> ends;
  float viewAngle = 0.0f;

  // Penalties are not subtracted: awards of 50 and 20 with a penalty of 30 give 70.
  int32_t AwardedTo(int32_t player) const {
    int32_t sum = 0;
    for (const AwardCall& a : awards) sum += a.player == player ? a.points : 0;
    return sum;
  }
  int CountSounds(int32_t code) const {
    int n = 0;
    for (const SoundCall& s : sounds) n += s.code == code ? 1 : 0;
    return n;
  }
};

// One static object, so the lambdas reach it without capturing anything.
inline OutwardRecord& Recorded() {
  static OutwardRecord record;
  return record;
}

// Clears the record and routes every outward call into it.
inline void RecordOutward() {
  // This also zeroes viewAngle, so a test must set its angle afterwards.
  Recorded() = OutwardRecord{};
  SimOutward& t = Outward();
  t.playEventSound = [](int32_t code, Vec2 p) { Recorded().sounds.push_back({code, p}); };
  t.playBumperChime = [](int32_t code, int32_t level, Vec2) {
    Recorded().chimes.push_back({code, level});
  };
  t.addEffect = [](EffectDesc d) { Recorded().effects.push_back(d); };
  t.reportAward = [](uint8_t player, Vec2 p, int32_t points, uint8_t force) {
    Recorded().awards.push_back({ByteToPlayer(player), p, points, force});
  };
  // Shares AwardCall with the awards; force is unused here and stays 0.
  t.reportPenalty = [](uint8_t player, Vec2 p, int32_t points) {
    Recorded().penalties.push_back({ByteToPlayer(player), p, points, 0});
  };
  t.endMatchAll = [](uint8_t code) { Recorded().ends.push_back(code); };
  // Read at call time, so a test may change the angle midway.
  t.getViewAngle = [] { return Recorded().viewAngle; };
}

// The record itself keeps its contents.
inline void StopRecordingOutward() { Outward() = SimOutward{}; }

}  // namespace QUILO::testing
