/*
 * Runs the GUI logic that does not depend on how a backend paints: it records each drawing call,
 * works out how the pointer and keyboard act on it, then hands it to Paint. BeginFrame picks the
 * hovered and pressed control from the places controls had in the previous frame, because this
 * frame's are not known yet. During the pass a control goes through Record, ControlId, Interact
 * and Emit in that order, with the clip stack turning its rectangle into screen coordinates.
 * EndFrame drops a press or focus whose control has gone and swaps the frame buffers, so the
 * searches at the end read the last finished frame.
 */
#include "platform/gui/gui_core.h"

#include <algorithm>
#include <cmath>

#include "platform/gui/gui_fonts.h"
#include "platform/input/input.h"

namespace rd {
namespace {

// Rectangles that do not overlap give zero width or height, never a negative size, so Contains is
// false for every point and a control clipped away cannot be hovered.
Rect Intersect(const Rect& a, const Rect& b) {
  const float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  const float x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
  return Rect{x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

// Ids of the kinds of control; scroll bars have their own.
enum IdKind : int { kIdButton = 1, kIdRepeat, kIdToggle, kIdSlider, kIdBarV, kIdBarH, kIdTextField, kIdSliderV };

}  // namespace

const char* ToString(CoreGui::CallKind kind) {
  using K = CoreGui::CallKind;
  switch (kind) {
    case K::Box: return "Box";
    case K::Label: return "Label";
    case K::Button: return "Button";
    case K::RepeatButton: return "RepeatButton";
    case K::Toggle: return "Toggle";
    case K::Slider: return "Slider";
    case K::Texture: return "Texture";
    case K::TextField: return "TextField";
    case K::Sprite: return "Sprite";
    case K::Cursor: return "Cursor";
    case K::BeginGroup: return "BeginGroup";
    case K::EndGroup: return "EndGroup";
    case K::BeginScrollView: return "BeginScrollView";
    case K::EndScrollView: return "EndScrollView";
  }
  return "?";
}

// These are the kinds whose methods register with Interact. Scroll bars register there too, but
// have no call of their own and so no kind here.
bool CoreGui::IsControl(CallKind kind) {
  switch (kind) {
    case CallKind::Button:
    case CallKind::RepeatButton:
    case CallKind::Toggle:
    case CallKind::Slider:
    case CallKind::TextField: return true;
    default: return false;
  }
}

// Starting from the default skin gives controls drawn before any SetSkin a style to fall back on.
CoreGui::CoreGui() : skin_(GuiSkin::Default()) {}

glm::vec2 CoreGui::CalcSize(const GuiContent& c, const GuiStyle& style) const {
  const glm::vec2 text = GuiFonts::Shared().TextSize(c.text, style, 0);
  const glm::vec2 image = c.image ? PictureSize(c.image) : glm::vec2(0.0f);
  // The gap separates picture from text, so it counts only when both take up width.
  const float gap = image.x > 0 && text.x > 0 ? kImageGap : 0;
  return {image.x + gap + text.x + style.padding.left + style.padding.right,
          std::max(image.y, text.y) + style.padding.top + style.padding.bottom};
}

float CoreGui::CalcHeight(const GuiContent& c, const GuiStyle& style, float width) const {
  const glm::vec2 image = c.image ? PictureSize(c.image) : glm::vec2(0.0f);
  const float gap = image.x > 0 && !c.text.empty() ? kImageGap : 0;
  const float avail = width - style.padding.left - style.padding.right - image.x - gap;
  // A wrap width of 0 means no wrapping, so a style that wraps in too narrow a rectangle is held
  // at 1 pixel instead of falling to 0 and coming out as a single line.
  const glm::vec2 text = GuiFonts::Shared().TextSize(c.text, style, style.wordWrap ? std::max(1.0f, avail) : 0);
  return std::max(text.y, image.y) + style.padding.top + style.padding.bottom;
}

glm::vec2 CoreGui::Pointer() const { return pointer_; }

// ---- frames ----------------------------------------------------------------

void CoreGui::Retire(Frame& frame) {
  // Short strings live inside the string itself; only heap room is worth keeping.
  // Not constexpr: not every standard library makes that capacity a constant expression.
  const size_t kInline = std::string().capacity();
  for (Call& c : frame.calls)
    for (std::string* s : {&c.text, &c.tooltip, &c.name})
      if (s->capacity() > kInline) {
        // Clearing keeps the heap buffer, so the pool holds empty strings with room that Assign
        // can hand out again.
        s->clear();
        spareStrings_.push_back(std::move(*s));
      }
  frame.calls.clear();
}

// Copies text into a recorded call while avoiding allocations: it takes a pooled string only when
// the target is too small, and grows the buffer only if that one is too small as well. A
// 40-character text then reserves (40 | 31) + 1 = 64.
void CoreGui::Assign(std::string& to, std::string_view from) {
  if (from.size() > to.capacity() && !spareStrings_.empty()) {
    to = std::move(spareStrings_.back());
    spareStrings_.pop_back();
  }
  // Room in steps of 32: a label whose count gains a digit fits the buffer
  // it had rather than growing it again.
  if (from.size() > to.capacity()) to.reserve((from.size() | 31) + 1);
  to.assign(from);
}

// Finds or adds the counter for an id in a hash table with open addressing and linear probing. The
// reference is good only until the next call, which may rebuild the table.
int& CoreGui::TwinCount(uint64_t id) {
  // The table stays at most half full, so a probe always meets a free slot and ends. With 64
  // slots, 32 ids fit and the next call doubles it to 128; the first call of all creates the 64.
  if (2 * (idCountsUsed_ + 1) > idCounts_.size()) {
    std::vector<IdCount> old(std::max<size_t>(64, 2 * idCounts_.size()));
    old.swap(idCounts_);
    idCountsUsed_ = 0;
    // Reinserting through TwinCount cannot grow the table again, since the old entries fill at
    // most a quarter of the doubled one.
    for (const IdCount& e : old)
      if (e.used) TwinCount(e.id) = e.count;
  }
  // The size starts at 64 and only doubles, so it is a power of two and the mask can stand in for
  // a modulo.
  const size_t mask = idCounts_.size() - 1;
  size_t i = static_cast<size_t>(id) & mask;
  while (idCounts_[i].used && idCounts_[i].id != id) i = (i + 1) & mask;
  IdCount& e = idCounts_[i];
  if (!e.used) {
    e = IdCount{id, 0, true};
    ++idCountsUsed_;
  }
  return e.count;
}

void CoreGui::BeginFrame() {
  // EndFrame already leaves this empty; it matters when a frame was begun but not ended.
  Retire(current_);
  current_.index = frames_;
  color_ = glm::vec4(1.0f);
  contentColor_ = glm::vec4(1.0f);
  depth_ = 0;
  tooltip_.clear();
  clips_.clear();
  // The root clip is the whole logical screen. It stays at the bottom of the stack all frame, so
  // clips_.back() is valid in Record and PushClip.
  clips_.push_back(Clip{glm::vec2(0.0f), Rect{0, 0, ScreenWidth(), ScreenHeight()}, false, {}});
  nextName_.clear();
  controls_.clear();
  // Twin numbers restart each frame, otherwise the same control would get a new id every time it
  // is drawn.
  if (idCountsUsed_ > 0) std::fill(idCounts_.begin(), idCounts_.end(), IdCount{});
  idCountsUsed_ = 0;
  scrollTaken_ = false;
  focusSeen_ = false;
  changed_ = false;

  // The pointer far off the screen hovers nothing.
  pointer_ = input_ ? PointerToGui(input_->PointerPosition()) : glm::vec2(-1e9f);
  const Control* top = TopOf(lastControls_, pointer_);
  hot_ = top ? top->id : 0;
  releasePending_ = false;
  if (input_ && input_->ButtonDown(PointerButton::Primary)) {
    // A press over no control sets active_ to 0, so dragging onto a button afterwards and
    // releasing there does not click it.
    active_ = hot_;
    // The button went down and up again between two frames. Interact reports this as a release in
    // this same frame, so a quick tap is not lost.
    releasePending_ = !input_->ButtonHeld(PointerButton::Primary);
    focus_ = top && top->textField ? top->id : 0;
  }
  OnBeginFrame();
}

void CoreGui::EndFrame() {
  if (cursor_.texture != kNoTexture && input_) {
    // Groups left open would shift and clip the cursor, so only the root clip is kept.
    clips_.resize(1);
    const int depth = depth_;
    depth_ = INT32_MIN;  // above every pass
    // With a size of 32, a hotspot of 0.5 and the pointer at (100, 100), the picture starts at
    // (84, 84).
    const Rect r{pointer_.x - cursor_.hotspot.x * cursor_.size.x, pointer_.y - cursor_.hotspot.y * cursor_.size.y,
                 cursor_.size.x, cursor_.size.y};
    Call& call = Record(CallKind::Cursor, r, GuiContent::Image(cursor_.texture), GuiStyle{});
    call.scaleMode = ScaleMode::ScaleToFit;
    Emit();
    depth_ = depth;
  }
  const bool stillThere = std::any_of(controls_.begin(), controls_.end(), [&](const Control& c) { return c.id == active_; });
  // Cleared only after the pass, so the control still sees the release in the frame the button
  // goes up.
  if (!stillThere || !input_ || !input_->ButtonHeld(PointerButton::Primary)) active_ = 0;
  // A focused field that was not drawn this frame loses the focus; otherwise TextFocused would
  // keep treating keys as typing for a field that is gone.
  if (!focusSeen_) focus_ = 0;
  // Swapped, not moved: the two frames' vectors keep their room from frame to
  // frame instead of growing again every frame.
  std::swap(lastControls_, controls_);
  controls_.clear();
  clips_.resize(1);  // groups left open end with the frame
  callsRecorded_ += current_.calls.size();
  // After the swap current_ holds the frame before, whose strings Retire returns to the pool.
  // Pointers into last_ handed out earlier end here.
  std::swap(last_, current_);
  Retire(current_);
  current_.index = ++frames_;
  OnEndFrame();
}

// ---- records and interaction -------------------------------------------------

CoreGui::Call& CoreGui::Record(CallKind kind, const Rect& r, const GuiContent& c, const GuiStyle& style) {
  // The returned reference points into current_.calls, so it must not be used after the next
  // Record.
  const Clip& clip = clips_.back();
  Call call;
  Assign(call.text, c.text);
  Assign(call.tooltip, c.tooltip);
  call.kind = kind;
  call.rect = r;
  // The caller's rectangle is relative to the innermost group; adding the clip's origin gives the
  // place on the screen used for hit tests and ids.
  call.screen = Rect{r.x + clip.origin.x, r.y + clip.origin.y, r.w, r.h};
  call.visible = Intersect(call.screen, clip.rect);
  call.clip = clip.rect;
  call.image = c.image;
  call.style = style;
  call.color = color_;
  call.contentColor = contentColor_;
  call.depth = depth_;
  // The name belongs to this one call, whatever its kind, so a group begun after NameNext takes it
  // instead of the control inside.
  call.name = std::move(nextName_);
  nextName_.clear();
  // Later calls overwrite earlier ones, so the last hovered call with a tooltip wins, and a
  // tooltip clipped out of view does not count.
  if (!call.tooltip.empty() && call.visible.Contains(pointer_)) tooltip_ = call.tooltip;
  current_.calls.push_back(std::move(call));
  return current_.calls.back();
}

// Works on the newest call, so nothing may be recorded between a control's Record and its Emit. It
// must come after hot, pressed and focused are set, since they choose the frame picture.
void CoreGui::Emit() {
  Call& call = current_.calls.back();
  switch (call.kind) {
    case CallKind::Box:
    case CallKind::Button:
    case CallKind::RepeatButton:
    case CallKind::Toggle:
    case CallKind::Slider:
    case CallKind::TextField:
      // Labels never draw a frame; a focused text field shows as pressed.
      if (call.style.background) call.frame = FramePicture(call.style.frame, call.hot, call.pressed || call.focused);
      break;
    default: break;
  }
  Paint(call);
}

uint64_t CoreGui::ControlId(int kind, const Rect& screen) {
  // Kind and place, not text (see the header). FNV-1a over quarter pixels.
  uint64_t h = 1469598103934665603ull;
  auto mix = [&h](uint64_t v) {
    h ^= v;
    h *= 1099511628211ull;
  };
  mix(static_cast<uint64_t>(kind));
  // Rounding to quarter pixels absorbs tiny differences in layout: 10.1 and 10.0 both become 40,
  // while 10.25 becomes 41. A control that moves further gets a new id and loses its press or
  // focus.
  for (float v : {screen.x, screen.y, screen.w, screen.h}) mix(static_cast<uint64_t>(std::llround(v * 4)));
  // Controls of one kind at the same place are told apart by drawing order: the first mixes in 0,
  // the second 1. They must be drawn in the same order each frame to keep their ids.
  const int twin = TwinCount(h)++;
  mix(static_cast<uint64_t>(twin));
  return h;
}

// The lowest depth wins. The comparison is strict, so at equal depth the control registered first
// keeps the pointer.
const CoreGui::Control* CoreGui::TopOf(const std::vector<Control>& controls, glm::vec2 p) const {
  const Control* top = nullptr;
  for (const Control& c : controls)
    if (c.visible.Contains(p) && (!top || c.depth < top->depth)) top = &c;
  return top;
}

const CoreGui::Call* CoreGui::TopControlAt(glm::vec2 guiPoint) const {
  const Control* top = TopOf(lastControls_, guiPoint);
  if (!top) return nullptr;
  // A scroll bar is registered with call -1, so it yields nullptr even when it lies over another
  // control.
  if (top->call < 0 || top->call >= static_cast<int>(last_.calls.size())) return nullptr;
  return &last_.calls[static_cast<size_t>(top->call)];
}

CoreGui::Interaction CoreGui::Interact(uint64_t id, const Rect& visible, bool textField, bool hasCall) {
  Interaction r;
  r.inside = visible.Contains(pointer_);
  // Being hot takes both frames: on top at the pointer by last frame's layout, and still under it
  // where it is drawn now.
  r.hot = id == hot_ && r.inside;
  // Zero means no control is pressed, so an id of 0 must not match it.
  if (id != 0 && id == active_ && input_) {
    r.held = input_->ButtonHeld(PointerButton::Primary);
    r.released = input_->ButtonUp(PointerButton::Primary) || releasePending_;
    r.tapped = releasePending_;
  }
  // The index is that of the newest call, so a control must be recorded before it calls Interact,
  // with no other Record in between.
  controls_.push_back(Control{id, visible, depth_, textField, hasCall ? static_cast<int>(current_.calls.size()) - 1 : -1});
  return r;
}

// ---- controls --------------------------------------------------------------

void CoreGui::DoBox(const Rect& r, const GuiContent& c, const GuiStyle* style) {
  Record(CallKind::Box, r, c, style ? *style : skin_.box);
  Emit();
}

void CoreGui::DoLabel(const Rect& r, const GuiContent& c, const GuiStyle* style) {
  Record(CallKind::Label, r, c, style ? *style : skin_.label);
  Emit();
}

bool CoreGui::DoButton(const Rect& r, const GuiContent& c, const GuiStyle* style) {
  Call& call = Record(CallKind::Button, r, c, style ? *style : skin_.button);
  call.id = ControlId(kIdButton, call.screen);
  const Interaction in = Interact(call.id, call.visible, false, true);
  call.hot = in.hot;
  call.pressed = in.active() && in.inside;
  // Only the control that took the press sees the release, so pressing here and letting go
  // elsewhere, or the reverse, is no click.
  call.result = in.released && in.inside;
  Emit();
  return call.result;
}

bool CoreGui::DoRepeatButton(const Rect& r, const GuiContent& c, const GuiStyle* style) {
  Call& call = Record(CallKind::RepeatButton, r, c, style ? *style : skin_.button);
  call.id = ControlId(kIdRepeat, call.screen);
  const Interaction in = Interact(call.id, call.visible, false, true);
  call.hot = in.hot;
  call.pressed = in.active() && in.inside;
  // Held frames only, so a hold of n frames repeats n times; a tap, held in
  // no frame, still counts once.
  call.result = in.inside && (in.held || in.tapped);
  Emit();
  return call.result;
}

bool CoreGui::DoToggle(const Rect& r, bool value, const GuiContent& c, const GuiStyle* style) {
  Call& call = Record(CallKind::Toggle, r, c, style ? *style : skin_.toggle);
  call.id = ControlId(kIdToggle, call.screen);
  const Interaction in = Interact(call.id, call.visible, false, true);
  call.hot = in.hot;
  call.pressed = in.active() && in.inside;
  call.result = in.released && in.inside ? !value : value;
  if (call.result != value) changed_ = true;
  Emit();
  return call.result;
}

float CoreGui::DoSlider(const Rect& r, float value, float min, float max, bool vertical) {
  Call& call = Record(CallKind::Slider, r, GuiContent{}, skin_.slider);
  call.id = ControlId(vertical ? kIdSliderV : kIdSlider, call.screen);
  call.vertical = vertical;
  call.min = min;
  call.max = max;
  const Interaction in = Interact(call.id, call.visible, false, true);
  const float lo = std::min(min, max), hi = std::max(min, max);
  // The change is judged against the clamped value: 15 in a range of 0 to 10 comes back as 10
  // without setting changed. NaN is replaced first because clamp would let it through.
  const float given = std::isnan(value) ? lo : std::clamp(value, lo, hi);
  float v = given;
  if (in.active() && hi > lo) {
    const Rect& s = call.screen;
    const float length = vertical ? s.h : s.w;
    const float thumb = std::min(kSliderThumb, length);
    // At least 1, so a slider no longer than its thumb does not divide by zero.
    const float travel = std::max(1.0f, length - thumb);
    const float along = vertical ? pointer_.y - s.y : pointer_.x - s.x;
    // The thumb's centre follows the pointer. With a thumb of 10 on a length of 110, a pointer 55
    // along gives (55 - 5) / 100 = 0.5.
    const float t = std::clamp((along - thumb * 0.5f) / travel, 0.0f, 1.0f);
    // `min` is the left (top) end even when it is the larger number.
    v = std::clamp(min + (max - min) * t, lo, hi);
  }
  if (v != given) changed_ = true;
  call.hot = in.hot;
  // Unlike a button there is no test for being inside, so a drag goes on when the pointer leaves
  // the slider.
  call.pressed = in.active();
  call.value = v;
  Emit();
  return v;
}

std::string CoreGui::DoTextField(const Rect& r, std::string_view text, int maxLength, const GuiStyle* style) {
  Call& call = Record(CallKind::TextField, r, GuiContent(text), style ? *style : skin_.textField);
  call.id = ControlId(kIdTextField, call.screen);
  const Interaction in = Interact(call.id, call.visible, true, true);
  call.hot = in.hot;
  call.focused = call.id == focus_;
  if (call.focused && input_) {
    // Tells EndFrame that the focused field is still being drawn.
    focusSeen_ = true;
    bool enter = false;
    call.text = ApplyTypedText(text, input_->TypedText(), maxLength, &enter);
    // The focus goes after the edit, so text typed in the same frame as Enter is kept, and the
    // field still paints as focused this once.
    if (enter || input_->KeyDown(Key::Escape)) focus_ = 0;
    if (call.text != text) changed_ = true;
  }
  Emit();
  return call.text;
}

void CoreGui::DoDrawSprite(const Rect& r, const SpriteImage& sprite) {
  Call& call = Record(CallKind::Sprite, r, GuiContent::Image(sprite.texture), GuiStyle{});
  call.sprite = sprite;
  // NaN passes through clamp unchanged, so it is turned into an empty fill first.
  call.sprite.amount = std::isnan(sprite.amount) ? 0.0f : std::clamp(sprite.amount, 0.0f, 1.0f);
  Emit();
}

void CoreGui::DoDrawTexture(const Rect& r, TextureId texture, ScaleMode mode, bool alphaBlend) {
  Call& call = Record(CallKind::Texture, r, GuiContent::Image(texture), GuiStyle{});
  call.scaleMode = mode;
  call.alphaBlend = alphaBlend;
  Emit();
}

// ---- groups and scroll views -----------------------------------------------

void CoreGui::PushClip(const Rect& r, glm::vec2 contentOffset, bool scroll, std::vector<ScrollBar> bars) {
  const Clip& parent = clips_.back();
  const Rect screen{r.x + parent.origin.x, r.y + parent.origin.y, r.w, r.h};
  // The offset moves only the origin of the content, not the clipped area. The new Clip is built
  // before push_back can move the vector, after which parent must not be used.
  clips_.push_back(
      Clip{glm::vec2(screen.x, screen.y) + contentOffset, Intersect(screen, parent.rect), scroll, std::move(bars)});
}

void CoreGui::BeginGroup(const Rect& r) {
  // Recorded before the clip is pushed, so the group's own rectangle is still read relative to its
  // parent.
  Record(CallKind::BeginGroup, r, GuiContent{}, GuiStyle{});
  Emit();
  PushClip(r, glm::vec2(0.0f), false, {});
}

void CoreGui::EndGroup() {
  // An End without its Begin, or of the other kind, is ignored rather than
  // unbalancing the enclosing groups.
  if (clips_.size() < 2 || clips_.back().scroll) return;
  clips_.pop_back();
  Record(CallKind::EndGroup, Rect{}, GuiContent{}, GuiStyle{});
  Emit();
}

glm::vec2 CoreGui::BeginScrollView(const Rect& view, glm::vec2 scroll, const Rect& content) {
  Call& call = Record(CallKind::BeginScrollView, view, GuiContent{}, GuiStyle{});
  const Rect screen = call.screen;
  const Rect visible = call.visible;
  // Content 500 high in a view 200 high can scroll by 300; content that fits cannot scroll at all.
  const glm::vec2 maxScroll(std::max(0.0f, content.w - view.w), std::max(0.0f, content.h - view.h));
  glm::vec2 s = glm::clamp(scroll, glm::vec2(0.0f), maxScroll);
  const glm::vec2 wheel = input_ ? input_->Scroll() : glm::vec2(0.0f);
  // The first view begun under the pointer takes the frame's wheel, so of two nested views the
  // outer one scrolls.
  if (!scrollTaken_ && visible.Contains(pointer_) && wheel != glm::vec2(0.0f)) {
    // Wheel up (+y) shows what is above: the scroll position falls.
    s = glm::clamp(s + glm::vec2(wheel.x, -wheel.y) * kScrollStep, glm::vec2(0.0f), maxScroll);
    scrollTaken_ = true;
  }
  Emit();

  std::vector<ScrollBar> bars;
  auto bar = [&](bool vertical) {
    const float length = vertical ? screen.h : screen.w;
    const float extent = vertical ? content.h : content.w;
    ScrollBar b;
    b.track = vertical ? Rect{screen.x + screen.w - kBarWidth, screen.y, kBarWidth, screen.h}
                       : Rect{screen.x, screen.y + screen.h - kBarWidth, screen.w, kBarWidth};
    // The view's own clip is not pushed yet, so this clips the bar to whatever encloses the view.
    b.clip = Intersect(b.track, clips_.back().rect);
    b.depth = depth_;
    b.color = color_;
    // Bars register before the view's content, so at equal depth they win the pointer over
    // controls they overlap.
    const Interaction in = Interact(ControlId(vertical ? kIdBarV : kIdBarH, b.track), b.clip, false, false);
    // The thumb's share of the track is the view's share of the content: 200 * 200 / 500 = 80.
    // Very long content would make it tiny, so it stays at 20 or more, or at the track's length if
    // that is shorter.
    const float thumb = std::clamp(length * length / extent, std::min(20.0f, length), length);
    // A reference into s, so dragging the bar changes the scroll position that is returned and
    // used for this frame's content.
    float& pos = vertical ? s.y : s.x;
    const float range = vertical ? maxScroll.y : maxScroll.x;
    if (in.active() && length > thumb) {
      const float at = vertical ? pointer_.y - b.track.y : pointer_.x - b.track.x;
      // With a track of 200, a thumb of 80 and a range of 300, a pointer 100 along gives (100 -
      // 40) / 120 = 0.5, a scroll of 150.
      pos = std::clamp((at - thumb * 0.5f) / (length - thumb), 0.0f, 1.0f) * range;
    }
    const float at = range > 0 ? pos / range * (length - thumb) : 0;
    b.thumb = vertical ? Rect{b.track.x + 2, b.track.y + at, kBarWidth - 4, thumb}
                       : Rect{b.track.x + at, b.track.y + 2, thumb, kBarWidth - 4};
    b.hot = in.hot;
    b.active = in.active();
    bars.push_back(b);
  };
  if (maxScroll.y > 0) bar(true);
  if (maxScroll.x > 0) bar(false);
  // Subtracting the scroll lifts the content: when it starts at 0 and s.y is 50, a control at y 60
  // lands 10 pixels below the view's top. The bars wait in the clip until EndScrollView.
  PushClip(view, glm::vec2(content.x, content.y) - s, true, std::move(bars));
  return s;
}

void CoreGui::EndScrollView() {
  if (clips_.size() < 2 || !clips_.back().scroll) return;
  // Moved out first because the pop destroys the clip that owns them. They are painted only now so
  // that they lie over the content.
  std::vector<ScrollBar> bars = std::move(clips_.back().bars);
  clips_.pop_back();
  if (!bars.empty()) PaintScrollBars(bars);
  Record(CallKind::EndScrollView, Rect{}, GuiContent{}, GuiStyle{});
  Emit();
}

// ---- searches --------------------------------------------------------------

const CoreGui::Call* CoreGui::Find(CallKind kind, std::string_view text) const {
  // The searches return the first match in drawing order. Their pointers last until the next
  // EndFrame.
  for (const Call& c : last_.calls)
    if (c.kind == kind && c.text == text) return &c;
  return nullptr;
}

const CoreGui::Call* CoreGui::FindText(std::string_view text) const {
  for (const Call& c : last_.calls)
    if (c.text == text) return &c;
  return nullptr;
}

const CoreGui::Call* CoreGui::FindNamed(std::string_view name) const {
  // Unnamed calls are skipped, so searching for an empty name finds nothing.
  for (const Call& c : last_.calls)
    if (!c.name.empty() && c.name == name) return &c;
  return nullptr;
}

const CoreGui::Call* CoreGui::FindTextContaining(std::string_view part) const {
  // An empty part is contained in every text, so it returns the frame's first call.
  for (const Call& c : last_.calls)
    if (c.text.find(part) != std::string::npos) return &c;
  return nullptr;
}

std::vector<std::string> CoreGui::Texts(CallKind kind) const {
  std::vector<std::string> out;
  for (const Call& c : last_.calls)
    if (c.kind == kind) out.push_back(c.text);
  return out;
}

std::vector<const CoreGui::Call*> CoreGui::FindAll(CallKind kind) const {
  std::vector<const Call*> out;
  for (const Call& c : last_.calls)
    if (c.kind == kind) out.push_back(&c);
  return out;
}

int CoreGui::Count(CallKind kind, std::string_view text) const {
  return static_cast<int>(std::count_if(last_.calls.begin(), last_.calls.end(),
                                        [&](const Call& c) { return c.kind == kind && c.text == text; }));
}

}  // namespace rd
