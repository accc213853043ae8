// Input journals: a run's player input as a list of (frame, event), so that
// the same content, seed and journal give the same state hash, and tests and
// replays can drive the game without a window. This file owns the journal's
// form, its JSON file, the player that injects a journal into a HeadlessInput
// (and HeadlessGui) and the recorder that captures one from any Input. It
// knows nothing of the engine's frame loop: callers say which frame is next.
//
// Frames: an event's `frame` is the engine's frame count while that frame
// runs (Time::frameCount(); 0 is the first frame after the scene loads). The
// player injects frame F's events just before the engine runs frame F, so by
// the input rules (input_headless.h) they are visible during frame F: a
// keyDown at frame 30 makes KeyDown(key) true while frameCount is 30. Events
// of one frame keep their file order.
//
// File format (UTF-8 JSON; `frame` never decreases along the list):
//   {"version": 1, "screen": {"width": 1280, "height": 720}, "events": [
//     {"frame": 12, "type": "pointerMove", "x": 400, "y": 300},
//     {"frame": 12, "type": "pointerDown", "button": "Primary", "x": 400, "y": 300},
//     {"frame": 14, "type": "pointerUp", "button": "Primary"},
//     {"frame": 20, "type": "scroll", "x": 0, "y": -1},
//     {"frame": 30, "type": "keyDown", "key": "Space"},
//     {"frame": 31, "type": "keyUp", "key": "Space"},
//     {"frame": 40, "type": "touch", "id": 0, "x": 10, "y": 20, "phase": "Began"},
//     {"frame": 50, "type": "guiClick", "label": "Spawn"}]}
// x and y are screen pixels with the origin bottom-left (input.h); for
// scroll they are wheel notches. pointerDown / pointerUp take x and y
// optionally: given, the pointer moves there first. `button` is Primary,
// Secondary or Middle (default Primary); `key` is a Key name as KeyName
// spells it ("Escape", "A", "Digit3"); `phase` a TouchPhase name. guiClick
// clicks the control showing `label` in the frame before through the pointer,
// as a player would (gui_driver.h); recorded journals hold the pointer events
// instead. "screen" is the size in pixels of the screen the journal was made
// on, so a replay lays the GUI out alike and the pointer lands on the same
// controls; journals without it were made on the default window
// (kDefaultJournalScreen). An optional top-level "comment" string is
// allowed. Load errors name the file, the path inside it and what was
// expected: "run.json: events[3].x: expected a number, found the string ...".
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/ext/vector_int2.hpp>

#include "platform/core/value.h"
#include "platform/input/input.h"

namespace rd {

class HeadlessGui;
class HeadlessInput;

inline constexpr int kInputJournalVersion = 1;
// The desktop window's default size in pixels (desktop_window.h): the screen
// of a journal that does not name one.
inline constexpr glm::ivec2 kDefaultJournalScreen{1280, 720};

enum class JournalEventType : uint8_t { PointerMove, PointerDown, PointerUp, Scroll, KeyDown, KeyUp, Touch, GuiClick };

struct JournalEvent {
  int64_t frame = 0;
  JournalEventType type = JournalEventType::PointerMove;
  PointerButton button = PointerButton::Primary;
  Key key = Key::Unknown;
  // Pointer / touch position in screen pixels, or scroll notches.
  glm::vec2 position{0.0f};
  // pointerDown / pointerUp: whether `position` moves the pointer first.
  bool hasPosition = false;
  int touchId = 0;
  TouchPhase phase = TouchPhase::Began;
  std::string label;  // guiClick

  bool operator==(const JournalEvent&) const = default;
};

struct InputJournal {
  std::vector<JournalEvent> events;  // frames in non-decreasing order
  glm::ivec2 screen = kDefaultJournalScreen;  // pixels, both positive

  // The frame of the last event, -1 when empty.
  int64_t LastFrame() const { return events.empty() ? -1 : events.back().frame; }
};

// "pointerDown", "keyUp"... as the file spells them.
const char* JournalEventTypeName(JournalEventType type);
// The Key whose KeyName is `name`; Key::Unknown when none is (or for "Unknown").
Key KeyFromName(std::string_view name);

// The parsed document (or JSON text) -> journal. `fileName` only labels
// errors. On failure `out` is untouched.
bool ReadInputJournal(const Value& doc, std::string_view fileName, InputJournal& out, std::string& error);
bool ParseInputJournal(std::string_view text, std::string_view fileName, InputJournal& out, std::string& error);
bool LoadInputJournal(const std::filesystem::path& file, InputJournal& out, std::string& error);

Value InputJournalToValue(const InputJournal& journal);
// Writes a temporary file beside `file`, then renames it over `file`, so a
// crash mid-write never leaves a half journal behind.
bool SaveInputJournal(const std::filesystem::path& file, const InputJournal& journal, std::string& error);

// Injects a journal frame by frame. The input (and GUI) are borrowed and must
// outlive the player. guiClick events that find no such control, or that have
// no GUI to look in, are skipped and counted.
class JournalPlayer {
 public:
  JournalPlayer(InputJournal journal, HeadlessInput& input, HeadlessGui* gui = nullptr);

  // Injects every event of frames up to and including `frame` not injected
  // yet; call it just before the engine runs `frame`. A frame skipped over
  // has its events injected late, in order, rather than dropped.
  void InjectThrough(int64_t frame);
  bool finished() const { return next_ >= journal_.events.size(); }
  int skippedGuiClicks() const { return skippedGuiClicks_; }
  const InputJournal& journal() const { return journal_; }

 private:
  InputJournal journal_;
  HeadlessInput& input_;
  HeadlessGui* gui_;
  size_t next_ = 0;
  int skippedGuiClicks_ = 0;
};

// Captures a journal from what an Input shows each frame, so it works for
// any backend (the desktop loop's SdlInput included) without a hook inside
// it. Reading the frame's edges rather than the raw window events loses only
// what a frame never showed (a move between two others, a press that a focus
// loss dropped), so replaying the journal gives the game the same frames.
class JournalRecorder {
 public:
  // Call once per frame after the frame's BeginFrame (e.g. after RunFrame,
  // before the next one) with that frame's number.
  void CaptureFrame(int64_t frame, const Input& input);
  // For callers that see the injection calls themselves (GUI clicks, tests).
  void Add(JournalEvent event) { journal_.events.push_back(std::move(event)); }
  // The screen the session runs on, in pixels.
  void SetScreen(glm::ivec2 size) { journal_.screen = size; }
  const InputJournal& journal() const { return journal_; }
  bool Save(const std::filesystem::path& file, std::string& error) const {
    return SaveInputJournal(file, journal_, error);
  }

 private:
  InputJournal journal_;
  // What a replay's HeadlessInput holds after the frames captured so far.
  glm::vec2 pointer_{0.0f};
  std::array<bool, kPointerButtonCount> buttonsHeld_{};
  std::array<bool, kKeyCount> keysHeld_{};
};

}  // namespace rd
