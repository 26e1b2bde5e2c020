#pragma once
// The match being played on this machine: its scores, the local player's
// placing, the computer players, whether it waits, runs or is over, and the
// order of the simulation's work inside one match frame. The shell runs the
// frame around it (receive first, then Update, then the network update and
// the render, then AfterFrame) and, once Update reports the match over,
// takes its result with Finish and shows it. Also where the game's
// subsystems are brought up, once, at start-up.
//
// The machine that decides the match (the host, offline too) counts its
// entities' awards in the world's scores as the step reports them; after
// the step the match manager hands what the world noted on (the network
// tells the others, the sound plays, the graphics show). Every other
// machine counts the host's awards as they arrive (AwardPoints), so every
// machine holds the same scores.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ai/arena_director.h"
#include "ai/bot_controller.h"
#include "config/recording.h"
#include "core/codes.h"
#include "core/types.h"
#include "platform/render.h"
#include "sim/match/world.h"

namespace QUILO {

// What a finished match hands back to the shell.
struct MatchEnd {
  uint8_t code = kEndNone;  // a player index (0-7) or the end code
  uint8_t placing = 1;   // the local player's, when it ended
  uint8_t localPlayer = 0;  // the slot this machine played
  uint8_t players = 0;   // the arena size
  int32_t scores[kMaxPlayers] = {};
  // The players level on the best score: a time-out's or a point limit's
  // winners. Empty for an aborted match or a single winner by index.
  std::vector<uint8_t> leaders;
  uint64_t stateHash = 0;  // MatchManager::StateHash as it ended
  bool replay = false;     // a recording played back
};

enum class MatchPhase : uint8_t { Waiting, Running, Over };

class InputManager;
class MatchReplay;
class NetworkManager;

class MatchManager {
 public:
  // The game's is made by the shell (app/main.cpp) and handed to what needs
  // it; tools and tests make their own. It plays the world it is given (its
  // settings, scores, entities, physics and arena AI) over the network
  // object it is given, with the local player's controls (and a replay's
  // viewer's) read from the input manager it is given.
  MatchManager(MatchWorld& world, NetworkManager& net, InputManager& input);
  ~MatchManager();
  MatchManager(const MatchManager&) = delete;
  MatchManager& operator=(const MatchManager&) = delete;

  void StartUp();
  void SetUpMatch();
  void BeginMatch();
  // The simulation's part of a match frame, after the network's receive:
  // the clock text, and while running the arena AI, the physics tick and the
  // computer players. Over: the frame ends here, Finish is next.
  MatchPhase Update();
  // After the network update and the render of a running frame: the final
  // countdown, and the leave the player asked for.
  void AfterFrame();
  // Clears the arena and the computer players and hands back the result.
  MatchEnd Finish();
  // The settings file's controller kind, or a kind of the caller's choosing
  // (a runner that seats different computer players side by side), at the
  // level of the lobby's computer players unless one is given.
  void AddController(uint8_t player);
  void AddController(uint8_t player, int32_t kind);
  void AddController(uint8_t player, int32_t kind, uint8_t level);
  // A person takes the slot over in a running match: its computer player
  // lets go of the flippers and stops.
  void RemoveController(uint8_t player);
  // A score handed over whole (a machine joining a running match), with
  // no popup: nothing was scored here.
  void SetScore(uint8_t player, int32_t points);
  void EndMatch(uint8_t code);
  // An award the host told this machine of.
  void AwardPoints(uint8_t player, Vec2 place, int32_t points);
  int32_t GetScore(uint8_t player) const;
  uint8_t BestOpponent(uint8_t player) const;
  uint8_t LocalPlacing() const;
  MatchWorld& World() { return world_; }
  NetworkManager& Net() { return net_; }
  const NetworkManager& Net() const { return net_; }
  const MatchWorld& World() const { return world_; }
  // Set up and not finished yet.
  bool IsSetUp() const { return setUp; }
  bool Waiting() const { return waiting != 0; }
  uint8_t EndCode() const { return endCode; }
  size_t ControllerCount() const { return controllers.size(); }

  // Recordings. Every match set up is written to `recordFile` when a tool
  // names one, else to a new file in `recordingsFolder` (the game's: the
  // user's data folder) while `recordingsOn` (the player's option), else
  // nowhere.
  std::string recordingsFolder;
  bool recordingsOn = true;
  std::string recordFile;
  // Every flipper command that reaches the arena, whoever sent it.
  void NoteFlipperCommand(uint8_t player, uint8_t side, bool pressed);
  // Plays a recording as this machine's match: set up and begun at once,
  // its steps fed from the file instead of the clock, the controllers and
  // the network. `interactive`: the viewer's keys and the control strip.
  void StartReplay(Recording recording, bool interactive);
  bool Replaying() const { return replay_ != nullptr; }
  MatchReplay* Replay() { return replay_.get(); }
  // The hash of the arena's state and the scores: what a replay must reach.
  uint64_t StateHash() const;
  // The recording written last (empty if none was).
  const std::string& LastRecording() const { return lastRecording_; }
  // StateHash as the last match ended.
  uint64_t LastStateHash() const { return lastHash_; }

  // What the match handed on since the start of the last Update (its
  // Finish included), for tools that count it: the world's events in order,
  // and the flipper codes its computer players sent.
  struct SentFlipper {
    uint8_t code;
    uint8_t player;
  };
  struct FrameReport {
    std::vector<MatchEvent> events;
    std::vector<SentFlipper> flippers;
  };
  const FrameReport& LastFrame() const { return lastFrame_; }

  uint8_t lastPlacing = 1;
  // The scores themselves live in the world's score table, which the
  // entities and the HUD read; this object is its only writer.
  uint8_t matchOver = 0;
  uint8_t endCode = kEndNone;
  std::vector<BotController> controllers;
  uint8_t waiting = 1;
  uint8_t countdown = 5;
  bool leaveRequested = false;
  void QueueLeaveQuestion();

  // Which render device StartUp creates: the game's window, or for runs
  // that show nothing (bots, benchmarks, LAN tests) a device that draws
  // nothing, or an offscreen one for headless frames.
  platform::RenderDeviceKind graphicsDevice = platform::RenderDeviceKind::Window;

 private:
  uint8_t PlayerCount() const;
  uint8_t LocalSeat() const;
  uint32_t TimeLeft() const;
  void StartRecording();
  // One step of a replay; false once the recording has no more.
  bool ReplayStep(bool quiet);
  void ReplayFrame();
  void RestartReplay();
  void EndReplay();
  // What the world noted since the last call, handed on in order and
  // cleared: sounds (unless `quiet`), bursts, and the awards and the end
  // this machine decided, which the network tells the others.
  void HandOnEvents(bool quiet = false);
  // The popup and the local placing, once an award is in the scores.
  void ShowAward(uint8_t player, Vec2 place, int32_t points);
  void InitialisePhysics();

  MatchWorld& world_;
  NetworkManager& net_;
  InputManager& input_;

  RecordingWriter writer_;
  bool recordingAsHost_ = true;
  bool tookOver_ = false;
  uint32_t randomAfterStep_ = 0;
  std::string lastRecording_;
  uint64_t lastHash_ = 0;
  std::unique_ptr<MatchReplay> replay_;
  FrameReport lastFrame_;
  // A watcher of a network match: no seat of its own; the one whose side it
  // has at the bottom, which Tab steps through.
  bool watching_ = false;
  uint8_t watchSeat_ = 0;
  // `leave`: the player asked to leave.
  void WatcherFrame(bool leave);
  bool started = false;
  bool setUp = false;
};

// "m:ss" with a blank for a leading zero of the minutes, rounded up to the
// whole second: the text of the match clock.
void MatchClockText(uint32_t ms, char out[6]);

// The view angle that turns player `player`'s side to the bottom of the
// screen in an arena of n players; 0 outside the table.
float LocalViewAngle(int32_t n, int32_t player);

}  // namespace QUILO
