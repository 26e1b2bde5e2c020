// SDL 2 loaded when it is first called, for the programs that mostly never
// call it: a headless match, the host and the trainer draw nothing and play
// nothing, yet linking SDL maps some forty libraries (the window systems,
// the sound servers) and runs their start-up at every launch, about 10 ms:
// a tenth of a whole headless match. Each function the platform calls is
// defined here with SDL's own signature (the compiler holds it to SDL's
// header) and hands on to the library's, found on the first call. A
// function the platform calls that is missing here is linked from SDL
// directly, which brings the whole library back at start-up: the test
// SdlLoadedOnlyToDraw says so.
//
// The game itself links SDL directly (the window is its first act, and the
// frame-rate bench preloads a wrapper around SDL's presentation, which only
// a direct link lets in). Linking this file instead is chosen per program
// (the QUILO_SDL_ON_DEMAND target property, platform/CMakeLists.txt).
#include <SDL.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

namespace {

// SDL 2's library name: the same for every 2.x release.
constexpr const char* kLibrary = "libSDL2-2.0.so.0";

void* Library() {
  static void* const handle = [] {
    void* h = dlopen(kLibrary, RTLD_NOW | RTLD_GLOBAL);
    if (h == nullptr) {
      // As the dynamic loader would have at start-up, only later.
      std::fprintf(stderr, "quilo: %s could not be loaded: %s\n", kLibrary, dlerror());
      std::_Exit(127);
    }
    return h;
  }();
  return handle;
}

template <typename F>
F* Find(const char* name) {
  void* p = dlsym(Library(), name);
  if (p == nullptr) {
    std::fprintf(stderr, "quilo: %s has no %s\n", kLibrary, name);
    std::_Exit(127);
  }
  return reinterpret_cast<F*>(p);
}

}  // namespace

#define QUILO_SDL(ret, name, params, args)                 \
  extern "C" ret SDLCALL name params {                     \
    static decltype(name)* const real = Find<decltype(name)>(#name); \
    return real args;                                      \
  }

QUILO_SDL(void, SDL_CloseAudioDevice, (SDL_AudioDeviceID dev), (dev))
QUILO_SDL(SDL_Renderer*, SDL_CreateRenderer, (SDL_Window* w, int index, Uint32 flags), (w, index, flags))
QUILO_SDL(SDL_Texture*, SDL_CreateTexture, (SDL_Renderer* r, Uint32 format, int access, int w, int h),
          (r, format, access, w, h))
QUILO_SDL(SDL_Window*, SDL_CreateWindow, (const char* title, int x, int y, int w, int h, Uint32 flags),
          (title, x, y, w, h, flags))
QUILO_SDL(void, SDL_DestroyRenderer, (SDL_Renderer* r), (r))
QUILO_SDL(void, SDL_DestroyTexture, (SDL_Texture* t), (t))
QUILO_SDL(void, SDL_DestroyWindow, (SDL_Window* w), (w))
QUILO_SDL(void, SDL_FlushEvent, (Uint32 type), (type))
QUILO_SDL(void, SDL_FlushEvents, (Uint32 minType, Uint32 maxType), (minType, maxType))
QUILO_SDL(void, SDL_GameControllerClose, (SDL_GameController* c), (c))
QUILO_SDL(SDL_GameController*, SDL_GameControllerOpen, (int index), (index))
QUILO_SDL(int, SDL_GetCurrentDisplayMode, (int display, SDL_DisplayMode* mode), (display, mode))
QUILO_SDL(const char*, SDL_GetCurrentVideoDriver, (void), ())
QUILO_SDL(int, SDL_GetDesktopDisplayMode, (int display, SDL_DisplayMode* mode), (display, mode))
QUILO_SDL(const char*, SDL_GetError, (void), ())
QUILO_SDL(SDL_Texture*, SDL_GetRenderTarget, (SDL_Renderer* r), (r))
QUILO_SDL(int, SDL_GetRendererOutputSize, (SDL_Renderer* r, int* w, int* h), (r, w, h))
QUILO_SDL(const char*, SDL_GetScancodeName, (SDL_Scancode code), (code))
QUILO_SDL(int, SDL_GetWindowDisplayIndex, (SDL_Window* w), (w))
QUILO_SDL(Uint32, SDL_GetWindowFlags, (SDL_Window* w), (w))
QUILO_SDL(void, SDL_GetWindowSize, (SDL_Window* win, int* w, int* h), (win, w, h))
QUILO_SDL(int, SDL_InitSubSystem, (Uint32 flags), (flags))
QUILO_SDL(SDL_bool, SDL_IsGameController, (int index), (index))
QUILO_SDL(int, SDL_JoystickAttachVirtual, (SDL_JoystickType type, int axes, int buttons, int hats),
          (type, axes, buttons, hats))
QUILO_SDL(void, SDL_JoystickClose, (SDL_Joystick* j), (j))
QUILO_SDL(int, SDL_JoystickDetachVirtual, (int index), (index))
QUILO_SDL(SDL_JoystickID, SDL_JoystickGetDeviceInstanceID, (int index), (index))
QUILO_SDL(SDL_Joystick*, SDL_JoystickOpen, (int index), (index))
QUILO_SDL(int, SDL_JoystickSetVirtualAxis, (SDL_Joystick* j, int axis, Sint16 value), (j, axis, value))
QUILO_SDL(int, SDL_JoystickSetVirtualButton, (SDL_Joystick* j, int button, Uint8 value), (j, button, value))
QUILO_SDL(int, SDL_LockTexture, (SDL_Texture* t, const SDL_Rect* rect, void** pixels, int* pitch),
          (t, rect, pixels, pitch))
QUILO_SDL(int, SDL_NumJoysticks, (void), ())
QUILO_SDL(SDL_AudioDeviceID, SDL_OpenAudioDevice,
          (const char* device, int capture, const SDL_AudioSpec* desired, SDL_AudioSpec* obtained, int changes),
          (device, capture, desired, obtained, changes))
QUILO_SDL(void, SDL_PauseAudioDevice, (SDL_AudioDeviceID dev, int pause), (dev, pause))
QUILO_SDL(int, SDL_PeepEvents, (SDL_Event* events, int count, SDL_eventaction action, Uint32 minType, Uint32 maxType),
          (events, count, action, minType, maxType))
QUILO_SDL(void, SDL_PumpEvents, (void), ())
QUILO_SDL(int, SDL_PushEvent, (SDL_Event* event), (event))
QUILO_SDL(void, SDL_QuitSubSystem, (Uint32 flags), (flags))
QUILO_SDL(int, SDL_RenderClear, (SDL_Renderer* r), (r))
QUILO_SDL(int, SDL_RenderCopy, (SDL_Renderer* r, SDL_Texture* t, const SDL_Rect* src, const SDL_Rect* dst),
          (r, t, src, dst))
QUILO_SDL(int, SDL_RenderFillRect, (SDL_Renderer* r, const SDL_Rect* rect), (r, rect))
QUILO_SDL(int, SDL_RenderGeometry,
          (SDL_Renderer* r, SDL_Texture* t, const SDL_Vertex* vertices, int count, const int* indices, int indexCount),
          (r, t, vertices, count, indices, indexCount))
QUILO_SDL(void, SDL_RenderGetScale, (SDL_Renderer* r, float* sx, float* sy), (r, sx, sy))
QUILO_SDL(void, SDL_RenderPresent, (SDL_Renderer* r), (r))
QUILO_SDL(int, SDL_RenderReadPixels, (SDL_Renderer* r, const SDL_Rect* rect, Uint32 format, void* pixels, int pitch),
          (r, rect, format, pixels, pitch))
QUILO_SDL(int, SDL_RenderSetLogicalSize, (SDL_Renderer* r, int w, int h), (r, w, h))
QUILO_SDL(int, SDL_RenderSetScale, (SDL_Renderer* r, float sx, float sy), (r, sx, sy))
QUILO_SDL(SDL_bool, SDL_SetHint, (const char* name, const char* value), (name, value))
QUILO_SDL(int, SDL_SetRelativeMouseMode, (SDL_bool enabled), (enabled))
QUILO_SDL(int, SDL_SetRenderDrawBlendMode, (SDL_Renderer* r, SDL_BlendMode mode), (r, mode))
QUILO_SDL(int, SDL_SetRenderDrawColor, (SDL_Renderer* r, Uint8 red, Uint8 green, Uint8 blue, Uint8 alpha),
          (r, red, green, blue, alpha))
QUILO_SDL(int, SDL_SetRenderTarget, (SDL_Renderer* r, SDL_Texture* t), (r, t))
QUILO_SDL(int, SDL_SetTextureBlendMode, (SDL_Texture* t, SDL_BlendMode mode), (t, mode))
QUILO_SDL(int, SDL_SetTextureScaleMode, (SDL_Texture* t, SDL_ScaleMode mode), (t, mode))
QUILO_SDL(int, SDL_SetWindowFullscreen, (SDL_Window* w, Uint32 flags), (w, flags))
QUILO_SDL(void, SDL_SetWindowSize, (SDL_Window* win, int w, int h), (win, w, h))
QUILO_SDL(int, SDL_ShowCursor, (int toggle), (toggle))
QUILO_SDL(void, SDL_StartTextInput, (void), ())
QUILO_SDL(void, SDL_StopTextInput, (void), ())
QUILO_SDL(void, SDL_UnlockTexture, (SDL_Texture* t), (t))
QUILO_SDL(int, SDL_UpdateTexture, (SDL_Texture* t, const SDL_Rect* rect, const void* pixels, int pitch),
          (t, rect, pixels, pitch))
QUILO_SDL(char*, SDL_getenv, (const char* name), (name))
