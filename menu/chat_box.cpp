#include "menu/chat_box.h"

#include <algorithm>
#include <vector>

#include "config/computer_level.h"
#include "core/glyphs.h"
#include "gfx/graphics.h"
#include "gfx/scene.h"
#include "gfx/text.h"
#include "menu/menu_manager.h"
#include "net/network.h"
#include "platform/input.h"

namespace QUILO {
namespace {

constexpr uint8_t kChatKey = 20;  // T
constexpr uint8_t kBackspace = 14;
constexpr ARGB kWhite = 0xFFFFFFFF;
constexpr ARGB kNoticeColour = 0xFFFFE040;
// Where the lines stand: in a lobby the band above the screen's heading,
// right of its buttons; in a match the upper right corner, outside every
// arena's walls and clear of the score panel. Each area is a column of
// rows, the line being typed at its top and the lines received below it.
struct Area {
  int32_t left, top, width, bottom, size;
};
// The match's corner ends above the upper right flippers of the six and
// eight player arenas.
constexpr Area kAreas[2] = {{-60, 364, 560, 256, 11}, {262, 364, 240, 230, 10}};

// `text` in rows of at most `chars` characters, broken at blanks where it can.
std::vector<std::string> Wrap(const std::string& text, size_t chars) {
  std::vector<std::string> rows;
  size_t at = 0;
  while (at < text.size()) {
    size_t n = std::min(chars, text.size() - at);
    if (at + n < text.size()) {
      const size_t blank = text.rfind(' ', at + n);
      if (blank != std::string::npos && blank > at) n = blank - at + 1;
    }
    rows.push_back(text.substr(at, n));
    at += n;
  }
  return rows;
}

}  // namespace

ChatBox& GameChat() {
  static ChatBox chat;
  return chat;
}

std::string ComputerSeatName(NetworkManager& net) {
  return std::string("Computer (").append(ComputerLevelName(net.ComputerLevel())).append(")");
}

std::string ShownName(NetworkManager& n, int32_t slot) {
  const std::string name = n.SlotName(slot);
  if (!name.empty()) return name;
  const bool inMatch = n.State() == HostPlaying || n.State() == ClientPlaying || n.State() == HostStarting ||
                       n.State() == ClientStarting;
  if (inMatch && slot >= 0 && slot < n.PlayerCount() && n.SlotAddress(slot) == 0) return ComputerSeatName(n);
  return PlayerColourName(slot);
}

void ChatBox::Close(InputManager& in) {
  if (!open_) return;
  open_ = false;
  typed_.clear();
  platform::SetTextInput(false);
  in.SetTyping(false);
}

void ChatBox::Frame(NetworkManager& net, InputManager& in, ChatPlace place, MenuKeys* keys, bool poll) {
  if (poll) in.PollKeyboard();
  const uint32_t now = net.GetTransport().Now();
  if (!open_) {
    // Only T: in a lobby Return still presses the focused button (START
    // GAME, LEAVE GAME), as everywhere else in the menus.
    const bool opens = in.KeyPressed(kChatKey);
    if (opens) {
      open_ = true;
      typed_.clear();
      platform::SetTextInput(true);
      // The T that opened the line is not its first letter.
      platform::TakeTypedText();
      in.SetTyping(true);
      if (keys) *keys = MenuKeys{};
    }
  } else {
    if (keys) *keys = MenuKeys{};
    for (char c : platform::TakeTypedText()) {
      if (!FontHasGlyph(c)) continue;
      if (typed_.size() < kMaxChatText) typed_ += c;
    }
    if (in.KeyPressed(kBackspace) && !typed_.empty()) typed_.pop_back();
    if (in.KeyPressed(platform::key::kEscape)) {
      Close(in);
    } else if (in.KeyPressed(platform::key::kReturn)) {
      std::string refusal;
      if (!net.SendChat(typed_, &refusal) && !refusal.empty()) {
        notice_ = refusal;
        noticeUntilMs_ = now + 3000;
      }
      Close(in);
    }
  }
  Draw(net, place);
}

void ChatBox::Draw(NetworkManager& net, ChatPlace place) const {
  const Area& a = kAreas[place == ChatPlace::kMatch ? 1 : 0];
  const size_t chars = static_cast<size_t>(a.width / a.size);
  const int32_t step = a.size + 4;
  const uint32_t now = net.GetTransport().Now();
  int32_t y = a.top - a.size;
  if (open_) {
    const std::vector<std::string> rows = Wrap("Say: " + typed_ + "-", chars);
    const int32_t height = step * static_cast<int32_t>(rows.size());
    QueuePlate(SpriteRect{a.left - 4, y - height + step - 3, a.left + a.width + 4, y + a.size + 3}, 0xC0000000);
    for (const std::string& row : rows) {
      QueueText(a.left, y, row.c_str(), 0, kWhite, a.size);
      y -= step;
    }
  }
  if (now < noticeUntilMs_) {
    for (const std::string& row : Wrap(notice_, chars)) {
      QueueReadableText(a.left, y, row.c_str(), kNoticeColour, a.size);
      y -= step;
    }
  }
  // The newest lines that fit, oldest of them first.
  struct Shown {
    const ChatLine* line;
    std::string name;
    std::vector<std::string> rows;
  };
  std::vector<Shown> shown;
  const auto& log = net.ChatLog();
  int32_t room = (y - a.bottom) / step + 1;
  for (auto it = log.rbegin(); it != log.rend() && shown.size() < kShownLines; ++it) {
    if (now - it->atMs >= kShowMs) continue;
    Shown s{&*it, ShownName(net, it->slot) + ":", {}};
    s.rows = Wrap(s.name + " " + it->text, chars);
    room -= static_cast<int32_t>(s.rows.size());
    if (room < 0) break;
    shown.insert(shown.begin(), std::move(s));
  }
  for (const Shown& s : shown) {
    const ChatLine* c = s.line;
    const std::string& name = s.name;
    const std::vector<std::string>& rows = s.rows;
    for (size_t r = 0; r < rows.size(); ++r) {
      if (r == 0) {
        // The writer's name in its colour, the rest of the row in white.
        const std::string head = rows[0].substr(0, std::min(rows[0].size(), name.size()));
        QueueTextWithLightHalo(a.left, y, head.c_str(), PlayerColour(c->slot), a.size);
        if (rows[0].size() > head.size())
          QueueReadableText(a.left + a.size * static_cast<int32_t>(head.size()), y, rows[0].substr(head.size()).c_str(),
                            kWhite, a.size);
      } else {
        QueueReadableText(a.left, y, rows[r].c_str(), kWhite, a.size);
      }
      y -= step;
    }
  }
}

}  // namespace QUILO
