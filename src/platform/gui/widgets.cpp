/*
 * Holds the widget tree's operations and draws the tree through Gui in one depth-first pass.
 * Parents own their children, while a child points back without owning; Add and Remove keep the
 * two links in step. During the pass a rectangle and a tint go down from parent to child, and
 * edited text, scroll offsets and bar values are written back into the widgets. Clicks and changes
 * are only collected as events with plain widget pointers, so the caller must deal with them while
 * those widgets are alive. WidgetScreenRect computes the same layout without drawing.
 */
#include "platform/gui/widgets.h"

#include <algorithm>
#include <cmath>

#include "platform/gui/widgets_sprite_set.h"

namespace rd {
namespace {

// Indexed by WidgetKind in both directions, so the order must match the enum.
constexpr const char* kKindNames[] = {"Panel",  "Label",     "Sprite",    "ProgressBar",
                                      "Button", "TextInput", "ScrollBar", "ScrollView"};

// The rectangle of `w` in the frame its parent's rectangle `parent` is in.
Rect Place(const Widget& w, const Rect& parent) {
  // The anchor's value is read as a 3 by 3 grid. MiddleCenter, 4, gives column 1 and row 1; in an
  // 800 x 600 parent at the origin, a rect of (-200, -150, 400, 300) lands at (200, 150). Only the
  // corner is anchored, so centring needs an offset of minus half the size.
  const int col = static_cast<int>(w.anchor) % 3, row = static_cast<int>(w.anchor) / 3;
  return Rect{parent.x + parent.w * 0.5f * static_cast<float>(col) + w.rect.x,
              parent.y + parent.h * 0.5f * static_cast<float>(row) + w.rect.y, w.rect.w, w.rect.h};
}

glm::vec2 MaxScroll(const Widget& view) {
  // The view's own rect gives its size on screen, since Place never alters width or height.
  // Content 500 high in a view of 300 can scroll by 200; content that fits gives 0.
  return {std::max(0.0f, view.contentSize.x - view.rect.w), std::max(0.0f, view.contentSize.y - view.rect.h)};
}

class Drawer {
 public:
  // Needs a non-null ctx.gui, which DrawWidgets checks first. The members are references, so a
  // Drawer serves a single pass.
  Drawer(const WidgetDrawContext& ctx, Widget& root, std::vector<WidgetEvent>& events)
      : ctx_(ctx), gui_(*ctx.gui), root_(root), events_(events),
        skin_(ctx.skin ? *ctx.skin : ctx.gui->Skin()) {}

  void Run() {
    const glm::vec4 saved = gui_.Color();
    const Rect screen{0, 0, ctx_.screenSize.x, ctx_.screenSize.y};
    // Paths grow and shrink with the walk, as Widget::Path spells them,
    // rather than each widget walking up to the top every frame.
    path_ = root_.Path();
    // The root itself is not drawn: only its colour and path matter, and its children are laid out
    // on the screen whatever its rect says.
    for (const auto& c : root_.children()) Draw(*c, screen, saved * root_.color);
    gui_.SetColor(saved);
  }

 private:
  const GuiStyle* Style(const Widget& w) const { return w.style.empty() ? nullptr : skin_.Find(w.style); }
  SpriteImage Sprite(std::string_view name) const {
    return ctx_.sprites ? ctx_.sprites->Image(name) : SpriteImage{};
  }
  void Name() { gui_.NameNext(path_); }
  void Event(WidgetEvent::Type type, Widget& w) { events_.push_back(WidgetEvent{type, &w}); }

  void Draw(Widget& w, const Rect& parent, glm::vec4 tint) {
    if (!w.visible) return;
    // Remembering the length lets the name be cut off again for the next sibling. An empty path
    // gets no slash, so children of a nameless root start with their own name.
    const size_t parentPath = path_.size();
    if (!path_.empty()) path_ += '/';
    path_ += w.name;
    DrawSelf(w, parent, tint);
    path_.resize(parentPath);
  }

  void DrawSelf(Widget& w, const Rect& parent, glm::vec4 tint) {
    // `tint` is a copy that already holds the ancestors' colours, so the product reaches this
    // widget and its subtree but not its siblings.
    tint *= w.color;
    gui_.SetColor(tint);
    const Rect r = Place(w, parent);
    const GuiStyle* style = Style(w);
    switch (w.kind) {
      case WidgetKind::Panel:
        Name();
        if (!w.sprite.empty()) gui_.DrawSprite(r, Sprite(w.sprite));
        else if (w.frame) gui_.Box(r, GuiContent(w.text, w.tooltip), style);
        else if (!w.text.empty()) gui_.Label(r, GuiContent(w.text, w.tooltip), style);
        break;
      case WidgetKind::Label:
        Name();
        gui_.Label(r, GuiContent(w.text, w.tooltip), style);
        break;
      case WidgetKind::Sprite: {
        SpriteImage img = Sprite(w.sprite);
        img.fill = w.fillMethod;
        img.amount = w.fillAmount;
        img.reverse = w.fillReverse;
        Name();
        gui_.DrawSprite(r, img);
        break;
      }
      case WidgetKind::ProgressBar: DrawProgress(w, r, style); break;
      case WidgetKind::Button: {
        bool clicked;
        if (!w.sprite.empty()) {
          gui_.DrawSprite(r, Sprite(w.sprite));
          // A copy of the style with the background off lets the button draw its text over the
          // picture without covering it. Name comes after DrawSprite so that the path goes to the
          // button and not to the picture.
          GuiStyle bare = style ? *style : skin_.button;
          bare.background = false;
          Name();
          clicked = gui_.Button(r, GuiContent(w.text, w.tooltip), &bare);
        } else {
          Name();
          clicked = gui_.Button(r, GuiContent(w.text, w.tooltip), style);
        }
        if (clicked) Event(WidgetEvent::Type::Click, w);
        break;
      }
      case WidgetKind::TextInput: {
        Name();
        std::string edited = gui_.TextField(r, w.text, w.maxLength, style);
        // The field returns the text as it stands after this frame's input, so only a real
        // difference is stored and reported.
        if (edited != w.text) {
          w.text = std::move(edited);
          Event(WidgetEvent::Type::Change, w);
        }
        break;
      }
      case WidgetKind::ScrollBar: DrawScrollBar(w, r); break;
      case WidgetKind::ScrollView: {
        Name();
        const glm::vec2 s = gui_.BeginScrollView(r, w.scroll, Rect{0, 0, w.contentSize.x, w.contentSize.y});
        w.scroll = s;
        // Children are placed from the content's own origin. The area is never smaller than the
        // view, so with content of 200 x 100 in a 300 x 300 view, a LowerRight child still hangs
        // from the view's corner.
        const Rect content{0, 0, std::max(w.contentSize.x, r.w), std::max(w.contentSize.y, r.h)};
        for (size_t i = 0; i < w.children().size(); ++i) Draw(*w.children()[i], content, tint);
        gui_.EndScrollView();
        gui_.NameNext({});
        gui_.SetColor(tint);
        // Returns early because the children were drawn between Begin and End; the shared loop
        // below would draw them a second time.
        return;
      }
    }
    // A widget that drew nothing leaves no name for the next one's first call.
    gui_.NameNext({});
    // Children by index: a child may not remove siblings while drawing (only
    // handlers may, and they run after the pass), so the list is stable.
    for (size_t i = 0; i < w.children().size(); ++i) Draw(*w.children()[i], r, tint);
    gui_.SetColor(tint);
  }

  void DrawProgress(Widget& w, const Rect& r, const GuiStyle* style) {
    // NaN is tested separately because std::clamp would not bring it into range.
    const float v = std::isnan(w.value) ? 0.0f : std::clamp(w.value, 0.0f, 1.0f);
    if (!w.background.empty()) gui_.DrawSprite(r, Sprite(w.background));
    else if (w.frame) gui_.Box(r, GuiContent{}, nullptr);
    // Set after the track, so the path names the fill. At zero without a picture no fill is drawn,
    // and the caption takes the name.
    Name();
    if (!w.sprite.empty()) {
      SpriteImage img = Sprite(w.sprite);
      img.fill = w.vertical ? FillMethod::Vertical : FillMethod::Horizontal;
      img.amount = v;
      gui_.DrawSprite(r, img);
    } else if (v > 0) {
      // A vertical bar grows from the bottom: with y 10, height 100 and v 0.25 the box starts at
      // 10 + 75 = 85 and is 25 high, ending at 110 like the track.
      const Rect fill = w.vertical ? Rect{r.x, r.y + r.h * (1 - v), r.w, r.h * v} : Rect{r.x, r.y, r.w * v, r.h};
      gui_.Box(fill, GuiContent{}, nullptr);
    }
    if (!w.text.empty()) {
      // Changed on a copy, so centring the caption does not touch the skin. A style named by the
      // widget keeps its own alignment.
      GuiStyle caption = style ? *style : skin_.label;
      if (!style) caption.alignment = TextAnchor::MiddleCenter;
      gui_.Label(r, GuiContent(w.text), &caption);
    }
  }

  void DrawScrollBar(Widget& w, const Rect& r) {
    Widget* view = w.target.empty() ? nullptr : root_.Find(w.target);
    // A target that is not a ScrollView counts as none, and the bar then simply keeps its own
    // value.
    if (view && view->kind != WidgetKind::ScrollView) view = nullptr;
    if (view) {
      // The view may have scrolled by the wheel since the bar was drawn.
      const glm::vec2 range = MaxScroll(*view);
      const float span = w.vertical ? range.y : range.x;
      const float at = w.vertical ? view->scroll.y : view->scroll.x;
      // With a range of 200 and the view at 50 the bar shows 0.25. A view with nothing to scroll
      // gives 0 and avoids a division by zero.
      w.value = span > 0 ? std::clamp(at / span, 0.0f, 1.0f) : 0.0f;
    }
    Name();
    const float before = std::isnan(w.value) ? 0.0f : std::clamp(w.value, 0.0f, 1.0f);
    const float v = w.vertical ? gui_.VerticalSlider(r, before, 0, 1) : gui_.HorizontalSlider(r, before, 0, 1);
    w.value = v;
    // An untouched slider leaves the view's offset alone and sends no event, even if the value was
    // just updated from the view.
    if (v == before) return;
    if (view) {
      // The reverse of the step above: 0.5 of a range of 200 scrolls to 100. A view drawn before
      // its bar shows this only in the next pass.
      const glm::vec2 range = MaxScroll(*view);
      (w.vertical ? view->scroll.y : view->scroll.x) = v * (w.vertical ? range.y : range.x);
    }
    Event(WidgetEvent::Type::Change, w);
  }

  const WidgetDrawContext& ctx_;
  Gui& gui_;
  Widget& root_;
  std::vector<WidgetEvent>& events_;
  const GuiSkin& skin_;
  std::string path_;  // of the widget being drawn
};

}  // namespace

const char* WidgetKindName(WidgetKind kind) {
  const auto i = static_cast<size_t>(kind);
  return i < std::size(kKindNames) ? kKindNames[i] : "?";
}

bool WidgetKindFromName(std::string_view name, WidgetKind& out) {
  for (size_t i = 0; i < std::size(kKindNames); ++i)
    if (name == kKindNames[i]) {
      out = static_cast<WidgetKind>(i);
      return true;
    }
  return false;
}

Widget::Widget(WidgetKind k, std::string n) : name(std::move(n)), kind(k) {}

Widget& Widget::Add(std::unique_ptr<Widget> child) {
  // `child` must not be null. The returned reference stays valid when more children are added,
  // because the vector holds pointers and the widgets do not move.
  child->parent_ = this;
  children_.push_back(std::move(child));
  return *children_.back();
}

Widget& Widget::Add(WidgetKind k, std::string n) { return Add(std::make_unique<Widget>(k, std::move(n))); }

std::unique_ptr<Widget> Widget::Remove(const Widget& child) {
  for (auto it = children_.begin(); it != children_.end(); ++it) {
    if (it->get() != &child) continue;
    // Taken out before the erase, which would otherwise destroy the widget. The caller now owns
    // the subtree, and dropping the result deletes it.
    std::unique_ptr<Widget> out = std::move(*it);
    children_.erase(it);
    out->parent_ = nullptr;
    return out;
  }
  return nullptr;
}

// The cast is sound because the other overload changes nothing.
const Widget* Widget::Find(std::string_view path) const { return const_cast<Widget*>(this)->Find(path); }

Widget* Widget::Find(std::string_view path) {
  Widget* at = this;
  while (!path.empty()) {
    const size_t slash = path.find('/');
    // Takes one name per round: "Panel/NameText" looks for "Panel" here, then "NameText" below it.
    // Among siblings of the same name the first is followed, without going back to try the others.
    const std::string_view part = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    Widget* next = nullptr;
    for (const auto& c : at->children_)
      if (c->name == part) {
        next = c.get();
        break;
      }
    if (!next) return nullptr;
    at = next;
  }
  return at;
}

Widget* Widget::FindByName(std::string_view n) {
  if (name == n) return this;
  for (const auto& c : children_)
    if (Widget* w = c->FindByName(n)) return w;
  return nullptr;
}

std::string Widget::Path() const {
  if (!parent_) return name;
  std::string up = parent_->Path();
  if (up.empty()) return name;
  return up + "/" + name;
}

std::unique_ptr<Widget> Widget::Clone() const {
  // Fields are copied one by one, so a field added to Widget must be added here too or clones get
  // its default. Add links each copied child to its new parent.
  auto w = std::make_unique<Widget>(kind, name);
  w->rect = rect;
  w->anchor = anchor;
  w->visible = visible;
  w->color = color;
  w->style = style;
  w->text = text;
  w->tooltip = tooltip;
  w->sprite = sprite;
  w->background = background;
  w->frame = frame;
  w->fillMethod = fillMethod;
  w->fillAmount = fillAmount;
  w->fillReverse = fillReverse;
  w->value = value;
  w->vertical = vertical;
  w->maxLength = maxLength;
  w->contentSize = contentSize;
  w->scroll = scroll;
  w->target = target;
  w->onClick = onClick;
  w->onChange = onChange;
  w->click = click;
  w->change = change;
  for (const auto& c : children_) w->Add(c->Clone());
  return w;
}

bool Widget::Shown() const {
  for (const Widget* w = this; w; w = w->parent_)
    if (!w->visible) return false;
  return true;
}

void DrawWidgets(Widget& root, const WidgetDrawContext& ctx, std::vector<WidgetEvent>& events) {
  // With no Gui or a hidden root nothing is drawn and `events` keeps what it had.
  if (!ctx.gui || !root.visible) return;
  Drawer(ctx, root, events).Run();
}

Rect WidgetScreenRect(const Widget& widget, glm::vec2 screenSize) {
  if (!widget.parent()) return Rect{0, 0, screenSize.x, screenSize.y};
  const Widget& p = *widget.parent();
  Rect parent = WidgetScreenRect(p, screenSize);
  if (p.kind == WidgetKind::ScrollView) {
    // Clamped because code may have set the offset since the last draw: 250 with a maximum of 200
    // counts as 200. Scrolling down moves the content up, hence the subtraction; its size follows
    // the same rule as in DrawSelf.
    const glm::vec2 s = glm::clamp(p.scroll, glm::vec2(0.0f), MaxScroll(p));
    parent = Rect{parent.x - s.x, parent.y - s.y, std::max(p.contentSize.x, parent.w),
                  std::max(p.contentSize.y, parent.h)};
  }
  return Place(widget, parent);
}

}  // namespace rd
