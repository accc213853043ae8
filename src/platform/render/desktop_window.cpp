/*
 * Creates an SDL window with its OpenGL context, pumps events to registered listeners, and answers
 * size and fullscreen questions. Open works in steps on a half-built object, so a failure at any
 * step just returns and lets the destructor release what exists. Size and fullscreen state are
 * asked of SDL on each call instead of being cached, so changes made by the user show up without
 * bookkeeping. PollEvents handles close requests and the fullscreen keys itself before passing
 * events on.
 */
#include "platform/render/desktop_window.h"

#include <algorithm>
#include <cstdlib>

#include <SDL.h>
#include <epoxy/gl.h>

namespace rd {
namespace {

bool Fail(std::string* error, std::string why) {
  if (error) *error = std::move(why);
  return false;
}

SDL_Window* AsWindow(void* p) { return static_cast<SDL_Window*>(p); }

}  // namespace

// A variable that is set but empty counts as absent.
bool DisplayAvailable() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}) {
    const char* v = std::getenv(name);
    if (v && *v) return true;
  }
  return false;
}

std::unique_ptr<DesktopWindow> DesktopWindow::Open(const WindowSettings& settings, std::string* error) {
  // On failure here no object exists yet, so the destructor's SDL_QuitSubSystem does not run
  // without a matching successful init.
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    Fail(error, std::string("cannot start SDL video: ") + SDL_GetError());
    return nullptr;
  }
  std::unique_ptr<DesktopWindow> w(new DesktopWindow());
  // From here the destructor undoes whatever part was done.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG);
  // SDL picks the window's pixel format from these attributes, so they have to be set before
  // SDL_CreateWindow.
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);

  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
  flags |= settings.visible ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN;
  if (settings.resizable) flags |= SDL_WINDOW_RESIZABLE;
  if (settings.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  w->fullscreenKeys_ = settings.fullscreenKeys;
  w->window_ = SDL_CreateWindow(settings.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                std::max(1, settings.width), std::max(1, settings.height), flags);
  if (!w->window_) {
    Fail(error, std::string("cannot open a window: ") + SDL_GetError());
    return nullptr;
  }
  w->context_ = SDL_GL_CreateContext(AsWindow(w->window_));
  if (!w->context_) {
    Fail(error, std::string("cannot create an OpenGL 3.3 core context: ") + SDL_GetError());
    return nullptr;
  }
  if (SDL_GL_MakeCurrent(AsWindow(w->window_), w->context_) != 0) {
    Fail(error, std::string("cannot make the OpenGL context current: ") + SDL_GetError());
    return nullptr;
  }
  // epoxy needs a current context to answer, hence the place after SDL_GL_MakeCurrent. It encodes
  // the version as major * 10 + minor, so 3.3 gives 33.
  if (epoxy_gl_version() < 33) {
    Fail(error, "the OpenGL context is version " + std::to_string(epoxy_gl_version()) + ", 33 or later is needed");
    return nullptr;
  }
  // Adaptive vsync first (a late frame tears rather than waiting a whole
  // refresh), then plain vsync; neither is an error, only a faster loop.
  if (settings.vsync) w->vsync_ = SDL_GL_SetSwapInterval(-1) == 0 || SDL_GL_SetSwapInterval(1) == 0;
  else SDL_GL_SetSwapInterval(0);

  // glGetString may return null, which std::string must not be built from.
  auto str = [](GLenum e) {
    const GLubyte* s = glGetString(e);
    return s ? std::string(reinterpret_cast<const char*>(s)) : std::string("?");
  };
  w->glDescription_ = str(GL_VERSION) + ", " + str(GL_RENDERER);
  return w;
}

// Undoes Open in reverse order, the context before its window. Either pointer is null when Open
// stopped early.
DesktopWindow::~DesktopWindow() {
  if (context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
  if (window_) SDL_DestroyWindow(AsWindow(window_));
  SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

int DesktopWindow::AddListener(EventListener listener) {
  const int handle = nextHandle_++;
  listeners_.push_back(Listener{handle, std::move(listener)});
  return handle;
}

// Handles count up and are not reused, so a stale or unknown handle removes nothing.
void DesktopWindow::RemoveListener(int handle) {
  std::erase_if(listeners_, [handle](const Listener& l) { return l.handle == handle; });
}

void DesktopWindow::RemoveAllListeners() { listeners_.clear(); }

// A listener must not add or remove listeners during its call: the loop below is iterating the
// vector. Close events still reach the listeners after setting the flag.
void DesktopWindow::PollEvents() {
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    if (e.type == SDL_QUIT) closeRequested_ = true;
    // SDL sends SDL_QUIT for a close button only when the last window closes, so this window's own
    // close event is matched by its ID.
    if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE &&
        e.window.windowID == SDL_GetWindowID(AsWindow(window_))) {
      closeRequested_ = true;
    }
    // Auto-repeat is ignored, otherwise holding F11 would flip the mode over and over.
    if (fullscreenKeys_ && e.type == SDL_KEYDOWN && !e.key.repeat) {
      const SDL_Keycode k = e.key.keysym.sym;
      const bool alt = (e.key.keysym.mod & KMOD_ALT) != 0;
      if (k == SDLK_F11 || (alt && (k == SDLK_RETURN || k == SDLK_KP_ENTER))) {
        ToggleFullscreen();
        continue;
      }
    }
    for (const Listener& l : listeners_) l.call(e);
  }
}

void DesktopWindow::SetFullscreen(bool on) {
  if (on == fullscreen()) return;
  SDL_SetWindowFullscreen(AsWindow(window_), on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

bool DesktopWindow::fullscreen() const {
  // Nonzero for either kind of fullscreen, as SDL's desktop flag includes the plain fullscreen
  // bit.
  return (SDL_GetWindowFlags(AsWindow(window_)) & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP)) != 0;
}

void DesktopWindow::SetSize(glm::ivec2 points) {
  SDL_SetWindowSize(AsWindow(window_), std::max(1, points.x), std::max(1, points.y));
}

glm::ivec2 DesktopWindow::DrawableSize() const {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(AsWindow(window_), &w, &h);
  return {w, h};
}

glm::ivec2 DesktopWindow::WindowSize() const {
  int w = 0, h = 0;
  SDL_GetWindowSize(AsWindow(window_), &w, &h);
  return {w, h};
}

// A drawable 2560 wide in a window of 1280 points gives 2. A zero window size gives 1 instead of
// dividing by zero.
glm::vec2 DesktopWindow::PixelScale() const {
  const glm::ivec2 d = DrawableSize(), w = WindowSize();
  return {w.x > 0 ? static_cast<float>(d.x) / static_cast<float>(w.x) : 1.0f,
          w.y > 0 ? static_cast<float>(d.y) / static_cast<float>(w.y) : 1.0f};
}

void DesktopWindow::SwapBuffers() { SDL_GL_SwapWindow(AsWindow(window_)); }

}  // namespace rd
