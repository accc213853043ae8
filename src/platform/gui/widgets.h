// The retained widget kit: a tree of widgets (panels, labels, sprites,
// progress bars, buttons, text inputs, scroll bars and scroll views) that
// lives from frame to frame, is found by name or path, shown and hidden, and
// is drawn each frame through the immediate-mode Gui, so the desktop backend
// draws it and the headless one records it like any other pass. Forms and
// boards (score submission, rankings, prompts, menus) are such trees, mostly
// read from content (widgets_loader.h) and owned by a WidgetCanvas
// component (widgets_canvas.h), which binds button handlers by name.
//
// A widget is a plain record: every kind has all the fields and uses those
// that apply (listed per field), so content can switch a widget's kind and
// code can fill a record from defaults. Layout: `rect` is in GUI pixels
// (origin top-left, y down), its x and y counted from the `anchor` point of
// the parent's rectangle (the screen for top-level widgets), so a panel
// anchored MiddleCenter at (-200, -150, 400, 300) stays centred when the
// window is resized. Children of a ScrollView are laid out on its content
// (`contentSize`) and scrolled with it; other parents do not clip.
//
// Handlers receive the widget that was clicked or changed. They run after the
// whole tree was drawn, so a handler may show, hide, add or remove widgets
// (another widget's pending event is dropped if that widget was removed).
// This file owns the records, the tree and the drawing; it owns no textures
// (sprites come from a SpriteSet) and no scene state.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "platform/gui/gui.h"

namespace rd {

class SpriteSet;
class Widget;

enum class WidgetKind : uint8_t { Panel, Label, Sprite, ProgressBar, Button, TextInput, ScrollBar, ScrollView };

const char* WidgetKindName(WidgetKind kind);
bool WidgetKindFromName(std::string_view name, WidgetKind& out);

using WidgetHandler = std::function<void(Widget&)>;

class Widget {
 public:
  explicit Widget(WidgetKind kind = WidgetKind::Panel, std::string name = {});
  Widget(const Widget&) = delete;
  Widget& operator=(const Widget&) = delete;

  // ---- setup (designer data) ----
  std::string name;
  WidgetKind kind;
  Rect rect;                               // see the header comment
  TextAnchor anchor = TextAnchor::UpperLeft;
  bool visible = true;                     // false hides the whole subtree
  glm::vec4 color{1.0f};                   // tint of this widget and its subtree
  std::string style;                       // a skin style by name; empty: the kind's own
  std::string text;                        // Label, Button, TextInput (its value), Panel, ProgressBar caption
  std::string tooltip;                     // Button, Label, Panel
  std::string sprite;                      // Sprite; Button and Panel picture; ProgressBar fill
  std::string background;                  // ProgressBar track picture
  bool frame = true;                       // Panel, ProgressBar: a box when there is no picture
  FillMethod fillMethod = FillMethod::None;  // Sprite
  float fillAmount = 1;                    // Sprite, [0, 1]
  bool fillReverse = false;                // Sprite
  float value = 0;                         // ProgressBar, ScrollBar: [0, 1]
  bool vertical = false;                   // ProgressBar (fills upwards), ScrollBar
  int maxLength = 0;                       // TextInput: code points, 0 = no limit
  glm::vec2 contentSize{0.0f};             // ScrollView: pixels
  glm::vec2 scroll{0.0f};                  // ScrollView: pixels, kept in range when drawn
  std::string target;                      // ScrollBar: path of the ScrollView it scrolls
  std::string onClick;                     // Button: handler name bound on the canvas
  std::string onChange;                    // TextInput, ScrollBar: handler name
  WidgetHandler click;                     // Button: called with this widget (besides onClick)
  WidgetHandler change;                    // TextInput, ScrollBar

  // ---- tree ----
  Widget* parent() const { return parent_; }
  const std::vector<std::unique_ptr<Widget>>& children() const { return children_; }
  Widget& Add(std::unique_ptr<Widget> child);
  Widget& Add(WidgetKind kind, std::string name);
  // The removed child, or null when `child` is not a child of this.
  std::unique_ptr<Widget> Remove(const Widget& child);
  void Clear() { children_.clear(); }

  // '/'-separated names below this widget ("Panel/NameText"); "" is this.
  Widget* Find(std::string_view path);
  const Widget* Find(std::string_view path) const;
  // The first widget of that name in this subtree (this included), depth
  // first in child order.
  Widget* FindByName(std::string_view name);
  // Names from the top (the nameless root left out), '/'-separated.
  std::string Path() const;
  // A deep copy, handlers included, with no parent.
  std::unique_ptr<Widget> Clone() const;

  void Show() { visible = true; }
  void Hide() { visible = false; }
  void SetVisible(bool v) { visible = v; }
  // Visible, and so are all its ancestors.
  bool Shown() const;

 private:
  Widget* parent_ = nullptr;
  std::vector<std::unique_ptr<Widget>> children_;
};

// What drawing a tree reported; handled by the caller after the pass.
struct WidgetEvent {
  enum class Type : uint8_t { Click, Change };
  Type type = Type::Click;
  Widget* widget = nullptr;
};

struct WidgetDrawContext {
  Gui* gui = nullptr;
  const SpriteSet* sprites = nullptr;  // may be null: pictures then draw nothing
  const GuiSkin* skin = nullptr;       // named styles; null takes gui->Skin()
  glm::vec2 screenSize{0.0f};
};

// Draws the subtree under `root` (whose own rectangle is the screen) and
// appends its clicks and changes to `events`.
void DrawWidgets(Widget& root, const WidgetDrawContext& ctx, std::vector<WidgetEvent>& events);

// Where a widget lies on the screen, in GUI coordinates, scroll offsets
// applied; the root (no parent) covers the screen.
Rect WidgetScreenRect(const Widget& widget, glm::vec2 screenSize);

}  // namespace rd
