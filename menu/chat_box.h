#pragma once
// The chat line of the lobby and the match: the last lines received shown
// at the bottom of the screen for 8 s (at most 4, each with its writer's
// name in that player's colour), and a line to type. T opens it; Return
// sends, Escape cancels, Backspace takes back a character. While it is open the keys are text: the flippers do not move
// and the match goes on.
#include <cstdint>
#include <string>

#include "input/input_manager.h"

namespace QUILO {

class NetworkManager;

enum class ChatPlace : uint8_t { kLobby, kMatch };

class ChatBox {
 public:
  // One frame: opens, edits, sends and draws. `keys` are this frame's menu
  // keys in a lobby (cleared here while the line is open or opening, so the
  // screen does not act on them too); in the match pass null. `poll` reads
  // the keyboard first, for a frame in which nothing else read it.
  // `net` is the lobby's or the match's network object, `in` the input
  // manager whose keys become text while the line is open.
  void Frame(NetworkManager& net, InputManager& in, ChatPlace place, MenuKeys* keys, bool poll = false);
  bool IsOpen() const { return open_; }
  const std::string& Typed() const { return typed_; }
  // Closes the line (a screen left, a match over); the keys of `in` are
  // keys again.
  void Close(InputManager& in);

  static constexpr uint32_t kShowMs = 8000;
  static constexpr size_t kShownLines = 4;

 private:
  void Draw(NetworkManager& net, ChatPlace place) const;

  bool open_ = false;
  std::string typed_;
  std::string notice_;
  uint32_t noticeUntilMs_ = 0;
};

// The game's one chat line.
ChatBox& GameChat();

// The name a player goes by on the screens: the name given, else
// "Computer (Normal)" for a slot the computer plays in a match, else the
// colour's.
std::string ShownName(NetworkManager& net, int32_t slot);
// "Computer (Normal)": a computer seat, at the level the host plays it.
std::string ComputerSeatName(NetworkManager& net);

}  // namespace QUILO
