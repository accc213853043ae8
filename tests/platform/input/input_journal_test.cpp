// Input journals: the file round trip, load errors that point into the file,
// replay timing against the input frame rules, and recording from a frame's
// edges so that a replay shows the same frames.
#include "platform/input/input_journal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/gui/gui_headless.h"
#include "platform/input/input_headless.h"

namespace rd {
namespace {

// The process id keeps test programs that run side by side apart. Calls within one process return
// the same folder, so the tests use different file names. Creating a folder that exists already is
// no error.
std::filesystem::path TempDir() {
  auto dir = std::filesystem::temp_directory_path() / ("redoubt-journal-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  return dir;
}

// Sets just the two fields every event needs; the others keep the defaults of JournalEvent until
// the caller fills them in.
JournalEvent Event(int64_t frame, JournalEventType type) {
  JournalEvent e;
  e.frame = frame;
  e.type = type;
  return e;
}

// Builds a journal whose events together use the optional fields as well. The frames never go
// down, because loading refuses an event earlier than the one before it, and frame 14 appears
// twice because several events may share a frame. The last frame, 50, is checked after loading.
InputJournal EveryKind() {
  InputJournal j;
  JournalEvent e = Event(0, JournalEventType::PointerMove);
  // A half is exact in binary floating point, so the value must come back equal and not just
  // close.
  e.position = {400.5f, 300};
  j.events.push_back(e);
  e = Event(12, JournalEventType::PointerDown);
  e.button = PointerButton::Secondary;
  e.position = {10, 20};
  // Marks that the button event carries a position. The PointerUp that follows leaves it unset, so
  // both forms go through the file.
  e.hasPosition = true;
  j.events.push_back(e);
  e = Event(14, JournalEventType::PointerUp);
  e.button = PointerButton::Secondary;
  j.events.push_back(e);
  e = Event(14, JournalEventType::Scroll);
  // Scroll events keep their amount in the position field.
  e.position = {0, -2};
  j.events.push_back(e);
  e = Event(30, JournalEventType::KeyDown);
  e.key = Key::Digit3;
  j.events.push_back(e);
  e = Event(31, JournalEventType::KeyUp);
  e.key = Key::Digit3;
  j.events.push_back(e);
  e = Event(40, JournalEventType::Touch);
  e.touchId = 2;
  e.position = {5, 6};
  e.phase = TouchPhase::Canceled;
  j.events.push_back(e);
  e = Event(50, JournalEventType::GuiClick);
  e.label = "Spawn";
  j.events.push_back(e);
  return j;
}

TEST(InputJournalTest, SaveAndLoadRoundTripEveryEventKind) {
  InputJournal original = EveryKind();
  original.screen = {1024, 600};
  const auto file = TempDir() / "round.json";
  std::string error;
  ASSERT_TRUE(SaveInputJournal(file, original, error)) << error;
  InputJournal loaded;
  ASSERT_TRUE(LoadInputJournal(file, loaded, error)) << error;
  EXPECT_EQ(loaded.events, original.events);
  EXPECT_EQ(loaded.screen, glm::ivec2(1024, 600));
  // A journal from before screens were recorded was made on the default window.
  InputJournal old;
  // The text has no screen member, which is allowed, unlike a missing events array.
  ASSERT_TRUE(ParseInputJournal(R"({"version": 1, "events": []})", "old.json", old, error)) << error;
  EXPECT_EQ(old.screen, kDefaultJournalScreen);
  EXPECT_EQ(loaded.LastFrame(), 50);
  // The rename leaves no temporary file beside the journal.
  int files = 0;
  // Counts names that begin with round.json, so a temporary file with an added ending would raise
  // the count above one.
  for (const auto& entry : std::filesystem::directory_iterator(file.parent_path()))
    files += entry.path().filename().string().rfind("round.json", 0) == 0;
  EXPECT_EQ(files, 1);
}

// The number is the largest finite float written with the digits of a double. It has to pass the
// range check and stay finite, and the text written by saving must not round up beyond the limit,
// or the journal couldn't be loaded again.
TEST(InputJournalTest, TheLargestFloatsLoadSaveAndLoadAgain) {
  InputJournal j;
  std::string error;
  ASSERT_TRUE(ParseInputJournal(
      R"({"version": 1, "events": [{"frame": 0, "type": "pointerMove", "x": 3.4028234663852886e38, "y": -3.4028234663852886e38}]})",
      "big.json", j, error))
      << error;
  ASSERT_EQ(j.events.size(), 1u);
  EXPECT_TRUE(std::isfinite(j.events[0].position.x));
  const auto file = TempDir() / "big.json";
  ASSERT_TRUE(SaveInputJournal(file, j, error)) << error;
  InputJournal again;
  ASSERT_TRUE(LoadInputJournal(file, again, error)) << error;
  EXPECT_EQ(again.events, j.events);
}

TEST(InputJournalTest, KeyNamesRoundTrip) {
  // Starts at 1 to leave out the value 0, and goes through the name and back for each remaining
  // key.
  for (int i = 1; i < kKeyCount; ++i) EXPECT_EQ(KeyFromName(KeyName(static_cast<Key>(i))), static_cast<Key>(i));
  // Names are matched with their case: "Space" is a key and "space" is not. The name "Unknown"
  // gives the same result as a name that doesn't exist.
  EXPECT_EQ(KeyFromName("space"), Key::Unknown);
  EXPECT_EQ(KeyFromName("Unknown"), Key::Unknown);
}

TEST(InputJournalTest, MalformedFilesNameTheFileThePathAndTheExpectation) {
  struct Case {
    const char* text;
    const char* says;
  };
  // A message gives the file name, the path to the member, what was expected and often what was
  // found. Paths count events from zero, so a bad x in the second event is events[1].x. Where two
  // events are given the first is valid, which shows that the path points at the right one.
  const Case cases[] = {
      {R"([])", "run.json: expected an object with \"version\""},
      {R"({"events": []})", "run.json: version: expected \"version\": 1"},
      {R"({"version": 2, "events": []})", "run.json: version: expected \"version\": 1, found an integer (2)"},
      {R"({"version": 1})", "run.json: events: expected an array of events"},
      {R"({"version": 1, "events": [], "extra": 1})", "run.json: extra: expected a field of an input journal (version, events, screen), found 'extra'"},
      {R"({"version": 1, "screen": [1280, 720], "events": []})", "run.json: screen: expected an object with"},
      {R"({"version": 1, "screen": {"width": 1280}, "events": []})", "screen.height: expected a \"height\" member"},
      {R"({"version": 1, "screen": {"width": 0, "height": 720}, "events": []})",
       "screen.width: expected a whole number of pixels from 1 to 16384, found"},
      {R"({"version": 1, "events": [{"frame": 1, "type": "pointerMove", "x": 1, "y": 2},
                                     {"frame": 2, "type": "pointerMove", "x": "a", "y": 2}]})",
       "run.json: events[1].x: expected a number, found the string \"a\""},
      {R"({"version": 1, "events": [{"frame": 0, "type": "scroll", "x": 0, "y": -4e38}]})",
       "run.json: events[0].y: expected a number from -3.403e+38 to 3.403e+38, found a number (-4e+38)"},
      {R"({"version": 1, "events": [{"type": "keyDown", "key": "A"}]})",
       "run.json: events[0].frame: expected a \"frame\" member"},
      {R"({"version": 1, "events": [{"frame": -1, "type": "keyDown", "key": "A"}]})",
       "events[0].frame: expected a whole number of 0 or more"},
      {R"({"version": 1, "events": [{"frame": 5, "type": "keyDown", "key": "A"},
                                     {"frame": 4, "type": "keyUp", "key": "A"}]})",
       "events[1].frame: expected a frame of 5 or more"},
      {R"({"version": 1, "events": [{"frame": 0, "type": "press"}]})",
       "events[0].type: expected one of pointerMove, pointerDown"},
      {R"({"version": 1, "events": [{"frame": 0, "type": "keyDown", "key": "Spce"}]})",
       "events[0].key: expected a key name"},
      {R"({"version": 1, "events": [{"frame": 0, "type": "pointerDown", "buton": "Primary"}]})",
       "events[0].buton: expected a field of a pointerDown event (frame, type, button, x, y), found 'buton'"},
      {R"({"version": 1, "events": [{"frame": 0, "type": "pointerDown", "button": "Left"}]})",
       "events[0].button: expected one of Primary, Secondary, Middle, found the string \"Left\""},
      {R"({"version": 1, "events": [{"frame": 0, "type": "pointerUp", "x": 3}]})",
       "events[0].y: expected x and y together"},
      {R"({"version": 1, "events": [{"frame": 0, "type": "touch", "id": 0, "x": 1, "y": 1, "phase": "Up"}]})",
       "events[0].phase: expected one of Began, Moved"},
      {R"({"version": 1, "events": [{"frame": 0, "type": "guiClick", "label": 3}]})",
       "events[0].label: expected a string, found an integer (3)"},
      // A float stores at most 3.4e38: a larger number is refused, not kept
      // as an infinity that would be saved as text and fail to load again.
      {R"({"version": 1, "events": [{"frame": 0, "type": "pointerMove", "x": 5e55, "y": 0}]})",
       "run.json: events[0].x: expected a number from -3.403e+38 to 3.403e+38, found a number (5e+55)"},
      {R"({"version": 1, "events": [{"frame": 0, "type": "pointerMove", "x": "inf", "y": 0}]})",
       "run.json: events[0].x: expected a number"},
      {R"({"version": 1, "events": [)", "run.json: "},
  };
  for (const Case& c : cases) {
    InputJournal j;
    // One event is put in beforehand, so a load that fails halfway and has already cleared or
    // extended the journal would be noticed.
    j.events.push_back(Event(9, JournalEventType::Scroll));
    std::string error;
    EXPECT_FALSE(ParseInputJournal(c.text, "run.json", j, error)) << c.text;
    // A substring search, so a case may state just the part of the message it cares about.
    EXPECT_NE(error.find(c.says), std::string::npos) << c.text << "\n" << error;
    EXPECT_EQ(j.events.size(), 1u) << "a failed load leaves the journal untouched: " << c.text;
  }
  InputJournal j;
  std::string error;
  // A file that can't be read goes through the same error text, with its name in it.
  EXPECT_FALSE(LoadInputJournal(TempDir() / "missing.json", j, error));
  EXPECT_NE(error.find("missing.json"), std::string::npos) << error;
}

TEST(InputJournalTest, ReplayPressesAndReleasesAtTheirFrames) {
  InputJournal j;
  std::string error;
  ASSERT_TRUE(ParseInputJournal(R"({"version": 1, "events": [
      {"frame": 2, "type": "keyDown", "key": "Space"},
      {"frame": 4, "type": "keyUp", "key": "Space"},
      {"frame": 4, "type": "pointerDown", "button": "Primary", "x": 40, "y": 30},
      {"frame": 5, "type": "pointerUp"}]})",
                                "replay.json", j, error))
      << error;
  HeadlessInput input;
  JournalPlayer player(j, input);
  struct Seen {
    bool held, down, up, buttonDown, buttonUp;
  };
  // One row per frame. Space goes down at frame 2, is only held at 3 and comes up at 4, in the
  // same frame in which the button goes down. The button comes up at 5. The pointerUp in the text
  // names no button and still releases Primary.
  const Seen expected[] = {
      {false, false, false, false, false}, {false, false, false, false, false}, {true, true, false, false, false},
      {true, false, false, false, false},  {false, false, true, true, false},   {false, false, false, false, true},
      {false, false, false, false, false},
  };
  for (int64_t frame = 0; frame < 7; ++frame) {
    // Queues the events due up to this frame, and must come before BeginFrame, which makes queued
    // input visible. The other way round, every edge would show one frame late.
    player.InjectThrough(frame);
    input.BeginFrame();  // what Engine::RunFrame does first
    const Seen& e = expected[frame];
    EXPECT_EQ(input.KeyHeld(Key::Space), e.held) << "frame " << frame;
    EXPECT_EQ(input.KeyDown(Key::Space), e.down) << "frame " << frame;
    EXPECT_EQ(input.KeyUp(Key::Space), e.up) << "frame " << frame;
    EXPECT_EQ(input.ButtonDown(PointerButton::Primary), e.buttonDown) << "frame " << frame;
    EXPECT_EQ(input.ButtonUp(PointerButton::Primary), e.buttonUp) << "frame " << frame;
    // The pointerDown event carries its own position, so no separate pointerMove is needed to
    // place the pointer.
    if (frame == 4) {
      EXPECT_EQ(input.PointerPosition(), glm::vec2(40, 30));
    }
  }
  EXPECT_TRUE(player.finished());
}

TEST(InputJournalTest, GuiClicksPressThroughThePointerOrAreCounted) {
  InputJournal j;
  JournalEvent e = Event(1, JournalEventType::GuiClick);
  e.label = "Spawn";
  j.events.push_back(e);
  e.label = "Nowhere";
  j.events.push_back(e);
  HeadlessInput input;
  HeadlessGui gui;
  // Links the two, so the GUI takes its clicks from the same input the player feeds.
  gui.ReadInputFrom(&input);
  int clicks = 0;
  // The input starts its frame before the GUI does, so the button sees the edges of the current
  // frame.
  auto frame = [&] {
    input.BeginFrame();
    gui.BeginFrame();
    if (gui.Button(Rect{20, 40, 100, 30}, "Spawn")) ++clicks;
    gui.EndFrame();
  };
  JournalPlayer player(j, input, &gui);
  player.InjectThrough(0);
  // The button has to be drawn once before a click on its label is injected, since the player
  // looks the label up in what the GUI already knows.
  frame();
  player.InjectThrough(1);
  // The count rises at injection, before the next frame is drawn. An unknown label is skipped and
  // doesn't stop the replay.
  EXPECT_EQ(player.skippedGuiClicks(), 1);  // "Nowhere"
  frame();
  EXPECT_EQ(clicks, 1);
  // The click went through the pointer, which stays over the button.
  EXPECT_TRUE(Rect(20, 40, 100, 30).Contains(ScreenToGui(input.PointerPosition(), gui.ScreenHeight())));

  // Without a GUI no label can be found, so both clicks are counted as skipped.
  JournalPlayer blind(j, input);
  blind.InjectThrough(1);
  EXPECT_EQ(blind.skippedGuiClicks(), 2);
}

// Whatever batches a frame saw, replaying the recording shows the same edges.
TEST(InputJournalTest, RecordingAFrameSequenceReplaysTheSameFrames) {
  HeadlessInput live;
  JournalRecorder recorder;
  using Batch = void (*)(HeadlessInput&);
  // Each entry is the input of one frame, and the order matters. The first and the fourth entry
  // show the same edges, down and up with the key free at the end, but the key was free before one
  // and held before the other, so a recorder has to order its events by the earlier state. The
  // finger tap spreads over two frames, so its Ended falls into the frame of the pointer move.
  const Batch batches[] = {
      [](HeadlessInput& in) { in.TapKey(Key::A); },                                      // down+up, free
      [](HeadlessInput& in) { in.PressKey(Key::A); },                                    // held
      [](HeadlessInput& in) { in.ReleaseKey(Key::A); in.PressKey(Key::A); },             // up+down, held
      [](HeadlessInput& in) { in.ReleaseKey(Key::A); in.PressKey(Key::A); in.ReleaseKey(Key::A); },
      [](HeadlessInput& in) { in.Click({7, 8}); in.Scroll({0, 1}); },
      [](HeadlessInput& in) { in.Touch(1, {3, 3}, TouchPhase::Began); in.Touch(1, {3, 3}, TouchPhase::Ended); },
      [](HeadlessInput& in) { in.MovePointer({9, 9}); },
      [](HeadlessInput& in) { in.Touch(2, {1, 1}, TouchPhase::Began); },
      [](HeadlessInput& in) { in.Touch(2, {4, 1}, TouchPhase::Moved); },
      [](HeadlessInput&) {},
  };
  // A copy of what one frame showed. The touches are copied as well, because the input changes its
  // own list with the next BeginFrame.
  struct FrameView {
    bool aHeld, aDown, aUp, bDown, bUp;
    glm::vec2 pointer, scroll;
    std::vector<Touch> touches;
  };
  auto view = [](const HeadlessInput& in) {
    FrameView v{in.KeyHeld(Key::A),
                in.KeyDown(Key::A),
                in.KeyUp(Key::A),
                in.ButtonDown(PointerButton::Primary),
                in.ButtonUp(PointerButton::Primary),
                in.PointerPosition(),
                in.Scroll(),
                {in.Touches().begin(), in.Touches().end()}};
    return v;
  };
  std::vector<FrameView> seen;
  // Ten batches give eleven frames. The extra one has no input and checks that the replay stays
  // quiet too, with the second finger still down.
  const int frames = static_cast<int>(std::size(batches)) + 1;
  for (int f = 0; f < frames; ++f) {
    if (f < static_cast<int>(std::size(batches))) batches[f](live);
    live.BeginFrame();
    // Capturing works from the visible edges, so it has to come after BeginFrame and before the
    // next one, which would drop them. The frame number passed here is the one the replay uses for
    // its timing.
    recorder.CaptureFrame(f, live);
    seen.push_back(view(live));
  }

  // A fresh input, so everything it shows comes from the journal and nothing from the live run.
  HeadlessInput replay;
  JournalPlayer player(recorder.journal(), replay);
  for (int f = 0; f < frames; ++f) {
    player.InjectThrough(f);
    replay.BeginFrame();
    const FrameView got = view(replay);
    // The replay calls InjectThrough and BeginFrame with the same frame numbers as the recording,
    // so row f of the live run is the one to match.
    const FrameView& want = seen[f];
    EXPECT_EQ(got.aHeld, want.aHeld) << "frame " << f;
    EXPECT_EQ(got.aDown, want.aDown) << "frame " << f;
    EXPECT_EQ(got.aUp, want.aUp) << "frame " << f;
    EXPECT_EQ(got.bDown, want.bDown) << "frame " << f;
    EXPECT_EQ(got.bUp, want.bUp) << "frame " << f;
    EXPECT_EQ(got.pointer, want.pointer) << "frame " << f;
    EXPECT_EQ(got.scroll, want.scroll) << "frame " << f;
    // Fatal on purpose, because the loop below indexes both lists and would read past the end of
    // the shorter one.
    ASSERT_EQ(got.touches.size(), want.touches.size()) << "frame " << f;
    for (size_t i = 0; i < got.touches.size(); ++i) {
      EXPECT_EQ(got.touches[i].id, want.touches[i].id) << "frame " << f;
      EXPECT_EQ(got.touches[i].phase, want.touches[i].phase) << "frame " << f;
      EXPECT_EQ(got.touches[i].position, want.touches[i].position) << "frame " << f;
    }
  }
}

}  // namespace
}  // namespace rd
