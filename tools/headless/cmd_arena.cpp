// arena: build the arena of a seed and print every entity in registry order
// as JSON, so a layout can be checked (or two machines' layouts compared)
// without running a match.
#include <cstdio>
#include <string>
#include <vector>

#include "config/match_settings.h"
#include "config/match_types.h"
#include "sim/entities/entities.h"
#include "sim/match/arena.h"
#include "sim/match/world.h"
#include "sim/registry/registry.h"
#include "tools/headless/command.h"
#include "tools/json.h"
#include "tools/headless/match_json.h"

namespace {

using namespace QUILO;

// The match type's record as the game hands it out, from Bin/MatchTypes.cfg
// of the working folder; an index past the list gives the first, as the
// menu does. The size stays as asked, so that an arena the game cannot
// build is reported rather than quietly replaced by the 8-player one.
MatchSettings MatchTypeSettings(uint8_t type, uint8_t players) {
  // Must come before the count and the lookup below, which both depend on the loaded list.
  LoadMatchTypes();
  if (GetMatchTypeCount() == 0)
    std::fprintf(stderr, "arena: no match types in Bin/MatchTypes.cfg here; a plain match instead\n");
  // The 300 is the time limit and the 0 the seed; Arena() then sets the seed from its own option,
  // and the time limit if one is given.
  MatchSettings m = GetMatchSettings(type, players, 300, 0);
  m.arena = players;
  return m;
}

// Output: one JSON object, an entity a line; numbers with enough digits to
// give back the float.
class Out {
 public:
  // Keeps a reference, so the writer must outlive this object.
  explicit Out(tools::Json& j) : j_(j) {}
  // Opens an entity's object on a line of its own and leaves it open: the fields follow, and each
  // Begin needs its End or the next entity would nest inside this one. The index restarts at 0 for
  // each class.
  void Begin(const char* cls, size_t index) {
    j_.NewLine("    ").Object().Field("class", cls).Field("index", index);
  }
  // Takes a float on purpose: the writer gives floats nine significant digits, enough to read the
  // same float back, while a value widened to double would be written with seventeen.
  void Num(const char* key, float v) { j_.Field(key, v); }
  void Int(const char* key, long long v) { j_.Field(key, v); }
  void Bool(const char* key, bool v) { j_.Field(key, v); }
  void Position(Vec2 p) {
    Num("x", p.x);
    Num("y", p.y);
  }
  void SegmentEnds(Segment s) {
    Num("x1", s.x1);
    Num("y1", s.y1);
    Num("x2", s.x2);
    Num("y2", s.y2);
  }
  void End() { j_.End(); }

 private:
  tools::Json& j_;
};

// Writes the entities class by class, each in registry order, into the array the caller has
// opened. The order of classes and keys is part of the output: changing it makes equal layouts
// differ when two printouts are compared as text. A class with no entities leaves no trace.
void WriteEntities(tools::Json& j, EntityRegistry& reg) {
  Out out(j);
  auto& pinballs = reg.Pinballs();
  for (size_t i = 0; i < pinballs.size(); ++i) {
    Pinball& p = pinballs[i];
    out.Begin("Pinball", i);
    out.Position(p.GetPosition());
    out.Bool("alive", p.IsAlive());
    out.Int("owner", p.GetOwner());
    out.Num("radius", p.GetCircle().radius);
    out.End();
  }
  auto& flippers = reg.Flippers();
  for (size_t i = 0; i < flippers.size(); ++i) {
    Flipper& f = flippers[i];
    out.Begin("Flipper", i);
    out.Position(f.GetPosition());
    out.Int("owner", f.GetOwner());
    // The side comes from the index alone, flippers being taken as pairs in registry order: 4 and
    // 5 give sides 0 and 1. Registering them in another order would change what is printed here.
    out.Int("side", static_cast<long long>(i % 2));
    out.Num("restAngle", f.restAngle);
    out.Num("raisedAngle", f.raisedAngle);
    out.Num("currentAngle", f.currentAngle);
    out.SegmentEnds(f.GetSegmentAt(0.0f));
    out.End();
  }
  auto& bumpers = reg.Bumpers();
  for (size_t i = 0; i < bumpers.size(); ++i) {
    Bumper& b = bumpers[i];
    out.Begin("Bumper", i);
    out.Position(b.GetPosition());
    out.Bool("active", b.IsActive());
    out.Int("owner", b.GetOwner());
    out.Int("mode", b.mode);
    out.Bool("big", b.big != 0);
    out.Num("radius", b.radius);
    out.End();
  }
  auto& boids = reg.Boids();
  for (size_t i = 0; i < boids.size(); ++i) {
    Boid& b = boids[i];
    out.Begin("Boid", i);
    out.Position(b.GetPosition());
    out.Bool("active", b.IsActive());
    out.Num("dirX", b.direction.x);
    out.Num("dirY", b.direction.y);
    out.Int("boidMode", b.boidMode);
    out.End();
  }
  auto& gremlins = reg.Gremlins();
  for (size_t i = 0; i < gremlins.size(); ++i) {
    Gremlin& g = gremlins[i];
    out.Begin("Gremlin", i);
    out.Position(g.GetPosition());
    out.Bool("active", g.IsActive());
    out.Int("target", g.GetTargetIndex());
    out.Int("explosion", g.GetExplosionIndex());
    out.End();
  }
  auto& cwalls = reg.CWalls();
  for (size_t i = 0; i < cwalls.size(); ++i) {
    CWall& w = cwalls[i];
    out.Begin("CWall", i);
    out.Position(w.GetPosition());
    const Vec2 v = w.GetVelocity();
    out.Num("vx", v.x);
    out.Num("vy", v.y);
    out.Int("owner", w.GetOwner());
    out.End();
  }
  auto& generators = reg.Generators();
  for (size_t i = 0; i < generators.size(); ++i) {
    Generator& g = generators[i];
    out.Begin("Generator", i);
    out.Position(g.GetPosition());
    out.Int("stage", g.stage);
    out.End();
  }
  auto& explosions = reg.Explosions();
  for (size_t i = 0; i < explosions.size(); ++i) {
    Explosion& e = explosions[i];
    out.Begin("Explosion", i);
    out.Position(e.centre);
    out.Num("strength", e.strength);
    out.End();
  }
  auto& walls = reg.Walls();
  for (size_t i = 0; i < walls.size(); ++i) {
    out.Begin("Wall", i);
    out.SegmentEnds(walls[i].GetSegmentAt(0.0f));
    out.End();
  }
  auto& drains = reg.Drains();
  for (size_t i = 0; i < drains.size(); ++i) {
    Drain& d = drains[i];
    out.Begin("Drain", i);
    out.SegmentEnds(d.GetSegmentAt(0.0f));
    // A drain's place is given by its segment, so its position is written as the return point,
    // under keys of its own instead of x and y.
    const Vec2 back = d.GetPosition();
    out.Num("returnX", back.x);
    out.Num("returnY", back.y);
    out.Int("player", d.player);
    out.End();
  }
}

// Starts from the match type's record, lays the given options over it, builds the arena and prints
// the settings and entities. The exit status is 0 only if the arena was built.
int Arena(const headless::Args& args) {
  headless::EnterHeadless();
  // The declared options allow only 4, 6 or 8 players and types 0 to 254, so the casts to uint8_t
  // below lose nothing.
  const int64_t players = args.GetInt("--players", 4);
  const int64_t type = args.GetInt("--match-type", 0);
  MatchSettings m = MatchTypeSettings(static_cast<uint8_t>(type), static_cast<uint8_t>(players));
  m.seed = static_cast<uint32_t>(args.GetInt("--seed", 0));
  // An advanced match: any value may be set by hand; the record is then custom.
  struct IntOption {
    const char* key;
    int32_t* field;
  } rules[] = {
      {"--game-mode", &m.gameModeRule},     {"--ring-bumper", &m.ringBumperRule},
      {"--ownership", &m.ownershipRule},    {"--scoring", &m.scoringRule},
      {"--drain-penalty", &m.drainPenaltyRule}, {"--drain-rule", &m.drainRule},
      {"--boid-rule", &m.boidRule},         {"--stage-rule", &m.stageRule},
      {"--point-limit", &m.pointLimit},
  };
  struct ByteOption {
    const char* key;
    uint8_t* field;
  } counts[] = {
      {"--pinballs", &m.pinballs}, {"--bumpers", &m.bumpers}, {"--boids", &m.boids},
      {"--train-walls", &m.trainWalls}, {"--bombs", &m.bombs},
  };
  bool custom = false;
  for (const IntOption& o : rules) {
    // An option not given must leave the match type's own value alone, so presence is tested
    // instead of relying on the 0 fallback. One given with the value the type already has still
    // makes the match custom.
    if (!args.Has(o.key)) continue;
    *o.field = static_cast<int32_t>(args.GetInt(o.key, 0));
    custom = true;
  }
  for (const ByteOption& o : counts) {
    if (!args.Has(o.key)) continue;
    *o.field = static_cast<uint8_t>(args.GetInt(o.key, 0));
    custom = true;
  }
  // Does not count as a custom value: `--time-limit 60` alone changes the limit and keeps the
  // type's number in matchType.
  if (args.Has("--time-limit")) m.timeLimit = static_cast<uint32_t>(args.GetInt("--time-limit", 0));
  // Has to come before BuildArena and the printout, so that both see the custom mark.
  if (custom) m.matchType = CustomMatchType;
  MatchWorld world;
  EntityRegistry& reg = world.registry;
  // The result is kept instead of returning at once, so a failed build is still printed, with
  // "built" false and the settings that led to it.
  const bool built = BuildArena(world, m, ArenaTuning{});
  tools::Json j;
  j.Object().NewLine("  ").Field("players", static_cast<int>(m.arena)).Field("seed", m.seed);
  j.Field("matchType", m.matchType).Field("built", built);
  j.NewLine("  ").Key("rules").Object().Field("gameMode", m.gameModeRule).Field("ringBumper", m.ringBumperRule);
  j.Field("ownership", m.ownershipRule).Field("scoring", m.scoringRule).Field("drainPenalty", m.drainPenaltyRule);
  j.Field("drain", m.drainRule).Field("boid", m.boidRule).Field("stage", m.stageRule).End();
  // These are the counts asked for in the settings; the entities list below shows what the
  // registry really holds.
  j.NewLine("  ").Key("counts").Object().Field("pinballs", m.pinballs).Field("bumpers", m.bumpers);
  j.Field("boids", m.boids).Field("trainWalls", m.trainWalls).Field("bombs", m.bombs).End();
  j.NewLine("  ").Field("pointLimit", m.pointLimit).Field("timeLimit", m.timeLimit);
  // Opens the array that WriteEntities fills; it stays open until the first End after that call.
  j.NewLine("  ").Field("startingPinballs", StartingPinballs(m)).NewLine("  ").Key("entities").Array();
  WriteEntities(j, reg);
  // The first End closes the entities array and the second the outer object, so the text is
  // complete when it is printed.
  j.NewLine("  ").End().NewLine().End().Print();
  // Comes last because WriteEntities reads the entities straight from this registry.
  reg.Clear();
  return built ? 0 : 1;
}

}  // namespace

// Args refuses any option missing from this list, so a key read in Arena() must also be declared
// here or in MatchRuleOptions(). The usage text is separate and has to be kept in step by hand.
QUILO_HEADLESS_COMMAND("arena",
                       "--players N --seed S [--match-type T] [--game-mode R --ring-bumper R "
                       "--ownership R --scoring R --drain-penalty R --drain-rule R --boid-rule R "
                       "--stage-rule R --point-limit P --time-limit S --pinballs N --bumpers N "
                       "--boids N --train-walls N --bombs N]: the arena of a seed as JSON",
                       Arena,
                       headless::Options{headless::Players("--players"), headless::Seed("--seed"),
                                         headless::MatchType("--match-type"), headless::Seconds("--time-limit")} +
                           headless::MatchRuleOptions());
