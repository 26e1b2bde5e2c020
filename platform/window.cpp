#include "platform/window.h"

#include <SDL.h>

#include <cstdio>
#include <cstring>
#include <deque>

#include "platform/render.h"

namespace platform {
namespace {

Backend g_backend = Backend::Real;
SDL_Window* g_window = nullptr;
int g_windowWidth = 0;
int g_windowHeight = 0;
bool g_headlessFullScreen = false;
std::deque<Message> g_posted;

}  // namespace

void SetBackend(Backend b) { g_backend = b; }
Backend GetBackend() { return g_backend; }

bool CreateMainWindow(const char* title, int width, int height) {
  g_windowWidth = width;
  g_windowHeight = height;
  g_headlessFullScreen = false;
  if (g_backend == Backend::Headless) return true;
  // With no display SDL falls back to a driver that shows nothing: the game
  // would run unseen at full speed. Such a driver is only ever used when it
  // is asked for by name (the tools and the tests do).
  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
  const bool driverAsked = asked && *asked;
  if (!driverAsked && !SDL_getenv("DISPLAY") && !SDL_getenv("WAYLAND_DISPLAY")) {
    std::fprintf(stderr, "quilo: no display to open the window on (DISPLAY and WAYLAND_DISPLAY are not set)\n");
    return false;
  }
  // An X display alone: probing for Wayland as well would only add its
  // complaints to our one line when the display cannot be opened.
  if (!driverAsked && !SDL_getenv("WAYLAND_DISPLAY")) SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    std::fprintf(stderr, "quilo: cannot open a window on the display %s: %s\n",
                 SDL_getenv("DISPLAY") ? SDL_getenv("DISPLAY") : "", SDL_GetError());
    return false;
  }
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!driverAsked && driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) {
    std::fprintf(stderr, "quilo: cannot open the display %s: no window can be shown\n",
                 SDL_getenv("DISPLAY") ? SDL_getenv("DISPLAY") : SDL_getenv("WAYLAND_DISPLAY"));
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    return false;
  }
  // Made for OpenGL from the start: the renderer draws with it, and given
  // another window it destroys that one and shows a new one in its place.
  // A close sent to the first window in between (a player's, or a test's
  // that found it at once) would then be lost.
  const Uint32 flags = SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE;
  g_window = SDL_CreateWindow(title, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height,
                              flags | SDL_WINDOW_OPENGL);
  // Without OpenGL nothing draws, but the window is still the game's.
  if (!g_window)
    g_window = SDL_CreateWindow(title, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height, flags);
  if (!g_window) {
    std::fprintf(stderr, "quilo: cannot create the window: %s\n", SDL_GetError());
    return false;
  }
  // The game draws its own pointer; the system's stays hidden over the window.
  SDL_ShowCursor(SDL_DISABLE);
  return true;
}

bool HasWindow() { return g_window != nullptr; }

void DestroyMainWindow() {
  if (g_window) {
    ReleaseWindowRenderDevice();
    SDL_DestroyWindow(g_window);
    g_window = nullptr;
  }
}

void* NativeWindow() { return g_window; }

void SetFullScreen(bool on) {
  if (g_backend == Backend::Headless) {
    g_headlessFullScreen = on;
    return;
  }
  if (!g_window) return;
  SDL_SetWindowFullscreen(g_window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  // Without a window manager to restore it (and under SDL's own test
  // drivers) the window would keep the screen's size.
  if (!on) SDL_SetWindowSize(g_window, g_windowWidth, g_windowHeight);
}

void SetWindowSize(int width, int height) {
  if (width <= 0 || height <= 0) return;
  g_windowWidth = width;
  g_windowHeight = height;
  if (g_backend == Backend::Headless || !g_window) return;
  if (!(SDL_GetWindowFlags(g_window) & SDL_WINDOW_FULLSCREEN)) SDL_SetWindowSize(g_window, width, height);
}

void GetWindowSize(int& width, int& height) {
  width = g_windowWidth;
  height = g_windowHeight;
  if (g_window && !(SDL_GetWindowFlags(g_window) & SDL_WINDOW_FULLSCREEN)) SDL_GetWindowSize(g_window, &width, &height);
}

void GetDesktopSize(int& width, int& height) {
  width = height = 0;
  if (g_backend == Backend::Headless) {
    width = 1920;
    height = 1080;
    return;
  }
  SDL_DisplayMode mode;
  const int display = g_window ? SDL_GetWindowDisplayIndex(g_window) : 0;
  if (SDL_GetDesktopDisplayMode(display < 0 ? 0 : display, &mode) == 0) {
    width = mode.w;
    height = mode.h;
  }
}

PictureRect FitPicture(int ow, int oh, int bw, int bh) {
  PictureRect r{0, 0, ow, oh};
  if (ow <= 0 || oh <= 0 || bw <= 0 || bh <= 0) return r;
  if (static_cast<int64_t>(ow) * bh > static_cast<int64_t>(oh) * bw) {
    r.w = static_cast<int>(static_cast<int64_t>(oh) * bw / bh);
    r.x = (ow - r.w) / 2;
  } else {
    r.h = static_cast<int>(static_cast<int64_t>(ow) * bh / bw);
    r.y = (oh - r.h) / 2;
  }
  return r;
}

double MouseUnitsPerPixel() {
  if (g_backend == Backend::Headless || !g_window) return 1.0;
  int w = 0, h = 0;
  SDL_GetWindowSize(g_window, &w, &h);
  // The picture's shape is the first window's, 4:3.
  const PictureRect r = FitPicture(w, h, 800, 600);
  return r.w > 0 ? 800.0 / r.w : 1.0;
}

bool IsFullScreen() {
  if (g_backend == Backend::Headless) return g_headlessFullScreen;
  return g_window && (SDL_GetWindowFlags(g_window) & SDL_WINDOW_FULLSCREEN) != 0;
}

void PostMessage(const Message& m) { g_posted.push_back(m); }

void PostQuitMessage(uint32_t code) { PostMessage({MessageKind::Quit, code}); }

bool PeekMessage(Message& out) {
  if (!g_posted.empty()) {
    out = g_posted.front();
    g_posted.pop_front();
    return true;
  }
  if (g_backend == Backend::Headless || !g_window) return false;

  SDL_PumpEvents();
  // Nothing of the game reads clipboard, drop, audio-device or render
  // events; left queued they would slowly fill SDL's queue.
  SDL_FlushEvents(SDL_CLIPBOARDUPDATE, SDL_LASTEVENT);
  SDL_Event e;
  // Only the application and window range: keys and mouse belong to input.
  if (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_SYSWMEVENT) <= 0) return false;
  if (e.type == SDL_QUIT) {
    out = {MessageKind::Quit, 0};
  } else if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE) {
    // The close button: the window goes, and the quit follows as its own
    // message on a later pass, as a destroyed window posts it.
    out = {MessageKind::Close, 0};
    DestroyMainWindow();
    PostQuitMessage(0);
    // SDL also queues its own quit for the last window; one is enough.
    SDL_FlushEvent(SDL_QUIT);
  } else {
    out = {MessageKind::Other, 0};
  }
  return true;
}

}  // namespace platform
