// The desktop window: one SDL window with an OpenGL 3.3 core context that is
// current on the thread that opened it, the event pump, and the close
// request. The GL renderer, the SDL input and the GUI backends draw into it
// and hear its events through listeners; the window itself knows nothing of
// the engine, the scene or what is drawn.
//
// Sizes: the window size is in the points SDL reports events in; the drawable
// size is in framebuffer pixels (larger on a high-density display). The game
// works in pixels, so the backends scale event coordinates by the ratio.
//
// Fullscreen: F11 and Alt+Enter toggle between the window and a borderless
// fullscreen of the desktop's resolution (no mode change, so toggling is
// quick and other windows keep their places); those key presses are the
// window's and do not reach the listeners. Resizing (by the user or by the
// toggle) changes DrawableSize, which the renderer, the GUI, the input's
// coordinate mapping and the cameras' aspect read every frame, so nothing
// has to be told.
//
// Lifetime: the window must outlive everything that holds GL objects (the
// renderer, the GUI) because they are deleted with the context current.
// Listeners are called from PollEvents only and must stay alive while they
// are registered.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

union SDL_Event;

namespace rd {

struct WindowSettings {
  std::string title = "Redoubt";
  int width = 1280;  // points
  int height = 720;
  bool vsync = true;
  bool visible = true;  // tests open hidden windows
  bool resizable = true;
  bool fullscreen = false;      // start fullscreen
  bool fullscreenKeys = true;   // F11 / Alt+Enter toggle fullscreen
};

class DesktopWindow {
 public:
  using EventListener = std::function<void(const SDL_Event&)>;

  // Initialises SDL's video, opens the window and makes its context current.
  // nullptr with `error` filled when there is no display, no GL 3.3 core
  // context, or SDL fails otherwise; nothing is left initialised then.
  static std::unique_ptr<DesktopWindow> Open(const WindowSettings& settings, std::string* error);
  ~DesktopWindow();
  DesktopWindow(const DesktopWindow&) = delete;
  DesktopWindow& operator=(const DesktopWindow&) = delete;

  // Returns a handle for RemoveListener. Listeners hear every event in the
  // order they were added.
  int AddListener(EventListener listener);
  void RemoveListener(int handle);
  void RemoveAllListeners();

  // Drains SDL's queue to the listeners; a quit event or the window's close
  // button sets the close request.
  void PollEvents();
  bool closeRequested() const { return closeRequested_; }
  void RequestClose() { closeRequested_ = true; }

  void SetFullscreen(bool on);
  void ToggleFullscreen() { SetFullscreen(!fullscreen()); }
  bool fullscreen() const;
  // Window size in points; ignored while fullscreen.
  void SetSize(glm::ivec2 points);

  glm::ivec2 DrawableSize() const;
  glm::ivec2 WindowSize() const;
  // Drawable pixels per window point on each axis; 1 on ordinary displays.
  glm::vec2 PixelScale() const;

  void SwapBuffers();
  bool vsync() const { return vsync_; }
  // "4.5 (Core Profile) Mesa 22.3.6, llvmpipe (LLVM 15.0.6, 256 bits)", for logs.
  const std::string& glDescription() const { return glDescription_; }

 private:
  DesktopWindow() = default;

  void* window_ = nullptr;   // SDL_Window*
  void* context_ = nullptr;  // SDL_GLContext
  bool vsync_ = false;
  bool fullscreenKeys_ = true;
  bool closeRequested_ = false;
  std::string glDescription_;
  struct Listener {
    int handle;
    EventListener call;
  };
  std::vector<Listener> listeners_;
  int nextHandle_ = 1;
};

// Whether a window can be expected: an X11 or Wayland display is named in the
// environment, or SDL_VIDEODRIVER picks a driver explicitly. A cheap check for
// the runner's choice between windowed and headless; Open still may fail.
bool DisplayAvailable();

}  // namespace rd
