// The windowed runtime: opens the desktop window, puts the desktop backends
// (GL renderer, SDL input, ImGui GUI, SDL_mixer audio, file preferences) into
// an engine, loads the first scene and runs frames until the window closes,
// the scene asks to quit, or (in a scene without the level interface, whose
// Escape pauses) Escape is pressed twice within kDoubleEscapeSeconds. The runner decides whether to come here or run
// headless; this file owns nothing once it returns.
//
// One loop turn: wait until a frame is due, poll the window's events, run
// as many fixed 1/60 s frames as the real time since the last turn asks
// (frame_pacer.h: a 40 fps display runs 1.5 per turn on average, so the game
// keeps real time; after a stall at most FramePacer::kMaxFramesPerRender, the
// rest of the stall dropped), render the world once, draw the last frame's
// GUI over it, swap (waiting for vsync when the driver gives it). The engine
// frames are the same ones a headless run steps, so the game does not depend
// on the display's rate. F11 and Alt+Enter toggle fullscreen
// (desktop_window.h). With a record path, each frame's input is captured
// after the engine ran it, numbered by the engine's frame count, so a
// headless replay injects it before the same frame.
#pragma once

#include <filesystem>
#include <string>

#include "interface/ui.h"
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
  long long frames = -1;  // stop after this many engine frames; negative runs until closed
  // A PNG of the frame numbered `screenshotFrame` (from 1), GUI included:
  // the loop stops its catch-up at that frame so it is the one drawn.
  std::filesystem::path screenshot;
  long long screenshotFrame = 120;
  bool quiet = false;  // no start-up line on stderr
  bool stats = false;  // start with the renderer's figures shown (F3 toggles them)
  // A level scene without the interface plays its waves by itself
  // (level_autoplay.h); where the interface is, the player starts them with
  // its Spawn button. Other scenes are left alone.
  bool autoplay = true;
  // When set, the session's input is written here as an input journal
  // (input_journal.h) once the loop ends, however it ends.
  std::filesystem::path record;
  // When set, the final state (Engine::Dump, as the headless runner's --dump
  // writes it) is written here once the loop ends.
  std::filesystem::path dump;
};

// What the loop does for a scene that has no level interface of its own:
// quit on a double Escape, press Spawn for the player. Where the interface
// is, Escape pauses and the player spawns, so the loop stands aside. Asked
// every frame, since a level's buttons load other scenes.
struct LoopStandIns {
  bool doubleEscapeQuits = true;
  bool autoplaySpawns = true;
};
inline LoopStandIns StandInsFor(const Engine& engine, bool autoplay) {
  const bool hasInterface = engine.FindComponent<UI>() != nullptr;
  return LoopStandIns{!hasInterface, autoplay && !hasInterface};
}

// 0 on a normal end, 1 when the scene cannot be loaded or the screenshot
// asked for was not written (its frame never came, or the file could not be
// saved), kWindowUnavailable when no window opens. `timescale` is the host's
// speed (Engine::SetHostSpeed) over the game's own time scale, which the
// scene and the game's controls (pause, fast-forward) own.
int RunWindowed(EngineOptions options, std::string scene, float timescale);
int RunWindowed(EngineOptions options, std::string scene, float timescale, const WindowedOptions& window);

}  // namespace rd
