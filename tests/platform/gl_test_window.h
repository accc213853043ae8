// A hidden window with an OpenGL 3.3 context for the tests that draw real
// pixels. Without a display it asks SDL for its offscreen driver (Mesa's
// software rasteriser). The GL driver keeps a few allocations for the life of
// the process (at context creation and at its first draws) that the leak
// checker would report as ours, so allocations are exempt from leak checks
// between OpenTestWindow and CloseTestWindow. Suites open one window for all
// their tests.
#pragma once

#include <cstdlib>
#include <memory>
#include <string>

#include "platform/render/desktop_window.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace rd::test {

inline std::unique_ptr<DesktopWindow> OpenTestWindow(int width, int height, std::string* error) {
  if (!DisplayAvailable()) setenv("SDL_VIDEODRIVER", "offscreen", 0);
  WindowSettings s;
  s.width = width;
  s.height = height;
  s.visible = false;
  s.vsync = false;
  s.resizable = false;
#if defined(__SANITIZE_ADDRESS__)
  __lsan_disable();
#endif
  return DesktopWindow::Open(s, error);
}

inline void CloseTestWindow(DesktopWindow*& window) {
  delete window;
  window = nullptr;
#if defined(__SANITIZE_ADDRESS__)
  __lsan_enable();
#endif
}

}  // namespace rd::test
