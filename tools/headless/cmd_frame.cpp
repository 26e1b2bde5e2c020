// frame: draws one frame on the offscreen OpenGL device and writes it as PNG.
//
//   frame --out f.png [--players N] [--seed S] [--view P] [--frames F]
//         [--match-type T] [rule and count options, as the arena command's]
//   frame --out f.png --scene menu
//
// The arena scene builds an arena of N players (4, 6, 8) from seed S,
// turns the view to player P's side as the match start does, and draws
// frame F; each frame before it runs the arena AI and one 16 ms physics
// step on the virtual clock. The arena holds every kind of entity, unless
// a match type or any rule or count is given: then it is that match
// type's (the first when only rules are given), with those values set.
// The menu scene shows the turning background, the title, buttons in their
// four states, the pointer and a firework. With --composed-out every draw
// also goes into the picture the window's compositor makes of it, which is
// written there: the same frame both ways, to compare.
#include <cstdio>
#include <string>

#include "gfx/graphics.h"
#include "gfx/particles.h"
#include "gfx/scene.h"
#include "gfx/text.h"
#include "ai/arena_director.h"
#include "config/match_settings.h"
#include "config/match_types.h"
#include "platform/clock.h"
#include "platform/image.h"
#include "platform/render.h"
#include "sim/match/arena.h"
#include "sim/match/world.h"
#include "sim/physics/physics_world.h"
#include "sim/registry/registry.h"
#include "match/match_manager.h"
#include "tools/headless/command.h"
#include "tools/json.h"
#include "tools/headless/frames.h"
#include "tools/headless/match_json.h"

namespace {

using namespace QUILO;

// Every kind of entity at once: a big gremlin-releasing bumper in the
// centre, a ring of boid and gremlin releasers, boids, train walls and bombs.
MatchSettings Showcase(int players, uint32_t seed) {
  MatchSettings m;
  m.arena = static_cast<uint8_t>(players);
  m.matchType = CustomMatchType;
  m.seed = seed;
  m.gameModeRule = 4;
  m.ringBumperRule = 8;
  m.drainPenaltyRule = 2;
  m.drainRule = 1;
  m.boidRule = 2;
  m.timeLimit = 300;
  m.pinballs = 12;
  m.bumpers = 8;
  m.boids = 40;
  m.trainWalls = 10;
  m.bombs = 6;
  return m;
}

RenderInfo Widget(int32_t texture, float x, float y, float w, float h, int32_t sheetW, int32_t sheetH,
                  int32_t cellW, int32_t cellH, int32_t state) {
  RenderInfo r;
  r.texture = texture;
  r.x = x;
  r.y = y;
  r.width = w;
  r.height = h;
  r.colourFrom = r.colourTo = 8;
  r.sheetWidth = sheetW;
  r.sheetHeight = sheetH;
  r.cellWidth = cellW;
  r.cellHeight = cellH;
  r.frame = state;
  return r;
}

void QueueMenu(int frame) {
  ShowSpiralBackground();
  QueueSprite(Widget(29, 0, 250, 582, 222, 582, 222, 582, 222, 0));
  const int32_t ids[] = {19, 20, 21, 22};
  for (int i = 0; i < 4; ++i)
    QueueSprite(Widget(ids[i], -40, 60 - i * 95.0f, 312, 90, 312, 512, 312, 90, i));
  QueueSprite(Widget(42, 260, 60, 48, 48, 128, 128, 64, 64, 0));
  QueueSprite(Widget(43, 320, 60, 48, 48, 128, 128, 64, 64, 1));
  QueueSprite(Widget(40, 330, -120, 207, 128, 207, 512, 207, 128, 1));
  QueueCentredText(0, -330, "Press Return to play!", 24, 0xFFFFFFFF, 0);
  if (frame == 0) {
    EffectDesc fireworks{300.0f, 200.0f, 5000.0f, 5, 5, kTwoPi, 300, 3, 0, 2};
    AddEffect(fireworks);
  }
  QueueSprite(Widget(37, 120, -40, 64, 64, 64, 64, 64, 64, 0));
}

void QueueMatchClock(uint32_t ms) {
  char text[6];
  MatchClockText(ms, text);
  const HudText at = MatchClockPlace();
  QueueText(at.x, at.y, text, 0, 0xFFFFFFFF, at.size);
}

// Every entity sheet in every player's colour, unturned, for looking at the art.
void QueueSprites() {
  struct Kind {
    int32_t texture, sheetW, sheetH, cellW, cellH, frame;
    float size;
  } kinds[] = {{0, 512, 512, 256, 256, 0, 24},  {1, 100, 100, 100, 100, 0, 100}, {3, 64, 128, 64, 64, 0, 48},
               {4, 128, 128, 64, 64, 0, 48},    {4, 128, 128, 64, 64, 1, 48},    {8, 64, 128, 64, 64, 0, 48},
               {12, 64, 128, 64, 64, 0, 48},    {23, 64, 128, 64, 64, 0, 64},    {25, 512, 128, 64, 64, 5, 48},
               {6, 128, 128, 64, 64, 0, 20},    {6, 128, 128, 64, 64, 1, 20},    {7, 128, 64, 64, 64, 0, 16},
               {7, 128, 64, 64, 64, 1, 16},     {9, 128, 128, 64, 64, 0, 16},    {9, 128, 128, 64, 64, 1, 16}};
  const int n = static_cast<int>(sizeof kinds / sizeof kinds[0]);
  for (int k = 0; k < n; ++k)
    for (int p = 0; p < 8; ++p) {
      const Kind& d = kinds[k];
      RenderInfo r = Widget(d.texture, -460 + p * 60.0f, 360 - k * 50.0f, d.size, d.size, d.sheetW, d.sheetH,
                            d.cellW, d.cellH, d.frame);
      if (d.texture == 1) {
        r.x = -460 + p * 120.0f;
        if (p > 3) continue;
      }
      const bool neutral = d.texture == 6;
      r.colourFrom = r.colourTo = neutral ? -1 : p;
      QueueSprite(r);
      // The white detail the renderer lays over entity bodies.
      int32_t overlay = -1;
      if (d.texture == 0 || d.texture == 3 || d.texture == 8 || d.texture == 12 || d.texture == 23) overlay = 1;
      if (d.texture == 4) overlay = d.frame + 2;
      if (d.texture == 25) overlay = d.frame + 8;
      if (overlay >= 0) {
        r.colourFrom = r.colourTo = 8;
        r.frame = overlay;
        QueueSprite(r);
      }
    }
}

int Frame(const headless::Args& args) {
  headless::EnterHeadless();
  const std::string out = args.Get("--out", "frame.png");
  const std::string scene = args.Get("--scene", "arena");
  const int players = static_cast<int>(args.GetInt("--players", 8));
  const int view = static_cast<int>(args.GetInt("--view", 0));
  const int frames = static_cast<int>(args.GetInt("--frames", 1));
  const uint32_t seed = static_cast<uint32_t>(args.GetInt("--seed", 1));
  if (!headless::StartFrameOutput()) return 1;
  const std::string composedOut = args.Get("--composed-out", "");
  if (!composedOut.empty() && !platform::SetDrawPath(platform::DrawPath::Both)) return 1;

  // The command line was checked against the declared options: the scene
  // is one of three and the arena has 4, 6 or 8 players.
  MatchWorld world;
  if (scene == "arena") {
    MatchSettings m = Showcase(players, seed);
    bool asMatch = args.Has("--match-type") || args.Has("--time-limit");
    for (const headless::Option& o : headless::MatchRuleOptions()) asMatch = args.Has(o.name) || asMatch;
    if (asMatch) {
      LoadMatchTypes();
      m = GetMatchSettings(static_cast<uint8_t>(args.GetInt("--match-type", 0)), static_cast<uint8_t>(players),
                           static_cast<uint32_t>(args.GetInt("--time-limit", 300)), seed);
      m.arena = static_cast<uint8_t>(players);
      headless::ApplyMatchOptions(args, m);
    }
    world.registry.Clear();
    BuildArena(world, m, ArenaTuning{});
    world.physics.Initialise();
    ResetScores();
    ShowArena(&world.registry);
    ShowScoreTable(world.scores);
    SetViewAngle(LocalViewAngle(players, view));
    // The backdrop shows the colour the running fade started from: fade
    // twice and let the second finish, as a match a while in shows it.
    FadeBackgroundToPlayer(view);
    FadeBackgroundToPlayer(view);
    platform::AdvanceVirtualClock(1000);
    SetMatchPlayers(static_cast<uint8_t>(players));
    SetPlacing(1);
  }
  for (int f = 0; f < frames; ++f) {
    if (scene == "menu") {
      QueueMenu(f);
    } else if (scene == "sprites") {
      QueueSprites();
    } else {
      QueueMatchClock(180000 - static_cast<uint32_t>(f) * 16);
      if (f == 0) {
        // A few awards, as the match shows them.
        ShowScorePopup(1500, Vec2{0, -200}, view);
        ShowScorePopup(-250, Vec2{150, 120}, (view + 1) % players);
        EffectDesc burst{-120.0f, 60.0f, 1500.0f, 5, 5, kTwoPi, 100, 1, 0, 1};
        AddEffect(burst);
      }
    }
    if (scene == "arena" && f > 0) {
      // The running match's order: the arena AI, then one physics step.
      WorldDirector(world).Step();
      world.physics.Step(0.016f);
    }
    RenderFrame();
    if (f + 1 < frames) platform::AdvanceVirtualClock(16);
  }
  bool written = headless::WriteFramePng(out);
  if (!composedOut.empty()) {
    platform::Image composed;
    // Alpha as the frame's PNG has it: what the window shows is opaque.
    written = platform::ReadComposedPicture(composed) && written;
    for (uint32_t& px : composed.pixels) px |= 0xFF000000u;
    if (!platform::SavePng(composedOut, composed)) {
      std::fprintf(stderr, "quilo-headless: cannot write the composed frame to %s\n", composedOut.c_str());
      written = false;
    }
  }
  // The drawing keeps no hold on the world past this call.
  ShowArena(nullptr);
  ShowScoreTable(nullptr);
  if (!written) return 1;
  QUILO::tools::Json j;
  j.Object().Field("out", out).Field("scene", scene).Field("frames", frames).End().Print();
  return 0;
}

}  // namespace

QUILO_HEADLESS_COMMAND("frame",
                       "--out F.png [--players N --seed S --view P --frames F [--match-type T] [--game-mode R "
                       "--ring-bumper R --ownership R --scoring R --drain-penalty R --drain-rule R --boid-rule R "
                       "--stage-rule R --point-limit P --time-limit S --pinballs N --bumpers N --boids N "
                       "--train-walls N --bombs N] | --scene menu] [--composed-out G.png]: one frame as PNG (and as "
                       "the window's compositor makes it)",
                       Frame,
                       headless::Options{headless::Text("--out"), headless::Text("--composed-out"),
                                         headless::Text("--scene", {"arena", "menu", "sprites"}),
                                         headless::Players("--players"), headless::Int("--view", 0, 7),
                                         headless::Int("--frames", 1, 100000), headless::Seed("--seed"),
                                         headless::MatchType("--match-type"), headless::Seconds("--time-limit")} +
                           headless::MatchRuleOptions());
