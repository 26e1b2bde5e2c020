#pragma once
// What a test's world noted (its event list), sorted into awards, penalties,
// sounds, chimes, bursts and ends, so tests can check them without the
// subsystems they are handed on to.
#include <cstdint>
#include <vector>

#include "sim/match/events.h"
#include "sim/match/world.h"

namespace QUILO::testing {

struct AwardCall {
  int32_t player;
  Vec2 place;
  int32_t points;  // a penalty's as charged: positive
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

struct EventRecord {
  std::vector<AwardCall> awards;
  std::vector<AwardCall> penalties;
  std::vector<SoundCall> sounds;
  std::vector<ChimeCall> chimes;
  std::vector<EffectDesc> effects;
  std::vector<uint8_t> ends;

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

inline MatchWorld*& WatchedWorld() {
  static MatchWorld* world = nullptr;
  return world;
}

// The record so far: what the watched world noted since the last call is
// moved into it first, so a test may clear any part of it.
inline EventRecord& Recorded() {
  static EventRecord record;
  if (MatchWorld* w = WatchedWorld()) {
    for (const MatchEvent& e : w->events) {
      switch (e.kind) {
        case MatchEvent::Kind::Sound: record.sounds.push_back({e.code, e.place}); break;
        case MatchEvent::Kind::Chime: record.chimes.push_back({e.code, e.level}); break;
        case MatchEvent::Kind::Effect: record.effects.push_back(e.effect); break;
        case MatchEvent::Kind::End: record.ends.push_back(static_cast<uint8_t>(e.code)); break;
        case MatchEvent::Kind::Award:
          if (e.penalty)
            record.penalties.push_back({ByteToPlayer(e.player), e.place, -e.points, 0});
          else
            record.awards.push_back({ByteToPlayer(e.player), e.place, e.points, e.force});
          break;
      }
    }
    w->events.clear();
  }
  return record;
}

// Clears the record and watches `world`'s events.
inline void RecordEvents(MatchWorld& world) {
  WatchedWorld() = &world;
  world.events.clear();
  Recorded() = EventRecord{};
}

inline void StopRecordingEvents() { WatchedWorld() = nullptr; }

}  // namespace QUILO::testing
