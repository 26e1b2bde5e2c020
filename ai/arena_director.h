#pragma once
// Steers the arena's autonomous entities once per frame, before the physics
// step: boids flock and fly at their target's side, bumpers stay near home,
// gremlins hunt pinballs, train walls link into trains, generators drift to
// the centre and keep pinballs coming. The director never moves anything; it
// only sets or adds steering and changes link and target indices, so all its
// per-match state lives in the entities.
#include <array>
#include <cstdint>
#include <memory>

#include "core/codes.h"
#include "core/types.h"
#include "sim/match/world.h"

namespace QUILO {

class Boid;
class EntityRegistry;

using DirectorTuning = std::array<float, kDirectorTuningCount>;
// The settings file's defaults, in file order.
constexpr DirectorTuning kDefaultDirectorTuning = {200, 80,  17,  15, 20,  30, 7, 10,
                                                   60,  100, 100, 1,  200, 3,  0, 0};

class ArenaDirector final : public ArenaAI {
 public:
  // Every arena, whatever its size, aims boids at points this far out.
  static constexpr float kSideDistance = 360.0f;
  // A boid's steering takes at most this many terms per frame.
  static constexpr int kMaxContributions = 4;

  // Steers the entities of the registry it is given, which outlives it.
  explicit ArenaDirector(EntityRegistry& registry,
                         const DirectorTuning& tuning = kDefaultDirectorTuning);
  ~ArenaDirector() override;
  ArenaDirector(const ArenaDirector&) = delete;
  ArenaDirector& operator=(const ArenaDirector&) = delete;

  // One frame of steering: boids, bumpers, gremlins, train walls, generators.
  void Step() override;

  // The point A out from the centre towards a player's side in an arena of
  // `players`; (0, 0) for nobody or an unknown player.
  static Vec2 SidePoint(int32_t player, int32_t players);

  float flockRadius() const { return flockRadius_; }
  float avoidDistance() const { return avoidDistance_; }
  float cruiseSpeed() const { return cruiseSpeed_; }
  float linkDistance() const { return linkDistance_; }

  // The separate steps, in Step's order (public so tests can drive one).
  void SteerBoids(EntityRegistry& reg);
  void SteerBumpers(EntityRegistry& reg);
  void SteerGremlins(EntityRegistry& reg);
  void SteerTrainWalls(EntityRegistry& reg);
  void SteerGenerators(EntityRegistry& reg);

 private:
  EntityRegistry& registry_;
  DirectorTuning tuning_;
  float flockRadius_;
  float avoidDistance_;
  float cruiseSpeed_;
  float linkDistance_;
  // The views and lists of a step, rebuilt every step and kept only so
  // that a running match allocates nothing.
  struct Scratch;
  std::unique_ptr<Scratch> scratch_;
};

// The sixteen values of the settings file as they stand now (after the
// start-up has read the file), in file order.
DirectorTuning DirectorTuningFromSettings();

// A world's arena AI, made on first use with the settings' tuning as they
// stand then.
ArenaAI& WorldDirector(MatchWorld& world);

}  // namespace QUILO
