// The control logic of the immediate-mode GUI, one implementation for every
// backend: the group and scroll-view clip stack, control ids, which control
// the pointer is over and which one a press went to, depth, keyboard focus,
// the values toggles, sliders, scroll views and text fields return, the
// tooltip, and the record of what each frame drew. It reads the pointer,
// the buttons, the wheel and the typed text from the game's Input of the same
// frame. Text is measured here too, for every backend, with the shared fonts
// of gui_fonts.h. The backends derive from it and only paint what the record
// describes (gui_imgui.h) or keep the record for tests (gui_headless.h), so
// both answer the same input and lay out measured text alike, and a journal
// recorded in the window replays headless to the same state. Driving Dear
// ImGui's own widgets on both sides was the other way; it was left because
// their rules (a press decided by the window under the mouse, focus that
// follows clicks on windows, ids by label) are not gui.h's, and headless runs
// would then carry a whole ImGui context, where they now hold only its font
// atlas, for measuring.
//
// Rules:
//   - A press of the primary button goes to the control that was on top under
//     the pointer in the last finished frame: the lowest depth, and of equal
//     depths the first drawn. ControlAt answers from that same layout, so code
//     outside the GUI pass (camera gestures) and the GUI agree on who owns a
//     press. Deciding from the frame being drawn would need the whole frame
//     first and so act a frame late; a control therefore takes presses from
//     the frame after it first appears.
//   - The control reacts in the frame the press arrives: a button clicks in
//     the frame of the release over it, and a tap (press and release between
//     the same two frames) clicks in that frame.
//   - Controls are known by kind and place (twins at one place by order), not
//     by text, so a button may relabel itself while held ("Pause"/"Resume").
//   - A repeat button reports every frame while held over it; a slider follows
//     the pointer while held, wherever it goes; a scroll view scrolls with the
//     wheel while hovered (one view per frame) and with its bars, which are
//     controls too.
//   - A press on a text field gives it the focus at once, a press elsewhere,
//     Enter or Escape takes it away, and so does a frame that does not draw it.
//     While focused, the frame's typed text edits it.
//   - Without an input (ReadInputFrom(nullptr)) the pointer is off the screen
//     and nothing is ever pressed.
// This file owns no textures (TextureId comes from the renderer) and no scene
// state; it never reads the wall clock.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gui/gui.h"

namespace rd {

class Input;

class CoreGui : public Gui {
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
    Rect clip;     // the enclosing clip area, whole-screen GUI coordinates
    std::string text;              // TextField: the returned text
    std::string name;              // from Gui::NameNext; empty when not named
    TextureId image = kNoTexture;  // content picture, or the texture of DrawTexture / DrawSprite / the cursor
    std::string tooltip;
    GuiStyle style;  // the style used: the given one, else the skin's
    // The frame picture drawn for this state (FramePicture): a slider's
    // track, a toggle's box; kNoTexture for the flat look or no frame.
    TextureId frame = kNoTexture;
    glm::vec4 color{1.0f};
    glm::vec4 contentColor{1.0f};
    int depth = 0;
    uint64_t id = 0;       // controls only: their identity from frame to frame
    bool hot = false;      // control: on top under the pointer
    bool pressed = false;  // control: the press went to it and the pointer is over it (or it is a held slider)
    bool focused = false;  // TextField: has the keyboard focus
    bool result = false;   // Button/RepeatButton: returned true; Toggle: the returned state
    float value = 0;       // Slider: the returned value
    float min = 0, max = 0;
    bool vertical = false;  // Slider
    ScaleMode scaleMode = ScaleMode::StretchToFill;
    bool alphaBlend = true;  // Texture
    SpriteImage sprite;      // Sprite
  };

  struct Frame {
    int index = -1;  // frames counted from 0
    std::vector<Call> calls;
  };

  // A scroll view's bar as the backend paints it, over the view's content.
  struct ScrollBar {
    Rect track, thumb;  // whole-screen GUI coordinates
    Rect clip;
    int depth = 0;
    glm::vec4 color{1.0f};
    bool hot = false, active = false;
  };

  // Slider and scroll-bar geometry, pixels; shared so tests can aim.
  static constexpr float kSliderThumb = 12;
  static constexpr float kBarWidth = 10;
  static constexpr float kScrollStep = 40;  // pixels per wheel notch
  static constexpr float kImageGap = 4;     // between a content picture and its text

  CoreGui();

  void ReadInputFrom(const Input* input) override { input_ = input; }

  void BeginFrame() final;
  void EndFrame() final;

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
  bool TextFocused() const override { return focus_ != 0; }
  bool ControlAt(glm::vec2 guiPoint) const override { return TopOf(lastControls_, guiPoint) != nullptr; }

  // Text measured with GuiFonts::Shared() by every backend, so a layout
  // placed by measure is the same in the window and headless; a content
  // picture adds PictureSize and kImageGap beside the text. CalcHeight wraps
  // at the room the text gets beside the picture, as the window paints it.
  glm::vec2 CalcSize(const GuiContent& c, const GuiStyle& style) const final;
  float CalcHeight(const GuiContent& c, const GuiStyle& style, float width) const final;

  // The pointer in GUI coordinates as this frame reads it.
  glm::vec2 Pointer() const;

  // The last finished frame, and the one being drawn.
  // Only the last and the open frame are kept, so a long run's memory stays
  // flat; CallsRecorded counts the calls of every finished frame.
  const Frame& LastFrame() const { return last_; }
  uint64_t CallsRecorded() const { return callsRecorded_; }
  const Frame& CurrentFrame() const { return current_; }

  // The control of the last finished frame that a press at `guiPoint` would
  // go to (the rule above); nullptr when none. Scroll bars are controls but
  // have no call, so a point on one gives nullptr here yet ControlAt true.
  const Call* TopControlAt(glm::vec2 guiPoint) const;

  // Searches of the last finished frame; nullptr when absent.
  const Call* Find(CallKind kind, std::string_view text) const;
  const Call* FindButton(std::string_view text) const { return Find(CallKind::Button, text); }
  const Call* FindLabel(std::string_view text) const { return Find(CallKind::Label, text); }
  const Call* FindBox(std::string_view text) const { return Find(CallKind::Box, text); }
  // The first call named `name` (Gui::NameNext).
  const Call* FindNamed(std::string_view name) const;
  // The first call whose text contains `part`.
  const Call* FindTextContaining(std::string_view part) const;
  // The first call of any kind showing `text`.
  const Call* FindText(std::string_view text) const;
  // The texts of the last frame's calls of `kind`, in draw order.
  std::vector<std::string> Texts(CallKind kind) const;
  std::vector<const Call*> FindAll(CallKind kind) const;
  int Count(CallKind kind, std::string_view text) const;

  // Whether a call of this kind takes the pointer.
  static bool IsControl(CallKind kind);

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

  // Backend hooks. Paint is called once per call, right after the control
  // decided its state, in call order; PaintScrollBars at a scroll view's End.
  // OnEndFrame runs after the frame's record became LastFrame.
  virtual void OnBeginFrame() {}
  virtual void OnEndFrame() {}
  virtual void Paint(const Call& call) {}
  virtual void PaintScrollBars(const std::vector<ScrollBar>& bars) {}
  // Pixels a content picture takes in measurements; none where the backend
  // has no textures to ask.
  virtual glm::vec2 PictureSize(TextureId image) const { return glm::vec2(0.0f); }

  const Input* input() const { return input_; }
  // Frames begun so far; for presentation that changes by itself (a caret's
  // blink) without reading the clock.
  int frameIndex() const { return frames_; }

 private:
  struct Clip {
    glm::vec2 origin{0.0f};  // screen position of the content's (0, 0)
    Rect rect;               // visible area, whole-screen GUI coordinates
    bool scroll = false;     // opened by BeginScrollView (else BeginGroup)
    std::vector<ScrollBar> bars;
  };
  struct Control {
    uint64_t id = 0;
    Rect visible;
    int depth = 0;
    bool textField = false;
    int call = -1;  // index of its call in the frame, -1 for scroll bars
  };
  struct Interaction {
    bool hot = false;
    bool held = false;      // the press went to it and the button is still down
    bool released = false;  // the press went to it and the button was let go this frame
    bool tapped = false;    // released, and pressed in this same frame
    bool inside = false;    // the pointer is inside its visible rectangle now
    bool active() const { return held || released; }
  };

  Call& Record(CallKind kind, const Rect& r, const GuiContent& c, const GuiStyle& style);
  void Emit();  // paints the call just recorded
  uint64_t ControlId(int kind, const Rect& screen);
  Interaction Interact(uint64_t id, const Rect& visible, bool textField, bool hasCall);
  const Control* TopOf(const std::vector<Control>& controls, glm::vec2 p) const;
  void PushClip(const Rect& r, glm::vec2 contentOffset, bool scroll, std::vector<ScrollBar> bars);

  const Input* input_ = nullptr;
  GuiSkin skin_;
  glm::vec4 color_{1.0f};
  glm::vec4 contentColor_{1.0f};
  int depth_ = 0;
  std::string tooltip_;
  std::vector<Clip> clips_;
  std::string nextName_;
  glm::vec2 pointer_{-1e9f};
  bool scrollTaken_ = false;

  std::vector<Control> controls_;                // this frame's, in call order
  std::vector<Control> lastControls_;            // the last finished frame's
  // This frame's ids, to tell twins apart: an open-addressed table (a power
  // of two long, at most half full) emptied each frame without freeing, where
  // a std::unordered_map frees and makes a node per control every frame.
  struct IdCount {
    uint64_t id = 0;
    int count = 0;
    bool used = false;
  };
  std::vector<IdCount> idCounts_;
  size_t idCountsUsed_ = 0;
  int& TwinCount(uint64_t id);
  // Emptied strings with heap room, taken back by Record: a frame's texts
  // and tooltips reuse the buffers of the frame before last.
  std::vector<std::string> spareStrings_;
  void Retire(Frame& frame);
  void Assign(std::string& to, std::string_view from);
  uint64_t hot_ = 0;                             // top control under the pointer in the last layout
  uint64_t active_ = 0;                          // the control the primary button went down on
  bool releasePending_ = false;                  // press and release came in this one frame
  uint64_t focus_ = 0;                           // the text field with the keyboard focus
  bool focusSeen_ = false;                       // the focused field was drawn this frame

  int frames_ = 0;
  Frame current_;
  Frame last_;
  uint64_t callsRecorded_ = 0;
};

const char* ToString(CoreGui::CallKind kind);

}  // namespace rd
