#include "apps/redoubt/desktop_loop.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <thread>

#include "platform/audio/audio_sdl.h"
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

double Seconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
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
  engine.SetTimeScale(timescale);
  bool showStats = w.stats;
  engine.SetDebugOverlay([&engine, &showStats] {
    if (engine.input().KeyDown(Key::F3)) showStats = !showStats;
    if (showStats) DrawRenderStats(engine.gui(), engine.renderer().LastFrameStats());
  });

  // ---- frames ----
  JournalRecorder recorder;
  // A replay lays the GUI out on the screen the session started on.
  recorder.SetScreen(window->DrawableSize());
  // Frames are due on a fixed 1/60 s schedule rather than 1/60 s after the
  // previous one, so sleep overshoot does not add up into a slower game; a
  // stall of more than kMaxLagFrames restarts the schedule instead of
  // running a burst of frames to catch up.
  constexpr double kMaxLagFrames = 4;
  double due = Seconds();
  double lastEscape = -1e9;
  for (long long frame = 1; w.frames <= 0 || frame <= w.frames; ++frame) {
    double now = Seconds();
    if (due - now > 0) {
      std::this_thread::sleep_for(std::chrono::duration<double>(due - now));
      now = Seconds();
    }
    due = now - due > kMaxLagFrames * Time::kFrameSeconds ? now + Time::kFrameSeconds : due + Time::kFrameSeconds;
    // Events are read after the wait, so what arrived during it reaches this
    // frame rather than the next one.
    window->PollEvents();
    if (window->closeRequested() || engine.quitRequested()) break;

    const uint64_t engineFrame = engine.time().frameCount;
    const bool textFocusedBefore = ui->TextFocused();
    engine.RunFrame();
    // What the frame saw stays readable until the next BeginFrame.
    if (!w.record.empty()) recorder.CaptureFrame(static_cast<int64_t>(engineFrame), engine.input());
    // The render pass drew the 3D scene; the GUI pass's draw data goes on top.
    ui->Present();
    if (!w.screenshot.empty() && frame == w.screenshotFrame) {
      if (gl->SaveScreenshot(w.screenshot, &error)) {
        if (!w.quiet) std::cerr << "redoubt: screenshot " << w.screenshot.string() << "\n";
      } else {
        std::cerr << "redoubt: " << error << "\n";
      }
    }
    window->SwapBuffers();

    // Escape that leaves a text field is not a request to quit.
    if (engine.input().KeyDown(Key::Escape) && !textFocusedBefore) {
      if (now - lastEscape <= kDoubleEscapeSeconds) break;
      lastEscape = now;
    }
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
  return 0;
}

}  // namespace rd
