#include "platform/gui/gui_headless.h"

#include <algorithm>
#include <cmath>

namespace rd {
namespace {

Rect Intersect(const Rect& a, const Rect& b) {
  const float x0 = std::max(a.x, b.x);
  const float y0 = std::max(a.y, b.y);
  const float x1 = std::min(a.x + a.w, b.x + b.w);
  const float y1 = std::min(a.y + a.h, b.y + b.h);
  return Rect{x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

size_t CodePoints(std::string_view s) {
  return static_cast<size_t>(std::count_if(s.begin(), s.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

float FontSize(const GuiStyle& s) { return static_cast<float>(s.fontSize > 0 ? s.fontSize : 12); }

template <typename F>
void ForEachLine(std::string_view text, F&& f) {
  size_t start = 0;
  while (true) {
    const size_t nl = text.find('\n', start);
    f(text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start));
    if (nl == std::string_view::npos) return;
    start = nl + 1;
  }
}

// Lines one paragraph (no newlines) takes when at most `maxChars` characters fit on a line.
int WrappedLines(std::string_view para, size_t maxChars) {
  int lines = 1;
  size_t lineLen = 0;
  auto place = [&](size_t len) {
    // A word longer than a whole line is cut into line-sized pieces.
    if (len > maxChars) {
      lines += static_cast<int>((len - 1) / maxChars);
      lineLen = len - ((len - 1) / maxChars) * maxChars;
    } else {
      lineLen = len;
    }
  };
  bool first = true;
  size_t start = 0;
  while (true) {
    const size_t sp = para.find(' ', start);
    const size_t len = CodePoints(para.substr(start, sp == std::string_view::npos ? std::string_view::npos : sp - start));
    if (first) {
      place(len);
      first = false;
    } else if (lineLen + 1 + len <= maxChars) {
      lineLen += 1 + len;
    } else {
      ++lines;
      place(len);
    }
    if (sp == std::string_view::npos) return lines;
    start = sp + 1;
  }
}

}  // namespace

const char* ToString(HeadlessGui::CallKind kind) {
  using K = HeadlessGui::CallKind;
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

HeadlessGui::HeadlessGui() : skin_(GuiSkin::Default()) {
  clips_.push_back(Clip{glm::vec2(0.0f), Rect{0, 0, width_, height_}, false});
}

void HeadlessGui::SetScreenSize(float width, float height) {
  width_ = width;
  height_ = height;
  clips_.front().rect = Rect{0, 0, width_, height_};
}

void HeadlessGui::BeginFrame() {
  current_ = Frame{};
  current_.index = frames_;
  color_ = glm::vec4(1.0f);
  contentColor_ = glm::vec4(1.0f);
  depth_ = 0;
  tooltip_.clear();
  clips_.clear();
  clips_.push_back(Clip{glm::vec2(0.0f), Rect{0, 0, width_, height_}, false});
  sliderCount_ = 0;
  textFieldCount_ = 0;
  nextName_.clear();
  changed_ = false;

  clicks_ = std::move(queuedClicks_);
  queuedClicks_.clear();
  for (const ClickRequest& c : clicks_) {
    if (c.byPoint) pointer_ = c.point;
  }
  sliders_ = std::move(queuedSliders_);
  queuedSliders_.clear();
  texts_ = std::move(queuedTexts_);
  queuedTexts_.clear();
  for (HoldRequest& h : queuedHolds_) holds_.push_back(std::move(h));
  queuedHolds_.clear();
  for (HoldRequest& h : holds_) h.usedThisFrame = false;
}

void HeadlessGui::EndFrame() {
  if (cursor_.texture != kNoTexture && pointer_) {
    clips_.resize(1);
    const Rect r{pointer_->x - cursor_.hotspot.x * cursor_.size.x, pointer_->y - cursor_.hotspot.y * cursor_.size.y,
                 cursor_.size.x, cursor_.size.y};
    Call& call = Record(CallKind::Cursor, r, GuiContent::Image(cursor_.texture), GuiStyle{});
    call.scaleMode = ScaleMode::ScaleToFit;
  }
  // Appended, not `"(" + std::to_string(...)`: GCC 12 misreads an insert at
  // the front of a temporary as an overlapping copy and warns in release.
  auto where = [](glm::vec2 p) {
    std::string text = "(";
    text += std::to_string(p.x);
    text += ", ";
    text += std::to_string(p.y);
    text += ')';
    return text;
  };
  for (const ClickRequest& c : clicks_) {
    if (c.used) continue;
    current_.missed.push_back(c.byPoint ? "click at " + where(c.point)
                              : c.byName ? "click on the control named \"" + c.text + "\""
                                         : "click on \"" + c.text + "\"");
  }
  for (const TextRequest& t : texts_) {
    if (t.used) continue;
    current_.missed.push_back(t.target == Target::Point  ? "text field at " + where(t.point)
                              : t.target == Target::Name ? "text field named \"" + t.name + "\""
                                                         : "text field #" + std::to_string(t.ordinal));
  }
  for (const SliderRequest& s : sliders_) {
    if (s.used) continue;
    current_.missed.push_back(s.byPoint ? "slider at (" + std::to_string(s.point.x) + ", " + std::to_string(s.point.y) + ")"
                                        : "slider #" + std::to_string(s.ordinal));
  }
  for (HoldRequest& h : holds_) {
    if (!h.usedThisFrame) current_.missed.push_back("hold of \"" + h.text + "\"");
    --h.frames;
  }
  std::erase_if(holds_, [](const HoldRequest& h) { return h.frames <= 0; });
  clicks_.clear();
  sliders_.clear();
  texts_.clear();
  clips_.resize(1);  // groups left open end with the frame
  last_ = std::move(current_);
  current_ = Frame{};
  current_.index = ++frames_;
}

HeadlessGui::Call& HeadlessGui::Record(CallKind kind, const Rect& r, const GuiContent& c, const GuiStyle& style) {
  const Clip& clip = clips_.back();
  Call call;
  call.kind = kind;
  call.rect = r;
  call.screen = Rect{r.x + clip.origin.x, r.y + clip.origin.y, r.w, r.h};
  call.visible = Intersect(call.screen, clip.rect);
  call.text = std::string(c.text);
  call.image = c.image;
  call.tooltip = std::string(c.tooltip);
  call.style = style;
  call.color = color_;
  call.contentColor = contentColor_;
  call.depth = depth_;
  call.name = std::move(nextName_);
  nextName_.clear();
  if (!call.tooltip.empty() && Hovered(call)) tooltip_ = call.tooltip;
  current_.calls.push_back(std::move(call));
  return current_.calls.back();
}

bool HeadlessGui::ControlAt(glm::vec2 guiPoint) const {
  for (const Call& c : last_.calls) {
    switch (c.kind) {
      case CallKind::Button:
      case CallKind::RepeatButton:
      case CallKind::Toggle:
      case CallKind::Slider:
      case CallKind::TextField:
        if (c.visible.Contains(guiPoint)) return true;
        break;
      default:
        break;
    }
  }
  return false;
}

bool HeadlessGui::Hovered(const Call& call) const { return pointer_ && call.visible.Contains(*pointer_); }

bool HeadlessGui::TakeClick(const Call& call) {
  for (ClickRequest& c : clicks_) {
    if (c.used) continue;
    const bool hit = c.byPoint ? call.visible.Contains(c.point) : c.byName ? call.name == c.text : call.text == c.text;
    if (hit) {
      c.used = true;
      return true;
    }
  }
  return false;
}

void HeadlessGui::DoBox(const Rect& r, const GuiContent& c, const GuiStyle* style) {
  Record(CallKind::Box, r, c, style ? *style : skin_.box);
}

void HeadlessGui::DoLabel(const Rect& r, const GuiContent& c, const GuiStyle* style) {
  Record(CallKind::Label, r, c, style ? *style : skin_.label);
}

bool HeadlessGui::DoButton(const Rect& r, const GuiContent& c, const GuiStyle* style) {
  Call& call = Record(CallKind::Button, r, c, style ? *style : skin_.button);
  call.result = TakeClick(call);
  return call.result;
}

bool HeadlessGui::DoRepeatButton(const Rect& r, const GuiContent& c, const GuiStyle* style) {
  Call& call = Record(CallKind::RepeatButton, r, c, style ? *style : skin_.button);
  bool held = TakeClick(call);
  for (HoldRequest& h : holds_) {
    if (!h.usedThisFrame && h.text == call.text) {
      h.usedThisFrame = true;
      held = true;
      break;
    }
  }
  call.result = held;
  return held;
}

bool HeadlessGui::DoToggle(const Rect& r, bool value, const GuiContent& c, const GuiStyle* style) {
  Call& call = Record(CallKind::Toggle, r, c, style ? *style : skin_.toggle);
  call.result = TakeClick(call) ? !value : value;
  if (call.result != value) changed_ = true;
  return call.result;
}

float HeadlessGui::DoSlider(const Rect& r, float value, float min, float max, bool vertical) {
  Call& call = Record(CallKind::Slider, r, GuiContent{}, skin_.slider);
  call.vertical = vertical;
  const float lo = std::min(min, max);
  const float hi = std::max(min, max);
  auto clamp = [&](float v) { return std::isnan(v) ? lo : std::clamp(v, lo, hi); };
  const float given = clamp(value);
  float v = given;
  const int ordinal = sliderCount_++;
  for (SliderRequest& s : sliders_) {
    if (s.used) continue;
    if (s.byPoint ? call.visible.Contains(s.point) : s.ordinal == ordinal) {
      s.used = true;
      v = clamp(s.value);
      break;
    }
  }
  if (v != given) changed_ = true;
  call.value = v;
  call.min = min;
  call.max = max;
  return v;
}

std::string HeadlessGui::DoTextField(const Rect& r, std::string_view text, int maxLength, const GuiStyle* style) {
  Call& call = Record(CallKind::TextField, r, GuiContent(text), style ? *style : skin_.textField);
  const int ordinal = textFieldCount_++;
  for (TextRequest& t : texts_) {
    if (t.used) continue;
    const bool hit = t.target == Target::Point  ? call.visible.Contains(t.point)
                     : t.target == Target::Name ? call.name == t.name
                                                : t.ordinal == ordinal;
    if (hit) {
      t.used = true;
      call.text = TruncateCodePoints(t.text, maxLength);
      if (call.text != text) changed_ = true;
      break;
    }
  }
  return call.text;
}

void HeadlessGui::DoDrawSprite(const Rect& r, const SpriteImage& sprite) {
  Call& call = Record(CallKind::Sprite, r, GuiContent::Image(sprite.texture), GuiStyle{});
  call.sprite = sprite;
  call.sprite.amount = std::isnan(sprite.amount) ? 0.0f : std::clamp(sprite.amount, 0.0f, 1.0f);
}

void HeadlessGui::DoDrawTexture(const Rect& r, TextureId texture, ScaleMode mode, bool alphaBlend) {
  Call& call = Record(CallKind::Texture, r, GuiContent::Image(texture), GuiStyle{});
  call.scaleMode = mode;
}

void HeadlessGui::PushClip(const Rect& r, glm::vec2 contentOffset, bool scroll) {
  const Clip& parent = clips_.back();
  const Rect screen{r.x + parent.origin.x, r.y + parent.origin.y, r.w, r.h};
  clips_.push_back(Clip{glm::vec2(screen.x, screen.y) + contentOffset, Intersect(screen, parent.rect), scroll});
}

void HeadlessGui::PopClip(bool scroll, CallKind endKind) {
  // An End without its Begin, or of the other kind, is ignored rather than
  // unbalancing the enclosing groups.
  if (clips_.size() < 2 || clips_.back().scroll != scroll) return;
  clips_.pop_back();
  Record(endKind, Rect{}, GuiContent{}, GuiStyle{});
}

void HeadlessGui::BeginGroup(const Rect& r) {
  Record(CallKind::BeginGroup, r, GuiContent{}, GuiStyle{});
  PushClip(r, glm::vec2(0.0f), false);
}

void HeadlessGui::EndGroup() { PopClip(false, CallKind::EndGroup); }

glm::vec2 HeadlessGui::BeginScrollView(const Rect& view, glm::vec2 scroll, const Rect& content) {
  const glm::vec2 maxScroll(std::max(0.0f, content.w - view.w), std::max(0.0f, content.h - view.h));
  const glm::vec2 s = glm::clamp(scroll, glm::vec2(0.0f), maxScroll);
  Record(CallKind::BeginScrollView, view, GuiContent{}, GuiStyle{});
  PushClip(view, glm::vec2(content.x, content.y) - s, true);
  return s;
}

void HeadlessGui::EndScrollView() { PopClip(true, CallKind::EndScrollView); }

glm::vec2 HeadlessGui::CalcSize(const GuiContent& c, const GuiStyle& style) const {
  const float size = FontSize(style);
  size_t widest = 0;
  int lines = 0;
  ForEachLine(c.text, [&](std::string_view line) {
    widest = std::max(widest, CodePoints(line));
    ++lines;
  });
  return {static_cast<float>(widest) * 0.5f * size + style.padding.left + style.padding.right,
          static_cast<float>(lines) * 1.25f * size + style.padding.top + style.padding.bottom};
}

float HeadlessGui::CalcHeight(const GuiContent& c, const GuiStyle& style, float width) const {
  const float size = FontSize(style);
  const float advance = 0.5f * size;
  const float avail = width - style.padding.left - style.padding.right;
  const size_t maxChars = static_cast<size_t>(std::max(1.0f, std::floor(avail / advance)));
  int lines = 0;
  ForEachLine(c.text, [&](std::string_view line) { lines += style.wordWrap ? WrappedLines(line, maxChars) : 1; });
  return static_cast<float>(lines) * 1.25f * size + style.padding.top + style.padding.bottom;
}

void HeadlessGui::ClickButton(std::string text) {
  ClickRequest c;
  c.text = std::move(text);
  queuedClicks_.push_back(std::move(c));
}

void HeadlessGui::ClickAt(glm::vec2 guiPoint) {
  ClickRequest c;
  c.byPoint = true;
  c.point = guiPoint;
  queuedClicks_.push_back(std::move(c));
}

void HeadlessGui::ClickNamed(std::string name) {
  ClickRequest c;
  c.byName = true;
  c.text = std::move(name);
  queuedClicks_.push_back(std::move(c));
}

void HeadlessGui::SetTextField(int ordinal, std::string text) {
  TextRequest t;
  t.ordinal = ordinal;
  t.text = std::move(text);
  queuedTexts_.push_back(std::move(t));
}

void HeadlessGui::SetTextFieldAt(glm::vec2 guiPoint, std::string text) {
  TextRequest t;
  t.target = Target::Point;
  t.point = guiPoint;
  t.text = std::move(text);
  queuedTexts_.push_back(std::move(t));
}

void HeadlessGui::SetTextFieldNamed(std::string name, std::string text) {
  TextRequest t;
  t.target = Target::Name;
  t.name = std::move(name);
  t.text = std::move(text);
  queuedTexts_.push_back(std::move(t));
}

void HeadlessGui::HoldButton(std::string text, int frames) {
  if (frames <= 0) return;
  queuedHolds_.push_back(HoldRequest{std::move(text), frames, false});
}

void HeadlessGui::SetSlider(int ordinal, float value) {
  SliderRequest s;
  s.ordinal = ordinal;
  s.value = value;
  queuedSliders_.push_back(s);
}

void HeadlessGui::SetSliderAt(glm::vec2 guiPoint, float value) {
  SliderRequest s;
  s.byPoint = true;
  s.point = guiPoint;
  s.value = value;
  queuedSliders_.push_back(s);
}

const HeadlessGui::Call* HeadlessGui::Find(CallKind kind, std::string_view text) const {
  for (const Call& c : last_.calls) {
    if (c.kind == kind && c.text == text) return &c;
  }
  return nullptr;
}

const HeadlessGui::Call* HeadlessGui::FindText(std::string_view text) const {
  for (const Call& c : last_.calls) {
    if (c.text == text) return &c;
  }
  return nullptr;
}

const HeadlessGui::Call* HeadlessGui::FindNamed(std::string_view name) const {
  for (const Call& c : last_.calls) {
    if (!c.name.empty() && c.name == name) return &c;
  }
  return nullptr;
}

const HeadlessGui::Call* HeadlessGui::FindTextContaining(std::string_view part) const {
  for (const Call& c : last_.calls) {
    if (c.text.find(part) != std::string::npos) return &c;
  }
  return nullptr;
}

std::vector<std::string> HeadlessGui::Texts(CallKind kind) const {
  std::vector<std::string> out;
  for (const Call& c : last_.calls) {
    if (c.kind == kind) out.push_back(c.text);
  }
  return out;
}

std::vector<const HeadlessGui::Call*> HeadlessGui::FindAll(CallKind kind) const {
  std::vector<const Call*> out;
  for (const Call& c : last_.calls) {
    if (c.kind == kind) out.push_back(&c);
  }
  return out;
}

int HeadlessGui::Count(CallKind kind, std::string_view text) const {
  return static_cast<int>(std::count_if(last_.calls.begin(), last_.calls.end(),
                                        [&](const Call& c) { return c.kind == kind && c.text == text; }));
}

std::unique_ptr<Gui> CreateHeadlessGui() { return std::make_unique<HeadlessGui>(); }

}  // namespace rd
