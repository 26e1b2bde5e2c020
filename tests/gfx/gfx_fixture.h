#pragma once
// Shared set-up for the graphics tests: one offscreen OpenGL device per
// process (SDL's "offscreen" driver, no display needed), the virtual clock,
// and the graphics manager's per-frame state put back between tests.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "gfx/graphics.h"
#include "platform/clock.h"
#include "platform/render.h"

namespace QUILO::testing {

inline bool EnsureOffscreenDevice() {
  static bool ok = [] {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    platform::UseVirtualClock(1000);
    GraphicsOptions o;
    o.device = platform::RenderDeviceKind::Offscreen;
    InitGraphics(o);
    return platform::GetRenderDeviceKind() == platform::RenderDeviceKind::Offscreen;
  }();
  return ok;
}

// Everything a frame or a test may leave behind, back to a fresh state.
inline GraphicsManager& FreshGraphics() {
  EXPECT_TRUE(EnsureOffscreenDevice());
  GraphicsManager& gm = GetGraphicsManager();
  gm.textQueue.clear();
  gm.spriteQueue.clear();
  gm.popupList.clear();
  gm.queuedSprites = gm.livePopups = gm.queuedTexts = 0;
  gm.fadeActive = false;
  gm.spiralRequested = false;
  gm.scoreboardVisible = false;
  gm.splashRequested = 0;
  gm.viewAngle = 0.0f;
  gm.scoreboardRows = 0;
  gm.scoreTable = nullptr;
  gm.drawnArena = nullptr;
  gm.matchPlayers = 0;
  gm.backgroundFrom = gm.backgroundTo = 0xFF000000;
  for (auto& s : gm.particles.slots) s.active = false;
  gm.particles.activeEffects = 0;
  for (int k = 0; k < 8; ++k) {
    gm.scores[k].player = k;
    gm.scores[k].points = 0;
  }
  gm.spriteObserver = nullptr;
  return gm;
}

// Records every DrawSprite of the manager while alive.
struct SpriteRecorder {
  explicit SpriteRecorder(GraphicsManager& g) : gm(g) {
    gm.spriteObserver = [this](const SpriteCall& c) { calls.push_back(c); };
  }
  ~SpriteRecorder() { gm.spriteObserver = nullptr; }
  GraphicsManager& gm;
  std::vector<SpriteCall> calls;
};

}  // namespace QUILO::testing
