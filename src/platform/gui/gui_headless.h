// The headless GUI: records every call of a frame (kind, rectangle, text,
// tooltip, style, colours) so tests can find "the button labelled Spawn" or
// "the label that reads Life: 20", and lets tests interact. Injections are
// queued and act in the next frame only (the frame after the next
// BeginFrame), the same rule as HeadlessInput:
//   - ClickButton("Spawn"): the first Button, RepeatButton or Toggle of that
//     frame whose text is "Spawn" reports the click;
//   - ClickAt(point): the first such control whose visible (clipped) rectangle
//     contains the GUI point; the pointer also moves there;
//   - HoldButton("+", n): the first RepeatButton "+" reports held in each of
//     the next n frames;
//   - ClickNamed("Form/Submit"): the first such control named so by
//     Gui::NameNext (the widget kit names its controls by widget path);
//   - SetSlider(i, v) / SetSliderAt(point, v): the i-th slider of the frame
//     (from 0, in draw order, horizontal and vertical alike) / the first
//     slider under the point returns v, clamped to its range;
//   - SetTextField(i, text) / SetTextFieldAt(point, text) / SetTextFieldNamed:
//     the text field returns `text` (cut to its length limit), as if the
//     player had typed it. Fields never hold the focus here.
// A value injection that changes what the control returned sets changed().
// While a software cursor is set, EndFrame records it as a Cursor call at the
// pointer (when the pointer is known).
// A queued click or slider value that found no control is listed in the
// frame's `missed`, so a test that clicks a button the interface no longer
// draws fails visibly. Depth does not reorder anything here: "first" is call
// order.
//
// Text metrics are a fixed-advance font, so tests can predict layouts: each
// character (UTF-8 code point) is 0.5 x fontSize wide and a line is 1.25 x
// fontSize high; wrapping breaks at spaces, and inside a word only when the
// word alone is wider than the line. Pictures take no room in measurements.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/gui/gui.h"

namespace rd {

class HeadlessGui final : public Gui {
 public:
  enum class CallKind : uint8_t {
    Box, Label, Button, RepeatButton, Toggle, Slider, Texture, TextField, Sprite, Cursor,
    BeginGroup, EndGroup, BeginScrollView, EndScrollView
  };

  struct Call {
    CallKind kind = CallKind::Box;
    Rect rect;     // as given (relative to the enclosing group)
    Rect screen;   // in whole-screen GUI coordinates, after group and scroll offsets
    Rect visible;  // `screen` clipped by the enclosing groups and the screen
    std::string text;              // TextField: the returned text
    std::string name;              // from Gui::NameNext; empty when not named
    TextureId image = kNoTexture;  // content picture, or the texture of DrawTexture / DrawSprite / the cursor
    std::string tooltip;
    GuiStyle style;  // the style used: the given one, else the skin's
    glm::vec4 color{1.0f};
    glm::vec4 contentColor{1.0f};
    int depth = 0;
    bool result = false;  // Button/RepeatButton: returned true; Toggle: the returned state
    float value = 0;      // Slider: the returned value
    float min = 0, max = 0;
    bool vertical = false;  // Slider
    ScaleMode scaleMode = ScaleMode::StretchToFill;
    SpriteImage sprite;     // Sprite
  };

  struct Frame {
    int index = -1;  // frames counted from 0
    std::vector<Call> calls;
    std::vector<std::string> missed;  // injections that found no control
  };

  HeadlessGui();

  void BeginFrame() override;
  void EndFrame() override;
  float ScreenWidth() const override { return width_; }
  float ScreenHeight() const override { return height_; }
  void SetScreenSize(float width, float height);

  void SetSkin(const GuiSkin& skin) override { skin_ = skin; }
  const GuiSkin& Skin() const override { return skin_; }
  void SetColor(glm::vec4 rgba) override { color_ = rgba; }
  glm::vec4 Color() const override { return color_; }
  void SetContentColor(glm::vec4 rgba) override { contentColor_ = rgba; }
  glm::vec4 ContentColor() const override { return contentColor_; }
  void SetDepth(int depth) override { depth_ = depth; }
  int Depth() const override { return depth_; }

  void BeginGroup(const Rect& r) override;
  void EndGroup() override;
  glm::vec2 BeginScrollView(const Rect& view, glm::vec2 scroll, const Rect& content) override;
  void EndScrollView() override;

  const std::string& Tooltip() const override { return tooltip_; }
  void SetTooltip(std::string_view text) override { tooltip_ = std::string(text); }
  void NameNext(std::string_view name) override { nextName_ = std::string(name); }
  bool TextFocused() const override { return false; }
  bool ControlAt(glm::vec2 guiPoint) const override;

  glm::vec2 CalcSize(const GuiContent& c, const GuiStyle& style) const override;
  float CalcHeight(const GuiContent& c, const GuiStyle& style, float width) const override;

  // Injection (see the header comment).
  void ClickButton(std::string text);
  void ClickAt(glm::vec2 guiPoint);
  void HoldButton(std::string text, int frames = 1);
  void ClickNamed(std::string name);
  void SetSlider(int ordinal, float value);
  void SetSliderAt(glm::vec2 guiPoint, float value);
  void SetTextField(int ordinal, std::string text);
  void SetTextFieldAt(glm::vec2 guiPoint, std::string text);
  void SetTextFieldNamed(std::string name, std::string text);
  // Where the pointer hovers, in GUI coordinates; it stays until moved.
  // Before the first call it is off-screen and hovers nothing.
  void HoverAt(glm::vec2 guiPoint) { pointer_ = guiPoint; }
  std::optional<glm::vec2> Pointer() const { return pointer_; }

  // The last finished frame, and the one being drawn.
  const Frame& LastFrame() const { return last_; }
  const Frame& CurrentFrame() const { return current_; }

  // Searches of the last finished frame; nullptr when absent.
  const Call* Find(CallKind kind, std::string_view text) const;
  const Call* FindButton(std::string_view text) const { return Find(CallKind::Button, text); }
  const Call* FindLabel(std::string_view text) const { return Find(CallKind::Label, text); }
  const Call* FindBox(std::string_view text) const { return Find(CallKind::Box, text); }
  // The first call named `name` (Gui::NameNext).
  const Call* FindNamed(std::string_view name) const;
  // The first call whose text contains `part`.
  const Call* FindTextContaining(std::string_view part) const;
  // The texts of the last frame's calls of `kind`, in draw order.
  std::vector<std::string> Texts(CallKind kind) const;
  // The first call of any kind showing `text`.
  const Call* FindText(std::string_view text) const;
  std::vector<const Call*> FindAll(CallKind kind) const;
  int Count(CallKind kind, std::string_view text) const;

 protected:
  void DoBox(const Rect& r, const GuiContent& c, const GuiStyle* style) override;
  void DoLabel(const Rect& r, const GuiContent& c, const GuiStyle* style) override;
  bool DoButton(const Rect& r, const GuiContent& c, const GuiStyle* style) override;
  bool DoRepeatButton(const Rect& r, const GuiContent& c, const GuiStyle* style) override;
  bool DoToggle(const Rect& r, bool value, const GuiContent& c, const GuiStyle* style) override;
  float DoSlider(const Rect& r, float value, float min, float max, bool vertical) override;
  std::string DoTextField(const Rect& r, std::string_view text, int maxLength, const GuiStyle* style) override;
  void DoDrawTexture(const Rect& r, TextureId texture, ScaleMode mode, bool alphaBlend) override;
  void DoDrawSprite(const Rect& r, const SpriteImage& sprite) override;

 private:
  struct Clip {
    glm::vec2 origin{0.0f};  // screen position of the content's (0, 0)
    Rect rect;               // visible area, whole-screen GUI coordinates
    bool scroll = false;     // opened by BeginScrollView (else BeginGroup)
  };
  enum class Target : uint8_t { Text, Point, Name, Ordinal };
  struct ClickRequest {
    bool byPoint = false;
    bool byName = false;
    std::string text;  // the label, or the name
    glm::vec2 point{0.0f};
    bool used = false;
  };
  struct HoldRequest {
    std::string text;
    int frames = 0;
    bool usedThisFrame = false;
  };
  struct SliderRequest {
    bool byPoint = false;
    int ordinal = 0;
    glm::vec2 point{0.0f};
    float value = 0;
    bool used = false;
  };
  struct TextRequest {
    Target target = Target::Ordinal;
    int ordinal = 0;
    glm::vec2 point{0.0f};
    std::string name;
    std::string text;
    bool used = false;
  };

  Call& Record(CallKind kind, const Rect& r, const GuiContent& c, const GuiStyle& style);
  bool TakeClick(const Call& call);
  bool Hovered(const Call& call) const;
  void PushClip(const Rect& r, glm::vec2 contentOffset, bool scroll);
  void PopClip(bool scroll, CallKind endKind);

  float width_ = 800;
  float height_ = 480;
  GuiSkin skin_;
  glm::vec4 color_{1.0f};
  glm::vec4 contentColor_{1.0f};
  int depth_ = 0;
  std::string tooltip_;
  std::optional<glm::vec2> pointer_;
  std::vector<Clip> clips_;
  int sliderCount_ = 0;
  int textFieldCount_ = 0;
  std::string nextName_;

  std::vector<ClickRequest> queuedClicks_, clicks_;
  std::vector<HoldRequest> queuedHolds_, holds_;
  std::vector<SliderRequest> queuedSliders_, sliders_;
  std::vector<TextRequest> queuedTexts_, texts_;

  int frames_ = 0;
  Frame current_;
  Frame last_;
};

const char* ToString(HeadlessGui::CallKind kind);

}  // namespace rd
