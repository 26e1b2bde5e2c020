/*
 * Gathers keyboard, mouse, controller and typed-text input into one shared Devices record and
 * answers the game's reads from it. A device read first runs Update, which empties SDL's event
 * queue and then plays the script events that have come due, so a keyboard read also fills the
 * mouse buffer and the pads. SDL events and script events end in the same Inject functions that a
 * test may call directly. Reads fail or come back empty until CreateInputDevices has succeeded,
 * while injecting and loading a script work before it. ResetInputDevices gives back the SDL
 * handles and starts the record afresh.
 */
#include "platform/input.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <locale>
#include <map>
#include <sstream>
#include <vector>

#include "platform/clock.h"
#include "platform/files.h"
#include "platform/window.h"

namespace platform {
namespace {

// A device buffer that keeps far more than one read takes, so a burst between
// two polls is spread over the next polls instead of lost; beyond this the
// oldest events go, as a full hardware buffer drops them.
constexpr size_t kMouseBufferLimit = 4096;

// One parsed script line. What a and b hold depends on kind: a scan code in a for keys, dx and dy
// for a move, the wheel's notches or the button number in a, and for a pad axis its index in a and
// its value in b. Only Text uses text.
struct ScriptEvent {
  int64_t ms = 0;
  enum Kind { KeyDown, KeyUp, Move, Wheel, ButtonDown, ButtonUp, PadDown, PadUp, PadAxis, Text } kind = KeyDown;
  int32_t a = 0;
  int32_t b = 0;
  std::string text;
};

// Typed text waiting for its reader; a burst beyond this is dropped.
constexpr size_t kTypedTextLimit = 1024;

// All state sits in one value so that ResetInputDevices can clear it by a single assignment. The
// controller handles are plain pointers, which that assignment does not close.
struct Devices {
  bool created = false;
  bool failCreation = false;
  uint8_t keys[256] = {};
  std::deque<MouseEvent> mouse;
  // Each connected controller's own state, by its id (SDL's instance id).
  std::map<int32_t, PadState> pads;
  bool controllersStarted = false;
  // Open SDL handles, owned here and closed by CloseController or ResetInputDevices. An id found
  // in pads but not here belongs to an injected controller.
  std::map<int32_t, SDL_GameController*> controllers;
  std::string typed;
  bool textInput = false;
  std::vector<ScriptEvent> script;
  // Index of the first event not yet delivered. The events before it are done, and those from it
  // on are sorted by time.
  size_t scriptNext = 0;
  int64_t scriptStartMs = 0;
};

// Built on the first call, so the record is ready whenever the first caller needs it, even during
// static initialisation.
Devices& D() {
  static Devices d;
  return d;
}

// Works out the ticks per millisecond first, because multiplying the counter by 1000 could
// overflow. At 1000000000 ticks a second that is 1000000 per millisecond, and a counter of 2500000
// gives 2. The frequency must be at least 1000, or the divisor is zero.
int64_t NowMs() { return PerformanceCounter() / (PerformanceFrequency() / 1000); }

void PushMouse(uint32_t offset, int32_t value) {
  auto& q = D().mouse;
  // Room is made before the push, so the queue never holds more than the limit and the newest
  // event is always kept.
  if (q.size() >= kMouseBufferLimit) q.pop_front();
  q.push_back({offset, value});
}

// Any number other than 1 or 2 gives button 0, so the caller has to check the range first, as
// InjectMouseButton does.
uint32_t ButtonOffset(int button) {
  return button == 1 ? kMouseButton1 : button == 2 ? kMouseButton2 : kMouseButton0;
}

// The names of SDL's controller mappings, in the order of pad::Button and pad::Axis.
constexpr const char* kPadButtonNames[pad::kButtonCount] = {
    "a", "b", "x", "y", "back", "guide", "start", "leftstick", "rightstick",
    "leftshoulder", "rightshoulder", "dpup", "dpdown", "dpleft", "dpright"};
constexpr const char* kPadAxisNames[pad::kAxisCount] = {"leftx", "lefty", "rightx", "righty",
                                                          "lefttrigger", "righttrigger"};

// Exact, case-sensitive match. The index found is also the pad::Button value, and -1 lets
// LoadInputScript report an unknown name.
int PadButtonFromName(const std::string& name) {
  for (int i = 0; i < pad::kButtonCount; ++i)
    if (name == kPadButtonNames[i]) return i;
  return -1;
}

int PadAxisFromName(const std::string& name) {
  for (int i = 0; i < pad::kAxisCount; ++i)
    if (name == kPadAxisNames[i]) return i;
  return -1;
}

// Delivers the whole backlog in one call: with events at 0, 10, 10 and 50, a read at 10 plays
// three. A key pressed at 5 and released at 8 is therefore already up for a first read at 10,
// while a mouse button leaves both its events in the buffer.
void PlayDueScript() {
  Devices& d = D();
  if (d.scriptNext >= d.script.size()) return;
  const int64_t t = NowMs() - d.scriptStartMs;
  while (d.scriptNext < d.script.size() && d.script[d.scriptNext].ms <= t) {
    // The index moves on before the event is delivered. The reference stays good because no Inject
    // function changes the script.
    const ScriptEvent& e = d.script[d.scriptNext++];
    switch (e.kind) {
      case ScriptEvent::KeyDown: InjectKey(static_cast<uint8_t>(e.a), true); break;
      case ScriptEvent::KeyUp: InjectKey(static_cast<uint8_t>(e.a), false); break;
      case ScriptEvent::Move: InjectMouseMove(e.a, e.b); break;
      case ScriptEvent::Wheel: InjectMouseWheel(e.a); break;
      case ScriptEvent::ButtonDown: InjectMouseButton(e.a, true); break;
      case ScriptEvent::ButtonUp: InjectMouseButton(e.a, false); break;
      case ScriptEvent::PadDown: InjectPadButton(0, static_cast<pad::Button>(e.a), true); break;
      case ScriptEvent::PadUp: InjectPadButton(0, static_cast<pad::Button>(e.a), false); break;
      case ScriptEvent::PadAxis: InjectPadAxis(0, static_cast<pad::Axis>(e.a), static_cast<int16_t>(e.b)); break;
      case ScriptEvent::Text: InjectText(e.text); break;
    }
  }
}

// Takes a device index, which can shift as controllers come and go, and files the controller under
// its instance id, which stays the same while it is connected.
void OpenController(int deviceIndex) {
  if (!SDL_IsGameController(deviceIndex)) return;
  const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(deviceIndex);
  // Plugged in before the start, a controller is opened by the start and
  // then announced once more.
  if (id < 0 || D().controllers.count(id)) return;
  SDL_GameController* c = SDL_GameControllerOpen(deviceIndex);
  // A controller that cannot be opened is not recorded, so DrainSdlEvents ignores its later
  // events.
  if (!c) return;
  D().controllers[id] = c;
  D().pads[id] = PadState{};
}

void CloseController(int32_t id) {
  // A removal may name a controller that was never opened here; then there is no handle to close,
  // and the erase below finds nothing to do for an unknown id.
  auto it = D().controllers.find(id);
  if (it != D().controllers.end()) {
    SDL_GameControllerClose(it->second);
    D().controllers.erase(it);
  }
  InjectPadRemoved(id);
}

void StartControllers() {
  Devices& d = D();
  // The keyboard of the game's design is read in the background; so are
  // its controllers (and SDL would otherwise drop their presses while the
  // window is not in front, or has never been, as under a test's driver).
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
    // The keyboard and the mouse work without them.
    std::fprintf(stderr, "quilo: cannot start the game controllers: %s\n", SDL_GetError());
    return;
  }
  // Set only after SDL's subsystem has started, so that ResetInputDevices quits it exactly when it
  // was started here.
  d.controllersStarted = true;
  for (int i = 0; i < SDL_NumJoysticks(); ++i) OpenController(i);
}

// Takes every keyboard, mouse and controller event out of SDL's queue into
// the devices' own state; the window's pump takes only the window range.
void DrainSdlEvents() {
  if (GetBackend() != Backend::Real || !HasWindow()) return;
  // SDL_PeepEvents only looks at what is already queued; without this pump new system events would
  // not show up.
  SDL_PumpEvents();
  SDL_Event ev[64];
  int n;
  // Repeats until nothing is left or SDL reports an error: 100 waiting events come out as 64, then
  // 36, then 0.
  while ((n = SDL_PeepEvents(ev, 64, SDL_GETEVENT, SDL_KEYDOWN, SDL_CONTROLLERDEVICEREMAPPED)) > 0) {
    for (int i = 0; i < n; ++i) {
      const SDL_Event& e = ev[i];
      switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
          const uint8_t code = ScanCodeFromSdl(e.key.keysym.scancode);
          // Code 0 marks a key without a scan code here and must not set keys[0]. SDL's
          // auto-repeat sends further key downs, which merely store 0x80 again.
          if (code) InjectKey(code, e.type == SDL_KEYDOWN);
          break;
        }
        case SDL_TEXTINPUT:
          if (D().textInput) InjectText(e.text.text);
          break;
        case SDL_MOUSEMOTION: {
          // Scaled to the picture as it stands in the window; what a move
          // leaves over carries into the next, so slow moves are not lost.
          static double restX = 0, restY = 0;
          const double k = MouseUnitsPerPixel();
          const double x = e.motion.xrel * k + restX, y = e.motion.yrel * k + restY;
          // The cast cuts towards zero, so both directions behave alike. At 0.4 units a pixel,
          // three moves of one pixel give 0.4, 0.8 and 1.2: the first two send nothing, the third
          // sends 1 and carries about 0.2.
          const int32_t dx = static_cast<int32_t>(x), dy = static_cast<int32_t>(y);
          restX = x - dx;
          restY = y - dy;
          InjectMouseMove(dx, dy);
          break;
        }
        case SDL_MOUSEWHEEL: {
          // With flipped (natural) scrolling SDL reports the opposite sign; the factor turns it
          // back, so a notch means the same under either setting.
          const int32_t dir = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1 : 1;
          InjectMouseWheel(e.wheel.y * dir);
          break;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
          // SDL numbers the middle button 2 and the right one 3, the reverse of the order used
          // here, so each is mapped by name. Side buttons become -1 and are dropped.
          const int b = e.button.button == SDL_BUTTON_LEFT    ? 0
                        : e.button.button == SDL_BUTTON_RIGHT ? 1
                        : e.button.button == SDL_BUTTON_MIDDLE ? 2
                                                               : -1;
          if (b >= 0) InjectMouseButton(b, e.type == SDL_MOUSEBUTTONDOWN);
          break;
        }
        // SDL puts a device index in which when a controller is added, but an instance id when one
        // is removed, as the two functions expect.
        case SDL_CONTROLLERDEVICEADDED: OpenController(e.cdevice.which); break;
        case SDL_CONTROLLERDEVICEREMOVED: CloseController(e.cdevice.which); break;
        // SDL knows more buttons than the 15 kept here, such as paddles; the check against
        // kButtonCount keeps them from indexing past PadState's array.
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
          // Only controllers opened here: an event of one that is gone
          // would bring its state back.
          if (e.cbutton.button < pad::kButtonCount && D().controllers.count(e.cbutton.which))
            InjectPadButton(e.cbutton.which, static_cast<pad::Button>(e.cbutton.button),
                            e.type == SDL_CONTROLLERBUTTONDOWN);
          break;
        case SDL_CONTROLLERAXISMOTION:
          if (e.caxis.axis < pad::kAxisCount && D().controllers.count(e.caxis.which))
            InjectPadAxis(e.caxis.which, static_cast<pad::Axis>(e.caxis.axis), e.caxis.value);
          break;
        default: break;  // raw joystick events: the controllers' are read instead
      }
    }
  }
  // Touch screens and gestures the game does not read: left queued they
  // would fill SDL's queue until it drops the keys too.
  SDL_FlushEvents(SDL_JOYAXISMOTION, SDL_MULTIGESTURE);
}

// The script plays after the real events, so when both set the same key or pad button in one read,
// the script's value stands.
void Update() {
  DrainSdlEvents();
  PlayDueScript();
}

}  // namespace

bool CreateInputDevices() {
  Devices& d = D();
  // A repeated call succeeds without touching SDL again, so the subsystem is not started twice and
  // one quit in ResetInputDevices is enough.
  if (d.created) return true;
  if (d.failCreation) {
    std::fprintf(stderr, "quilo: cannot create the keyboard and mouse devices\n");
    return false;
  }
  if (GetBackend() == Backend::Real) {
    if (!HasWindow()) {
      std::fprintf(stderr, "quilo: cannot create the keyboard and mouse devices: no window\n");
      return false;
    }
    // Relative motion keeps arriving at the screen's edges; the game draws
    // its own pointer from it. Without relative mode the motion events still
    // carry their deltas, so a refusal is no failure.
    SDL_SetRelativeMouseMode(SDL_TRUE);
    // Throws away keys, text and mouse events queued before the devices existed, so the first read
    // does not see them. Controller events have higher type numbers and stay queued.
    SDL_FlushEvents(SDL_KEYDOWN, SDL_MOUSEWHEEL);
    StartControllers();
  }
  // Reached only past the failure returns, so after a failed call the reads still refuse and the
  // caller may try again, for instance once there is a window.
  d.created = true;
  return true;
}

bool InputDevicesCreated() { return D().created; }

// The parameter is really a pointer, so the size is not checked: the caller must provide 256
// bytes.
bool ReadKeyboardState(uint8_t keys[256]) {
  if (!D().created) return false;
  Update();
  std::memcpy(keys, D().keys, 256);
  return true;
}

// The two axes of one move are separate entries and may fall into different reads: after a move of
// 3, -2, a read with max 1 gets the X event and the next read the Y. A max of 0 writes nothing but
// still takes in new input.
int ReadMouseEvents(MouseEvent* out, int max) {
  if (!D().created) return -1;
  Update();
  auto& q = D().mouse;
  int n = 0;
  while (n < max && !q.empty()) {
    out[n++] = q.front();
    q.pop_front();
  }
  return n;
}

bool ReadPadState(PadState& out) {
  if (!D().created) return false;
  Update();
  // Starts with everything released and centred, which is also the answer, with true, when no
  // controller is connected. Of axis values 12000 and -20000 the second wins with its sign kept;
  // at equal distance the lower id stays, since the comparison is strict.
  PadState merged;
  for (const auto& [id, p] : D().pads) {
    for (int b = 0; b < pad::kButtonCount; ++b) merged.buttons[b] = merged.buttons[b] || p.buttons[b];
    for (int a = 0; a < pad::kAxisCount; ++a) {
      // In 32 bits: -32768 has no 16-bit magnitude.
      if (std::abs(int32_t{p.axes[a]}) > std::abs(int32_t{merged.axes[a]})) merged.axes[a] = p.axes[a];
    }
  }
  out = merged;
  return true;
}

// Keeps only the latest state, with no record of changes: a press and release between two reads
// leave no trace. Any uint8_t is a valid index into the 256 keys.
void InjectKey(uint8_t code, bool down) { D().keys[code] = down ? 0x80 : 0; }

void InjectPadButton(int32_t id, pad::Button button, bool down) {
  // Checked before pads[id] is touched, because that lookup would create a pad even for a refused
  // button.
  if (button >= pad::kButtonCount) return;
  D().pads[id].buttons[button] = down;
}

void InjectPadAxis(int32_t id, pad::Axis axis, int16_t value) {
  if (axis >= pad::kAxisCount) return;
  D().pads[id].axes[axis] = value;
}

void InjectPadRemoved(int32_t id) { D().pads.erase(id); }

void InjectText(const std::string& utf8) {
  std::string& t = D().typed;
  // A piece is taken whole or not at all, so the limit never cuts a UTF-8 character in two. With
  // 1020 bytes held, a piece of 5 is dropped and one of 4 still fits.
  if (t.size() + utf8.size() <= kTypedTextLimit) t += utf8;
}

void SetTextInput(bool on) {
  Devices& d = D();
  // Asking for the state already set must return here, or the clear below would lose text typed
  // but not yet read.
  if (d.textInput == on) return;
  d.textInput = on;
  // Cleared when switching on as well, so a new entry starts without leftovers.
  d.typed.clear();
  if (GetBackend() == Backend::Real && HasWindow()) {
    if (on) SDL_StartTextInput();
    else SDL_StopTextInput();
  }
}

bool TextInputOn() { return D().textInput; }

std::string TakeTypedText() {
  if (!D().created) return "";
  Update();
  std::string t;
  // The swap hands over the text and empties the store in one step, so each character is returned
  // at most once, and text thrown away below does not come back later.
  t.swap(D().typed);
  // Typed while nobody asked for text (a script's, in a match): not for later.
  if (!D().textInput) t.clear();
  return t;
}

std::string KeyNameOf(uint8_t code) {
  // Without this, 0 would match every SDL key that ScanCodeFromSdl does not know, and the first
  // one with a name would be returned.
  if (code == 0) return "";
  // Searches the table backwards by trying each SDL scancode in turn. Where two share a code, as
  // backslash and the ISO hash key share 43, the lower SDL number with a name wins.
  for (int s = 0; s < SDL_NUM_SCANCODES; ++s) {
    if (ScanCodeFromSdl(s) != code) continue;
    const char* name = SDL_GetScancodeName(static_cast<SDL_Scancode>(s));
    if (name && name[0]) return name;
  }
  return "";
}

void InjectMouseMove(int32_t dx, int32_t dy) {
  // An axis that did not move queues nothing, so moves smaller than one unit take no room in the
  // buffer. X goes in before Y.
  if (dx) PushMouse(kMouseX, dx);
  if (dy) PushMouse(kMouseY, dy);
}

// One notch reports 120, as wheel mice have since the first.
void InjectMouseWheel(int32_t dz) {
  if (dz) PushMouse(kMouseZ, dz * 120);
}

void InjectMouseButton(int button, bool down) {
  // Must come before ButtonOffset, which would report any other number as button 0.
  if (button < 0 || button > 2) return;
  PushMouse(ButtonOffset(button), down ? 0x80 : 0);
}

bool LoadInputScript(const std::string& text, std::string* error) {
  // Lines are gathered here and reach the devices only after the last one has parsed, so an error
  // leaves the running script as it was.
  std::vector<ScriptEvent> events;
  std::istringstream in(text);
  std::string line;
  int lineNo = 0;
  auto fail = [&](const std::string& why) {
    if (error) *error = "line " + std::to_string(lineNo) + ": " + why + ": " + line;
    return false;
  };
  while (std::getline(in, line)) {
    ++lineNo;
    // Without a '#', find returns npos and the whole line is kept. The cut comes before the device
    // is known, so typed text ends at a '#' too.
    std::string body = line.substr(0, line.find('#'));
    std::istringstream ls(body);
    // Numbers are read the same way whatever the program's global locale says about digit
    // grouping.
    ls.imbue(std::locale::classic());
    ScriptEvent e;
    std::string device, what;
    if (!(ls >> e.ms)) {
      std::string rest;
      // A failed read of the time means either an empty line or a word that is no number. The
      // first stream is in its failed state by now, so a fresh one looks for any word.
      std::istringstream probe(body);
      if (probe >> rest) return fail("expected a time in milliseconds");
      continue;  // blank or comment line
    }
    if (e.ms < 0) return fail("negative time");
    if (!(ls >> device)) return fail("expected key, mouse, pad or text");
    if (device == "text") {
      // The rest of the line after one blank, blanks and all.
      std::string rest;
      std::getline(ls, rest);
      // The shortest valid rest is one blank and one character. After "5 text" followed by two
      // blanks and "hi", the first blank is the separator and the second is typed.
      if (rest.empty() || rest[0] != ' ' || rest.size() < 2) return fail("expected the characters typed");
      e.kind = ScriptEvent::Text;
      e.text = rest.substr(1);
      events.push_back(e);
      continue;
    }
    if (device == "key") {
      // Read as an int because extracting into a uint8_t takes a single character: "28" would give
      // the code of '2'.
      int code = 0;
      if (!(ls >> what >> code) || code < 0 || code > 255) return fail("expected down|up <0..255>");
      if (what == "down") e.kind = ScriptEvent::KeyDown;
      else if (what == "up") e.kind = ScriptEvent::KeyUp;
      else return fail("expected down or up");
      e.a = code;
    } else if (device == "mouse") {
      if (!(ls >> what)) return fail("expected move, wheel or button");
      if (what == "move") {
        if (!(ls >> e.a >> e.b)) return fail("expected <dx> <dy>");
        e.kind = ScriptEvent::Move;
      } else if (what == "wheel") {
        if (!(ls >> e.a)) return fail("expected <dz>");
        e.kind = ScriptEvent::Wheel;
      } else if (what == "button") {
        std::string state;
        if (!(ls >> e.a >> state) || e.a < 0 || e.a > 2) return fail("expected <0..2> down|up");
        if (state == "down") e.kind = ScriptEvent::ButtonDown;
        else if (state == "up") e.kind = ScriptEvent::ButtonUp;
        else return fail("expected down or up");
      } else {
        return fail("expected move, wheel or button");
      }
    } else if (device == "pad") {
      if (!(ls >> what)) return fail("expected button or axis");
      std::string name;
      if (what == "button") {
        std::string state;
        if (!(ls >> name >> state)) return fail("expected <name> down|up");
        e.a = PadButtonFromName(name);
        if (e.a < 0) return fail("unknown button " + name);
        if (state == "down") e.kind = ScriptEvent::PadDown;
        else if (state == "up") e.kind = ScriptEvent::PadUp;
        else return fail("expected down or up");
      } else if (what == "axis") {
        // The range check lets PlayDueScript narrow the value to 16 bits unchanged; 40000 would
        // otherwise turn into -25536.
        if (!(ls >> name >> e.b) || e.b < -32768 || e.b > 32767) return fail("expected <name> <-32768..32767>");
        e.a = PadAxisFromName(name);
        if (e.a < 0) return fail("unknown axis " + name);
        e.kind = ScriptEvent::PadAxis;
      } else {
        return fail("expected button or axis");
      }
    } else {
      return fail("expected key, mouse or pad");
    }
    std::string extra;
    // Leftover words are refused, so "10 key down 28 30" is an error and not a press of 28 alone.
    // Text lines never get here, as their whole rest is typed.
    if (ls >> extra) return fail("unexpected text at the end");
    events.push_back(e);
  }
  // PlayDueScript stops at the first event not yet due, so it needs them in time order: a 50
  // placed before a 10 would hold the 10 back until 50.
  std::stable_sort(events.begin(), events.end(),
                   [](const ScriptEvent& a, const ScriptEvent& b) { return a.ms < b.ms; });
  Devices& d = D();
  // The old script's undelivered events are gone, but keys and buttons it pressed stay down until
  // something releases them.
  d.script = std::move(events);
  d.scriptNext = 0;
  // Time zero is the moment of loading, not of creating the devices, so events may already be due
  // at the first read.
  d.scriptStartMs = NowMs();
  return true;
}

bool LoadInputScriptFile(const std::string& path, std::string* error) {
  std::string text;
  if (!ReadWholeFile(path, text)) {
    if (error) *error = "cannot read " + path;
    return false;
  }
  return LoadInputScript(text, error);
}

// Cannot wrap below zero: scriptNext grows only while it is less than the size, and goes back to 0
// whenever the script is replaced.
size_t PendingScriptEvents() { return D().script.size() - D().scriptNext; }

void ResetInputDevices(bool failCreation) {
  Devices& d = D();
  // Handles are closed while their subsystem still runs, and both steps come before the assignment
  // that forgets the pointers and the flag.
  for (auto& [id, c] : d.controllers) SDL_GameControllerClose(c);
  if (d.controllersStarted) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  d = Devices{};
  // Set after the assignment, which would have cleared it. It stays in force for every creation
  // attempt until the next reset.
  d.failCreation = failCreation;
}

// Maps key positions, not the letters a layout prints on them, so the key right of Tab is 16 on
// any keyboard. Every listed key gives a code from 1 to 255, which leaves 0 free to mean none.
uint8_t ScanCodeFromSdl(int s) {
  switch (s) {
    case SDL_SCANCODE_ESCAPE: return 1;
    case SDL_SCANCODE_1: return 2;
    case SDL_SCANCODE_2: return 3;
    case SDL_SCANCODE_3: return 4;
    case SDL_SCANCODE_4: return 5;
    case SDL_SCANCODE_5: return 6;
    case SDL_SCANCODE_6: return 7;
    case SDL_SCANCODE_7: return 8;
    case SDL_SCANCODE_8: return 9;
    case SDL_SCANCODE_9: return 10;
    case SDL_SCANCODE_0: return 11;
    case SDL_SCANCODE_MINUS: return 12;
    case SDL_SCANCODE_EQUALS: return 13;
    case SDL_SCANCODE_BACKSPACE: return 14;
    case SDL_SCANCODE_TAB: return 15;
    case SDL_SCANCODE_Q: return 16;
    case SDL_SCANCODE_W: return 17;
    case SDL_SCANCODE_E: return 18;
    case SDL_SCANCODE_R: return 19;
    case SDL_SCANCODE_T: return 20;
    case SDL_SCANCODE_Y: return 21;
    case SDL_SCANCODE_U: return 22;
    case SDL_SCANCODE_I: return 23;
    case SDL_SCANCODE_O: return 24;
    case SDL_SCANCODE_P: return 25;
    case SDL_SCANCODE_LEFTBRACKET: return 26;
    case SDL_SCANCODE_RIGHTBRACKET: return 27;
    case SDL_SCANCODE_RETURN: return 28;
    case SDL_SCANCODE_LCTRL: return 29;
    case SDL_SCANCODE_A: return 30;
    case SDL_SCANCODE_S: return 31;
    case SDL_SCANCODE_D: return 32;
    case SDL_SCANCODE_F: return 33;
    case SDL_SCANCODE_G: return 34;
    case SDL_SCANCODE_H: return 35;
    case SDL_SCANCODE_J: return 36;
    case SDL_SCANCODE_K: return 37;
    case SDL_SCANCODE_L: return 38;
    case SDL_SCANCODE_SEMICOLON: return 39;
    case SDL_SCANCODE_APOSTROPHE: return 40;
    case SDL_SCANCODE_GRAVE: return 41;
    case SDL_SCANCODE_LSHIFT: return 42;
    case SDL_SCANCODE_BACKSLASH: return 43;
    case SDL_SCANCODE_NONUSHASH: return 43;  // the same key position on ISO boards
    case SDL_SCANCODE_Z: return 44;
    case SDL_SCANCODE_X: return 45;
    case SDL_SCANCODE_C: return 46;
    case SDL_SCANCODE_V: return 47;
    case SDL_SCANCODE_B: return 48;
    case SDL_SCANCODE_N: return 49;
    case SDL_SCANCODE_M: return 50;
    case SDL_SCANCODE_COMMA: return 51;
    case SDL_SCANCODE_PERIOD: return 52;
    case SDL_SCANCODE_SLASH: return 53;
    case SDL_SCANCODE_RSHIFT: return 54;
    case SDL_SCANCODE_KP_MULTIPLY: return 55;
    case SDL_SCANCODE_LALT: return 56;
    case SDL_SCANCODE_SPACE: return 57;
    case SDL_SCANCODE_CAPSLOCK: return 58;
    case SDL_SCANCODE_F1: return 59;
    case SDL_SCANCODE_F2: return 60;
    case SDL_SCANCODE_F3: return 61;
    case SDL_SCANCODE_F4: return 62;
    case SDL_SCANCODE_F5: return 63;
    case SDL_SCANCODE_F6: return 64;
    case SDL_SCANCODE_F7: return 65;
    case SDL_SCANCODE_F8: return 66;
    case SDL_SCANCODE_F9: return 67;
    case SDL_SCANCODE_F10: return 68;
    case SDL_SCANCODE_NUMLOCKCLEAR: return 69;
    case SDL_SCANCODE_SCROLLLOCK: return 70;
    case SDL_SCANCODE_KP_7: return 71;
    case SDL_SCANCODE_KP_8: return 72;
    case SDL_SCANCODE_KP_9: return 73;
    case SDL_SCANCODE_KP_MINUS: return 74;
    case SDL_SCANCODE_KP_4: return 75;
    case SDL_SCANCODE_KP_5: return 76;
    case SDL_SCANCODE_KP_6: return 77;
    case SDL_SCANCODE_KP_PLUS: return 78;
    case SDL_SCANCODE_KP_1: return 79;
    case SDL_SCANCODE_KP_2: return 80;
    case SDL_SCANCODE_KP_3: return 81;
    case SDL_SCANCODE_KP_0: return 82;
    case SDL_SCANCODE_KP_PERIOD: return 83;
    case SDL_SCANCODE_NONUSBACKSLASH: return 86;
    case SDL_SCANCODE_F11: return 87;
    case SDL_SCANCODE_F12: return 88;
    // From here on come the extended keys, which carry 128 on top of a base code: keypad Enter is
    // Return's 28 + 128 = 156, and the up arrow is keypad 8's 72 + 128 = 200.
    case SDL_SCANCODE_KP_ENTER: return 156;
    case SDL_SCANCODE_RCTRL: return 157;
    case SDL_SCANCODE_KP_DIVIDE: return 181;
    case SDL_SCANCODE_PRINTSCREEN: return 183;
    case SDL_SCANCODE_RALT: return 184;
    case SDL_SCANCODE_PAUSE: return 197;
    case SDL_SCANCODE_HOME: return 199;
    case SDL_SCANCODE_UP: return 200;
    case SDL_SCANCODE_PAGEUP: return 201;
    case SDL_SCANCODE_LEFT: return 203;
    case SDL_SCANCODE_RIGHT: return 205;
    case SDL_SCANCODE_END: return 207;
    case SDL_SCANCODE_DOWN: return 208;
    case SDL_SCANCODE_PAGEDOWN: return 209;
    case SDL_SCANCODE_INSERT: return 210;
    case SDL_SCANCODE_DELETE: return 211;
    case SDL_SCANCODE_LGUI: return 219;
    case SDL_SCANCODE_RGUI: return 220;
    case SDL_SCANCODE_APPLICATION: return 221;
    default: return 0;
  }
}

}  // namespace platform
