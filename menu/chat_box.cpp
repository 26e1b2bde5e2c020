#include "menu/chat_box.h"

#include <algorithm>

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
// Bottom up: the typed line, then the lines received above it. In a match
// they stand clear of the clock and the place in the lower corners.
constexpr int32_t kTypedY[2] = {-372, -300};
constexpr int32_t kLeft = -500;
constexpr int32_t kRoom = 1000;

int32_t FittedSize(size_t chars, int32_t largest) {
  if (chars == 0) return largest;
  return std::clamp<int32_t>(kRoom / static_cast<int32_t>(chars), 8, largest);
}

}  // namespace

ChatBox& GameChat() {
  static ChatBox chat;
  return chat;
}

std::string ShownName(int32_t slot) {
  NetworkManager& n = Network();
  const std::string name = n.SlotName(slot);
  if (!name.empty()) return name;
  const bool inMatch = n.State() == HostPlaying || n.State() == ClientPlaying || n.State() == HostStarting ||
                       n.State() == ClientStarting;
  if (inMatch && slot >= 0 && slot < n.PlayerCount() && n.SlotAddress(slot) == 0) return "Computer";
  return PlayerColourName(slot);
}

void ChatBox::Close() {
  if (!open_) return;
  open_ = false;
  typed_.clear();
  platform::SetTextInput(false);
  InputManager::Get().SetTyping(false);
}

void ChatBox::Frame(ChatPlace place, MenuKeys* keys, bool poll) {
  InputManager& in = InputManager::Get();
  if (poll) in.PollKeyboard();
  const uint32_t now = Network().GetTransport().Now();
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
      Close();
    } else if (in.KeyPressed(platform::key::kReturn)) {
      std::string refusal;
      if (!Network().SendChat(typed_, &refusal) && !refusal.empty()) {
        notice_ = refusal;
        noticeUntilMs_ = now + 3000;
      }
      Close();
    }
  }
  Draw(place);
}

void ChatBox::Draw(ChatPlace place) const {
  const uint32_t now = Network().GetTransport().Now();
  const int32_t typedY = kTypedY[place == ChatPlace::kMatch ? 1 : 0];
  std::vector<const ChatLine*> shown;
  const auto& log = Network().ChatLog();
  for (auto it = log.rbegin(); it != log.rend() && shown.size() < kShownLines; ++it)
    if (now - it->atMs < kShowMs) shown.push_back(&*it);
  int32_t y = typedY + 24;
  if (now < noticeUntilMs_) {
    QueueReadableText(kLeft, y, notice_.c_str(), kNoticeColour, 12);
    y += 20;
  }
  for (const ChatLine* c : shown) {
    const std::string name = ShownName(c->slot) + ": ";
    const int32_t size = FittedSize(name.size() + c->text.size(), 13);
    QueueTextWithLightHalo(kLeft, y, name.c_str(), PlayerColour(c->slot), size);
    QueueReadableText(kLeft + size * static_cast<int32_t>(name.size()), y, c->text.c_str(), kWhite, size);
    y += size + 7;
  }
  if (open_) {
    const std::string line = "Say: " + typed_ + "-";
    QueuePlate(SpriteRect{kLeft - 6, typedY - 5, kLeft + kRoom + 6, typedY + 19}, 0xB0000000);
    QueueText(kLeft, typedY, line.c_str(), 0, kWhite, FittedSize(line.size(), 13));
  }
}

}  // namespace QUILO
