// The windowed runtime: opens the desktop window, puts the desktop backends
// (GL renderer, SDL input, ImGui GUI, SDL_mixer audio, file preferences) into
// an engine, loads the first scene and runs frames until the window closes,
// the scene asks to quit, or Escape is pressed twice within
// kDoubleEscapeSeconds. The runner decides whether to come here or run
// headless; this file owns nothing once it returns.
//
// One loop turn: poll the window's events, wait until the frame is due on
// the 1/60 s schedule (a frame stands for 1/60 s, so a faster display must
// not speed the game up; a slower one slows it, since frames are never
// merged), run the engine frame (its fast-forward is more ticks within the
// frame, never longer ones), draw the GUI over the 3D frame the engine
// rendered, swap (waiting for vsync when the driver gives it). F11 and
// Alt+Enter toggle fullscreen (desktop_window.h). With a record path, each frame's
// input is captured after the engine ran it, numbered by the engine's frame
// count, so a headless replay injects it before the same frame.
#pragma once

#include <filesystem>
#include <string>

#include "platform/core/engine.h"

namespace rd {

// Returned when no window could be opened, before anything ran: the caller
// may fall back to headless.
inline constexpr int kWindowUnavailable = 3;

inline constexpr double kDoubleEscapeSeconds = 1.5;

struct WindowedOptions {
  int width = 1280;  // window size in points
  int height = 720;
  bool vsync = true;
  bool fullscreen = false;  // start fullscreen (F11 / Alt+Enter toggle it)
  long long frames = 0;  // stop after this many frames; 0 runs until closed
  // A PNG of the frame numbered `screenshotFrame` (from 1), GUI included.
  std::filesystem::path screenshot;
  long long screenshotFrame = 120;
  bool quiet = false;  // no start-up line on stderr
  bool stats = false;  // start with the renderer's figures shown (F3 toggles them)
  // When set, the session's input is written here as an input journal
  // (input_journal.h) once the loop ends, however it ends.
  std::filesystem::path record;
  // When set, the final state (Engine::Dump, as the headless runner's --dump
  // writes it) is written here once the loop ends.
  std::filesystem::path dump;
};

// 0 on a normal end, 1 when the scene cannot be loaded, kWindowUnavailable
// when no window opens. `timescale` is the time scale the first scene starts
// at; from there the game's own controls (pause, fast-forward) change it.
int RunWindowed(EngineOptions options, std::string scene, float timescale);
int RunWindowed(EngineOptions options, std::string scene, float timescale, const WindowedOptions& window);

}  // namespace rd
