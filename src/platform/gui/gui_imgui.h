// The desktop GUI backend: the immediate-mode Gui calls drawn with Dear ImGui's
// draw lists and fonts into one transparent window that covers the screen.
// ImGui supplies the text rendering, clipping and the GL drawing; the
// controls' behaviour (hover, press, click, drag) is this file's own, read
// from the game's Input, so the rules match what gui.h promises rather than
// ImGui's widget rules. It owns the ImGui context and its GL objects; the
// renderer's textures are only looked up.
//
// Frames: BeginFrame starts an ImGui frame and EndFrame closes it into draw
// data, but nothing reaches the screen until Present, which the desktop loop
// calls after Engine::RunFrame (whose render pass drew the 3D scene after the
// GUI pass) and before the swap. So the GUI always lies over the 3D frame.
//
// Depth: calls are collected per frame and drawn in descending depth (equal
// depths in call order), so lower depths cover higher ones. A press of the
// primary button goes to the control under the pointer with the lowest depth
// (equal depths: the first drawn), decided at EndFrame once every control of
// the frame is known, so a later call of lower depth still wins; the control
// reacts from the next frame on. A press and release within one frame (a
// quick tap) still clicks, one frame later. A button clicks when released
// over the control it went down on; a repeat button reports every frame
// while held over it; a slider follows the pointer while held; scroll views
// scroll with the wheel while hovered and with their bars. Controls are known
// by kind and place, not text, so a button may relabel itself while held.
//
// Look: the skin's styles give the text (size, style, colour, alignment,
// wrapping) and padding; frames are rounded dark panels whose shade shows
// hover and press. Labels never draw a frame. Fonts are DejaVu Sans in four
// styles when the system has it (ImGui's built-in font otherwise), baked at a
// few sizes and scaled to the size asked. The GL context must be current from
// construction to destruction.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/gui/gui.h"

namespace rd {

class DesktopWindow;
class GlRenderer;
class Input;

class ImGuiGui final : public Gui {
 public:
  // The references must outlive the GUI's frames (the destructor touches
  // none of them).
  ImGuiGui(const DesktopWindow& window, const GlRenderer& renderer, const Input& input);
  ~ImGuiGui() override;
  ImGuiGui(const ImGuiGui&) = delete;
  ImGuiGui& operator=(const ImGuiGui&) = delete;

  void BeginFrame() override;
  void EndFrame() override;
  // Draws the last finished frame over whatever the framebuffer holds.
  void Present();

  float ScreenWidth() const override;
  float ScreenHeight() const override;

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
  bool TextFocused() const override { return focus_ != 0; }
  bool ControlAt(glm::vec2 guiPoint) const override;

  glm::vec2 CalcSize(const GuiContent& c, const GuiStyle& style) const override;
  float CalcHeight(const GuiContent& c, const GuiStyle& style, float width) const override;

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
  enum class Look : uint8_t { Panel, Button, Hover, Pressed, Track, Thumb, Check };
  enum class Prim : uint8_t { Fill, Outline, Text, Image, ImageOpaque, Check, Fan };
  struct Item {
    Prim prim = Prim::Fill;
    int depth = 0;
    Rect clip;       // screen GUI coordinates
    Rect rect;       // screen GUI coordinates
    glm::vec4 color{1.0f};
    float rounding = 0;
    glm::vec4 uv{0, 1, 1, 0};  // u0 v0 u1 v1 for images
    unsigned texture = 0;
    int font = 0;   // index into fonts_
    float size = 0; // font pixels
    std::string text;
    std::vector<glm::vec4> fan;  // Fan: x, y, u, v per vertex, a fan around the first
  };
  struct Clip {
    glm::vec2 origin{0.0f};  // screen position of the content's (0, 0)
    Rect rect;               // visible area, screen GUI coordinates
    bool scroll = false;     // opened by BeginScrollView (else BeginGroup)
    std::vector<Item> bars;  // a scroll view's bars, drawn over its content at the End
  };
  struct Control {
    uint64_t id = 0;
    Rect visible;
    int depth = 0;
    bool textField = false;
  };
  struct Font {
    void* font = nullptr;  // ImFont*
    float baked = 0;       // pixel size it was baked at
  };
  struct Interaction {
    bool hot = false;       // the pointer was over it, above every other control, at the last EndFrame
    bool active = false;    // the primary button went down on it and is held or was let go this frame
    bool held = false;      // active and the button is still down
    bool released = false;  // active and the button was let go this frame
    bool inside = false;    // the pointer is inside its visible rectangle now
  };

  Rect ToScreen(const Rect& r) const;
  Rect Visible(const Rect& screen) const;
  glm::vec2 PointerGui() const;
  uint64_t ControlId(int kind, const Rect& screen);
  Interaction Interact(uint64_t id, const Rect& visible, bool textField = false);
  const GuiStyle& Pick(const GuiStyle* style, const GuiStyle& fallback) const { return style ? *style : fallback; }
  int FontFor(const GuiStyle& style) const;
  float FontSize(const GuiStyle& style) const;
  glm::vec2 TextSize(std::string_view text, int font, float size, float wrapWidth) const;
  std::vector<std::string_view> WrapLines(std::string_view text, int font, float size, float wrapWidth) const;

  void Push(Item item);
  void Frame(const Rect& screen, Look look, float rounding = 4);
  void Content(const Rect& screen, const GuiContent& c, const GuiStyle& style);
  void Offer(const Rect& visible, const GuiContent& c);
  glm::vec4 LookColor(Look look) const;

  const DesktopWindow& window_;
  const GlRenderer& renderer_;
  const Input& input_;
  void* context_ = nullptr;  // ImGuiContext*
  std::vector<Font> fonts_;  // [style * sizes + size index]
  int sizesPerStyle_ = 1;

  GuiSkin skin_;
  glm::vec4 color_{1.0f};
  glm::vec4 contentColor_{1.0f};
  int depth_ = 0;
  std::string tooltip_;
  std::vector<Clip> clips_;
  std::vector<Item> items_;
  bool inFrame_ = false;
  bool ready_ = false;  // a finished frame waits for Present
  double lastFrameSeconds_ = 0;

  // Interaction state carried from frame to frame.
  std::vector<Control> controls_;                // this frame's, in call order
  std::vector<Rect> lastControls_;               // the visible rectangles of the last finished frame's controls
  std::unordered_map<uint64_t, int> idCounts_;   // this frame's ids, to tell twins apart
  uint64_t hot_ = 0;                             // top control under the pointer at the last EndFrame
  uint64_t active_ = 0;                          // the control the primary button went down on
  bool releasePending_ = false;                  // press and release came in one frame
  bool scrollTaken_ = false;                     // the wheel scrolls one view per frame
  uint64_t focus_ = 0;                           // the text field with the keyboard focus
  bool focusSeen_ = false;                       // the focused field was drawn this frame
  bool systemCursorHidden_ = false;
};

}  // namespace rd
