#include "sim/registry/registry.h"

#include <cmath>

#include "sim/entities/entities.h"
#include "sim/match/scores.h"
#include "sim/match/seats.h"
#include "sim/match/world.h"

// Why kMaxPlacementAttempts is 1000. Nothing else ends a placement loop: a
// ring keeps turning and growing, a random pattern keeps drawing. The bound
// has to be one constant, the same on every machine of a match, because a
// random attempt draws from the match's generator and every machine must give
// up after the same draw. 1000 is far beyond what any layout the settings
// allow needs: every ring completes a turn within about 30 attempts and then
// grows by 8 to 24 units, so within 1000 attempts it has passed every
// obstacle of the arena; a random spot within radius 280 is free at the
// first few draws while the crowd covers less than half of the disc. And it
// is small enough that a hopeless request costs well under a frame: 1000
// free-space tests over a few hundred entities. A spawner that gives up
// leaves the entity out of play; the arena leaves it out of the match.

namespace QUILO {

namespace {

// Angle 0 points to -y, like every ring of the game.
Vec2 RingSpot(Vec2 centre, float radius, float angle) {
  return {centre.x + radius * std::sin(angle), centre.y - radius * std::cos(angle)};
}

// The in-play predicates of the lists.
bool InPlay(Pinball& p) { return p.IsAlive(); }
bool InPlay(Bumper& b) { return b.IsActive(); }
bool InPlay(Boid& b) { return b.IsActive(); }
bool InPlay(Gremlin& g) { return g.IsActive(); }

template <typename T, typename List>
void AppendInPlay(std::vector<T>& from, List& to) {
  for (T& e : from)
    if (InPlay(e)) to.push_back(&e);
}

template <typename T, typename List>
void AppendAll(std::vector<T>& from, List& to) {
  for (T& e : from) to.push_back(&e);
}

}  // namespace

EntityRegistry::EntityRegistry(MatchWorld& world) : world_(world) {}
EntityRegistry::~EntityRegistry() = default;

bool EntityRegistry::AddPinball(const Pinball& p) {
  Pinball copy(p);
  if (IsBlocked(copy)) return false;
  pinballs.push_back(copy);
  return true;
}

bool EntityRegistry::AddBumper(const Bumper& b) {
  Bumper copy(b);
  if (IsBlocked(copy)) return false;
  copy.boidRulePicture = world_.settings.boidRule == 0 ? 1 : 0;
  bumpers.push_back(copy);
  return true;
}

bool EntityRegistry::AddBoid(const Boid& b) {
  Boid copy(b);
  if (IsBlocked(copy)) return false;
  boids.push_back(copy);
  return true;
}

bool EntityRegistry::AddGremlin(const Gremlin& g) {
  Gremlin copy(g);
  if (IsBlocked(copy)) return false;
  gremlins.push_back(copy);
  return true;
}

bool EntityRegistry::AddCWall(const CWall& w) {
  CWall copy(w);
  if (IsBlocked(copy)) return false;
  cwalls.push_back(copy);
  return true;
}

void EntityRegistry::AddFlipper(const Flipper& f) { flippers.push_back(f); }
void EntityRegistry::AddGenerator(const Generator& g) { generators.push_back(g); }
void EntityRegistry::AddExplosion(const Explosion& e) { explosions.push_back(e); }
void EntityRegistry::AddWall(const Wall& w) { walls.push_back(w); }
void EntityRegistry::AddDrain(const Drain& d) { drains.push_back(d); }

void EntityRegistry::Clear() {
  pinballs.clear();
  flippers.clear();
  bumpers.clear();
  boids.clear();
  gremlins.clear();
  cwalls.clear();
  generators.clear();
  explosions.clear();
  walls.clear();
  drains.clear();
}

void EntityRegistry::MoverList(std::vector<oPhysics*>& list) {
  list.clear();
  AppendInPlay(bumpers, list);
  AppendInPlay(pinballs, list);
  AppendInPlay(boids, list);
  AppendInPlay(gremlins, list);
  AppendAll(generators, list);
}

void EntityRegistry::ColliderList(std::vector<oPhysics*>& list) {
  MoverList(list);
  AppendAll(flippers, list);
  AppendAll(walls, list);
  AppendAll(drains, list);
}

void EntityRegistry::CWallList(std::vector<oPhysics*>& list) {
  list.clear();
  AppendAll(cwalls, list);
  AppendAll(walls, list);
}

void EntityRegistry::ComputerPlayerView(std::vector<oPhysics*>& list) {
  list.clear();
  AppendInPlay(pinballs, list);
  AppendInPlay(bumpers, list);
  AppendAll(flippers, list);
  AppendAll(generators, list);
  AppendAll(walls, list);
  AppendAll(drains, list);
}

std::vector<oPhysics*> EntityRegistry::MoverList() {
  std::vector<oPhysics*> list;
  MoverList(list);
  return list;
}

std::vector<oPhysics*> EntityRegistry::ColliderList() {
  std::vector<oPhysics*> list;
  ColliderList(list);
  return list;
}

std::vector<oPhysics*> EntityRegistry::CWallList() {
  std::vector<oPhysics*> list;
  CWallList(list);
  return list;
}

std::vector<oGraphics*> EntityRegistry::DrawingList() {
  std::vector<oGraphics*> list;
  AppendAll(cwalls, list);
  AppendAll(explosions, list);
  AppendAll(flippers, list);
  AppendInPlay(gremlins, list);
  AppendInPlay(bumpers, list);
  AppendInPlay(boids, list);
  AppendAll(generators, list);
  AppendInPlay(pinballs, list);
  AppendAll(walls, list);
  return list;
}

namespace {

// Each entity's own record, called on its class, without a list.
template <typename T>
void RecordsOfAll(std::vector<T>& from) {
  for (T& e : from) static_cast<void>(e.T::GetRenderInfo());
}

template <typename T>
void RecordsInPlay(std::vector<T>& from) {
  for (T& e : from)
    if (InPlay(e)) static_cast<void>(e.T::GetRenderInfo());
}

}  // namespace

void EntityRegistry::TakeDrawnRecords() {
  RecordsOfAll(cwalls);
  RecordsOfAll(explosions);
  RecordsOfAll(flippers);
  RecordsInPlay(gremlins);
  RecordsInPlay(bumpers);
  RecordsInPlay(boids);
  RecordsOfAll(generators);
  RecordsInPlay(pinballs);
  // A wall's record is worked out from its segment alone: taking it changes
  // nothing, so the walls are left out.
}

std::vector<oNetwork*> EntityRegistry::ReplicationList() {
  std::vector<oNetwork*> list;
  AppendAll(flippers, list);
  AppendAll(pinballs, list);
  AppendAll(bumpers, list);
  AppendAll(boids, list);
  AppendAll(generators, list);
  AppendAll(cwalls, list);
  AppendAll(explosions, list);
  AppendAll(gremlins, list);
  return list;
}

std::vector<oPhysics*> EntityRegistry::ComputerPlayerView() {
  std::vector<oPhysics*> list;
  ComputerPlayerView(list);
  return list;
}

int32_t EntityRegistry::CountAlivePinballs() {
  int32_t n = 0;
  for (Pinball& p : pinballs)
    if (p.IsAlive()) ++n;
  return n;
}

void EntityRegistry::FlipperCommand(int32_t player, int32_t side, bool pressed) {
  // The index comes off the wire: check it against this match's flippers.
  if (player < 0 || side < 0 || side > 1) return;
  const int64_t index = static_cast<int64_t>(FlipperNumber(player, side));
  if (index >= static_cast<int64_t>(flippers.size())) return;
  Flipper& f = flippers[static_cast<size_t>(index)];
  if (pressed)
    f.Press(world_);
  else
    f.Release();
}

bool EntityRegistry::IsBlocked(oPhysics& e) {
  const Circle circle = e.GetCircle();
  const Vec2 c = circle.Centre();
  const float r = circle.radius;
  const float r2 = r * r;
  // Spawners ask during play: the list is written into storage kept for it.
  std::vector<oPhysics*>& list = blockedScratch;
  ColliderList(list);
  for (oPhysics* x : list) {
    if (x->IsStatic() != 0) {
      const Segment s = x->GetSegmentAt(0.0f);
      const Vec2 p1 = s.Start();
      const Vec2 p2 = s.End();
      if (LengthSquared(c - p1) <= r2 || LengthSquared(c - p2) <= r2) return true;
      const Vec2 d = p2 - p1;
      const float dd = LengthSquared(d);
      // A segment of no length has only its end points.
      if (dd <= 0.0f) continue;
      const Vec2 w = c - p1;
      const float t = Dot(w, d) / dd;
      if (t >= 0.0f && t <= 1.0f) {
        const Vec2 perp = w - d * t;
        if (LengthSquared(perp) <= r2) return true;
      }
    } else {
      const Circle other = x->GetCircle();
      const float sum = r + other.radius;
      // Touching counts as blocked.
      if (sum * sum >= LengthSquared(c - other.Centre())) return true;
    }
  }
  if (e.GetType() == kCWall) {
    CWallList(list);
    for (oPhysics* x : list) {
      if (x->IsStatic() != 0) continue;
      const Circle other = x->GetCircle();
      const float sum = r + other.radius;
      if (sum * sum >= LengthSquared(c - other.Centre())) return true;
    }
  }
  return false;
}

float EntityRegistry::SlotAngle(int32_t player) {
  // Every arena but the 6-player one starts its spawners from the
  // 8-player seats (a 4-player arena's seats are the first four of them).
  const SeatAngles* seat = Seat(world_.settings.arena == 6 ? 6 : 8, player);
  if (seat) return seat->spawn;
  return static_cast<float>(world_.random.Next()) * 0.000030518509f * 6.28318f;
}

namespace {

// One spawner ring. Each attempt puts the entity at the next spot, turns on,
// and grows the ring once the angle has come round to `wrapAt`.
template <typename T>
bool PlaceOnRing(EntityRegistry& registry, T& entity, Vec2 centre, float& radius, float& angle,
                 float step, float wrapAt, float growth) {
  for (int32_t attempt = 0; attempt < kMaxPlacementAttempts; ++attempt) {
    entity.SetPosition(RingSpot(centre, radius, angle));
    angle += step;
    if (angle >= wrapAt) {
      angle -= kTwoPi;
      radius += growth;
    }
    if (!registry.IsBlocked(entity)) return true;
  }
  return false;
}

// Index of the first entity at or after `from` that is out of play, or the size.
template <typename T>
size_t NextIdle(std::vector<T>& list, size_t from) {
  while (from < list.size() && InPlay(list[from])) ++from;
  return from;
}

}  // namespace

void EntityRegistry::SpawnPinballs(Vec2 centre, float radius, int32_t count, int32_t player) {
  if (count < 1) return;
  const float start = SlotAngle(player) + 0.15f;
  const float step = count == 1 ? 0.628318f : kTwoPi / static_cast<float>(count + 1);
  float angle = start;
  size_t i = 0;
  for (int32_t n = 0; n < count; ++n, ++i) {
    i = NextIdle(pinballs, i);
    if (i >= pinballs.size()) return;
    if (!PlaceOnRing(*this, pinballs[i], centre, radius, angle, step, start + kTwoPi, 12.0f))
      return;
    pinballs[i].Revive(player);
  }
}

void EntityRegistry::SpawnGremlins(Vec2 centre, float radius, int32_t count, int32_t player) {
  if (count < 1) return;
  const float start = SlotAngle(player);
  const float step = kTwoPi / static_cast<float>(count + 1);
  float angle = start;
  size_t i = 0;
  for (int32_t n = 0; n < count; ++n, ++i) {
    i = NextIdle(gremlins, i);
    if (i >= gremlins.size()) return;
    if (!PlaceOnRing(*this, gremlins[i], centre, radius, angle, step, start + kTwoPi, 12.0f))
      return;
    gremlins[i].Activate();
  }
}

void EntityRegistry::SpawnBoids(Vec2 centre, float radius, int32_t count, int32_t player) {
  if (count < 1) return;
  const float start = SlotAngle(player);
  const float step = kPi / static_cast<float>(count + 1);
  float angle = start;
  // The whole swarm chases one player, chosen once for the release.
  const int32_t rule = world_.settings.boidRule;
  int32_t target = -1;
  if (rule == 0)
    target = BestOpponent(world_, PlayerToByte(player));
  else if (rule == 1)
    target = player;
  size_t i = 0;
  for (int32_t n = 0; n < count; ++n, ++i) {
    i = NextIdle(boids, i);
    if (i >= boids.size()) return;
    if (!PlaceOnRing(*this, boids[i], centre, radius, angle, step, kTwoPi, 8.0f)) return;
    boids[i].Launch(player, target);
  }
}

void EntityRegistry::SpawnBumper(Vec2 centre, float radius, int32_t mode, int32_t player) {
  if (bumpers.empty()) return;
  const float start = SlotAngle(player);
  const float step = kTwoPi / static_cast<float>(bumpers.size());
  float angle = start;
  const size_t i = NextIdle(bumpers, 0);
  if (i >= bumpers.size()) return;
  if (!PlaceOnRing(*this, bumpers[i], centre, radius, angle, step, start + kTwoPi, 24.0f))
    return;
  bumpers[i].Activate(world_, mode);
}

}  // namespace QUILO
