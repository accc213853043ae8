/*
 * Reads, writes, replays and records input journals, which are lists of events stamped with frame
 * numbers. Loading turns text into a Value and checks it against field descriptions, with one
 * description per event type; saving builds the same shape and swaps it in through a temporary
 * file. JournalPlayer feeds events into a HeadlessInput, where they wait for the next BeginFrame,
 * so a frame's events must be injected before that call. JournalRecorder goes the other way and
 * derives events from what an Input shows in a frame, keeping the last held states and pointer
 * position between calls.
 */
#include "platform/input/input_journal.h"

#include <cmath>
#include <fstream>
#include <system_error>

#include <unistd.h>

#include "platform/core/field_document.h"
#include "platform/gui/gui_driver.h"
#include "platform/gui/gui_headless.h"
#include "platform/input/input_headless.h"

namespace rd {

// Declared this early because a specialisation must be visible before anything instantiates it,
// and the vector read in DescribeJournal comes first. The body is further down, after EventType,
// which it needs.
template <>
struct FieldTraits<JournalEvent> {
  // The event's type picks the fields it may carry.
  static bool Read(const Value& v, JournalEvent& out, ReadContext& ctx);
};

namespace {

// Indexed by JournalEventType in both directions: reading casts the matching index to the type,
// writing looks the type up here. The order must therefore match the enum, and changing a spelling
// makes journals already saved unreadable.
constexpr const char* kTypeNames[] = {"pointerMove", "pointerDown", "pointerUp", "scroll",
                                      "keyDown",     "keyUp",       "touch",     "guiClick"};
constexpr const char* kButtonNames[] = {"Primary", "Secondary", "Middle"};
static_assert(sizeof kButtonNames / sizeof kButtonNames[0] == kPointerButtonCount);
// In the order of TouchPhase, since the index found is cast straight to it.
constexpr const char* kPhaseNames[] = {"Began", "Moved", "Stationary", "Ended", "Canceled"};

// A long session is a few hundred thousand events; the bounds are far above
// that and keep a damaged or hostile file from taking the machine's memory.
constexpr DocumentFormat kJournalFormat{"an input journal", size_t{32} << 20};
// This is 1,048,576 events, applied as the upper bound of the events array in DescribeJournal.
constexpr size_t kMaxJournalEvents = size_t{1} << 20;
constexpr size_t kTypeCount = std::size(kTypeNames);

template <size_t N>
bool ReadName(const Value& v, const char* const (&names)[N], int& out, ReadContext& ctx) {
  // The match is exact, including case, and out is written only on success. Anything else, a
  // non-string included, fails with the full list, such as "one of Primary, Secondary, Middle".
  if (v.IsString())
    for (size_t i = 0; i < N; ++i)
      if (v.AsString() == names[i]) {
        out = static_cast<int>(i);
        return true;
      }
  std::string expected = "one of ";
  for (size_t i = 0; i < N; ++i) expected += (i ? ", " : "") + std::string(names[i]);
  return ctx.Fail(expected);
}

// Float fields of the event, read with the float range check: a journal
// holds only numbers that survive being saved and read again.
bool ReadX(JournalEvent& e, const Value& v, ReadContext& ctx) { return FieldTraits<float>::Read(v, e.position.x, ctx); }
// Custom readers are used for the coordinates because a pointer to member cannot name y inside
// position.
bool ReadY(JournalEvent& e, const Value& v, ReadContext& ctx) { return FieldTraits<float>::Read(v, e.position.y, ctx); }

// The fields of one event type: a misspelt member ("buton") is an error
// rather than silently ignored.
void DescribeEvent(Fields<JournalEvent>& f, JournalEventType type) {
  f.Named(std::string("a ") + kTypeNames[static_cast<int>(type)] + " event").Expect("an event object");
  f.Add("frame", &JournalEvent::frame).Required().Check([](int64_t frame) { return frame >= 0; },
                                                        "a whole number of 0 or more");
  // Read before the fields, to choose them (see FieldTraits<JournalEvent>).
  f.Custom("type", [](JournalEvent&, const Value&, ReadContext&) { return true; });
  switch (type) {
    case JournalEventType::PointerMove:
    case JournalEventType::Scroll:
      f.Custom("x", ReadX).Required();
      f.Custom("y", ReadY).Required();
      break;
    case JournalEventType::PointerDown:
    case JournalEventType::PointerUp:
      // The button is optional, unlike the key of a key event.
      f.Custom("button", [](JournalEvent& e, const Value& v, ReadContext& ctx) {
        int button = 0;
        if (!ReadName(v, kButtonNames, button, ctx)) return false;
        e.button = static_cast<PointerButton>(button);
        return true;
      });
      // Both coordinates are optional here; FieldTraits<JournalEvent>::Read has already made sure
      // that they come together or not at all, and has set hasPosition.
      f.Custom("x", ReadX);
      f.Custom("y", ReadY);
      break;
    case JournalEventType::KeyDown:
    case JournalEventType::KeyUp:
      f.Custom("key", [](JournalEvent& e, const Value& v, ReadContext& ctx) {
        // A value that is not a string and a name that matches no key both end as Key::Unknown, so
        // one test below refuses both.
        e.key = v.IsString() ? KeyFromName(v.AsString()) : Key::Unknown;
        return e.key != Key::Unknown || ctx.Fail("a key name such as Space, Escape, A or Digit3");
      }).Required();
      break;
    case JournalEventType::Touch:
      f.Add("id", &JournalEvent::touchId).Required().Check([](int id) { return id >= 0; }, "a finger id of 0 or more");
      f.Custom("x", ReadX).Required();
      f.Custom("y", ReadY).Required();
      f.Custom("phase", [](JournalEvent& e, const Value& v, ReadContext& ctx) {
        int phase = 0;
        if (!ReadName(v, kPhaseNames, phase, ctx)) return false;
        e.phase = static_cast<TouchPhase>(phase);
        return true;
      }).Required();
      break;
    case JournalEventType::GuiClick: f.Add("label", &JournalEvent::label).Required(); break;
  }
}

const TypeInfo& EventType(JournalEventType type) {
  // One description per event type, built on first use; they live for the
  // process.
  static const std::array<TypeInfo, kTypeCount> types = [] {
    std::array<TypeInfo, kTypeCount> t;
    // The index doubles as the event type, so types[i] describes the type whose value is i.
    for (size_t i = 0; i < kTypeCount; ++i) {
      Fields<JournalEvent> f(t[i]);
      DescribeEvent(f, static_cast<JournalEventType>(i));
    }
    return t;
  }();
  // There is no range check: the type passed in comes from a match in kTypeNames, so it is below
  // kTypeCount.
  return types[static_cast<size_t>(type)];
}

void DescribeJournal(Fields<InputJournal>& f) {
  f.Named("an input journal").Expect("an object with \"version\" and an \"events\" array").Ignore("comment");
  f.Custom("version", [](InputJournal&, const Value& v, ReadContext& ctx) {
     // Only this exact version is accepted, older and newer ones alike being refused. The number
     // is checked but not stored, as saving writes the constant again.
     return (v.IsInt() && v.AsInt() == kInputJournalVersion) ||
            ctx.Fail("\"version\": " + std::to_string(kInputJournalVersion));
   }).Required("\"version\": " + std::to_string(kInputJournalVersion));
  f.Custom("events", [](InputJournal& j, const Value& v, ReadContext& ctx) {
     return FieldTraits<std::vector<JournalEvent>>::Read(v, j.events, ctx);
   }).Required("an array of events").Items(0, kMaxJournalEvents);
  f.Custom("screen", [](InputJournal& j, const Value& v, ReadContext& ctx) {
    if (!v.IsObject()) return ctx.Fail("an object with \"width\" and \"height\"");
    auto side = [&](const char* name, int& out) {
      // The path part lasts for this call only, so an error names the side it belongs to and the
      // next side starts clean.
      ScopedPath p(ctx, std::string(".") + name);
      const Value* s = v.Find(name);
      if (!s) {
        ctx.Fail(std::string("a \"") + name + "\" member");
        ctx.NoteMissing();
        return false;
      }
      if (!s->IsInt() || s->AsInt() < 1 || s->AsInt() > 16384) {
        ctx.Fail("a whole number of pixels from 1 to 16384");
        ctx.NoteFound(*s);
        return false;
      }
      out = static_cast<int>(s->AsInt());
      return true;
    };
    // A bad width stops the check, so only the first faulty side is reported; width may already be
    // stored when height fails.
    return side("width", j.screen.x) && side("height", j.screen.y);
  });
  // InjectThrough stops at the first event of a later frame, so it relies on this order. Equal
  // frames are fine: 5, 5, 7 passes, while 5, 7, 6 fails at index 2 and asks for 7 or more.
  f.Check([](InputJournal& j, ReadContext& ctx) {
    for (size_t i = 1; i < j.events.size(); ++i)
      if (j.events[i].frame < j.events[i - 1].frame)
        return ctx.FailBelow("events" + IndexPart(i) + ".frame",
                             "a frame of " + std::to_string(j.events[i - 1].frame) +
                                 " or more (events are in frame order), found " + std::to_string(j.events[i].frame));
    return true;
  });
}

const TypeInfo& JournalType() {
  // Built on first use; lives for the process.
  static const TypeInfo type = DescribeType<InputJournal>(DescribeJournal);
  return type;
}

}  // namespace

const char* JournalEventTypeName(JournalEventType type) {
  // Unlike EventType, this accepts a value outside the table and answers "unknown".
  const int i = static_cast<int>(type);
  return i >= 0 && i < static_cast<int>(std::size(kTypeNames)) ? kTypeNames[i] : "unknown";
}

Key KeyFromName(std::string_view name) {
  // Starts at 1 to skip Key::Unknown, so the text "Unknown" is not taken for a real key. Names are
  // compared exactly, as KeyName spells them.
  for (int i = 1; i < kKeyCount; ++i)
    if (name == KeyName(static_cast<Key>(i))) return static_cast<Key>(i);
  return Key::Unknown;
}

bool FieldTraits<JournalEvent>::Read(const Value& v, JournalEvent& out, ReadContext& ctx) {
  if (!v.IsObject()) return ctx.Fail("an event object");
  int type = 0;
  {
    // The block ends the ".type" path before the other fields are read, so their errors do not
    // carry it.
    ScopedPath p(ctx, ".type");
    const Value* t = v.Find("type");
    if (!t) {
      ctx.Fail("a \"type\" member");
      ctx.NoteMissing();
      return false;
    }
    if (!ReadName(*t, kTypeNames, type, ctx)) {
      ctx.NoteFound(*t);
      return false;
    }
  }
  out.type = static_cast<JournalEventType>(type);
  if (out.type == JournalEventType::PointerDown || out.type == JournalEventType::PointerUp) {
    // A position with one coordinate has no meaning, so the missing one is reported by name: x
    // alone complains about y.
    const bool hasX = v.Find("x") != nullptr, hasY = v.Find("y") != nullptr;
    if (hasX != hasY) return ctx.FailBelow(hasX ? "y" : "x", "x and y together, or neither");
    out.hasPosition = hasX;
  }
  // ReadAll meets "type" again among the members; its do-nothing reader in DescribeEvent lets it
  // pass.
  return EventType(out.type).ReadAll(&out, v, ctx);
}

bool ReadInputJournal(const Value& doc, std::string_view fileName, InputJournal& out, std::string& error) {
  // For a document that is already parsed, so the file name serves only the error messages.
  DocumentContext ctx{std::string(fileName)};
  return ReadDocument(doc, JournalType(), ctx, out, error);
}

bool ParseInputJournal(std::string_view text, std::string_view fileName, InputJournal& out, std::string& error) {
  return ReadDocument(text, fileName, kJournalFormat, JournalType(), out, error);
}

bool LoadInputJournal(const std::filesystem::path& file, InputJournal& out, std::string& error) {
  std::string text;
  // The text is read under the same format as the parse, so its size limit of 32 << 20 bytes
  // applies to the file too.
  if (!ReadDocumentText(file, kJournalFormat, text, error)) return false;
  return ParseInputJournal(text, file.string(), out, error);
}

Value InputJournalToValue(const InputJournal& journal) {
  Value doc = Value::MakeObject();
  doc.Set("version", kInputJournalVersion);
  // The returned reference is used up before "events" is added to doc, so it is never used after
  // doc has grown.
  Value& screen = doc.Set("screen", Value::MakeObject());
  screen.Set("width", journal.screen.x);
  screen.Set("height", journal.screen.y);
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
        // The remainder keeps a value outside the enum within the table: 4 % 3 gives 1,
        // "Secondary".
        v.Set("button", kButtonNames[static_cast<int>(e.button) % kPointerButtonCount]);
        // Writing the position only when there was one lets hasPosition come back the same after
        // loading.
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
  // The temporary file sits beside the target, which keeps the rename within one directory. Until
  // that rename succeeds, an existing journal is left as it was.
  temp += ".tmp-" + std::to_string(::getpid());
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) {
      error = temp.string() + ": cannot be written";
      return false;
    }
    out << ToJson(InputJournalToValue(journal)) << '\n';
    // Output is buffered, so a full disk may show only at the flush; testing the stream before it
    // could miss the failure.
    out.flush();
    if (!out) {
      error = temp.string() + ": write failed";
      out.close();
      std::filesystem::remove(temp);
      return false;
    }
  }
  std::error_code ec;
  // The stream was closed at the end of its block, so the whole text is in the file before it
  // takes the final name. The error_code form reports failure without throwing.
  std::filesystem::rename(temp, file, ec);
  if (ec) {
    // The message is built first because the remove below reuses ec and would overwrite the
    // reason.
    error = file.string() + ": cannot be replaced (" + ec.message() + ")";
    std::filesystem::remove(temp, ec);
    return false;
  }
  return true;
}

JournalPlayer::JournalPlayer(InputJournal journal, HeadlessInput& input, HeadlessGui* gui)
    : journal_(std::move(journal)), input_(input), gui_(gui) {}

void JournalPlayer::InjectThrough(int64_t frame) {
  // next_ persists between calls, so each event is injected once. After a call with 7, a call with
  // 10 injects the events of frames 8, 9 and 10 together, and a repeated or smaller frame injects
  // nothing.
  for (; next_ < journal_.events.size() && journal_.events[next_].frame <= frame; ++next_) {
    const JournalEvent& e = journal_.events[next_];
    switch (e.type) {
      case JournalEventType::PointerMove: input_.MovePointer(e.position); break;
      case JournalEventType::PointerDown:
        // Without a position of its own, the press happens wherever the pointer already is.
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
        // With no GUI the click is not tried; that and a click the driver reports as failed are
        // both counted, and the replay goes on.
        if (!gui_ || !GuiDriver(*gui_, input_).Click(e.label)) ++skippedGuiClicks_;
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
  // Each round emits the opposite of held, so presses and releases alternate. From free with both
  // edges and held at the end: press, release, press. From held with the same input: release,
  // press. Two rounds show both edges and a third can only correct the final state, so there are
  // never more than three.
  while ((down && !sawDown) || (up && !sawUp) || held != heldNow) {
    emit(!held);
    (held ? sawUp : sawDown) = true;
    held = !held;
  }
}

}  // namespace

void JournalRecorder::CaptureFrame(int64_t frame, const Input& input) {
  auto add = [&](JournalEventType type) -> JournalEvent& {
    // The reference points into the growing events list, so it must be filled in before add is
    // called again.
    JournalEvent& e = journal_.events.emplace_back();
    // Frames are stored as given; callers must pass them in non-decreasing order, or loading the
    // saved journal will refuse it.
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
    // Replay updates buttonsHeld_[i] through the reference, so the next capture starts from the
    // state that the journal has reached.
    Replay(buttonsHeld_[i], input.ButtonDown(b), input.ButtonUp(b), input.ButtonHeld(b), [&](bool press) {
      // Only the button is filled in, as the pointer move recorded above already carries the
      // place.
      add(press ? JournalEventType::PointerDown : JournalEventType::PointerUp).button = b;
    });
  }
  // A frame's scrolling is already summed, so one event reproduces it.
  if (input.Scroll() != glm::vec2(0.0f)) add(JournalEventType::Scroll).position = input.Scroll();
  // Slot 0 is Key::Unknown, which injection drops, so it is not recorded.
  for (int i = 1; i < kKeyCount; ++i) {
    const auto k = static_cast<Key>(i);
    Replay(keysHeld_[i], input.KeyDown(k), input.KeyUp(k), input.KeyHeld(k),
           [&](bool press) { add(press ? JournalEventType::KeyDown : JournalEventType::KeyUp).key = k; });
  }
  // Stationary fingers need no event: a finger that is down stays down.
  for (const rd::Touch& t : input.Touches()) {
    // Touches reports fingers as Stationary and leaves out ended ones while edges are hidden, so
    // capture has to happen while they are shown.
    if (t.phase == TouchPhase::Stationary) continue;
    JournalEvent& e = add(JournalEventType::Touch);
    e.touchId = t.id;
    e.position = t.position;
    e.phase = t.phase;
  }
}

}  // namespace rd
