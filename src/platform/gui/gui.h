// The immediate-mode GUI: every GUI pass the interface code calls Box, Label,
// Button... with a rectangle, and a control reports its interaction as its
// return value (a Button returns true in the frame it was clicked). Nothing is
// retained between frames except the skin, the last frame's controls (where
// presses land), the control holding a press and the text focus. The HUD,
// menus, build menus, tooltips, the perk window and the overlays draw through
// this interface only. How controls answer the pointer is decided once, in
// gui_core.h, for every backend; the desktop backend (gui_imgui.h) paints with
// an immediate-mode library over the renderer, the headless one
// (gui_headless.h) only records, and tests click through the input service
// like a player (gui_driver.h).
//
// Coordinates: GUI rectangles have their origin at the top-left corner of the
// screen, y growing downwards, in GUI pixels of the logical screen (the
// physical one divided by Scale()). The pointer (input.h) is in physical
// screen pixels, origin bottom-left; PointerToGui converts it, and
// GuiRectToScreen converts a rectangle for pointer tests at scale 1. Inside BeginGroup / BeginScrollView, rectangles are relative
// to the group's content and clipped to it.
//
// One frame is BeginFrame, every component's GUI pass, EndFrame. BeginFrame
// resets the colour, content colour, depth, tooltip and the changed flag; the
// skin and the software cursor stay until they are set again. Text and
// tooltip strings are read during the call only.
//
// Text fields keep a keyboard focus between frames: a press on a field gives
// it the focus, a press elsewhere, Enter or Escape takes it away; while it has
// it, the frame's typed text (Input::TypedText) edits its value.
// This file owns no scene state and no textures (TextureId comes from the
// renderer that loaded it).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "platform/render/render.h"

namespace rd {

class Input;

struct Rect {
  float x = 0, y = 0, w = 0, h = 0;

  // Half-open: [x, x + w) by [y, y + h). An empty rectangle contains nothing.
  constexpr bool Contains(glm::vec2 p) const { return p.x >= x && p.x < x + w && p.y >= y && p.y < y + h; }
  constexpr bool operator==(const Rect&) const = default;
};

// A GUI rectangle as the screen-space rectangle (origin bottom-left) it
// covers: (x, H - y - h, w, h).
constexpr Rect GuiRectToScreen(const Rect& r, float screenHeight) {
  return Rect{r.x, screenHeight - r.y - r.h, r.w, r.h};
}
// A screen point (bottom-left origin) in GUI coordinates.
constexpr glm::vec2 ScreenToGui(glm::vec2 p, float screenHeight) { return {p.x, screenHeight - p.y}; }

enum class TextAnchor : uint8_t {
  UpperLeft, UpperCenter, UpperRight,
  MiddleLeft, MiddleCenter, MiddleRight,
  LowerLeft, LowerCenter, LowerRight
};

enum class FontStyle : uint8_t { Normal, Bold, Italic, BoldItalic };

struct RectOffset {
  float left = 0, right = 0, top = 0, bottom = 0;
  constexpr bool operator==(const RectOffset&) const = default;
};

// A style's textured frame: pictures drawn as a 9-slice, so the `border`
// (texture pixels on each side) keeps its size and only the middle
// stretches. Without a `normal` picture the backend draws its flat frame.
// Ids only, not resource paths: a style is copied into every recorded call,
// and paths would cost an allocation per call; the renderer names a texture
// when a path is wanted.
struct GuiFrame {
  TextureId normal = kNoTexture;   // the background; a slider's track; a toggle's box
  TextureId hover = kNoTexture;    // under the pointer; `normal` when none
  TextureId pressed = kNoTexture;  // held down; `hover`, then `normal`, when none
  TextureId thumb = kNoTexture;    // a slider's thumb, a 9-slice with the same border
  TextureId check = kNoTexture;    // a toggle's mark when on, drawn over the box unstretched to fit
  RectOffset border;
  constexpr bool operator==(const GuiFrame&) const = default;
};

struct GuiStyle {
  std::string name;   // as a skin file names it; informational
  int fontSize = 12;  // pixels; 0 or less means 12
  FontStyle fontStyle = FontStyle::Normal;
  glm::vec4 textColor{1.0f};
  TextAnchor alignment = TextAnchor::UpperLeft;
  bool wordWrap = false;
  RectOffset padding;      // between the rectangle and its content
  bool background = true;  // draw the control's frame; false draws the content only (invisible buttons)
  GuiFrame frame;          // pictures of the frame; none draws the flat look
};

// The picture a control's frame shows in a state: pressed before hover,
// either falling back to the plain picture. kNoTexture when the style has
// none (the flat frame).
constexpr TextureId FramePicture(const GuiFrame& f, bool hot, bool pressed) {
  if (pressed && f.pressed) return f.pressed;
  if ((hot || pressed) && f.hover) return f.hover;
  return f.normal;
}

// One of a 9-slice's quads: where it lands and the part of the texture it
// shows, as shares of the texture (origin top-left).
struct SliceQuad {
  Rect rect;
  Rect uv;
};
// The quads of a `textureSize` picture drawn over `r` with `border` texture
// pixels kept at their size at each side: corners unstretched, edges
// stretched along their length, the middle both ways. When `r` is smaller
// than two borders, that pair of borders shrinks in proportion so they meet
// and nothing shows between; quads with no area are left out.
std::vector<SliceQuad> NineSlice(const Rect& r, glm::vec2 textureSize, const RectOffset& border);

// The styles each kind of control takes when a call gives none, and named
// styles for everything else ("title", "perkName"...). The game's skins are
// content (gui_skin_loader.h); Default() is the look without one.
struct GuiSkin {
  GuiStyle box;
  GuiStyle label;
  GuiStyle button;
  GuiStyle toggle;
  GuiStyle slider;
  GuiStyle textField;
  std::vector<GuiStyle> custom;  // looked up by name

  static GuiSkin Default() {
    GuiSkin s;
    s.box.name = "box";
    s.box.alignment = TextAnchor::UpperCenter;
    s.box.padding = {4, 4, 4, 4};
    s.label.name = "label";
    s.label.wordWrap = true;
    s.label.padding = {2, 2, 2, 2};
    s.button.name = "button";
    s.button.alignment = TextAnchor::MiddleCenter;
    s.button.padding = {4, 4, 4, 4};
    s.toggle.name = "toggle";
    s.toggle.alignment = TextAnchor::MiddleLeft;
    s.toggle.padding = {16, 2, 2, 2};  // room for the check mark on the left
    s.slider.name = "slider";
    s.textField.name = "textField";
    s.textField.alignment = TextAnchor::MiddleLeft;
    s.textField.padding = {4, 4, 2, 2};
    return s;
  }

  // A style by name, ASCII case ignored: the built-in kinds ("box", "label",
  // "button", "toggle", "slider", "textField") first, then the custom ones.
  // nullptr when none has the name.
  const GuiStyle* Find(std::string_view name) const;
  GuiStyle* Find(std::string_view name);
  // The named style, else the label style: for content that names a style
  // the skin may lack.
  const GuiStyle& Get(std::string_view name) const;
};

// What a control shows: text, a picture, or both (picture first), and the
// tooltip it offers while hovered.
struct GuiContent {
  std::string_view text;
  TextureId image = kNoTexture;
  std::string_view tooltip;

  constexpr GuiContent() = default;
  constexpr GuiContent(std::string_view t) : text(t) {}
  constexpr GuiContent(const char* t) : text(t) {}
  GuiContent(const std::string& t) : text(t) {}
  constexpr GuiContent(std::string_view t, std::string_view tip) : text(t), tooltip(tip) {}
  static constexpr GuiContent Image(TextureId id, std::string_view tip = {}) {
    GuiContent c;
    c.image = id;
    c.tooltip = tip;
    return c;
  }
};

enum class ScaleMode : uint8_t {
  StretchToFill,  // fill the rectangle, aspect ignored
  ScaleAndCrop,   // fill it with the aspect kept, cutting the overflow
  ScaleToFit      // fit inside it with the aspect kept
};

// How much of a sprite shows, for bars and cool-down dials.
enum class FillMethod : uint8_t {
  None,        // all of it
  Horizontal,  // the left `amount` share (the right one when reversed)
  Vertical,    // the bottom `amount` share (the top one when reversed)
  Radial360    // a sector from twelve o'clock, clockwise (anticlockwise when reversed)
};

// A picture, or a part of one (atlas sprites), drawn stretched to a rectangle.
struct SpriteImage {
  TextureId texture = kNoTexture;
  Rect uv{0, 0, 1, 1};  // the part of the texture, as shares of it, origin top-left
  FillMethod fill = FillMethod::None;
  float amount = 1;     // [0, 1]; clamped
  bool reverse = false;
};

// A software cursor: the picture drawn at the pointer over everything else.
struct GuiCursor {
  TextureId texture = kNoTexture;
  glm::vec2 size{32.0f};      // pixels; drawn scaled to fit, aspect kept
  glm::vec2 hotspot{0.5f};    // the pointer's place in it, as shares of `size`
};

class Gui {
 public:
  virtual ~Gui() = default;

  virtual void BeginFrame() = 0;
  virtual void EndFrame() = 0;

  // The input whose pointer, buttons, wheel and typed text the controls read
  // in each frame; borrowed, and replaced whenever the engine's input is.
  virtual void ReadInputFrom(const Input* input) = 0;

  // The logical screen, in GUI pixels: the physical screen divided by Scale().
  virtual float ScreenWidth() const = 0;
  virtual float ScreenHeight() const = 0;

  // GUI pixels per physical pixel's worth of layout: at 2 every rectangle is
  // drawn twice as large and the logical screen is half the window, so
  // layouts in fixed pixels stay readable on large screens. In [1, 2]. The
  // pointer (input.h) stays in physical pixels; divide it by Scale() for
  // the logical screen.
  float Scale() const { return scale_; }
  virtual void SetScale(float scale) { scale_ = scale < 1 ? 1 : scale > 2 ? 2 : scale; }
  // A pointer position (physical pixels, origin bottom-left) as a point of
  // the logical screen (GUI pixels, origin top-left), for hit tests such as
  // ControlAt.
  glm::vec2 PointerToGui(glm::vec2 screenPoint) const { return ScreenToGui(screenPoint / scale_, ScreenHeight()); }

  virtual void SetSkin(const GuiSkin& skin) = 0;
  virtual const GuiSkin& Skin() const = 0;
  void ResetSkin() { SetSkin(GuiSkin::Default()); }

  // True when a control changed a value in this pass so far: a slider moved,
  // a toggle flipped, a text field was edited. Buttons do not set it. Code
  // may clear it to ask about a part of the pass.
  bool changed() const { return changed_; }
  void SetChanged(bool changed) { changed_ = changed; }

  // While a cursor with a texture is set, the backend draws it at the
  // pointer at the end of every frame, above everything, and hides the
  // system's cursor; setting GuiCursor{} shows the system's cursor again.
  void SetCursor(const GuiCursor& cursor) { cursor_ = cursor; }
  const GuiCursor& Cursor() const { return cursor_; }

  // Names the next control drawn, for tests and diagnostics (the retained
  // widget kit passes its widget paths). Drawing ignores it.
  virtual void NameNext(std::string_view name) {}

  // Tint of everything drawn after, backgrounds and content; alpha fades.
  virtual void SetColor(glm::vec4 rgba) = 0;
  virtual glm::vec4 Color() const = 0;
  // Tint of text and pictures only, on top of Color.
  virtual void SetContentColor(glm::vec4 rgba) = 0;
  virtual glm::vec4 ContentColor() const = 0;
  // Passes with a lower depth draw on top of, and take clicks before, those
  // with a higher one. Applies to the calls after it.
  virtual void SetDepth(int depth) = 0;
  virtual int Depth() const = 0;

  // `style` nullptr takes the skin's style for that kind of control.
  void Box(const Rect& r, const GuiContent& c, const GuiStyle* style = nullptr) { DoBox(r, c, style); }
  void Label(const Rect& r, const GuiContent& c, const GuiStyle* style = nullptr) { DoLabel(r, c, style); }
  // True in the frame the button was clicked (pressed and released over it).
  bool Button(const Rect& r, const GuiContent& c, const GuiStyle* style = nullptr) { return DoButton(r, c, style); }
  // True in every frame while it is held down.
  bool RepeatButton(const Rect& r, const GuiContent& c, const GuiStyle* style = nullptr) {
    return DoRepeatButton(r, c, style);
  }
  // The new state: `value` flipped in the frame it was clicked, else `value`.
  bool Toggle(const Rect& r, bool value, const GuiContent& c, const GuiStyle* style = nullptr) {
    return DoToggle(r, value, c, style);
  }
  // The new value, in [min, max] (either order); `value` when untouched.
  float HorizontalSlider(const Rect& r, float value, float min, float max) {
    return DoSlider(r, value, min, max, false);
  }
  // `min` at the top.
  float VerticalSlider(const Rect& r, float value, float min, float max) { return DoSlider(r, value, min, max, true); }
  // The new text: `text` edited by the keyboard while the field has the
  // focus, cut to `maxLength` code points when that is positive.
  std::string TextField(const Rect& r, std::string_view text, int maxLength = 0, const GuiStyle* style = nullptr) {
    return DoTextField(r, text, maxLength, style);
  }
  // Whether a text field has the keyboard focus (so keys are typing, not
  // game commands).
  virtual bool TextFocused() const = 0;
  // Whether a control that takes the pointer (button, repeat button, toggle,
  // slider, text field) of the last finished GUI pass covers `guiPoint`
  // (GUI coordinates, visible part only). For code outside the GUI pass
  // that must leave such presses alone, such as camera gestures; boxes and
  // labels do not count, so a drag may start on a panel's frame.
  virtual bool ControlAt(glm::vec2 guiPoint) const = 0;
  void DrawSprite(const Rect& r, const SpriteImage& sprite) { DoDrawSprite(r, sprite); }
  void DrawTexture(const Rect& r, TextureId texture, ScaleMode mode = ScaleMode::StretchToFill,
                   bool alphaBlend = true) {
    DoDrawTexture(r, texture, mode, alphaBlend);
  }

  // Rectangles until the matching End are relative to `r` and clipped to it.
  virtual void BeginGroup(const Rect& r) = 0;
  virtual void EndGroup() = 0;
  // A clipped view of `content` (relative to the view) scrolled by `scroll`
  // pixels; returns the new scroll position. Rectangles until EndScrollView
  // are relative to the content.
  virtual glm::vec2 BeginScrollView(const Rect& view, glm::vec2 scroll, const Rect& content) = 0;
  virtual void EndScrollView() = 0;

  // The tooltip of the last control drawn in this frame that the pointer is
  // over and that offers one; empty when none. Components clear or set it
  // between their parts (the build menu parses it as a tower index).
  virtual const std::string& Tooltip() const = 0;
  virtual void SetTooltip(std::string_view text) = 0;

  // Size of `c` drawn in `style`, padding included, without wrapping. Every
  // backend measures text with the same fonts (gui_fonts.h), so a layout
  // placed by these figures is the same in the window and headless.
  virtual glm::vec2 CalcSize(const GuiContent& c, const GuiStyle& style) const = 0;
  // Height of `c` in `style` at `width` pixels, wrapped when the style wraps.
  virtual float CalcHeight(const GuiContent& c, const GuiStyle& style, float width) const = 0;

 protected:
  // Default arguments stay on the public wrappers above: defaults on virtual
  // functions follow the static type and drift between overrides.
  virtual void DoBox(const Rect& r, const GuiContent& c, const GuiStyle* style) = 0;
  virtual void DoLabel(const Rect& r, const GuiContent& c, const GuiStyle* style) = 0;
  virtual bool DoButton(const Rect& r, const GuiContent& c, const GuiStyle* style) = 0;
  virtual bool DoRepeatButton(const Rect& r, const GuiContent& c, const GuiStyle* style) = 0;
  virtual bool DoToggle(const Rect& r, bool value, const GuiContent& c, const GuiStyle* style) = 0;
  virtual float DoSlider(const Rect& r, float value, float min, float max, bool vertical) = 0;
  virtual std::string DoTextField(const Rect& r, std::string_view text, int maxLength, const GuiStyle* style) = 0;
  virtual void DoDrawTexture(const Rect& r, TextureId texture, ScaleMode mode, bool alphaBlend) = 0;
  virtual void DoDrawSprite(const Rect& r, const SpriteImage& sprite) = 0;

  // For the backends: BeginFrame clears it, value-changing controls set it.
  bool changed_ = false;
  GuiCursor cursor_;
  float scale_ = 1;
};

// Shared by the backends, so both edit and measure text alike.
// `text` cut to at most `maxCodePoints` UTF-8 code points (no cut when 0 or less).
std::string TruncateCodePoints(std::string_view text, int maxCodePoints);
// `text` after typing `typed` (see Input::TypedText): '\b' erases the last
// code point, other control characters are dropped; '\n' is not text and
// sets `enter` instead.
std::string ApplyTypedText(std::string_view text, std::string_view typed, int maxCodePoints, bool* enter);
// The vertices of a sprite's visible part inside `r`, as a fan around the
// first one (Radial360) or a rectangle (the others), with their texture
// coordinates as shares of the sprite's part (origin top-left). Empty when
// nothing shows.
struct SpriteVertex {
  glm::vec2 position{0.0f};
  glm::vec2 uv{0.0f};
};
std::vector<SpriteVertex> SpriteShape(const Rect& r, const SpriteImage& sprite);

std::unique_ptr<Gui> CreateHeadlessGui();

}  // namespace rd
