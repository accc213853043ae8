// The desktop GUI backend: the shared control logic (gui_core.h) painted
// with Dear ImGui's draw lists and fonts into one transparent window that
// covers the screen. ImGui supplies the text rendering, clipping and the GL
// drawing; which control the pointer is over, presses, clicks and drags are
// gui_core.h's, so the window and headless runs answer input alike. It owns
// the ImGui context and its GL objects; the renderer's textures are only
// looked up.
//
// Frames: BeginFrame starts an ImGui frame and EndFrame closes it into draw
// data, but nothing reaches the screen until Present, which the desktop loop
// calls after Engine::Render has drawn the 3D scene and before the swap. So
// the GUI always lies over the 3D frame; when several frames run per picture,
// the last one's GUI is the one shown.
// ImGui is given a fixed 1/60 s per frame and no pointer: its own widgets are
// not used.
//
// Depth: painted items are drawn in descending depth (equal depths in call
// order), so lower depths cover higher ones.
//
// Look: the skin's styles give the text (size, style, colour, alignment,
// wrapping) and padding; a style's frame pictures are drawn as 9-slices
// (NineSlice in gui.h), the picture for the control's state; without them
// frames are rounded dark panels whose shade shows hover and press.
//
// Scale: everything is laid out in GUI pixels and multiplied by Gui::Scale()
// when drawn, text with a face baked near its drawn size
// (GuiFonts::DrawFace), so it stays sharp. Labels never draw a frame. Text is drawn with the faces
// of GuiFonts::Shared() (gui_fonts.h), whose atlas the ImGui context borrows,
// so it shows at the very widths both backends measure; this backend only
// uploads the atlas as a texture. The GL context must be current from
// construction to destruction.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/gui/gui_core.h"

struct ImFont;

namespace rd {

class DesktopWindow;
class GlRenderer;
class Input;

class ImGuiGui final : public CoreGui {
 public:
  // The references must outlive the GUI's frames (the destructor touches
  // none of them). The input is only the first one read (ReadInputFrom).
  ImGuiGui(const DesktopWindow& window, const GlRenderer& renderer, const Input& input);
  ~ImGuiGui() override;
  ImGuiGui(const ImGuiGui&) = delete;
  ImGuiGui& operator=(const ImGuiGui&) = delete;

  // Draws the last finished frame over whatever the framebuffer holds.
  void Present();

  float ScreenWidth() const override;
  float ScreenHeight() const override;

 protected:
  void OnBeginFrame() override;
  void OnEndFrame() override;
  void Paint(const Call& call) override;
  void PaintScrollBars(const std::vector<ScrollBar>& bars) override;
  glm::vec2 PictureSize(TextureId image) const override;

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
    ImFont* font = nullptr;  // a face of GuiFonts::Shared()
    float size = 0;          // font pixels
    std::string text;
    std::vector<glm::vec4> fan;  // Fan: x, y, u, v per vertex, a fan around the first
  };
  // The painting of one call: its depth, clip and colours.
  void Push(const Call& call, Item item);
  void Frame(const Call& call, const Rect& screen, Look look, float rounding = 4);
  // The style's picture as a 9-slice over `screen`; false, drawing nothing,
  // when there is no such texture (the caller then draws the flat frame).
  bool Picture(const Call& call, const Rect& screen, TextureId picture);
  void Content(const Call& call, const Rect& screen, std::string_view text, TextureId image);
  void PaintTexture(const Call& call);
  void PaintSprite(const Call& call);
  void PaintCaret(const Call& call);
  glm::vec4 LookColor(Look look) const;

  const DesktopWindow& window_;
  const GlRenderer& renderer_;
  void* context_ = nullptr;  // ImGuiContext*

  std::vector<Item> items_;
  bool inFrame_ = false;
  bool ready_ = false;  // a finished frame waits for Present
  bool systemCursorHidden_ = false;
};

}  // namespace rd
