#pragma once
// Short bursts of sparks: explosions in the arena, fireworks in the menu.
// Fifteen effect slots of 500 particles, all allocated once. Motion is per
// drawn frame, not per unit of time: particles move by their velocity once
// every frame the renderer advances them.
#include <array>
#include <cstdint>

#include "core/random.h"
#include "core/stopwatch.h"
#include "sim/match/events.h"

namespace QUILO {

class GraphicsManager;

struct Particle {
  float x = 0.0f;
  float y = 0.0f;
  float vx = 0.0f;
  float vy = 0.0f;
  float ax = 0.0f;
  float ay = 0.0f;
  float size = 0.0f;
  float growth = 0.0f;
  bool alive = false;
  uint32_t colour = 0;
  int32_t kind = 0;
  int32_t lifeMs = 0;
  int32_t ageMs = 0;
};

struct EffectSlot {
  int32_t emitted = 0;
  float spread = 0.0f;
  float speed = 0.0f;
  float durationMs = 0.0f;
  int32_t particleCount = 0;
  float x = 0.0f;
  float y = 0.0f;
  int32_t spawnWindow = 0;
  int32_t kind = 0;
  float size1 = 0.0f;
  float size2 = 0.0f;
  Stopwatch colourClock{0u};
  Stopwatch lifeClock{0u};
  int32_t tag = 0;
  // 0: the sparks' usual fire colours; otherwise sparks in this colour and
  // two lighter shades of it (a winner's fireworks).
  uint32_t tint = 0;  // 0xAARRGGBB
  bool active = false;
};

class ParticleSystem {
 public:
  static constexpr int32_t kSlots = 15;
  static constexpr int32_t kParticlesPerSlot = 500;

  // Does nothing when all slots are busy.
  // A tint other than 0 colours the sparks (see EffectSlot::tint).
  void AddEffect(const EffectDesc& desc, uint32_t tint = 0);
  void UpdateParticles();
  void DrawParticles(GraphicsManager& gm);

  std::array<std::array<Particle, kParticlesPerSlot>, kSlots> particles{};
  std::array<EffectSlot, kSlots> slots{};
  int32_t activeEffects = 0;
  // Where particles fly and how they look: a stream of their own, so that
  // drawing or not never moves the match's generator.
  RandomStream random;

 private:
  void Spawn(EffectSlot& slot, Particle& p);
};

// Starts an effect in the graphics manager's particle system.
void AddEffect(EffectDesc desc);
// Sparks in `tint` and two lighter shades of it.
void AddTintedEffect(EffectDesc desc, uint32_t tint);

}  // namespace QUILO
