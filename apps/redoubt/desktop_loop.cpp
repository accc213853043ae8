#include "apps/redoubt/desktop_loop.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "apps/redoubt/level_autoplay.h"
#include "level/services/interface_settings.h"
#include "platform/audio/audio_sdl.h"
#include "platform/core/frame_pacer.h"
#include "platform/core/log.h"
#include "platform/gui/gui.h"
#include "platform/gui/gui_imgui.h"
#include "platform/host/analytics.h"
#include "platform/host/browser.h"
#include "platform/host/device.h"
#include "platform/host/host_bridge.h"
#include "platform/host/preferences.h"
#include "platform/host/screen_awake.h"
#include "platform/input/input.h"
#include "platform/input/input_journal.h"
#include "platform/input/input_sdl.h"
#include "platform/net/http.h"
#include "platform/render/desktop_window.h"
#include "platform/render/render.h"
#include "platform/render/render_gl.h"

namespace rd {
namespace {

// The renderer's figures of the frame drawn before this GUI pass, in the
// bottom-left corner.
void DrawRenderStats(Gui& gui, const RenderStats& s) {
  const std::string text = "draw calls " + std::to_string(s.drawCalls) + "   triangles " + std::to_string(s.triangles) +
                           "   meshes " + std::to_string(s.meshes) + "   cameras " + std::to_string(s.cameras) +
                           "   (F3)";
  gui.Box(Rect{10, gui.ScreenHeight() - 44, 520, 34}, text);
}

// Listeners point into backends the engine owns; they go before the engine.
struct ListenerScope {
  DesktopWindow& window;
  ~ListenerScope() { window.RemoveAllListeners(); }
};

}  // namespace

int RunWindowed(EngineOptions options, std::string scene, float timescale) {
  return RunWindowed(std::move(options), std::move(scene), timescale, WindowedOptions{});
}

int RunWindowed(EngineOptions options, std::string scene, float timescale, const WindowedOptions& w) {
  // ---- start-up ----
  Log::Clear();
  Log::MirrorToFile(Log::DefaultFile());
  WindowSettings settings;
  settings.width = w.width;
  settings.height = w.height;
  settings.vsync = w.vsync;
  settings.fullscreen = w.fullscreen;
  std::string error;
  std::unique_ptr<DesktopWindow> window = DesktopWindow::Open(settings, &error);
  if (!window) {
    std::cerr << "redoubt: " << error << "\n";
    return kWindowUnavailable;
  }
  if (!w.quiet) std::cerr << "redoubt: OpenGL " << window->glDescription() << "\n";

  // The engine is declared after the window, so it and the GL objects of its
  // backends go while the context still exists.
  Engine engine(std::move(options));
  auto renderer = std::make_unique<GlRenderer>(*window);
  auto input = std::make_unique<SdlInput>(*window);
  auto gui = std::make_unique<ImGuiGui>(*window, *renderer, *input);
  GlRenderer* gl = renderer.get();
  SdlInput* in = input.get();
  ImGuiGui* ui = gui.get();
  engine.SetRenderer(std::move(renderer));
  engine.SetInput(std::move(input));
  engine.SetGui(std::move(gui));
  engine.SetAudio(CreateDesktopAudio());
  engine.SetPreferences(CreateFilePreferences(DefaultPreferencesPath(), Log::Sink()));
  InterfaceSettings::Load(engine.preferences());
  engine.gui().SetScale(static_cast<float>(InterfaceSettings::guiScalePercent) / 100.0f);
  engine.SetHttp(CreateCurlHttp());
  engine.SetDevice(CreateDesktopDevice());
  engine.SetBrowser(CreateDesktopBrowser());
  engine.SetAnalytics(CreateFileAnalytics(DefaultAnalyticsFile()));
  engine.SetScreenAwake(CreateSdlScreenAwake());
  engine.SetHost(CreateDesktopHostBridge());
  window->AddListener([in](const SDL_Event& e) { in->HandleEvent(e); });
  ListenerScope listeners{*window};

  if (!engine.LoadSceneNow(scene, &error)) {
    std::cerr << "redoubt: " << error << "\n";
    return 1;
  }
  // The scene set the game's own time scale; the option rides on top of it.
  engine.SetHostSpeed(timescale);
  bool showStats = w.stats;
  engine.SetDebugOverlay([&engine, &showStats] {
    if (engine.input().KeyDown(Key::F3)) showStats = !showStats;
    if (showStats) DrawRenderStats(engine.gui(), engine.renderer().LastFrameStats());
  });

  // Its wave lines go where the start-up line went.
  std::optional<LevelAutoplay> level;
  if (w.autoplay) level.emplace(engine, !w.quiet);

  // ---- frames ----
  JournalRecorder recorder;
  // A replay lays the GUI out on the screen the session started on.
  recorder.SetScreen(window->DrawableSize());
  SteadyFrameClock clock;
  FramePacer pacer(clock);
  const bool limited = w.frames >= 0;
  const bool wantShot = !w.screenshot.empty();
  bool shotWritten = false, shotFailed = false;
  double lastEscape = -1e9;
  bool leave = false;
  while (!leave && !(limited && static_cast<long long>(engine.time().frameCount) >= w.frames)) {
    if (const double wait = pacer.SecondsUntilDue(); wait > 0)
      std::this_thread::sleep_for(std::chrono::duration<double>(wait));
    // Events are read after the wait, so what arrived during it reaches the
    // next frame rather than the one after.
    window->PollEvents();
    if (window->closeRequested() || engine.quitRequested()) break;
    // Never past a frame that has to be the one drawn: the screenshot's, or
    // the last one.
    const long long done = static_cast<long long>(engine.time().frameCount);
    long long most = FramePacer::kMaxFramesPerRender;
    if (wantShot && !shotWritten && done < w.screenshotFrame) most = std::min(most, w.screenshotFrame - done);
    if (limited) most = std::min(most, w.frames - done);
    const int due = pacer.TakeDueFrames(static_cast<int>(most));
    if (due == 0) continue;  // the sleep came back early

    const double now = clock.Now();
    for (int i = 0; i < due && !leave; ++i) {
      const uint64_t engineFrame = engine.time().frameCount;
      const bool textFocusedBefore = ui->TextFocused();
      engine.Simulate();
      const LoopStandIns standIns = StandInsFor(engine, w.autoplay);
      if (level && standIns.autoplaySpawns) level->AfterFrame();
      // What the frame saw stays readable until the next BeginFrame.
      if (!w.record.empty()) recorder.CaptureFrame(static_cast<int64_t>(engineFrame), engine.input());
      // Escape that leaves a text field is not a request to quit.
      if (standIns.doubleEscapeQuits && engine.input().KeyDown(Key::Escape) && !textFocusedBefore) {
        if (now - lastEscape <= kDoubleEscapeSeconds) leave = true;
        lastEscape = now;
      }
      if (engine.quitRequested()) break;
    }
    // The render pass draws the 3D scene; the last frame's GUI draw data goes on top.
    engine.Render();
    ui->Present();
    if (wantShot && !shotWritten && static_cast<long long>(engine.time().frameCount) == w.screenshotFrame) {
      shotWritten = true;
      if (gl->SaveScreenshot(w.screenshot, &error)) {
        if (!w.quiet) std::cerr << "redoubt: screenshot " << w.screenshot.string() << "\n";
      } else {
        std::cerr << "redoubt: " << error << "\n";
        shotFailed = true;
      }
    }
    window->SwapBuffers();
  }
  if (wantShot && !shotWritten) {
    std::cerr << "redoubt: the run ended at frame " << engine.time().frameCount << ", before frame "
              << w.screenshotFrame << ", so no screenshot " << w.screenshot.string() << "\n";
    shotFailed = true;
  }

  // ---- shut-down ----
  engine.preferences().Save();
  if (!w.record.empty()) {
    if (recorder.Save(w.record, error)) {
      if (!w.quiet) std::cerr << "redoubt: input journal " << w.record.string() << "\n";
    } else {
      std::cerr << "redoubt: " << error << "\n";
    }
  }
  if (!w.dump.empty()) {
    std::ofstream out(w.dump, std::ios::binary | std::ios::trunc);
    out << ToJson(engine.Dump()) << '\n';
    if (!out) {
      std::cerr << "redoubt: cannot write " << w.dump.string() << "\n";
      return 1;
    }
  }
  return shotFailed ? 1 : 0;
}

}  // namespace rd
