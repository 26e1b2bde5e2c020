#pragma once
// Every entity of the running match, one vector per class, by value.
//
// The match set-up fills the vectors once and the end of the match empties
// them; nothing is appended or removed during play, so pointers into the
// vectors stay valid for the whole match and an index names one entity for
// the whole match. Entities leave and re-enter play through their own flags;
// the lists below hand out only what is in play where that matters.
//
// The order of the vectors and of every list is the order of the physics
// passes and of the state replication, so every machine must see the same.
#include <cstdint>
#include <vector>

#include "core/types.h"
#include "sim/entities/interfaces.h"

namespace QUILO {

class Pinball;
class Flipper;
class Bumper;
class Boid;
class Gremlin;
class CWall;
class Generator;
class Explosion;
class Wall;
class Drain;

// Placement attempts per entity, for the arena construction and for every
// spawner. Each machine must give up at the same attempt, since an attempt
// of a random pattern draws from the match's generator; see registry.cpp.
constexpr int32_t kMaxPlacementAttempts = 1000;

struct MatchWorld;

class EntityRegistry {
 public:
  // One per match world (sim/match/world.h), whose settings, scores and
  // generator its spawners read.
  explicit EntityRegistry(MatchWorld& world);
  ~EntityRegistry();
  EntityRegistry(const EntityRegistry&) = delete;
  EntityRegistry& operator=(const EntityRegistry&) = delete;
  // The world this registry's entities play in.
  MatchWorld& World() { return world_; }

  // Appended only where the free-space test finds the spot free.
  bool AddPinball(const Pinball& p);
  bool AddBumper(const Bumper& b);
  bool AddBoid(const Boid& b);
  bool AddGremlin(const Gremlin& g);
  bool AddCWall(const CWall& w);
  // Appended unconditionally.
  void AddFlipper(const Flipper& f);
  void AddGenerator(const Generator& g);
  void AddExplosion(const Explosion& e);
  void AddWall(const Wall& w);
  void AddDrain(const Drain& d);

  void Clear();

  std::vector<Pinball>& Pinballs() { return pinballs; }
  std::vector<Flipper>& Flippers() { return flippers; }
  std::vector<Bumper>& Bumpers() { return bumpers; }
  std::vector<Boid>& Boids() { return boids; }
  std::vector<Gremlin>& Gremlins() { return gremlins; }
  std::vector<CWall>& CWalls() { return cwalls; }
  std::vector<Generator>& Generators() { return generators; }
  std::vector<Explosion>& Explosions() { return explosions; }
  std::vector<Wall>& Walls() { return walls; }
  const std::vector<Wall>& Walls() const { return walls; }
  std::vector<Drain>& Drains() { return drains; }

  // In-play bumpers, pinballs, boids, gremlins, then every generator.
  std::vector<oPhysics*> MoverList();
  // The mover list (same order, so index i names the same entity), then
  // every flipper, wall and drain.
  std::vector<oPhysics*> ColliderList();
  // Every train wall, then every wall.
  std::vector<oPhysics*> CWallList();
  // Back to front: train walls, explosions, flippers, in-play gremlins,
  // bumpers and boids, generators, in-play pinballs, walls. Drains are not drawn.
  std::vector<oGraphics*> DrawingList();
  // Takes the record of everything DrawingList holds, in its order, for a
  // frame that draws nothing: a record advances an entity's colour blend,
  // which its replicated state carries. No list is made.
  void TakeDrawnRecords();
  // Flippers, pinballs, bumpers, boids, generators, train walls, explosions,
  // gremlins, in play or not.
  std::vector<oNetwork*> ReplicationList();
  // What a computer player looks at: in-play pinballs and bumpers, every
  // flipper, generator, wall and drain.
  std::vector<oPhysics*> ComputerPlayerView();
  // The same lists written into the caller's vector, which keeps its
  // storage from step to step: no allocation once a match runs.
  void MoverList(std::vector<oPhysics*>& out);
  void ColliderList(std::vector<oPhysics*>& out);
  void CWallList(std::vector<oPhysics*>& out);
  void ComputerPlayerView(std::vector<oPhysics*>& out);

  int32_t CountAlivePinballs();

  // Presses or releases flipper 2 × player + side; an index outside the
  // flippers of the match does nothing.
  void FlipperCommand(int32_t player, int32_t side, bool pressed);

  // The free-space test for an entity that is not yet in play.
  bool IsBlocked(oPhysics& e);

  // Start angle of a spawner ring for a player; angle 0 points to -y.
  float SlotAngle(int32_t player);

  // Bring idle entities back into play on a ring of `radius` about `centre`.
  void SpawnPinballs(Vec2 centre, float radius, int32_t count, int32_t player);
  void SpawnGremlins(Vec2 centre, float radius, int32_t count, int32_t player);
  void SpawnBoids(Vec2 centre, float radius, int32_t count, int32_t player);
  void SpawnBumper(Vec2 centre, float radius, int32_t mode, int32_t player);

 private:
  MatchWorld& world_;

  std::vector<Pinball> pinballs;
  std::vector<Flipper> flippers;
  std::vector<Bumper> bumpers;
  std::vector<Boid> boids;
  std::vector<Gremlin> gremlins;
  std::vector<CWall> cwalls;
  std::vector<Generator> generators;
  std::vector<Explosion> explosions;
  std::vector<Wall> walls;
  std::vector<Drain> drains;
  std::vector<oPhysics*> blockedScratch;  // IsBlocked's list
};

}  // namespace QUILO
