/*
 * Runs spark effects in a fixed pool of slots. AddEffect claims a free slot, UpdateParticles lets
 * its sparks in a batch at a time, then moves and fades them, and DrawParticles draws what is
 * alive in the slots still active. The slot's clock ends the whole effect at once. activeEffects
 * has to match the number of active slots, and the order of draws from the random stream decides
 * how every later spark looks.
 */
#include "gfx/particles.h"

#include <cmath>

#include "gfx/graphics.h"
#include "gfx/textures.h"

namespace QUILO {

void ParticleSystem::AddEffect(const EffectDesc& d, ARGB tint) {
  if (activeEffects >= kSlots) return;
  for (int32_t s = 0; s < kSlots; ++s) {
    EffectSlot& slot = slots[static_cast<size_t>(s)];
    if (slot.active) continue;
    slot.spread = d.spread;
    slot.speed = static_cast<float>(d.speed);
    slot.durationMs = d.durationMs;
    slot.particleCount = d.particleCount > kParticlesPerSlot ? kParticlesPerSlot : d.particleCount;
    slot.x = d.x;
    slot.y = d.y;
    slot.kind = d.kind;
    slot.size1 = d.size1;
    slot.size2 = d.size2;
    slot.tag = d.tag;
    slot.tint = tint;
    slot.emitted = 0;
    slot.spawnWindow = 0;
    slot.colourClock.Restart(0);
    slot.lifeClock.Restart();
    // UpdateParticles spawns only into particles that are not alive. One left over from the slot's
    // previous effect would otherwise carry on from its old place and colour.
    for (Particle& p : particles[static_cast<size_t>(s)]) p.alive = false;
    slot.active = true;
    ++activeEffects;
    return;
  }
}

void ParticleSystem::Spawn(EffectSlot& slot, Particle& p) {
  // Draws from the particles' own stream, in this order.
  const float a = static_cast<float>(random.Next() % 360) * 0.01745328f;
  // Adds 0 to 1.76 to the effect's speed, so the sparks spread into a cloud instead of a ring.
  const float s = static_cast<float>(random.Next() % 45) * 0.04f + slot.speed;
  const float S = std::sin(a) * s;
  const float C = std::cos(a) * s;
  // Up to 999 ms shorter than the effect, so sparks fade at different rates. An effect under a
  // second can give zero or less, which UpdateParticles has to allow for.
  p.lifeMs = static_cast<int32_t>(slot.durationMs - static_cast<float>(random.Next() % 1000));
  p.x = slot.x + 4.0f * S;
  p.y = slot.y + 4.0f * C;
  p.vx = 7.0f * S;
  p.vy = 7.0f * C;
  p.ax = -S;
  p.ay = -C;
  p.alive = true;
  p.size = 10.0f;
  p.kind = slot.kind;
  // Drawn before the tint is looked at, so tinted and untinted sparks take the same number of
  // values from the stream.
  const uint32_t shade = random.Next() % 3;
  if (slot.tint != 0) {
    // Shades 0, 1 and 2 go 0, 0.3 and 0.6 of the way to white.
    p.colour = LerpColour(slot.tint | 0xFF000000u, 0xFFFFFFFFu, 0.3f * static_cast<float>(shade));
  } else {
    switch (shade) {
      case 0: p.colour = 0xFFFFA800; break;
      case 1: p.colour = 0xFFFF0000; break;
      default: p.colour = 0xFFFFFF00; break;
    }
  }
  p.growth = static_cast<float>(random.Next() % 100) * 0.001f + 0.31f;
  ++slot.emitted;
}

void ParticleSystem::UpdateParticles() {
  for (int32_t s = 0; s < kSlots; ++s) {
    EffectSlot& slot = slots[static_cast<size_t>(s)];
    if (!slot.active) continue;
    // Each update opens the window by a tenth of the count: for 100 particles it reaches 10, then
    // 20, and so on up to 100.
    const int32_t grown = slot.emitted + slot.particleCount / 10;
    slot.spawnWindow = grown < slot.particleCount ? grown : slot.particleCount;
    const uint32_t life = slot.lifeClock.Elapsed();
    if (static_cast<float>(life) > slot.durationMs) {
      // The slot is free from now on, but its particles get this last update.
      slot.active = false;
      // AddEffect returns early on this count, so it must fall whenever a slot is freed.
      --activeEffects;
    }
    const uint32_t colourAge = slot.colourClock.Elapsed();
    auto& arr = particles[static_cast<size_t>(s)];
    for (int32_t i = 0; i < slot.spawnWindow && i < kParticlesPerSlot; ++i) {
      Particle& p = arr[static_cast<size_t>(i)];
      if (!p.alive) {
        Spawn(slot, p);
        continue;
      }
      // The age is the slot's, not the spark's own: one spawned late starts partway through its
      // fade.
      p.ageMs = static_cast<int32_t>(slot.lifeClock.Elapsed());
      if (p.kind == 1) {
        p.x += p.vx;
        p.y += p.vy;
        // Halving each update limits the whole flight to twice the first step: a vx of 14 carries
        // the spark about 28 units.
        p.vx *= 0.5f;
        p.vy *= 0.5f;
        // Compared as signed 64-bit so that a negative lifeMs fails the test. Only a positive one
        // gets through to the division by it.
        if (static_cast<int64_t>(colourAge) < p.lifeMs) {
          const float t = static_cast<float>(p.ageMs) / static_cast<float>(p.lifeMs);
          uint32_t c = 0;
          for (int shift = 0; shift < 24; shift += 8) {
            const float ch = static_cast<float>((p.colour >> shift) & 0xFF);
            // Blends towards grey 85 from the colour the last update left, so the change
            // compounds: at t 0.5 a channel of 255 becomes 170, and the next update starts from
            // 170.
            c |= (static_cast<uint32_t>(static_cast<int32_t>(ch * (1.0f - t) + 85.0f * t)) & 0xFFu) << shift;
          }
          const uint32_t alpha = t < 0.9f ? static_cast<uint32_t>(static_cast<int32_t>(223.0f * (1.0f - t))) & 0xFFu : 0u;
          p.colour = c | (alpha << 24);
          p.size += p.growth;
        }
      } else if (p.kind == 2) {
        p.x += p.vx;
        p.y += p.vy;
        // The factor runs from 0.7 to 1.08, so a spark mostly slows but may briefly gain speed.
        p.vx *= static_cast<float>(random.Next() % 20) * 0.02f + 0.7f;
        p.vy *= static_cast<float>(random.Next() % 20) * 0.02f + 0.7f;
        // With y up this pulls the spark down, by 0 to 0.7 an update.
        p.vy -= static_cast<float>(random.Next() % 15) * 0.05f;
      }
      if (static_cast<float>(slot.lifeClock.Elapsed()) >= slot.durationMs) {
        p.colour = 0;
        p.alive = false;
      }
    }
  }
}

void ParticleSystem::DrawParticles(GraphicsManager& gm) {
  TextureHandle spark = GetTexture(16);
  for (int32_t s = 0; s < kSlots; ++s) {
    const EffectSlot& slot = slots[static_cast<size_t>(s)];
    if (!slot.active) continue;
    const auto& arr = particles[static_cast<size_t>(s)];
    for (int32_t i = 0; i < slot.particleCount && i < kParticlesPerSlot; ++i) {
      const Particle& p = arr[static_cast<size_t>(i)];
      // Alpha is the top byte, so this passes over sparks faded to alpha 0, and those cleared to
      // 0.
      if (!p.alive || p.colour < 0x00FFFFFFu) continue;
      // Size is half the side: 10 gives a square 20 units wide.
      const int32_t h = static_cast<int32_t>(p.size);
      const float fh = static_cast<float>(h);
      const SpriteRect r{static_cast<int32_t>(p.x - fh), static_cast<int32_t>(p.y - fh),
                         static_cast<int32_t>(p.x + fh), static_cast<int32_t>(p.y + fh)};
      const ARGB corners[4] = {p.colour, p.colour, p.colour, p.colour};
      // In a match the sparks follow the arena's turn while each image keeps
      // its orientation on the screen.
      gm.DrawSprite(spark, r, corners, -gm.viewAngle, 0, 0, 0, 0, 0, gm.matchPlayers != 0);
    }
  }
}

void AddEffect(EffectDesc desc) { GetGraphicsManager().particles.AddEffect(desc); }
// A tint of 0 gives the usual fire colours, as in AddEffect.
void AddTintedEffect(EffectDesc desc, ARGB tint) { GetGraphicsManager().particles.AddEffect(desc, tint); }

}  // namespace QUILO
