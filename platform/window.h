#pragma once
// The one application window and its message pump.
//
// Real backend: an SDL2 window. Headless backend: no window at all; messages
// come only from PostMessage/PostQuitMessage, so tests and the headless runner
// can drive the loop exactly.
#include <cstdint>

namespace platform {

enum class Backend { Real, Headless };

// Chosen once, before the window is created.
void SetBackend(Backend b);
Backend GetBackend();
inline bool IsHeadless() { return GetBackend() == Backend::Headless; }

enum class MessageKind : uint8_t { Quit, Close, Other };

struct Message {
  MessageKind kind = MessageKind::Other;
  uint32_t wParam = 0;  // the exit code for Quit
};

// Creates the window (client area w x h, cursor hidden over it). On failure
// prints one line on standard error and returns false. Headless: always true.
bool CreateMainWindow(const char* title, int width, int height);
bool HasWindow();
void DestroyMainWindow();

// Desktop full screen (the back buffer scaled to the whole screen, its
// shape kept) or back to the window's own size. Headless: only remembered,
// so that a run can tell what was asked.
void SetFullScreen(bool on);
bool IsFullScreen();

// The window's own size (kept for when full screen ends); the window may
// also be resized by dragging its edges, and the picture is then scaled to
// fit with black bars. Headless: only remembered.
void SetWindowSize(int width, int height);
void GetWindowSize(int& width, int& height);
// The desktop's size, or 0 x 0 when unknown (headless: 1920 x 1080).
void GetDesktopSize(int& width, int& height);

// Takes at most one message without waiting. Keyboard and mouse events are
// not messages: they stay queued for the input devices.
bool PeekMessage(Message& out);

// Queue a message for the pump (in either backend).
void PostMessage(const Message& m);
void PostQuitMessage(uint32_t code);

// Where a picture of `pictureW` x `pictureH` stands in a window of `windowW`
// x `windowH`: as large as fits with its shape kept, centred, black bars
// on the two other sides.
struct PictureRect {
  int x = 0, y = 0, w = 0, h = 0;
};
PictureRect FitPicture(int windowW, int windowH, int pictureW, int pictureH);
// Window pixels of relative mouse motion per unit of the game's cursor: 1
// in the 800 x 600 window, so the pointer keeps its feel; in a window
// resized or full screen, the cursor crosses the picture as the hand crosses
// the window.
double MouseUnitsPerPixel();

// The SDL window handle for the render and input devices (null headless).
void* NativeWindow();

}  // namespace platform
