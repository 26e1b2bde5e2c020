#pragma once
// What happens in a match that others must hear of: the sounds and bursts
// its entities start, the awards and penalties they report and the match's
// end. An entity notes each in its world's list as it happens; whoever
// plays the world (the match manager, a tool, a test) takes the list after
// the frame's work and hands it on, to the network, the sound and the
// graphics, in the order it was noted.
//
// The scores are the one thing that cannot wait: a rule later in the same
// step may read a score an award has just changed (a drain's penalty is a
// share of the score, a swarm chases the best opponent), so on the machine
// that decides the match an award counts in the world's scores the moment
// it is reported, and the list only tells the others.
#include <cstdint>
#include <vector>

#include "core/types.h"

namespace QUILO {

struct MatchWorld;

// The ten fields of a particle burst, in the order the particle system takes them.
struct EffectDesc {
  float x = 0.0f;
  float y = 0.0f;
  float durationMs = 0.0f;
  float size1 = 0.0f;
  float size2 = 0.0f;
  float spread = 0.0f;
  int32_t particleCount = 0;
  int32_t speed = 0;
  int32_t tag = 0;
  int32_t kind = 0;
};

// The burst an arena entity starts where it appears or blows up.
inline EffectDesc EntityBurst(Vec2 at) {
  EffectDesc d;
  d.x = at.x;
  d.y = at.y;
  d.durationMs = 1500.0f;
  d.size1 = 5.0f;
  d.size2 = 5.0f;
  d.spread = kTwoPi;
  d.particleCount = 100;
  d.speed = 1;
  d.tag = 0;
  d.kind = 1;
  return d;
}

struct MatchEvent {
  enum class Kind : uint8_t {
    Sound,   // code at place
    Chime,   // code at level, at place
    Effect,  // effect
    Award,   // points (negative: lost) to player at place
    End,     // code: the winner's index or the end code
  };
  Kind kind = Kind::Sound;
  int32_t code = 0;
  int32_t level = 0;
  Vec2 place;
  uint8_t player = 0;
  int32_t points = 0;
  // Award: the entity insisted it count under a scoring rule.
  uint8_t force = 0;
  // Award: reported as a penalty (a drain, a gremlin's blast).
  bool penalty = false;
  // Award: the world's scores took it (see Referee).
  bool counted = false;
  EffectDesc effect;
};

// Who counts the awards a world's entities report.
enum class Referee : uint8_t {
  // Nobody here: a client's arena, whose scores are the host's awards as
  // they arrive; a test's.
  None,
  // This world decides its match (a host, an offline match, a host's
  // recording played back): under a scoring rule only penalties and forced
  // awards count; a point limit reached ends the match; after an end
  // nothing counts.
  Host,
  // A tool's tally: the scoring rule alone; an end is noted, and what the
  // rest of the step reports still counts.
  Tally,
};

// The entities' reports.
void NoteSound(MatchWorld& world, int32_t code, Vec2 place);
void NoteChime(MatchWorld& world, int32_t code, int32_t level, Vec2 place);
void NoteEffect(MatchWorld& world, const EffectDesc& effect);
void ReportAward(MatchWorld& world, uint8_t player, Vec2 place, int32_t points, uint8_t force);
void ReportPenalty(MatchWorld& world, uint8_t player, Vec2 place, int32_t points);
// Every machine's match ends with `code`, if this world decides it.
void EndMatchAll(MatchWorld& world, uint8_t code);

}  // namespace QUILO
