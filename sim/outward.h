#pragma once
// The calls out of the simulation and of the subsystems built on it that
// reach sideways or up: event sounds, particle bursts, awards and penalties,
// the end of a match, the view angle, and the flipper commands of the local
// player's keys (input) and of the computer players (ai).
//
// Their owners (sound, graphics, network) sit above or beside the callers,
// so the callers reach them through this table. The shell fills it, in one
// place (app/wiring.cpp); tests and tools put their observers in the same
// way. An empty entry does nothing (or answers 0), so the simulation runs
// alone in tests and tools.
#include <cstdint>

#include "core/types.h"

namespace QUILO {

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

struct SimOutward {
  void (*playEventSound)(int32_t code, Vec2 position) = nullptr;
  void (*playBumperChime)(int32_t code, int32_t level, Vec2 position) = nullptr;
  void (*addEffect)(EffectDesc desc) = nullptr;
  void (*reportAward)(uint8_t player, Vec2 place, int32_t points, uint8_t force) = nullptr;
  void (*reportPenalty)(uint8_t player, Vec2 place, int32_t points) = nullptr;
  void (*endMatchAll)(uint8_t code) = nullptr;
  float (*getViewAngle)() = nullptr;
  // bits: 0x10 pressed, 0x20 the second flipper; player 255 is this machine's.
  void (*sendFlipperInput)(uint8_t bits, uint8_t player) = nullptr;
};

// The one table.
SimOutward& Outward();

namespace sim_out {
inline void PlayEventSound(int32_t code, Vec2 p) {
  if (auto f = Outward().playEventSound) f(code, p);
}
inline void PlayBumperChime(int32_t code, int32_t level, Vec2 p) {
  if (auto f = Outward().playBumperChime) f(code, level, p);
}
inline void AddEffect(EffectDesc d) {
  if (auto f = Outward().addEffect) f(d);
}
inline void ReportAward(uint8_t player, Vec2 place, int32_t points, uint8_t force) {
  if (auto f = Outward().reportAward) f(player, place, points, force);
}
inline void ReportPenalty(uint8_t player, Vec2 place, int32_t points) {
  if (auto f = Outward().reportPenalty) f(player, place, points);
}
inline void EndMatchAll(uint8_t code) {
  if (auto f = Outward().endMatchAll) f(code);
}
inline float GetViewAngle() {
  auto f = Outward().getViewAngle;
  return f ? f() : 0.0f;
}
inline void SendFlipperInput(uint8_t bits, uint8_t player) {
  if (auto f = Outward().sendFlipperInput) f(bits, player);
}
}  // namespace sim_out

}  // namespace QUILO
