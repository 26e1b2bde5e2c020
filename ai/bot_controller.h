#pragma once
// A computer player: plays one player's two flippers by sending the same
// flipper input codes a person's keyboard would, so a bot's presses reach
// every machine of the match the way a remote player's do.
//
// Two decision makers. Kind 0 is a fixed rule set that watches how close the
// pinballs come to the player's side and holds, raises or flaps each flipper.
// Every other kind asks the small neural network, on every fifth frame, with
// eight numbers: six that describe the most threatening pinball and the lift
// of each flipper. Kind 3 also writes the network's weights back to the
// weight file when the match ends.
#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <utility>
#include <vector>

#include "ai/neural_net.h"
#include "ai/planner.h"
#include "config/computer_level.h"
#include "core/types.h"

namespace QUILO {

struct MatchWorld;

// Flipper input codes: bit 4 press, bit 5 the right (second) flipper.
constexpr uint8_t kReleaseLeft = 0x00;
constexpr uint8_t kPressLeft = 0x10;
constexpr uint8_t kReleaseRight = 0x20;
constexpr uint8_t kPressRight = 0x30;


inline constexpr const char* kWeightFile = "Bin/simpleBP7.nnw";

// What the controller reads of one pinball.
struct BallView {
  Vec2 position;
  Vec2 velocity;
  bool alive = false;
  // Whatever this player's blades do to it, what it hits scores for
  // another player (where only a ball without an owner is claimed).
  bool othersBall = false;
};

// The six network sensors (B, A, closeness, P, Q, speed factor) for the
// pinball that threatens `home` most; all "far" values when none is within
// half the distance to the centre.
std::array<float, 6> ComputeSensors(const std::vector<BallView>& balls, Vec2 home, Vec2 toCentre,
                                    float centreDistance);

// 0 at rest, 1 fully raised, in between counted from the end the network
// was trained to count from.
float FlipperLift(float currentAngle, float restAngle, float raisedAngle);

// The home point the match gives a computer player: 360 units out from the
// centre towards the player's side. False for an arena size other than 4,
// 6 or 8 and for a player beyond its table (8 rows for 4 and 8, 6 for 6).
bool BotHome(uint8_t player, int32_t arenaPlayers, Vec2& home);

// The limits a level puts on the look-ahead player: a person's, not a
// different rule. Every level keeps a blade up and down for some frames
// after each change, as a finger does.
struct LevelLimits {
  int32_t reactionFrames = 0;  // the balls are seen this many frames late
  float forecastShare = 1.0f;  // share of the tuned forecast and look ahead
  float aimNoise = 0.0f;       // radians a ball's seen direction of flight may be off
  float speedNoise = 0.0f;     // share its seen speed may be off
  int32_t noiseFrames = 1;     // frames a misjudgement of one ball lasts
  size_t attended = 0;         // balls watched, the nearest first (0: every ball)
  int32_t minPress = 1;        // frames a blade stays up once pressed
  int32_t minRelease = 1;      // frames a blade stays down once released
  // A strike is aimed along the struck ball's curved flight, by what a hit
  // is worth and by whom it pays; else at what the ball flies straight at.
  bool readsFlight = false;
};
LevelLimits LimitsOfLevel(uint8_t level);

class BotController;
// The look-ahead players among `bots` (one match's) forecast each ball once
// a frame between them rather than once each.
void ShareForecasts(std::vector<BotController>& bots);

class BotController {
 public:
  // `numbers`, when given, stand in for the file the kind would read (the
  // network's weights, the planner's tuning): the training tool plays its
  // candidates that way. The draws from the match's generator are the same.
  // `level` matters to kind 4 alone. The world gives the arena's size and
  // the generator a network's starting weights come from.
  void Setup(MatchWorld& world, float homeX, float homeY, uint8_t player, int32_t kind,
             const std::vector<float>* numbers = nullptr, uint8_t level = kExpert);
  // One frame of play against the arena the registry holds.
  void Update(EntityRegistry& registry);
  void Finish();

  // The decision steps on plain data, so that they can be driven without a
  // whole arena; Update() feeds them from the entity registry.
  void UpdateRules(const std::vector<BallView>& balls);
  void UpdateNetwork(const std::vector<BallView>& balls, float leftLift, float rightLift);
  void UpdatePlanner(const std::vector<BallView>& balls, const std::array<BladeView, 2>& blades);

  std::vector<BallView> snapshot;
  uint8_t state = 0;  // 0 not set up, 1 set up (snapshot pending), 2 running
  uint8_t player = 0;
  Vec2 home;
  Vec2 toCentre;
  float centreDistance = 0.0f;
  uint8_t rightReleased = 1;
  uint8_t leftReleased = 1;
  int32_t rightHold = 0;
  int32_t leftHold = 0;
  std::optional<NeuralNet> net;
  int32_t thinkCounter = 0;
  int32_t kind = 0;
  // 0 when the weight file exists but could not be read: kind 3 then
  // leaves it alone at the end of the match.
  uint8_t weightsRead = 1;
  // Kind 4 only; a kind 4 without a sound tuning file plays as kind 1.
  std::optional<Planner> planner;
  // Kind 4's watch: a rule set that sends nothing, fed with where the balls
  // will be, with the planner's distances.
  std::vector<BotController> shadow;
  uint8_t silent = 0;
  // The flipper codes of the last Update, in the order they were decided,
  // for whoever plays the match to send on: the network in the game, the
  // arena itself in a tool.
  std::vector<uint8_t> sent;
  float nearLimit = 75.0f;
  float farLimit = 180.0f;
  int32_t holdFrames = 9;
  // Kind 4's level and what it limits.
  uint8_t level = kExpert;
  LevelLimits limits;

 private:
  // What the level lets the player see of the balls this frame.
  const std::vector<BallView>& Perceive(const std::vector<BallView>& balls);
  // Hold() for kind 4: a change waits until the blade has been as it is
  // for the level's least press or release.
  void HoldAtLeast(size_t side, bool pressed, uint8_t& released, uint8_t press, uint8_t release);
  std::deque<std::vector<BallView>> seenBefore_;
  std::vector<BallView> balls_;  // the arena's balls this frame
  std::vector<BallView> spare_;  // a dropped frame's storage, for the next
  std::vector<BallView> seen_;   // what Perceive() shows this frame
  std::vector<BallView> ahead_;  // where the rule set looks this frame
  std::vector<std::pair<float, size_t>> near_;
  struct Misjudgement {
    float angle = 0.0f, scale = 1.0f;
    float cos = 1.0f, sin = 0.0f;  // of angle
    int32_t frames = 0;
  };
  std::vector<Misjudgement> misjudged_;
  std::vector<uint8_t> ignored_;  // by ball: out of the player's eye this frame
  uint32_t noiseState_ = 1;
  std::array<int32_t, 2> sinceChange_{1000, 1000};
  float Noise();  // uniform in -1 .. 1, from the player's own stream
  void Send(uint8_t code);
  void SetupNetwork(RandomStream& random, const std::vector<float>* weights);
  // Sends a press or a release when the flipper is not already so.
  void Hold(bool pressed, uint8_t& released, uint8_t press, uint8_t release);
  // One flipper of the rule set; `nearest` is the distance that drives it.
  void RuleFlipper(float nearest, uint8_t& released, int32_t& hold, uint8_t press,
                   uint8_t release);
};

}  // namespace QUILO
