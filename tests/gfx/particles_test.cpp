// The particle system: slots, spawning windows, the end of an effect.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "core/random.h"
#include "gfx/particles.h"
#include "tests/gfx/gfx_fixture.h"

namespace QUILO {
namespace {

// Both sizes are equal and the spread is a full turn, so particles leave in any direction from
// (40, -20); the tests below measure distances from that centre.
EffectDesc Burst(int32_t count, float durationMs = 1500.0f) {
  EffectDesc d;
  d.x = 40.0f;
  d.y = -20.0f;
  d.durationMs = durationMs;
  d.size1 = d.size2 = 5.0f;
  d.spread = kTwoPi;
  d.particleCount = count;
  d.speed = 1;
  d.kind = 1;
  return d;
}

int Alive(const ParticleSystem& ps, int slot) {
  int n = 0;
  for (const Particle& p : ps.particles[static_cast<size_t>(slot)]) n += p.alive;
  return n;
}

// The window opens by a tenth of the effect's particle count per update: 100 particles give 10, 20
// and so on up to 100, where the eleventh update leaves it.
TEST(Particles, SpawnWindowGrowsByATenthPerFrame) {
  testing::EnsureOffscreenDevice();
  auto ps = std::make_unique<ParticleSystem>();
  ps->AddEffect(Burst(100));
  const int expected[] = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 100};
  for (int frame = 0; frame < 11; ++frame) {
    ps->UpdateParticles();
    EXPECT_EQ(ps->slots[0].spawnWindow, expected[frame]) << frame;
    EXPECT_EQ(Alive(*ps, 0), expected[frame]) << frame;
    platform::AdvanceVirtualClock(16);
  }
  // More than a slot holds is cut to 500.
  ps->AddEffect(Burst(900));
  // The first effect is still running in slot 0, so this one lands in slot 1.
  EXPECT_EQ(ps->slots[1].particleCount, 500);
}

TEST(Particles, BurstFliesOutStopsAndFades) {
  testing::EnsureOffscreenDevice();
  auto ps = std::make_unique<ParticleSystem>();
  ps->random.Seed(7);
  // A tenth of ten is one, so the first update spawns just the particle at index 0, which the rest
  // of the test follows.
  ps->AddEffect(Burst(10));
  ps->UpdateParticles();
  // A copy, because later updates move the particle while s must come from its first velocity.
  const Particle p0 = ps->particles[0][0];
  ASSERT_TRUE(p0.alive);
  // The first velocity is 7s and halves each step: 7s + 3.5s + 1.75s and so on approaches 14s.
  const float s = std::hypot(p0.vx, p0.vy) / 7.0f;  // the particle's speed
  EXPECT_NEAR(std::hypot(p0.x - 40.0f, p0.y + 20.0f), 4 * s, 1e-3f);
  for (int frame = 0; frame < 40; ++frame) {
    platform::AdvanceVirtualClock(16);
    ps->UpdateParticles();
  }
  const Particle& p = ps->particles[0][0];
  // The start offset and the halving steps: about 4s + 14s from the centre.
  EXPECT_NEAR(std::hypot(p.x - 40.0f, p.y + 20.0f), 18 * s, 0.01f * s + 1e-3f);
  EXPECT_LT(p.colour >> 24, 223u);
  EXPECT_GT(p.size, 10.0f);
  // Once t reaches 0.9 the particle is invisible.
  while (static_cast<float>(ps->slots[0].lifeClock.Elapsed()) < 0.92f * static_cast<float>(p.lifeMs)) {
    // The clock moves before the update, so the last update already sees the time that ends the
    // loop.
    platform::AdvanceVirtualClock(16);
    ps->UpdateParticles();
  }
  EXPECT_EQ(ps->particles[0][0].colour >> 24, 0u);
}

TEST(Particles, FifteenSlotsAndTheirEnd) {
  testing::EnsureOffscreenDevice();
  auto ps = std::make_unique<ParticleSystem>();
  // Durations run from 500 to 515 ms, so slot 14 would read 515 had the sixteenth replaced it.
  for (int i = 0; i < 16; ++i) ps->AddEffect(Burst(20, 500.0f + i));
  EXPECT_EQ(ps->activeEffects, 15);
  // The sixteenth changed nothing.
  EXPECT_FLOAT_EQ(ps->slots[14].durationMs, 514.0f);
  ps->UpdateParticles();
  // 600 ms outlasts the longest accepted duration, 514, so a single update ends all fifteen.
  platform::AdvanceVirtualClock(600);
  ps->UpdateParticles();
  EXPECT_EQ(ps->activeEffects, 0);
  for (const EffectSlot& s : ps->slots) EXPECT_FALSE(s.active);
  ps->AddEffect(Burst(20));
  EXPECT_EQ(ps->activeEffects, 1);
  EXPECT_TRUE(ps->slots[0].active);
}

TEST(Particles, DrawnWithTheViewOnlyInAMatch) {
  GraphicsManager& gm = testing::FreshGraphics();
  gm.viewAngle = 0.5f;
  AddEffect(Burst(100));
  // Both passes share one effect, and the window grows per update even though the clock is not
  // advanced.
  for (bool inMatch : {false, true}) {
    gm.matchPlayers = inMatch ? 8 : 0;
    testing::SpriteRecorder rec(gm);
    gm.particles.UpdateParticles();
    gm.particles.DrawParticles(gm);
    ASSERT_EQ(rec.calls.size(), inMatch ? 20u : 10u);  // a tenth more each frame
    EXPECT_EQ(rec.calls[0].rotateWithView, inMatch);
    EXPECT_FLOAT_EQ(rec.calls[0].angle, -0.5f);
    EXPECT_EQ(rec.calls[0].rect.x2 - rec.calls[0].rect.x1, 20);
  }
  gm.matchPlayers = 0;
}

}  // namespace
}  // namespace QUILO
