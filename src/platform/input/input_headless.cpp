/*
 * Turns injected events into per-frame input state. The injection methods only append to queue_;
 * DoBeginFrame clears the old edges, applies the queue in order and then settles each finger's
 * phase and delta. ApplyTouch may hold a finger's events back, and those become the start of the
 * next frame's queue.
 */
#include "platform/input/input_headless.h"

#include <algorithm>

namespace rd {
namespace {

bool Finished(TouchPhase p) { return p == TouchPhase::Ended || p == TouchPhase::Canceled; }

}  // namespace

void HeadlessInput::Apply(Edge& e, bool press) {
  // Edges are only set here, never cleared, so a press and release in one batch leave down and up
  // true with held false.
  if (press && !e.held) {
    e.held = true;
    e.down = true;
  } else if (!press && e.held) {
    e.held = false;
    e.up = true;
  }
}

void HeadlessInput::DoBeginFrame() {
  for (Edge& e : buttons_) e.down = e.up = false;
  for (Edge& e : keys_) e.down = e.up = false;
  scroll_ = glm::vec2(0.0f);
  text_.clear();

  // Ended fingers were shown for their one frame and go now, before the batch, so the same id can
  // begin again. The type is written rd::Touch because the method Touch hides the plain name.
  std::erase_if(touches_, [](const rd::Touch& t) { return Finished(t.phase); });
  // Stationary marks "down since an earlier frame"; the phase is settled once
  // the whole batch is applied.
  std::vector<glm::vec2> start;
  // start[i] is where touches_[i] stood before the batch. The two grow together in ApplyTouch and
  // nothing is erased during the batch, so the indices keep matching.
  start.reserve(touches_.size());
  for (rd::Touch& t : touches_) {
    start.push_back(t.position);
    t.phase = TouchPhase::Stationary;
    t.delta = glm::vec2(0.0f);
  }

  std::vector<Pending> batch;
  batch.swap(queue_);
  std::vector<Pending> deferred;
  for (const Pending& p : batch) {
    switch (p.kind) {
      case Kind::Move: pointer_ = p.value; break;
      case Kind::Press: Apply(buttons_[p.code], true); break;
      case Kind::Release: Apply(buttons_[p.code], false); break;
      case Kind::KeyPress: Apply(keys_[p.code], true); break;
      case Kind::KeyRelease: Apply(keys_[p.code], false); break;
      case Kind::Scroll: scroll_ += p.value; break;
      case Kind::Touch: ApplyTouch(p, start, deferred); break;
      case Kind::Text: text_ += queuedText_[static_cast<size_t>(p.code)]; break;
    }
  }

  for (size_t i = 0; i < touches_.size(); ++i) {
    rd::Touch& t = touches_[i];
    // A new finger keeps its zero delta, even if it moved later in the same batch.
    if (t.phase == TouchPhase::Began) continue;
    // From (10, 10) to (14, 10) gives delta (4, 0) and Moved; a finger that moves away and back
    // gives zero and stays Stationary. An ended finger gets its delta but keeps its phase.
    t.delta = t.position - start[i];
    if (t.phase == TouchPhase::Stationary && t.delta != glm::vec2(0.0f)) t.phase = TouchPhase::Moved;
  }
  // Nothing can have been queued meanwhile: BeginFrame runs on the one thread.
  // Deferred events are touches only, so no text index outlives the batch.
  queue_ = std::move(deferred);
  queuedText_.clear();
}

void HeadlessInput::ApplyTouch(const Pending& p, std::vector<glm::vec2>& start,
                               std::vector<Pending>& deferred) {
  // Once one of a finger's events waits for the next frame, all its later
  // events wait too, so their order survives.
  for (const Pending& d : deferred) {
    if (d.code == p.code) {
      deferred.push_back(p);
      return;
    }
  }
  auto it = std::find_if(touches_.begin(), touches_.end(), [&](const rd::Touch& t) { return t.id == p.code; });
  if (it != touches_.end() && Finished(it->phase)) {
    deferred.push_back(p);  // the finger lifted in this batch and comes down again
    return;
  }
  switch (p.phase) {
    case TouchPhase::Began:
      if (it == touches_.end()) {
        touches_.push_back(rd::Touch{p.code, p.value, glm::vec2(0.0f), TouchPhase::Began});
        start.push_back(p.value);
      } else {
        it->position = p.value;
      }
      break;
    case TouchPhase::Moved:
    case TouchPhase::Stationary:
      if (it != touches_.end()) it->position = p.value;
      break;
    case TouchPhase::Ended:
    case TouchPhase::Canceled:
      if (it == touches_.end()) break;
      if (it->phase == TouchPhase::Began) {
        // Began must be seen for a frame first, so the end waits: a tap in one batch shows Began
        // now and Ended after the next BeginFrame.
        deferred.push_back(p);
      } else {
        it->position = p.value;
        it->phase = p.phase;
      }
      break;
  }
}

void HeadlessInput::MovePointer(glm::vec2 screenPosition) { queue_.push_back({Kind::Move, 0, screenPosition}); }
void HeadlessInput::PressButton(PointerButton b) {
  // Checked before Index, which would turn an out-of-range button into Primary.
  if (static_cast<int>(b) < kPointerButtonCount) queue_.push_back({Kind::Press, Index(b)});
}
void HeadlessInput::ReleaseButton(PointerButton b) {
  if (static_cast<int>(b) < kPointerButtonCount) queue_.push_back({Kind::Release, Index(b)});
}

void HeadlessInput::Click(glm::vec2 screenPosition, PointerButton button) {
  MovePointer(screenPosition);
  PressButton(button);
  ReleaseButton(button);
}

void HeadlessInput::Scroll(glm::vec2 notches) { queue_.push_back({Kind::Scroll, 0, notches}); }

void HeadlessInput::PressKey(Key k) {
  // Index gives 0 for both Unknown and out-of-range keys, so this one test drops them all.
  if (Index(k) != 0) queue_.push_back({Kind::KeyPress, Index(k)});
}
void HeadlessInput::ReleaseKey(Key k) {
  if (Index(k) != 0) queue_.push_back({Kind::KeyRelease, Index(k)});
}
void HeadlessInput::TapKey(Key k) {
  PressKey(k);
  ReleaseKey(k);
}

void HeadlessInput::Touch(int id, glm::vec2 screenPosition, TouchPhase phase) {
  queue_.push_back({Kind::Touch, id, screenPosition, phase});
}

void HeadlessInput::TypeText(std::string_view utf8) {
  if (utf8.empty()) return;
  // The index is taken before the string is added, so the first text of a batch gets 0.
  queue_.push_back({Kind::Text, static_cast<int>(queuedText_.size()), glm::vec2(0.0f), TouchPhase::Began});
  queuedText_.emplace_back(utf8);
}

void HeadlessInput::Reset() {
  queue_.clear();
  queuedText_.clear();
  scroll_ = glm::vec2(0.0f);
  text_.clear();
  buttons_ = {};
  keys_ = {};
  touches_.clear();
}

std::unique_ptr<Input> CreateHeadlessInput() { return std::make_unique<HeadlessInput>(); }

}  // namespace rd
