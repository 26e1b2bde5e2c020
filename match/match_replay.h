#pragma once
// A recording played back as a match: the arena is built from the
// recording's settings and every step takes its length and the flipper
// commands before it from the file. Nothing else drives it: no clock, no
// computer players, no network. On a recording made by the match's host the
// arena's own awards count, exactly as they did; on a client's, the awards
// it received count instead (its own arena was only ever a forecast).
//
// The viewer's controls: Space or Return pause, 1, 2 and 4 (or + and -) set
// the speed, N steps one frame while paused, Tab or Up/Down put another
// seat's side at the bottom, Left/Right seek five seconds, Home goes back to
// the start, Escape ends; the mouse works the strip at the top (the
// buttons and the seek bar), a game controller's pad, A and B do what the
// arrow keys, Return and Escape do.
#include <cstdint>

#include "config/recording.h"
#include "input/input_manager.h"

namespace QUILO {

class MatchReplay {
 public:
  MatchReplay(Recording r, bool interactive)
      : recording(std::move(r)), cursor(recording), interactive(interactive) {}

  // Reads the viewer's keys, pad and mouse for this frame.
  void ReadControls(InputManager& in);
  // The strip at the top: buttons, the seek bar, the time.
  void DrawControls() const;
  // Steps to take this frame.
  uint32_t StepsThisFrame();
  uint32_t TimeLeftMs() const;

  Recording recording;
  RecordingCursor cursor;
  bool interactive = false;
  // Whether the recording machine was the match's authority from its start
  // (a client that took it over later still counts the awards it wrote).
  bool host = true;
  uint8_t viewSeat = 0;
  bool viewChanged = false;
  uint32_t speed = 1;
  bool paused = false;
  bool stepOnce = false;
  int64_t seekTo = -1;  // a step to go to, -1 for none
  bool leave = false;
  bool finished = false;  // every step played
  MouseState mouse{};
};

}  // namespace QUILO
