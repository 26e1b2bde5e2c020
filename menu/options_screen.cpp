/*
 * Runs the options screen: one frame at a time it turns menu keys, mouse and raw device input into
 * changes of the options record, and then draws the rows. Frame hands the input to exactly one of
 * three modes: waiting for a flipper's key or button, editing the name, or moving among the rows,
 * where Activate carries out a choice. The modes write straight into the record CurrentOptions
 * answers, and ApplyOptions then passes the whole record on to the input manager, the mixer, the
 * window and the network. Enter must run before the first Frame of a visit, so that no old mode or
 * message carries over.
 */
#include "menu/options_screen.h"

#include <cstdio>

#include "config/recording.h"
#include "core/glyphs.h"
#include "gfx/text.h"
#include "menu/menu_calls.h"
#include "net/network.h"
#include "platform/audio.h"
#include "platform/input.h"
#include "platform/window.h"
#include "sound/sound_manager.h"

namespace QUILO {
namespace {

constexpr ARGB kWhite = 0xFFFFFFFF;
constexpr ARGB kChosen = 0xFFFFE060;
constexpr ARGB kDim = 0xFFB4B4B4;

// Screen units: the rows' baselines, the label's left edge, the places.
constexpr int32_t kRowY[OptionsScreen::kReturnRow] = {170, 130, 90, 30, -10, -50, -110, -140};
constexpr int32_t kLabelX = -470;
// Places 0 and 1 of a flipper row hold keys, places 2 and 3 controller inputs. They start 160
// units apart and are 150 wide, so a cursor in the 10 units between two places hits neither.
constexpr int32_t kCellX[4] = {-250, -90, 70, 230};
constexpr int32_t kCellWidth = 150;
constexpr int32_t kValueX = -250;
constexpr int32_t kValueWidth = 420;
constexpr int32_t kTextSize = 14;
constexpr int32_t kRowHeight = 30;

// Row numbers.
enum : int32_t { kLeftRow, kRightRow, kDefaultsRow, kVolumeRow, kWindowRow, kFullScreenRow, kNameRow, kRecordingsRow };

// Keys with a meaning of their own that no flipper may take: the way back,
// clearing, chat, the full-screen switch and Alt that makes it.
constexpr uint8_t kReservedKeys[] = {1, 14, 20, 87, 56, 184};

// The event sound played as a sample of the volume: the flipper's.
constexpr int32_t kSampleSound = 10;

// A controller input's place in the options file's numbering.
constexpr uint8_t kPadBack = 4, kPadStart = 6;

std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

// The list always ends with the 0 x 0 entry, so it is never empty and ChangeWindow can divide by
// its length.
std::vector<WindowSize> OfferedSizes() {
  std::vector<WindowSize> sizes(std::begin(kWindowSizes), std::end(kWindowSizes));
  sizes.push_back({0, 0});  // the desktop's
  return sizes;
}

// 0 x 0 stands for the desktop's size, looked up at each call; when no width is reported the text
// is just "Desktop".
std::string SizeText(int32_t w, int32_t h) {
  if (w == 0 && h == 0) {
    int dw = 0, dh = 0;
    platform::GetDesktopSize(dw, dh);
    std::string text = "Desktop";
    if (dw > 0) text.append(", ").append(std::to_string(dw)).append(" x ").append(std::to_string(dh));
    return text;
  }
  return std::to_string(w).append(" x ").append(std::to_string(h));
}

void QueueFitted(int32_t x, int32_t y, const std::string& text, ARGB colour, int32_t width) {
  // Shrunk to its room rather than run into the next place.
  int32_t size = kTextSize;
  const int32_t n = static_cast<int32_t>(text.size());
  // A character is counted as wide as the text size. "Right Shoulder" has 14 characters, 196 units
  // at size 14, so in a place's 140 units it is drawn at 140 / 14 = 10. Below size 8 nothing
  // shrinks further, and a longer text runs past its room.
  if (n * size > width && n > 0) size = std::max<int32_t>(8, width / n);
  QueueText(x, y, text.c_str(), 0, colour, size);
}

}  // namespace

std::string KeyLabel(uint8_t code) {
  if (code == kNoKey) return "-";
  std::string name = KeepFontGlyphs(platform::KeyNameOf(code), 14);
  // A key whose name has nothing the font can draw still needs a label, so it is shown by its
  // code.
  if (name.empty()) name = std::string("Key ").append(std::to_string(code));
  return name;
}

// The index is the input's number in the options file, so the order of the names must not change:
// 4 is Back and 6 is Start, as in the constants above. A number past the table, from 17 up, reads
// "-".
std::string PadLabel(uint8_t input) {
  static constexpr const char* kNames[] = {"Pad A",         "Pad B",          "Pad X",        "Pad Y",
                                           "Pad Back",      "Pad Guide",      "Pad Start",    "Left Stick",
                                           "Right Stick",   "Left Shoulder",  "Right Shoulder", "Pad Up",
                                           "Pad Down",      "Pad Left",       "Pad Right",    "Left Trigger",
                                           "Right Trigger"};
  if (input < std::size(kNames)) return kNames[input];
  return "-";
}

// Takes the whole record each time, whichever option changed, so a caller need not know which part
// goes where.
void ApplyOptions(const Options& o, NetworkManager& net, InputManager& input) {
  input.SetFlipperBinding(0, o.flippers[0]);
  input.SetFlipperBinding(1, o.flippers[1]);
  platform::SetMixVolume(o.volume);
  int w = o.windowWidth, h = o.windowHeight;
  if (w == 0 && h == 0) platform::GetDesktopSize(w, h);
  platform::SetWindowSize(w, h);
  // A negative fullScreen expresses no wish and leaves the window's mode alone; otherwise the mode
  // is switched only when it differs from the present one.
  if (o.fullScreen >= 0 && (o.fullScreen == 1) != platform::IsFullScreen()) platform::SetFullScreen(o.fullScreen == 1);
  net.SetLocalName(o.name);
}

void OptionsScreen::Enter() {
  row_ = 0;
  cell_ = 0;
  capturingSide_ = -1;
  editingName_ = false;
  message_.clear();
  // With no earlier position to compare, a cursor already resting on a row does not take the focus
  // on the first frame.
  havePreviousMouse_ = false;
}

// Answers the reason a key cannot be taken, or an empty text when it can. It reads the side and
// place being captured, so it must be asked before the capture is closed.
std::string OptionsScreen::KeyRefusal(uint8_t code) const {
  for (uint8_t k : kReservedKeys)
    if (k == code) return KeyLabel(code) + " has its own use and cannot move a flipper";
  const Options& o = CurrentOptions();
  // Both flippers are searched, so a key holds one place at most. The place being filled is left
  // out: pressing the key it already has is accepted.
  for (int side = 0; side < 2; ++side)
    for (int place = 0; place < 2; ++place)
      if (o.flippers[side].keys[place] == code && !(side == capturingSide_ && place == capturingPlace_))
        return KeyLabel(code) + " already moves the " + (side ? "right" : "left") + " flipper";
  return "";
}

// The controller's counterpart of KeyRefusal. Captured places 2 and 3 are entries 0 and 1 of pads,
// hence the subtraction of 2.
std::string OptionsScreen::PadRefusal(uint8_t input) const {
  if (input == kPadStart || input == kPadBack || input == 5) return PadLabel(input) + " cannot move a flipper";
  const Options& o = CurrentOptions();
  for (int side = 0; side < 2; ++side)
    for (int place = 0; place < 2; ++place)
      if (o.flippers[side].pads[place] == input && !(side == capturingSide_ && place == capturingPlace_ - 2))
        return PadLabel(input) + " already moves the " + (side ? "right" : "left") + " flipper";
  return "";
}

// Called only while a place is waiting, since capturingSide_ indexes the flippers and is -1
// otherwise.
void OptionsScreen::Capture() {
  InputManager& in = input_;
  Options& o = CurrentOptions();
  FlipperBinding& b = o.flippers[capturingSide_];
  const bool keyPlace = capturingPlace_ < 2;
  const uint8_t key = in.FirstKeyPressed();
  const uint8_t padInput = in.FirstPadInputPressed();
  // Every way out of the capture goes through here: it ends the wait, replaces the prompt and
  // applies the record.
  auto done = [&](const std::string& word) {
    capturingSide_ = -1;
    message_ = word;
    ApplyOptions(o, net_, input_);
  };
  // Cancel and clear are tested before the kind of place, so either device can leave or empty any
  // of the four places.
  if (key == platform::key::kEscape || padInput == kPadBack) return done("");
  if (key == 14 || padInput == kPadStart) {  // Backspace
    if (keyPlace) b.keys[capturingPlace_] = kNoKey;
    else b.pads[capturingPlace_ - 2] = kNoPadInput;
    return done("");
  }
  if (keyPlace && key != kNoKey) {
    const std::string refusal = KeyRefusal(key);
    if (!refusal.empty()) {
      // The capture stays open after a refusal, so the next press is tried for the same place.
      message_ = refusal + ". Press another key.";
      return;
    }
    b.keys[capturingPlace_] = key;
    return done("");
  }
  if (!keyPlace && padInput != kNoPadInput) {
    const std::string refusal = PadRefusal(padInput);
    if (!refusal.empty()) {
      message_ = refusal + ". Press another button.";
      return;
    }
    b.pads[capturingPlace_ - 2] = padInput;
    return done("");
  }
  if (keyPlace && padInput != kNoPadInput) message_ = "This place takes a key. Press a key.";
  if (!keyPlace && key != kNoKey) message_ = "This place takes a controller button. Press a button.";
}

// Edits the name in the record itself, letter by letter; the network is told only when the edit
// ends.
void OptionsScreen::EditName(const MenuKeys& keys) {
  Options& o = CurrentOptions();
  InputManager& in = input_;
  const std::string typed = platform::TakeTypedText();
  for (char c : typed) {
    if (!FontHasGlyph(c)) {
      message_ = "That character cannot be in a name.";
      continue;
    }
    if (o.name.size() >= kMaxNameLength) {
      message_ = "A name has at most 16 characters.";
      break;
    }
    if (c == ' ' && o.name.empty()) continue;
    o.name += c;
  }
  if (in.KeyPressed(14) && !o.name.empty()) o.name.pop_back();  // Backspace
  // From the controller alone: up and down turn the last letter through the
  // font, right adds a letter, left takes one away.
  static constexpr const char kCycle[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 +-,:.'!?()";
  const int32_t cycleLength = static_cast<int32_t>(sizeof kCycle - 1);
  // In a frame that brought typed text the direction keys are ignored, so one press cannot both
  // add a letter and turn it.
  const bool fromPad = typed.empty();
  if (fromPad && (keys.up || keys.down)) {
    // An empty name gets an A that is turned at once, so down gives B.
    if (o.name.empty()) o.name.push_back('A');
    char& last = o.name.back();
    int32_t at = 0;
    // The search ignores case, and a character outside the list counts as its first. The result is
    // always taken from the list, so b turned down becomes C.
    for (int32_t i = 0; i < cycleLength; ++i)
      if (kCycle[i] == Upper(std::string(1, last))[0]) at = i;
    // Adding the length less one steps back without a negative remainder: up from A, with 47
    // characters, gives 46, the closing bracket.
    at = (at + (keys.up ? cycleLength - 1 : 1)) % cycleLength;
    last = kCycle[at];
  }
  if (fromPad && keys.right && o.name.size() < kMaxNameLength) o.name += 'A';
  if (fromPad && keys.left && !o.name.empty()) o.name.pop_back();

  const bool cancel = in.KeyPressed(platform::key::kEscape) || (keys.back && !in.KeyDown(platform::key::kEscape));
  // A select with Space held does not confirm, so a space can be typed into the name without
  // ending the edit.
  const bool confirm = in.KeyPressed(platform::key::kReturn) || (keys.select && !in.KeyDown(platform::key::kSpace));
  if (cancel) o.name = nameBefore_;
  // Trailing spaces, typed or left by turning the last letter, are removed before the name is
  // applied. When cancel and confirm come together, the old name is already back.
  if (cancel || confirm) {
    while (!o.name.empty() && o.name.back() == ' ') o.name.pop_back();
    editingName_ = false;
    platform::SetTextInput(false);
    message_.clear();
    ApplyOptions(o, net_, input_);
  }
}

// Steps through the offered sizes and round at both ends: -1 from the first gives the desktop
// entry at the end. A size that is not in the list counts as the first.
void OptionsScreen::ChangeWindow(int32_t step) {
  Options& o = CurrentOptions();
  const std::vector<WindowSize> sizes = OfferedSizes();
  int32_t at = 0;
  for (size_t i = 0; i < sizes.size(); ++i)
    if (sizes[i].width == o.windowWidth && sizes[i].height == o.windowHeight) at = static_cast<int32_t>(i);
  const int32_t n = static_cast<int32_t>(sizes.size());
  at = (at + step + n) % n;
  o.windowWidth = sizes[static_cast<size_t>(at)].width;
  o.windowHeight = sizes[static_cast<size_t>(at)].height;
}

// A step of 0 means the row was chosen, -1 or 1 that it was stepped. Only the volume and window
// rows heed the direction; the flipper rows ignore steps, and the others do the same thing for any
// step. Cases that break have changed an option and go on to ApplyOptions; those that return have
// only opened a mode or done nothing.
void OptionsScreen::Activate(int32_t row, int32_t cell, int32_t step) {
  Options& o = CurrentOptions();
  switch (row) {
    case kLeftRow:
    case kRightRow:
      if (step != 0) return;
      // The row number serves as the flipper's index, so the two flipper rows must stay 0 and 1.
      capturingSide_ = row;
      capturingPlace_ = cell;
      message_ = cell < 2 ? "Press a key for this place. Escape cancels, Backspace clears."
                          : "Press a controller button or trigger. Back cancels, Start clears.";
      return;
    case kDefaultsRow:
      o.flippers[0] = DefaultFlipperBinding(0);
      o.flippers[1] = DefaultFlipperBinding(1);
      message_ = "The flippers have their first keys again.";
      break;
    // At 100, choosing the row goes to 0, while a step up stays at 100.
    case kVolumeRow:
      // Choosing the row steps it up and round; the arrows step either way.
      o.volume = step == 0 ? (o.volume >= 100 ? 0 : o.volume + 10) : std::clamp(o.volume + 10 * step, 0, 100);
      break;
    case kWindowRow: ChangeWindow(step == 0 ? 1 : step); break;
    // Starts from the window's real state, because the stored wish may be negative or out of step
    // with it.
    case kFullScreenRow: o.fullScreen = platform::IsFullScreen() ? 0 : 1; break;
    case kNameRow:
      editingName_ = true;
      nameBefore_ = o.name;
      platform::SetTextInput(true);
      message_ = "Type a name of up to 16 characters; Return keeps it, Escape cancels.";
      return;
    case kRecordingsRow: o.recordings = !o.recordings; break;
    default: return;
  }
  ApplyOptions(o, net_, input_);
  // Played after the options are applied, so the sample is heard at the new volume.
  if (row == kVolumeRow) PlayEventSound(kSampleSound, Vec2{});
}

// The out values are meaningful only when the answer is true; row may already be set when it is
// false.
bool OptionsScreen::HitRow(const MouseState& m, int32_t& row, int32_t& cell, int32_t& step) const {
  for (int32_t r = 0; r < kReturnRow; ++r) {
    // A row reaches from 6 below its baseline to 24 above it. The closest baselines, -110 and
    // -140, are 30 apart, so their rows meet without overlapping.
    if (m.cursorY < kRowY[r] - 6 || m.cursorY >= kRowY[r] - 6 + kRowHeight) continue;
    row = r;
    step = 0;
    if (r == kLeftRow || r == kRightRow) {
      for (int32_t c = 0; c < 4; ++c) {
        if (m.cursorX >= kCellX[c] && m.cursorX < kCellX[c] + kCellWidth) {
          cell = c;
          return true;
        }
      }
      return false;
    }
    if (m.cursorX < kValueX || m.cursorX >= kValueX + kValueWidth) return false;
    cell = 0;
    // A value's left half steps it down, its right half up.
    if (r == kVolumeRow || r == kWindowRow || r == kRecordingsRow) step = m.cursorX < kValueX + kValueWidth / 2 ? -1 : 1;
    return true;
  }
  return false;
}

// Answers true on the frame the screen is to be left. The modes are tested first, so a return
// button chosen during a capture or a name edit is ignored, and the press that opens a mode is not
// read by it in the same frame.
bool OptionsScreen::Frame(const MenuKeys& keys, const MouseState& mouse, bool returnButtonChosen) {
  const bool mouseMoved = havePreviousMouse_ && (mouse.cursorX != previousMouse_.cursorX ||
                                                 mouse.cursorY != previousMouse_.cursorY || mouse.leftReleased);
  previousMouse_ = mouse;
  havePreviousMouse_ = true;

  if (Capturing()) {
    Capture();
  } else if (editingName_) {
    EditName(keys);
  } else {
    if (returnButtonChosen) {
      Draw();
      return true;
    }
    int32_t hitRow = 0, hitCell = 0, hitStep = 0;
    const bool hit = HitRow(mouse, hitRow, hitCell, hitStep);
    // The mouse takes the focus only when it moved or clicked; a cursor at rest on a row would
    // otherwise undo each move of the arrow keys.
    if (hit && mouseMoved) {
      row_ = hitRow;
      cell_ = hitCell;
    }
    // The cycle has one stop more than the rows drawn here, for the return button: up from row 0
    // gives (0 + 8) % 9 = 8. Choosing that stop activates nothing here; leaving comes through
    // returnButtonChosen.
    if (keys.up) row_ = (row_ + kReturnRow) % (kReturnRow + 1);
    if (keys.down) row_ = (row_ + 1) % (kReturnRow + 1);
    const bool places = row_ == kLeftRow || row_ == kRightRow;
    if (places && keys.left) cell_ = (cell_ + 3) % 4;
    if (places && keys.right) cell_ = (cell_ + 1) % 4;
    if (!places && row_ < kReturnRow && (keys.left || keys.right)) Activate(row_, 0, keys.left ? -1 : 1);
    // When both come in one frame the key wins over the click, so the row is not activated twice.
    if (keys.select && row_ < kReturnRow) Activate(row_, places ? cell_ : 0, 0);
    else if (hit && mouse.leftReleased) Activate(hitRow, hitCell, hitStep);
    if (!places) cell_ = std::min(cell_, 3);
  }
  // Drawn after the input is handled, so a change shows in the same frame.
  Draw();
  return false;
}

void OptionsScreen::Draw() const {
  const Options& o = CurrentOptions();
  const char* labels[kReturnRow] = {"Left flipper", "Right flipper", "", "Sound volume", "Window size",
                                    "Full screen",  "Your name",     "Recordings"};
  for (int32_t r = 0; r < kReturnRow; ++r) {
    // During a capture or a name edit no row has the focus colour; only the waiting place or the
    // name itself is picked out.
    const bool focused = r == row_ && !Capturing() && !editingName_;
    if (labels[r][0]) QueueText(kLabelX, kRowY[r], labels[r], 0, focused ? kChosen : kWhite, kTextSize);
    std::string value;
    switch (r) {
      case kLeftRow:
      case kRightRow: {
        const FlipperBinding& b = o.flippers[r];
        for (int32_t c = 0; c < 4; ++c) {
          const bool waiting = capturingSide_ == r && capturingPlace_ == c;
          const std::string text = waiting ? "Press..." : c < 2 ? KeyLabel(b.keys[c]) : PadLabel(b.pads[c - 2]);
          const ARGB colour = waiting || (focused && c == cell_) ? kChosen : c < 2 ? kWhite : kDim;
          QueueFitted(kCellX[c], kRowY[r], text, colour, kCellWidth - 10);
        }
        // Goes on to the next row: a flipper row has four places and no single value to draw
        // below.
        continue;
      }
      case kDefaultsRow: value = "Defaults"; break;
      case kVolumeRow: value = std::to_string(o.volume).append(" percent"); break;
      case kWindowRow: value = SizeText(o.windowWidth, o.windowHeight); break;
      case kFullScreenRow: value = platform::IsFullScreen() ? "On" : "Off"; break;
      case kNameRow: value = o.name.empty() ? (editingName_ ? "" : "none: your colour's name") : o.name; break;
      case kRecordingsRow:
        value = o.recordings ? "On: the latest " + std::to_string(kKeptRecordings) + " matches are kept" : "Off";
        break;
      default: break;
    }
    // The dash marks where the next letter goes; it is only drawn and never enters the name.
    if (r == kNameRow && editingName_) value += "-";
    QueueFitted(kValueX, kRowY[r], value, focused || (r == kNameRow && editingName_) ? kChosen : kWhite,
                kValueWidth);
  }
  // A message takes the place of the help line until it is cleared or replaced.
  if (!message_.empty()) QueueCentredText(0, -190, message_.c_str(), 12, kWhite, 0);
  else
    QueueCentredText(0, -190, "Up and down choose a row, left and right or Return change it, Escape goes back.",
                     12, kDim, 0);
}

}  // namespace QUILO
