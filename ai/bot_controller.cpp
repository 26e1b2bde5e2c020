#include "ai/bot_controller.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/files.h"
#include "sim/entities/flipper.h"
#include "sim/match/world.h"
#include "config/game_config.h"
#include "sim/physics/physics_world.h"
#include "sim/entities/pinball.h"
#include "sim/entities/bumper.h"
#include "sim/entities/generator.h"
#include "sim/registry/registry.h"

namespace QUILO {

namespace {


// The network's "nothing is coming" answer.
constexpr std::array<float, 6> kFarSensors = {-1.0f, -1.0f, 0.0f, -1.0f, -1.0f, 0.0f};

// Distance and direction from `from` to `to`; a direction too short to
// scale stays as it is and its distance counts as 0.
void DistanceAndDirection(Vec2 from, Vec2 to, float& dist, Vec2& dir) {
  dir = to - from;
  dist = Length(dir);
  if (dist < 0.00001f) {
    dist = 0.0f;
  } else {
    dir = Vec2(dir.x / dist, dir.y / dist);
  }
}

}  // namespace


std::array<float, 6> ComputeSensors(const std::vector<BallView>& balls, Vec2 home, Vec2 toCentre,
                                    float centreDistance) {
  if (balls.empty()) return kFarSensors;

  // Pinball 0 is the choice to beat even when it is out of play; out of
  // play it only counts as far away.
  size_t chosen = 0;
  float d;
  Vec2 u;
  DistanceAndDirection(home, balls[0].position, d, u);
  if (!balls[0].alive) d = 1000.0f;
  for (size_t i = 1; i < balls.size(); ++i) {
    if (!balls[i].alive) continue;
    float di;
    Vec2 ui;
    DistanceAndDirection(home, balls[i].position, di, ui);
    if (di < d) {
      chosen = i;
      d = di;
      u = ui;
    }
  }

  Vec2 v = balls[chosen].velocity;
  float s = Length(v);
  if (s >= 0.00001f) {
    v = Vec2(v.x / s, v.y / s);
  } else {
    s = 0.0f;
  }

  const float R = 0.5f * centreDistance;
  if (R < d) return kFarSensors;

  const Vec2 c = toCentre;
  // A home at the centre has no radius to measure against: a ball there is
  // as close as it gets.
  const float closeness = R > 0.0f ? (R - d) / R : 1.0f;

  const float cross = u.y * c.x - u.x * c.y;
  const float along = u.x * c.x + u.y * c.y;
  float A = 1.0f, B = 1.0f;
  if (cross > 0.001f) {
    A = -1.0f;
    B = along;
  } else if (cross < -0.001f) {
    A = along;
    B = -1.0f;
  }

  const float f = s <= 100.0f ? s * 0.01f : 1.0f;
  float P = -1.0f, Q = -1.0f;
  if (!(s <= 100.0f && f <= 0.001f)) {
    const float vcross = v.y * u.x - v.x * u.y;
    // 1 when the ball flies straight at home, 0 when straight away.
    const float approach = (1.0f - (v.x * u.x + v.y * u.y)) * 0.5f;
    if (vcross > 0.001f) {
      P = approach;
    } else if (vcross < -0.001f) {
      Q = approach;
    } else {
      P = Q = approach;
    }
  }
  return {B, A, closeness, P, Q, f};
}

float FlipperLift(float currentAngle, float restAngle, float raisedAngle) {
  if (std::abs(currentAngle - raisedAngle) < 0.001f) return 1.0f;
  if (std::abs(currentAngle - restAngle) < 0.001f) return 0.0f;
  // A blade without a swing has no in-between.
  if (restAngle == raisedAngle) return 0.0f;
  // Flippers of the two sides count from opposite ends; the trained weights
  // expect exactly this encoding, so it stays even though it is lopsided.
  if (std::abs(restAngle) >= std::abs(raisedAngle))
    return std::abs((currentAngle - raisedAngle) / (restAngle - raisedAngle));
  return std::abs((currentAngle - restAngle) / (raisedAngle - restAngle));
}

bool BotHome(uint8_t player, int32_t arenaPlayers, Vec2& home) {
  // From the angles as written, rounded once to single precision.
  const float h = static_cast<float>(360.0 * std::sin(0.7853975));
  const float c = static_cast<float>(360.0 * std::cos(0.5235984));
  const float s = static_cast<float>(360.0 * std::sin(0.5235984));
  if (arenaPlayers == 4 || arenaPlayers == 8) {
    static_assert(kMaxPlayers == 8);
    const Vec2 homes[8] = {{0, -360}, {0, 360}, {-360, 0}, {360, 0},
                           {-h, -h},  {h, h},   {-h, h},   {h, -h}};
    // A 4-player arena's table still has rows for players 4 to 7.
    if (player >= 8) return false;
    home = homes[player];
    return true;
  }
  if (arenaPlayers == 6) {
    const Vec2 homes[6] = {{0, -360}, {0, 360}, {c, -s}, {-c, -s}, {c, s}, {-c, s}};
    if (player >= 6) return false;
    home = homes[player];
    return true;
  }
  return false;
}

LevelLimits LimitsOfLevel(uint8_t level) {
  // Measured head to head against the rule set and the level below (the
  // training tool's ladder). The strike is timed to the frame, so the
  // reaction delay is what parts the levels most: each frame of it costs
  // more than any misjudgement or ball left unwatched.
  static constexpr LevelLimits kLimits[kComputerLevels] = {
      // reaction frames, forecast share, aim and speed misjudged, for frames,
      // balls attended, least press and release frames, the flight read
      {20, 0.5f, 0.15f, 0.2f, 20, 1, 12, 12, false},  // Easy: a newcomer's eyes and fingers
      {3, 0.8f, 0.08f, 0.1f, 16, 2, 8, 8, false},     // Normal
      {1, 0.9f, 0.03f, 0.04f, 12, 3, 4, 4, false},    // Hard
      {0, 1.0f, 0.0f, 0.0f, 1, 0, 4, 4, true},        // Expert: the whole forecast, every ball, at once
  };
  return kLimits[level < kComputerLevels ? level : kDefaultComputerLevel];
}

void BotController::Setup(MatchWorld& world, float homeX, float homeY, uint8_t playerIndex, int32_t controllerKind,
                          const std::vector<float>* numbers, uint8_t playLevel) {
  home = Vec2(homeX, homeY);
  toCentre = -home;
  centreDistance = 0.0f;
  const float len = Length(home);
  if (len >= 0.00001f) {
    toCentre = Vec2(toCentre.x / len, toCentre.y / len);
    centreDistance = len;
  }
  kind = controllerKind;
  weightsRead = 1;
  planner.reset();
  if (kind == 4) {
    NumberFile f;
    if (numbers) {
      f.values = *numbers;
      f.usable = f.values.size() >= kPlannerNumbers;
    } else {
      f = ReadNumberFile(kPlannerFile, kPlannerNumbers);
      // More numbers than ours is a file of a former tuning, whose numbers
      // meant other things: not ours to guess at.
      if (f.usable && f.problem.empty() && f.values.size() > kPlannerNumbers) {
        f.usable = false;
        f.problem = "holds " + std::to_string(f.values.size()) + " numbers where " +
                    std::to_string(kPlannerNumbers) + " are needed";
      }
      ReportNumberFile(kPlannerFile, f.problem, "computer players of kind 4 play as kind 1");
      if (f.usable && f.problem.empty()) HoldNumbers(kPlannerFile, f, PlannerRanges());
    }
    // Our own file: anything wrong with it and the tuning is not trusted.
    if (f.usable && f.problem.empty()) {
      PlannerTuning t;
      for (size_t i = 0; i < t.size(); ++i) t[i] = f.values[i];
      level = playLevel < kComputerLevels ? playLevel : kDefaultComputerLevel;
      limits = LimitsOfLevel(level);
      t[kHorizon] *= limits.forecastShare;
      t[kLookahead] *= limits.forecastShare;
      // The players of one level misjudge a ball alike (the same in every
      // run), so that they still share one forecast of what they see.
      noiseState_ = 0x9E3779B9u ^ (level + 1u);
      seenBefore_.clear();
      misjudged_.clear();
      sinceChange_ = {1000, 1000};
      const FloatPair gd = GetGravityAndDrag();
      const PullFn pull = &PhysicsWorld::SideDirection;
      // Its arena's walls come with the first update that reads the arena.
      planner.emplace(t, world.settings.arena, gd.first, gd.second, pull, nullptr);
      planner->SetPullOver(&PhysicsWorld::SideDirectionOver);
      planner->ReadFlight(limits.readsFlight);
      shadow.assign(1, BotController());
      shadow[0].Setup(world, homeX, homeY, playerIndex, 0);
      shadow[0].silent = 1;
      shadow[0].nearLimit = t[kNear];
      shadow[0].farLimit = t[kFar];
      shadow[0].holdFrames = static_cast<int32_t>(std::lround(t[kHoldFrames]));
    } else {
      kind = 1;
      numbers = nullptr;
    }
  }
  if (kind != 0 && kind != 4) SetupNetwork(world.random, numbers);
  player = playerIndex;
  state = 1;
  thinkCounter = 0;
}

void ShareForecasts(std::vector<BotController>& bots) {
  for (size_t i = 1; i < bots.size(); ++i) {
    if (!bots[i].planner) continue;
    for (size_t j = 0; j < i; ++j)
      if (bots[j].planner && bots[i].planner->ShareForecast(*bots[j].planner)) break;
  }
}

void BotController::SetupNetwork(RandomStream& random, const std::vector<float>* weights) {
  net.emplace(8, 2, 7, random);
  if (weights) {
    net->SetAllWeights(*weights);
    return;
  }
  const NumberFile f = net->LoadWeights(kWeightFile);
  // A file that is there but could not be read in full is kept as it is:
  // writing over it would destroy whatever it held.
  weightsRead = f.usable || !f.exists ? 1 : 0;
  ReportNumberFile(kWeightFile, f.problem,
                   f.usable                ? "the computer players use the numbers before it"
                   : kind == 3 && f.exists ? "the computer players play with random weights and leave the file as it is"
                                           : "the computer players play with random weights");
}

namespace {

void ReadBalls(std::vector<Pinball>& pinballs, std::vector<BallView>& balls) {
  balls.clear();
  for (Pinball& p : pinballs) balls.push_back({p.GetPosition(), p.GetVelocity(), p.IsAlive()});
}

// Where a blade claims only a ball nobody owns, a struck ball of another
// player's still scores for him.
void MarkOthersBalls(std::vector<Pinball>& pinballs, std::vector<BallView>& balls, int32_t ownershipRule,
                     int32_t player) {
  for (size_t i = 0; i < balls.size() && i < pinballs.size(); ++i) {
    const int32_t owner = pinballs[i].GetOwner();
    balls[i].othersBall = ownershipRule == 1 && owner != kNoPlayer && owner != player;
  }
}

// What a hit by `player`'s ball on a bumper brings that player, in
// thousands of points: a hit's pay; for a charging bumper, the charge it
// takes over or adds (what it pays over the next seconds); for a bumper
// that pays on a second hit in a row, that second hit's pay.
float HitWorth(const Bumper& b, int32_t player) {
  const float base = b.big ? 2.0f : 1.0f;
  const bool mine = b.owner == player;
  switch (b.mode) {
    case 1:
      return b.big ? 5.0f : 1.0f;
    case 2:
      return base * (mine ? (b.charge < 10 ? 1.0f : 0.0f) : 1.0f + static_cast<float>(b.charge));
    case 3:
    case 4:
      return mine && b.charge >= 1 ? 2.0f * base : 0.5f;
    default:
      return 1.0f;
  }
}

// A flipper the arena does not have reads as resting.
float LiftOf(const std::vector<Flipper>& flippers, size_t index) {
  if (index >= flippers.size()) return 0.0f;
  const Flipper& f = flippers[index];
  return FlipperLift(f.currentAngle, f.restAngle, f.raisedAngle);
}

}  // namespace

void BotController::Update(EntityRegistry& registry) {
  sent.clear();
  if (state == 0) return;
  std::vector<BallView>& balls = balls_;
  ReadBalls(registry.Pinballs(), balls);
  if (kind == 0) {
    UpdateRules(balls);
    return;
  }
  const size_t left = 2u * player;
  if (planner) {
    planner->SetArena(&registry);
    std::array<BladeView, 2> blades;
    for (size_t side = 0; side < 2; ++side) {
      if (left + side >= registry.Flippers().size()) continue;
      const Flipper& f = registry.Flippers()[left + side];
      blades[side] = {f.pivot, f.restAngle, f.raisedAngle, f.currentAngle, std::fabs(f.angularSpeed), true};
    }
    // The pieces a struck ball scores on, where flippers claim balls.
    std::vector<Planner::Target>& targets = planner->Targets();
    targets.clear();
    const MatchSettings& m = registry.World().settings;
    MarkOthersBalls(registry.Pinballs(), balls, m.ownershipRule, player);
    if (m.ownershipRule != 2) {
      for (const Bumper& b : registry.Bumpers())
        if (b.IsActive() && (m.scoringRule == 0 || b.big))
          targets.push_back({b.position, b.radius, HitWorth(b, player)});
      // A generator hit pays 2000.
      for (Generator& g : registry.Generators()) targets.push_back({g.GetPosition(), Generator::kRadius, 2.0f});
    }
    UpdatePlanner(balls, blades);
    return;
  }
  UpdateNetwork(balls, LiftOf(registry.Flippers(), left), LiftOf(registry.Flippers(), left + 1));
}

void BotController::Finish() {
  if (net && kind == 3 && weightsRead) net->SaveWeights(kWeightFile);
  net.reset();
}

void BotController::Send(uint8_t code) {
  if (!silent) sent.push_back(code);
}

void BotController::UpdateNetwork(const std::vector<BallView>& balls, float leftLift,
                                  float rightLift) {
  if (state == 0 || !net) return;
  // Deciding every fifth frame keeps the bot from twitching faster than a
  // person could press.
  if (thinkCounter < 4) {
    ++thinkCounter;
    return;
  }
  thinkCounter = 0;

  const std::array<float, 6> sensors = ComputeSensors(balls, home, toCentre, centreDistance);
  std::vector<float> inputs(sensors.begin(), sensors.end());
  inputs.push_back(leftLift);
  inputs.push_back(rightLift);
  const std::vector<float> o = net->Forward(inputs);

  // The gap between 0.5 and 0.65 keeps a wavering output from toggling.
  if (o[0] > 0.65f && leftReleased) {
    Send(kPressLeft);
    leftReleased = 0;
  } else if (o[0] < 0.5f && !leftReleased) {
    Send(kReleaseLeft);
    leftReleased = 1;
  }
  if (o[1] > 0.65f && rightReleased) {
    Send(kPressRight);
    rightReleased = 0;
  } else if (o[1] < 0.5f && !rightReleased) {
    Send(kReleaseRight);
    rightReleased = 1;
  }
}

void BotController::Hold(bool pressed, uint8_t& released, uint8_t press, uint8_t release) {
  if (pressed == (released == 0)) return;
  Send(pressed ? press : release);
  released = pressed ? 0 : 1;
}

void BotController::UpdatePlanner(const std::vector<BallView>& balls, const std::array<BladeView, 2>& blades) {
  if (state == 0 || !planner) return;
  state = 2;
  const std::vector<BallView>& seen = Perceive(balls);
  std::array<bool, 2> rules{};
  if (!shadow.empty()) {
    std::vector<BallView>& ahead = ahead_;
    ahead.assign(seen.begin(), seen.end());
    const float seconds = planner->Tuning()[kLookahead];
    const bool closest = planner->Tuning()[kClosest] > 0.5f;
    if (seconds > 0.0f)
      for (size_t i = 0; i < ahead.size(); ++i) {
        // A ball out of the player's eye has no path worth following.
        if (i < ignored_.size() && ignored_[i]) continue;
        BallView& b = ahead[i];
        b.position = closest ? planner->Closest(b.position, b.velocity, seconds, home, i)
                             : planner->Ahead(b.position, b.velocity, seconds, i);
      }
    shadow[0].UpdateRules(ahead);
    rules = {shadow[0].leftReleased == 0, shadow[0].rightReleased == 0};
  }
  // The buttons as this player holds them, and how soon each may change.
  std::array<BladeView, 2> held = blades;
  for (size_t side = 0; side < 2; ++side) {
    const bool down = (side == 0 ? leftReleased : rightReleased) == 0;
    const int32_t least = down ? limits.minPress : limits.minRelease;
    held[side].held = down;
    held[side].changeIn = std::max(0, least - (std::min(sinceChange_[side], 1000) + 1));
    held[side].leastRelease = limits.minRelease;
  }
  const std::array<bool, 2> press = planner->Decide(seen, held, rules);
  // Right first, as the rule set sends them.
  HoldAtLeast(1, press[1], rightReleased, kPressRight, kReleaseRight);
  HoldAtLeast(0, press[0], leftReleased, kPressLeft, kReleaseLeft);
}

float BotController::Noise() {
  // xorshift32: the player's own stream, so that a level's misjudgements
  // never draw from the match's generator.
  noiseState_ ^= noiseState_ << 13;
  noiseState_ ^= noiseState_ >> 17;
  noiseState_ ^= noiseState_ << 5;
  return static_cast<float>(noiseState_ >> 8) * (2.0f / 16777216.0f) - 1.0f;
}

const std::vector<BallView>& BotController::Perceive(const std::vector<BallView>& balls) {
  // Every buffer here is kept from frame to frame: a player looks at the
  // balls every frame, and a look allocates nothing once the match runs.
  std::vector<BallView>& seen = seen_;
  if (limits.reactionFrames > 0) {
    spare_.assign(balls.begin(), balls.end());
    seenBefore_.push_back(std::move(spare_));
    while (seenBefore_.size() > static_cast<size_t>(limits.reactionFrames) + 1) {
      spare_ = std::move(seenBefore_.front());
      seenBefore_.pop_front();
    }
    seen.assign(seenBefore_.front().begin(), seenBefore_.front().end());
  } else {
    seen.assign(balls.begin(), balls.end());
  }
  if (limits.aimNoise > 0.0f || limits.speedNoise > 0.0f) {
    if (misjudged_.size() < seen.size()) misjudged_.resize(seen.size());
    for (size_t i = 0; i < seen.size(); ++i) {
      Misjudgement& m = misjudged_[i];
      if (m.frames <= 0) {
        m.angle = limits.aimNoise * Noise();
        m.scale = 1.0f + limits.speedNoise * Noise();
        m.frames = limits.noiseFrames;
        m.cos = std::cos(m.angle);
        m.sin = std::sin(m.angle);
      }
      --m.frames;
      const Vec2 v = seen[i].velocity;
      const float c = m.cos, s = m.sin;
      seen[i].velocity = m.scale * Vec2(c * v.x - s * v.y, s * v.x + c * v.y);
    }
  }
  ignored_.assign(seen.size(), 0);
  if (limits.attended > 0) {
    // The nearest balls (where they are seen) hold the player's eye; the
    // others are as good as far away.
    std::vector<std::pair<float, size_t>>& near = near_;
    near.clear();
    for (size_t i = 0; i < seen.size(); ++i)
      if (seen[i].alive) near.push_back({LengthSquared(seen[i].position - home), i});
    if (near.size() > limits.attended) {
      std::nth_element(near.begin(), near.begin() + static_cast<long>(limits.attended), near.end());
      const Vec2 away = home - 100000.0f * toCentre;
      for (size_t k = limits.attended; k < near.size(); ++k) {
        BallView& b = seen[near[k].second];
        b.alive = false;
        b.position = away;
        b.velocity = Vec2();
        ignored_[near[k].second] = 1;
      }
    }
  }
  return seen;
}

void BotController::HoldAtLeast(size_t side, bool pressed, uint8_t& released, uint8_t press, uint8_t release) {
  int32_t& since = sinceChange_[side];
  if (since < 1000) ++since;
  if (pressed == (released == 0)) return;
  if (since < (released ? limits.minRelease : limits.minPress)) return;
  Hold(pressed, released, press, release);
  since = 0;
}

void BotController::RuleFlipper(float nearest, uint8_t& released, int32_t& hold, uint8_t press,
                                uint8_t release) {
  if (hold != 0) return;
  bool toPress;
  if (nearest >= farLimit) {
    if (released) return;
    toPress = false;
  } else if (nearest >= nearLimit) {
    if (!released) return;
    toPress = true;
  } else {
    // Close in: flap, so that a ball resting on the blade is knocked off.
    toPress = released != 0;
  }
  Send(toPress ? press : release);
  released = toPress ? 0 : 1;
  hold = holdFrames;
}

void BotController::UpdateRules(const std::vector<BallView>& balls) {
  if (state == 0) return;
  if (state == 1) {
    snapshot = balls;
    state = 2;
    return;
  }

  if (rightHold > 0) --rightHold;
  if (leftHold > 0) --leftHold;

  const Vec2 c = toCentre;
  float nearA = 100000000.0f;
  float nearB = 100000000.0f;
  for (size_t i = 0; i < balls.size(); ++i) {
    // Out-of-play pinballs count too: wherever they lie, they are watched.
    // DistanceAndDirection, with the direction left until it matters: a
    // pinball no nearer than the nearest on both sides changes neither,
    // whichever side it counts for.
    Vec2 u = balls[i].position - home;
    const float length = Length(u);
    const float dist = length < 0.00001f ? 0.0f : length;
    if (dist >= nearA && dist >= nearB) continue;
    if (!(length < 0.00001f)) u = Vec2(u.x / dist, u.y / dist);
    // A pinball the snapshot does not know has not moved since.
    const Vec2 m = i < snapshot.size() ? balls[i].position - snapshot[i].position : Vec2();

    int sideNow;
    if (u.x * c.x + u.y * c.y > 0.6f) {
      sideNow = 0;
    } else {
      sideNow = u.y * c.x - c.y * u.x <= 0.0f ? 1 : -1;
    }
    const float moveAlong = m.x * c.x + m.y * c.y;
    int sideMove;
    if (moveAlong < -0.6f || moveAlong > 0.6f) {
      sideMove = 0;
    } else {
      sideMove = m.y * c.x - c.y * m.x <= 0.0f ? 1 : -1;
    }
    const int sum = sideNow + sideMove;
    if (sum >= 0) nearA = std::min(nearA, dist);
    if (sum <= 0) nearB = std::min(nearB, dist);
  }

  RuleFlipper(nearA, rightReleased, rightHold, kPressRight, kReleaseRight);
  RuleFlipper(nearB, leftReleased, leftHold, kPressLeft, kReleaseLeft);
}

}  // namespace QUILO
