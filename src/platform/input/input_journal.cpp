#include "platform/input/input_journal.h"

#include <cmath>
#include <fstream>
#include <limits>
#include <system_error>

#include <unistd.h>

#include "platform/core/file_bytes.h"
#include "platform/gui/gui_headless.h"
#include "platform/input/input_headless.h"

namespace rd {
namespace {

constexpr const char* kTypeNames[] = {"pointerMove", "pointerDown", "pointerUp", "scroll",
                                      "keyDown",     "keyUp",       "touch",     "guiClick"};
constexpr const char* kButtonNames[] = {"Primary", "Secondary", "Middle"};
static_assert(sizeof kButtonNames / sizeof kButtonNames[0] == kPointerButtonCount);
constexpr const char* kPhaseNames[] = {"Began", "Moved", "Stationary", "Ended", "Canceled"};

std::string Found(const Value& v) {
  if (v.IsString()) {
    std::string text = v.AsString().substr(0, 40);
    return "the string \"" + text + (v.AsString().size() > 40 ? "...\"" : "\"");
  }
  std::string what = v.Describe();
  if (v.IsNumber() || v.IsBool()) what += " (" + ToJson(v, -1) + ")";
  return what;
}

// The first problem wins; every message reads "FILE: PATH: expected WHAT".
class Reader {
 public:
  explicit Reader(std::string_view file) : file_(file) {}

  bool Fail(const std::string& path, const std::string& expected, const Value* found = nullptr) {
    if (error_.empty()) {
      error_ = std::string(file_) + ": " + (path.empty() ? "" : path + ": ") + "expected " + expected;
      if (found) error_ += ", found " + Found(*found);
    }
    return false;
  }
  const std::string& error() const { return error_; }

  const Value* Member(const Value& event, const std::string& path, const char* key, bool required) {
    const Value* v = event.Find(key);
    if (!v && required) Fail(path + "." + key, std::string("a \"") + key + "\" member");
    return v;
  }

  bool Number(const Value& event, const std::string& path, const char* key, float& out, bool required = true) {
    const Value* v = Member(event, path, key, required);
    if (!v) return !required;
    if (!v->IsNumber()) return Fail(path + "." + key, "a number", v);
    // Positions are floats: a larger number would land as infinity, which the
    // journal's own writer cannot write back as a number.
    if (!(std::fabs(v->AsDouble()) <= std::numeric_limits<float>::max()))
      return Fail(path + "." + key, "a number between -3.4e38 and 3.4e38", v);
    out = static_cast<float>(v->AsDouble());
    return true;
  }

  template <size_t N>
  bool Name(const Value& event, const std::string& path, const char* key, const char* const (&names)[N], int& out,
            bool required) {
    const Value* v = Member(event, path, key, required);
    if (!v) return !required;
    if (v->IsString())
      for (size_t i = 0; i < N; ++i)
        if (v->AsString() == names[i]) {
          out = static_cast<int>(i);
          return true;
        }
    std::string expected = "one of ";
    for (size_t i = 0; i < N; ++i) expected += (i ? ", " : "") + std::string(names[i]);
    return Fail(path + "." + key, expected, v);
  }

 private:
  std::string_view file_;
  std::string error_;
};

bool ReadEvent(Reader& r, const Value& e, const std::string& path, int64_t previousFrame, JournalEvent& out) {
  if (!e.IsObject()) return r.Fail(path, "an event object", &e);
  const Value* frame = r.Member(e, path, "frame", true);
  if (!frame) return false;
  if (!frame->IsInt() || frame->AsInt() < 0) return r.Fail(path + ".frame", "a whole number of 0 or more", frame);
  if (frame->AsInt() < previousFrame)
    return r.Fail(path + ".frame", "a frame of " + std::to_string(previousFrame) + " or more (events are in frame order)",
                  frame);
  out.frame = frame->AsInt();
  int type = 0;
  if (!r.Name(e, path, "type", kTypeNames, type, true)) return false;
  out.type = static_cast<JournalEventType>(type);

  const char* allowed = "frame, type";
  switch (out.type) {
    case JournalEventType::PointerMove:
    case JournalEventType::Scroll:
      allowed = "frame, type, x, y";
      if (!r.Number(e, path, "x", out.position.x) || !r.Number(e, path, "y", out.position.y)) return false;
      break;
    case JournalEventType::PointerDown:
    case JournalEventType::PointerUp: {
      allowed = "frame, type, button, x, y";
      int button = 0;
      if (!r.Name(e, path, "button", kButtonNames, button, false)) return false;
      out.button = static_cast<PointerButton>(button);
      const bool hasX = e.Find("x") != nullptr, hasY = e.Find("y") != nullptr;
      if (hasX != hasY) return r.Fail(path + (hasX ? ".y" : ".x"), "x and y together, or neither");
      out.hasPosition = hasX;
      if (hasX && (!r.Number(e, path, "x", out.position.x) || !r.Number(e, path, "y", out.position.y))) return false;
      break;
    }
    case JournalEventType::KeyDown:
    case JournalEventType::KeyUp: {
      allowed = "frame, type, key";
      const Value* key = r.Member(e, path, "key", true);
      if (!key) return false;
      out.key = key->IsString() ? KeyFromName(key->AsString()) : Key::Unknown;
      if (out.key == Key::Unknown) return r.Fail(path + ".key", "a key name such as Space, Escape, A or Digit3", key);
      break;
    }
    case JournalEventType::Touch: {
      allowed = "frame, type, id, x, y, phase";
      const Value* id = r.Member(e, path, "id", true);
      if (!id) return false;
      if (!id->IsInt() || id->AsInt() < 0 || id->AsInt() > INT32_MAX)
        return r.Fail(path + ".id", "a finger id of 0 or more", id);
      out.touchId = static_cast<int>(id->AsInt());
      if (!r.Number(e, path, "x", out.position.x) || !r.Number(e, path, "y", out.position.y)) return false;
      int phase = 0;
      if (!r.Name(e, path, "phase", kPhaseNames, phase, true)) return false;
      out.phase = static_cast<TouchPhase>(phase);
      break;
    }
    case JournalEventType::GuiClick: {
      allowed = "frame, type, label";
      const Value* label = r.Member(e, path, "label", true);
      if (!label) return false;
      if (!label->IsString()) return r.Fail(path + ".label", "a button label string", label);
      out.label = label->AsString();
      break;
    }
  }
  // A misspelt member ("buton") would otherwise be silently ignored.
  const std::string list = std::string(", ") + allowed + ", ";
  for (const auto& [key, value] : e.members())
    if (list.find(", " + key + ", ") == std::string::npos)
      return r.Fail(path + "." + key, std::string("only ") + allowed + " for a " + kTypeNames[type] + " event");
  return true;
}

}  // namespace

const char* JournalEventTypeName(JournalEventType type) {
  const int i = static_cast<int>(type);
  return i >= 0 && i < static_cast<int>(std::size(kTypeNames)) ? kTypeNames[i] : "unknown";
}

Key KeyFromName(std::string_view name) {
  for (int i = 1; i < kKeyCount; ++i)
    if (name == KeyName(static_cast<Key>(i))) return static_cast<Key>(i);
  return Key::Unknown;
}

bool ReadInputJournal(const Value& doc, std::string_view fileName, InputJournal& out, std::string& error) {
  Reader r(fileName);
  InputJournal journal;
  const Value* events = doc.IsObject() ? doc.Find("events") : nullptr;
  const Value* version = doc.IsObject() ? doc.Find("version") : nullptr;
  if (!doc.IsObject()) {
    r.Fail("", "an object with \"version\" and an \"events\" array", &doc);
  } else if (!version || !version->IsInt() || version->AsInt() != kInputJournalVersion) {
    r.Fail("version", "\"version\": " + std::to_string(kInputJournalVersion), version);
  } else if (!events || !events->IsArray()) {
    r.Fail("events", "an array of events", events);
  } else {
    for (const auto& [key, value] : doc.members())
      if (key != "version" && key != "events" && key != "comment") {
        r.Fail(key, "only \"version\", \"events\" (and \"comment\") at the top level");
        break;
      }
    int64_t previous = 0;
    for (size_t i = 0; r.error().empty() && i < events->size(); ++i) {
      JournalEvent e;
      if (!ReadEvent(r, (*events)[i], "events[" + std::to_string(i) + "]", previous, e)) break;
      previous = e.frame;
      journal.events.push_back(std::move(e));
    }
  }
  if (!r.error().empty()) {
    error = r.error();
    return false;
  }
  out = std::move(journal);
  return true;
}

bool ParseInputJournal(std::string_view text, std::string_view fileName, InputJournal& out, std::string& error) {
  Value doc;
  std::string parseError;
  if (!ParseJson(text, doc, parseError)) {
    error = std::string(fileName) + ": " + parseError;
    return false;
  }
  return ReadInputJournal(doc, fileName, out, error);
}

bool LoadInputJournal(const std::filesystem::path& file, InputJournal& out, std::string& error) {
  std::string text;
  if (!ReadFileText(file, text, &error)) return false;
  return ParseInputJournal(text, file.string(), out, error);
}

Value InputJournalToValue(const InputJournal& journal) {
  Value doc = Value::MakeObject();
  doc.Set("version", kInputJournalVersion);
  Value& events = doc.Set("events", Value::MakeArray());
  for (const JournalEvent& e : journal.events) {
    Value v = Value::MakeObject();
    v.Set("frame", static_cast<int64_t>(e.frame));
    v.Set("type", JournalEventTypeName(e.type));
    switch (e.type) {
      case JournalEventType::PointerMove:
      case JournalEventType::Scroll:
        v.Set("x", e.position.x);
        v.Set("y", e.position.y);
        break;
      case JournalEventType::PointerDown:
      case JournalEventType::PointerUp:
        v.Set("button", kButtonNames[static_cast<int>(e.button) % kPointerButtonCount]);
        if (e.hasPosition) {
          v.Set("x", e.position.x);
          v.Set("y", e.position.y);
        }
        break;
      case JournalEventType::KeyDown:
      case JournalEventType::KeyUp: v.Set("key", KeyName(e.key)); break;
      case JournalEventType::Touch:
        v.Set("id", e.touchId);
        v.Set("x", e.position.x);
        v.Set("y", e.position.y);
        v.Set("phase", kPhaseNames[static_cast<int>(e.phase) % std::size(kPhaseNames)]);
        break;
      case JournalEventType::GuiClick: v.Set("label", e.label); break;
    }
    events.Push(std::move(v));
  }
  return doc;
}

bool SaveInputJournal(const std::filesystem::path& file, const InputJournal& journal, std::string& error) {
  // The pid keeps two programs saving the same journal from sharing a temp file.
  std::filesystem::path temp = file;
  temp += ".tmp-" + std::to_string(::getpid());
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) {
      error = temp.string() + ": cannot be written";
      return false;
    }
    out << ToJson(InputJournalToValue(journal)) << '\n';
    out.flush();
    if (!out) {
      error = temp.string() + ": write failed";
      out.close();
      std::filesystem::remove(temp);
      return false;
    }
  }
  std::error_code ec;
  std::filesystem::rename(temp, file, ec);
  if (ec) {
    error = file.string() + ": cannot be replaced (" + ec.message() + ")";
    std::filesystem::remove(temp, ec);
    return false;
  }
  return true;
}

JournalPlayer::JournalPlayer(InputJournal journal, HeadlessInput& input, HeadlessGui* gui)
    : journal_(std::move(journal)), input_(input), gui_(gui) {}

void JournalPlayer::InjectThrough(int64_t frame) {
  for (; next_ < journal_.events.size() && journal_.events[next_].frame <= frame; ++next_) {
    const JournalEvent& e = journal_.events[next_];
    switch (e.type) {
      case JournalEventType::PointerMove: input_.MovePointer(e.position); break;
      case JournalEventType::PointerDown:
        if (e.hasPosition) input_.MovePointer(e.position);
        input_.PressButton(e.button);
        break;
      case JournalEventType::PointerUp:
        if (e.hasPosition) input_.MovePointer(e.position);
        input_.ReleaseButton(e.button);
        break;
      case JournalEventType::Scroll: input_.Scroll(e.position); break;
      case JournalEventType::KeyDown: input_.PressKey(e.key); break;
      case JournalEventType::KeyUp: input_.ReleaseKey(e.key); break;
      case JournalEventType::Touch: input_.Touch(e.touchId, e.position, e.phase); break;
      case JournalEventType::GuiClick:
        if (gui_) gui_->ClickButton(e.label);
        else ++skippedGuiClicks_;
        break;
    }
  }
}

namespace {

// The shortest press / release sequence that, from `held`, shows the frame's
// edges and ends in its held state: held with both edges is release-then-press
// from held but press-release-press from free. A held state lost without an
// edge (a focus loss resets input) replays as a release, one Up edge more
// than the frame showed, rather than a key stuck down for the rest of the run.
template <typename Emit>
void Replay(bool& held, bool down, bool up, bool heldNow, Emit emit) {
  bool sawDown = false, sawUp = false;
  while ((down && !sawDown) || (up && !sawUp) || held != heldNow) {
    emit(!held);
    (held ? sawUp : sawDown) = true;
    held = !held;
  }
}

}  // namespace

void JournalRecorder::CaptureFrame(int64_t frame, const Input& input) {
  auto add = [&](JournalEventType type) -> JournalEvent& {
    JournalEvent& e = journal_.events.emplace_back();
    e.frame = frame;
    e.type = type;
    return e;
  };
  // The pointer first: a press replays where the frame saw it.
  if (input.PointerPosition() != pointer_) {
    pointer_ = input.PointerPosition();
    add(JournalEventType::PointerMove).position = pointer_;
  }
  for (int i = 0; i < kPointerButtonCount; ++i) {
    const auto b = static_cast<PointerButton>(i);
    Replay(buttonsHeld_[i], input.ButtonDown(b), input.ButtonUp(b), input.ButtonHeld(b), [&](bool press) {
      add(press ? JournalEventType::PointerDown : JournalEventType::PointerUp).button = b;
    });
  }
  if (input.Scroll() != glm::vec2(0.0f)) add(JournalEventType::Scroll).position = input.Scroll();
  for (int i = 1; i < kKeyCount; ++i) {
    const auto k = static_cast<Key>(i);
    Replay(keysHeld_[i], input.KeyDown(k), input.KeyUp(k), input.KeyHeld(k),
           [&](bool press) { add(press ? JournalEventType::KeyDown : JournalEventType::KeyUp).key = k; });
  }
  // Stationary fingers need no event: a finger that is down stays down.
  for (const rd::Touch& t : input.Touches()) {
    if (t.phase == TouchPhase::Stationary) continue;
    JournalEvent& e = add(JournalEventType::Touch);
    e.touchId = t.id;
    e.position = t.position;
    e.phase = t.phase;
  }
}

}  // namespace rd
