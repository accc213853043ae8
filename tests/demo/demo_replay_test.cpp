// Input journals of the demo replay headless to the state they were made in:
// clicks on "Spawn an orb", a press that starts on the button and drags (the
// GUI keeps it, the camera stays), a drag on open ground (the camera turns)
// and Space. One part records in a real window (SDL's offscreen driver when
// there is no display; skipped without OpenGL), the others need no GL: a
// journal recorded from the headless path, and hand-made journals at two
// screen sizes.
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include "demo/demo_scene.h"
#include "demo/orbit_camera.h"
#include "platform/core/engine.h"
#include "platform/gl_test_window.h"
#include "platform/gui/gui_driver.h"
#include "platform/gui/gui_headless.h"
#include "platform/gui/gui_imgui.h"
#include "platform/input/input_headless.h"
#include "platform/input/input_journal.h"
#include "platform/input/input_sdl.h"
#include "platform/render/render_gl.h"
#include "platform/render/render_headless.h"

namespace rd {
namespace {

constexpr int kFrames = 90;
// The demo's button is GUI rectangle (10, 50, 160, 34): its middle, and a
// point on open ground, in GUI coordinates (origin top-left).
constexpr glm::vec2 kOnButton{90, 67};
constexpr glm::vec2 kOpen{640, 400};

struct Outcome {
  uint64_t hash = 0;
  int extraOrbs = -1;
  float yawBeforeDrags = 0, yawAfterButtonDrag = 0, yawAtEnd = 0;
};

EngineOptions Options() {
  EngineOptions o;
  o.contentRoot = REDOUBT_CONTENT_DIR;
  return o;
}

// Reads what the tests compare off an engine that ran the demo; `frame` is
// the frame just run.
void Observe(Engine& engine, int frame, Outcome& out) {
  const OrbitCamera* camera = engine.FindComponent<OrbitCamera>();
  const float yaw = camera ? camera->yaw : 0;
  if (frame == 25) out.yawBeforeDrags = yaw;
  if (frame == 45) out.yawAfterButtonDrag = yaw;
  out.yawAtEnd = yaw;
  const DemoDirector* director = engine.FindComponent<DemoDirector>();
  out.extraOrbs = director ? director->extraOrbs : -1;
  out.hash = engine.StateHash();
}

// A journal through a fresh headless engine, as `redoubt --headless --input`
// runs one: the journal's screen for the GUI and the cameras.
Outcome Replay(const InputJournal& journal) {
  Outcome out;
  Engine engine(Options());
  auto& input = dynamic_cast<HeadlessInput&>(engine.input());
  auto& gui = dynamic_cast<HeadlessGui&>(engine.gui());
  gui.SetScreenSize(static_cast<float>(journal.screen.x), static_cast<float>(journal.screen.y));
  dynamic_cast<HeadlessRenderer&>(engine.renderer()).SetScreenSize(journal.screen);
  std::string error;
  EXPECT_TRUE(engine.LoadSceneNow("Demo", &error)) << error;
  JournalPlayer player(journal, input, &gui);
  for (int f = 0; f < kFrames; ++f) {
    player.InjectThrough(static_cast<int64_t>(engine.time().frameCount));
    engine.RunFrame();
    Observe(engine, f, out);
  }
  EXPECT_EQ(player.skippedGuiClicks(), 0);
  return out;
}

// The session both recording tests play, as pointer and key actions per
// frame: a slow click and a tap on the button, a press on the button dragged
// off it, a drag on open ground, and Space.
struct Player {
  std::function<void(glm::vec2)> move, press, release;
  std::function<void(bool)> space;
};

void Play(int f, const Player& p) {
  if (f == 10) { p.move(kOnButton); p.press(kOnButton); }
  if (f == 12) p.release(kOnButton);
  if (f == 20) { p.press(kOnButton); p.release(kOnButton); }
  if (f == 30) p.press(kOnButton);
  if (f > 30 && f <= 40) p.move(kOnButton + glm::vec2(25.0f * static_cast<float>(f - 30), 6.0f * static_cast<float>(f - 30)));
  if (f == 41) p.release(kOnButton + glm::vec2(250, 60));
  if (f == 50) { p.move(kOpen); p.press(kOpen); }
  if (f > 50 && f <= 60) p.move(kOpen + glm::vec2(12.0f * static_cast<float>(f - 50), 0));
  if (f == 61) p.release(kOpen + glm::vec2(120, 0));
  if (f == 70) p.space(true);
  if (f == 71) p.space(false);
}

void ExpectTheSessionShows(const Outcome& o, const char* where) {
  EXPECT_EQ(o.extraOrbs, 3) << where << ": two clicks and Space, the drag from the button none";
  EXPECT_FLOAT_EQ(o.yawAfterButtonDrag, o.yawBeforeDrags) << where << ": a drag that starts on the button is the GUI's";
  EXPECT_NE(o.yawAtEnd, o.yawAfterButtonDrag) << where << ": a drag on open ground turns the camera";
}

TEST(DemoReplayTest, AJournalRecordedInTheWindowReplaysHeadlessToTheSameState) {
  std::string openError;
  DesktopWindow* window = test::OpenTestWindow(kDefaultJournalScreen.x, kDefaultJournalScreen.y, &openError).release();
  if (!window) GTEST_SKIP() << "no OpenGL 3.3 context here: " << openError;
  InputJournal journal;
  Outcome live;
  {
    // As the desktop loop wires it: the window's events reach the SDL input
    // through the window's own event loop.
    Engine engine(Options());
    auto renderer = std::make_unique<GlRenderer>(*window);
    auto input = std::make_unique<SdlInput>(*window);
    auto gui = std::make_unique<ImGuiGui>(*window, *renderer, *input);
    SdlInput* in = input.get();
    ImGuiGui* ui = gui.get();
    engine.SetRenderer(std::move(renderer));
    engine.SetInput(std::move(input));
    engine.SetGui(std::move(gui));
    const int listener = window->AddListener([in](const SDL_Event& e) { in->HandleEvent(e); });
    std::string error;
    ASSERT_TRUE(engine.LoadSceneNow("Demo", &error)) << error;

    // SDL window points are GUI coordinates here (one pixel per point).
    auto push = [](SDL_Event e) { SDL_PushEvent(&e); };
    auto mouse = [&](Uint32 type, glm::vec2 at) {
      SDL_Event e{};
      e.type = type;
      e.button.button = SDL_BUTTON_LEFT;
      e.button.x = static_cast<int>(at.x);
      e.button.y = static_cast<int>(at.y);
      push(e);
    };
    Player p;
    p.move = [&](glm::vec2 at) {
      SDL_Event e{};
      e.type = SDL_MOUSEMOTION;
      e.motion.x = static_cast<int>(at.x);
      e.motion.y = static_cast<int>(at.y);
      push(e);
    };
    p.press = [&](glm::vec2 at) { mouse(SDL_MOUSEBUTTONDOWN, at); };
    p.release = [&](glm::vec2 at) { mouse(SDL_MOUSEBUTTONUP, at); };
    p.space = [&](bool down) {
      SDL_Event e{};
      e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
      e.key.keysym.sym = SDLK_SPACE;
      e.key.keysym.scancode = SDL_SCANCODE_SPACE;
      push(e);
    };

    JournalRecorder recorder;
    recorder.SetScreen(window->DrawableSize());
    for (int f = 0; f < kFrames; ++f) {
      Play(f, p);
      window->PollEvents();
      const auto frame = static_cast<int64_t>(engine.time().frameCount);
      engine.Simulate();
      recorder.CaptureFrame(frame, engine.input());
      engine.Render();
      ui->Present();
      Observe(engine, f, live);
    }
    journal = recorder.journal();
    window->RemoveListener(listener);
  }
  test::CloseTestWindow(window);

  ExpectTheSessionShows(live, "in the window");
  const Outcome replayed = Replay(journal);
  ExpectTheSessionShows(replayed, "replayed headless");
  EXPECT_EQ(replayed.hash, live.hash);
  EXPECT_FLOAT_EQ(replayed.yawAtEnd, live.yawAtEnd);
}

TEST(DemoReplayTest, AJournalRecordedHeadlessWithPointerEventsReplaysIdentically) {
  Outcome live;
  InputJournal journal;
  {
    Engine engine(Options());
    auto& input = dynamic_cast<HeadlessInput&>(engine.input());
    auto& gui = dynamic_cast<HeadlessGui&>(engine.gui());
    gui.SetScreenSize(static_cast<float>(kDefaultJournalScreen.x), static_cast<float>(kDefaultJournalScreen.y));
    dynamic_cast<HeadlessRenderer&>(engine.renderer()).SetScreenSize(kDefaultJournalScreen);
    std::string error;
    ASSERT_TRUE(engine.LoadSceneNow("Demo", &error)) << error;
    GuiDriver driver(gui, input);
    Player p;
    p.move = [&](glm::vec2 at) { driver.MoveTo(at); };
    p.press = [&](glm::vec2 at) { driver.PressAt(at); };
    p.release = [&](glm::vec2 at) {
      driver.MoveTo(at);
      driver.Release();
    };
    p.space = [&](bool down) { down ? input.PressKey(Key::Space) : input.ReleaseKey(Key::Space); };
    JournalRecorder recorder;
    recorder.SetScreen(kDefaultJournalScreen);
    for (int f = 0; f < kFrames; ++f) {
      Play(f, p);
      const auto frame = static_cast<int64_t>(engine.time().frameCount);
      engine.RunFrame();
      recorder.CaptureFrame(frame, engine.input());
      Observe(engine, f, live);
    }
    journal = recorder.journal();
  }
  ExpectTheSessionShows(live, "live");
  // Through the file format, as a saved journal would come back.
  InputJournal loaded;
  std::string error;
  ASSERT_TRUE(ReadInputJournal(InputJournalToValue(journal), "session.json", loaded, error)) << error;
  const Outcome replayed = Replay(loaded);
  ExpectTheSessionShows(replayed, "replayed");
  EXPECT_EQ(replayed.hash, live.hash);
}

// Presses on the button, and a guiClick by its label, from a journal written
// by hand; the screen decides where the button is from the bottom.
TEST(DemoReplayTest, AHandMadeJournalSpawnsAnOrbPerPressOnTheButton) {
  struct Case {
    const char* name;
    int width, height;
    bool screenInFile;
  };
  const Case cases[] = {{"default screen, not named", 1280, 720, false}, {"small screen", 800, 480, true}};
  for (const Case& c : cases) {
    const std::string y = std::to_string(c.height - 67);  // the button's middle, from the bottom
    const std::string screen =
        c.screenInFile ? R"("screen": {"width": )" + std::to_string(c.width) + R"(, "height": )" +
                             std::to_string(c.height) + "}, "
                       : "";
    const std::string text = R"({"version": 1, )" + screen + R"("events": [
        {"frame": 10, "type": "pointerDown", "x": 90, "y": )" + y + R"(},
        {"frame": 12, "type": "pointerUp"},
        {"frame": 20, "type": "pointerDown", "x": 90, "y": )" + y + R"(},
        {"frame": 20, "type": "pointerUp"},
        {"frame": 30, "type": "guiClick", "label": "Spawn an orb"},
        {"frame": 40, "type": "pointerDown", "x": 640, "y": 20},
        {"frame": 41, "type": "pointerUp"}]})";
    InputJournal journal;
    std::string error;
    ASSERT_TRUE(ParseInputJournal(text, "hand.json", journal, error)) << error;
    EXPECT_EQ(journal.screen, glm::ivec2(c.width, c.height)) << c.name;
    EXPECT_EQ(Replay(journal).extraOrbs, 3) << c.name;
  }
}

}  // namespace
}  // namespace rd
