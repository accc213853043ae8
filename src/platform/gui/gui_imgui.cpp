/*
 * Collects what a frame paints as a list of items and turns that list into ImGui draw data when
 * the frame ends. OnBeginFrame clears the list, the Paint methods append to it in GUI pixels
 * without drawing, and OnEndFrame sorts it by depth, scales it and writes it into one full-screen
 * ImGui window. Present then hands the finished data to OpenGL. inFrame_ and ready_ guard that
 * order: ending needs an open frame, and presenting needs an ended one.
 */
#include "platform/gui/gui_imgui.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>

#include <SDL.h>
#include <backends/imgui_impl_opengl3.h>
#include <epoxy/gl.h>
#include <imgui.h>

#include "platform/gui/gui_fonts.h"
#include "platform/input/input.h"
#include "platform/render/desktop_window.h"
#include "platform/render/render_gl.h"

namespace rd {
namespace {


ImU32 Col(glm::vec4 c) { return ImGui::ColorConvertFloat4ToU32(ImVec4(c.r, c.g, c.b, c.a)); }

// Padding larger than the rectangle leaves a size of zero, not a negative one, so later divisions
// of the room stay at zero or above.
Rect Inset(const Rect& r, const RectOffset& o) {
  return Rect{r.x + o.left, r.y + o.top, std::max(0.0f, r.w - o.left - o.right), std::max(0.0f, r.h - o.top - o.bottom)};
}

// Relies on TextAnchor listing its values row by row, three to a row. Callers multiply the result
// by half the spare room, so 0, 1 and 2 place a block at the start, middle and end.
int Column(TextAnchor a) { return static_cast<int>(a) % 3; }  // 0 left, 1 centre, 2 right
int Row(TextAnchor a) { return static_cast<int>(a) / 3; }     // 0 upper, 1 middle, 2 lower

// A draw-list callback: it runs while Present renders the draw data, not when OnEndFrame queues
// it, so it affects just the commands queued after it.
void DisableBlend(const ImDrawList*, const ImDrawCmd*) { glDisable(GL_BLEND); }

}  // namespace

// The context is created around an atlas it does not own, so destroying the context leaves the
// shared fonts alive for other GUIs.
ImGuiGui::ImGuiGui(const DesktopWindow& window, const GlRenderer& renderer, const Input& input)
    : window_(window), renderer_(renderer) {
  ReadInputFrom(&input);
  IMGUI_CHECKVERSION();
  // The shared fonts' atlas, so what is drawn is what both backends measured.
  ImGuiContext* ctx = ImGui::CreateContext(GuiFonts::Shared().Atlas());
  context_ = ctx;
  ImGui::SetCurrentContext(ctx);
  ImGuiIO& io = ImGui::GetIO();
  // Null names stop ImGui from keeping its settings and log files on disk.
  io.IniFilename = nullptr;
  io.LogFilename = nullptr;
  io.ConfigFlags |= ImGuiConfigFlags_NoMouseCursorChange;

  ImGui_ImplOpenGL3_Init("#version 330 core");
}

ImGuiGui::~ImGuiGui() {
  // SDL's cursor visibility belongs to the whole process, so a cursor hidden by OnEndFrame has to
  // be given back here.
  if (systemCursorHidden_) SDL_ShowCursor(SDL_ENABLE);
  ImGui::SetCurrentContext(static_cast<ImGuiContext*>(context_));
  if (inFrame_) ImGui::EndFrame();
  // The GL backend keeps its data in the current context, so it must shut down before that context
  // is destroyed.
  ImGui_ImplOpenGL3_Shutdown();
  ImGui::DestroyContext(static_cast<ImGuiContext*>(context_));
}

// Asked of the window on each call, so a resize shows at once; 1600 drawable pixels at scale 2 are
// 800 GUI pixels.
float ImGuiGui::ScreenWidth() const { return static_cast<float>(window_.DrawableSize().x) / Scale(); }
float ImGuiGui::ScreenHeight() const { return static_cast<float>(window_.DrawableSize().y) / Scale(); }

// ---- frames ----------------------------------------------------------------

void ImGuiGui::OnBeginFrame() {
  ImGui::SetCurrentContext(static_cast<ImGuiContext*>(context_));
  if (inFrame_) ImGui::EndFrame();  // a frame begun and never ended
  ImGuiIO& io = ImGui::GetIO();
  // Items are kept in GUI pixels and multiplied by the scale when drawn
  // (OnEndFrame), so ImGui works in drawable pixels. Leaving the scale to
  // ImGui's framebuffer scale was the other way; it stretches text baked at
  // the unscaled size, where drawing it here takes a face baked near the
  // size it shows at.
  io.DisplaySize = ImVec2(std::max(1.0f, static_cast<float>(window_.DrawableSize().x)),
                          std::max(1.0f, static_cast<float>(window_.DrawableSize().y)));
  io.DisplayFramebufferScale = ImVec2(1, 1);
  // A frame stands for 1/60 s, as the game's do; nothing here reads the clock.
  io.DeltaTime = 1.0f / 60;
  // ImGui's own widgets are not used, so its pointer stays away.
  io.MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
  // The backend goes first because it creates its GL objects, when they do not exist yet, before
  // ImGui starts the frame.
  ImGui_ImplOpenGL3_NewFrame();
  ImGui::NewFrame();
  items_.clear();
  inFrame_ = true;
  // Starting a new ImGui frame invalidates the previous draw data, so Present must draw nothing
  // until OnEndFrame has built the next.
  ready_ = false;
}

void ImGuiGui::OnEndFrame() {
  if (!inFrame_) return;
  inFrame_ = false;
  // SDL is called only when the state changes: a cursor picture hides the system cursor, and
  // clearing the picture brings it back.
  if ((Cursor().texture != kNoTexture) != systemCursorHidden_) {
    systemCursorHidden_ = Cursor().texture != kNoTexture;
    SDL_ShowCursor(systemCursorHidden_ ? SDL_DISABLE : SDL_ENABLE);
  }

  const ImGuiIO& io = ImGui::GetIO();
  ImGui::SetNextWindowPos(ImVec2(0, 0));
  ImGui::SetNextWindowSize(io.DisplaySize);
  // Padding or a border would pull the window's clip rectangle in from the screen edges and cut
  // items there. Both are undone by PopStyleVar(2) below.
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0);
  ImGui::Begin("##screen", nullptr,
               ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoInputs |
                   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing |
                   ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoNav);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  // The sort must be stable: a control pushes its frame, edge and text at one depth, and they have
  // to stay in that order.
  std::stable_sort(items_.begin(), items_.end(), [](const Item& a, const Item& b) { return a.depth > b.depth; });
  const float k = Scale();
  for (const Item& it : items_) {
    if (it.clip.w <= 0 || it.clip.h <= 0) continue;
    // The last argument intersects the clip with the window's own, so nothing reaches past the
    // screen.
    dl->PushClipRect(ImVec2(it.clip.x * k, it.clip.y * k),
                     ImVec2((it.clip.x + it.clip.w) * k, (it.clip.y + it.clip.h) * k), true);
    const ImVec2 a(it.rect.x * k, it.rect.y * k), b((it.rect.x + it.rect.w) * k, (it.rect.y + it.rect.h) * k);
    switch (it.prim) {
      case Prim::Fill:
        dl->AddRectFilled(a, b, Col(it.color), it.rounding * k);
        break;
      case Prim::Outline:
        // The line is k thick, which is one GUI pixel at any scale.
        dl->AddRect(a, b, Col(it.color), it.rounding * k, 0, k);
        break;
      case Prim::Text: {
        // Whole drawable pixels keep the glyphs sharp.
        dl->AddText(it.font, it.size * k, ImVec2(std::round(a.x), std::round(a.y)), Col(it.color), it.text.data(),
                    it.text.data() + it.text.size());
        break;
      }
      case Prim::ImageOpaque:
        // Queued between draw commands, so blending is off for this picture alone; the reset
        // callback after it makes the backend restore its own state, blending included.
        dl->AddCallback(DisableBlend, nullptr);
        [[fallthrough]];
      case Prim::Image:
        dl->AddImage(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(it.texture)), a, b,
                     ImVec2(it.uv.x, it.uv.y), ImVec2(it.uv.z, it.uv.w), Col(it.color));
        if (it.prim == Prim::ImageOpaque) dl->AddCallback(ImDrawCallback_ResetRenderState, nullptr);
        break;
      case Prim::Fan: {
        if (it.fan.size() < 3) break;
        // Raw primitives use whatever texture is current, unlike AddImage, which takes one as an
        // argument.
        dl->PushTextureID(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(it.texture)));
        const int n = static_cast<int>(it.fan.size());
        // A fan of n points makes n - 2 triangles, so 5 points need 9 indices and 5 vertices.
        // Exactly that many must be written below.
        dl->PrimReserve((n - 2) * 3, n);
        // Read after PrimReserve, which may restart the index count for a large list, and before
        // PrimWriteVtx, which advances it.
        const auto base = static_cast<ImDrawIdx>(dl->_VtxCurrentIdx);
        for (const glm::vec4& v : it.fan) dl->PrimWriteVtx(ImVec2(v.x * k, v.y * k), ImVec2(v.z, v.w), Col(it.color));
        // For 5 points this gives the triangles 0 1 2, 0 2 3 and 0 3 4, counted from base.
        for (int i = 1; i + 1 < n; ++i) {
          dl->PrimWriteIdx(base);
          dl->PrimWriteIdx(static_cast<ImDrawIdx>(base + i));
          dl->PrimWriteIdx(static_cast<ImDrawIdx>(base + i + 1));
        }
        dl->PopTextureID();
        break;
      }
      case Prim::Check: {
        // The tick's points are fractions of the box's width, which works because the box is
        // square. A 14-pixel box gets a line about 2.3 thick; below 9 pixels the thickness stays
        // at 1.5.
        const float s = it.rect.w * k;
        const ImVec2 pts[3] = {ImVec2(a.x + 0.18f * s, a.y + 0.52f * s), ImVec2(a.x + 0.42f * s, a.y + 0.76f * s),
                               ImVec2(a.x + 0.84f * s, a.y + 0.26f * s)};
        dl->AddPolyline(pts, 3, Col(it.color), 0, std::max(1.5f, s / 6));
        break;
      }
    }
    dl->PopClipRect();
  }
  ImGui::End();
  ImGui::PopStyleVar(2);
  // Closes the ImGui frame and builds the draw data, which stays valid until the next NewFrame.
  ImGui::Render();
  ready_ = true;
}

// ready_ is left set, so calling this again before the next frame begins draws the same GUI once
// more.
void ImGuiGui::Present() {
  if (!ready_) return;
  ImGui::SetCurrentContext(static_cast<ImGuiContext*>(context_));
  ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}

// An id the renderer does not know measures as zero.
glm::vec2 ImGuiGui::PictureSize(TextureId image) const {
  const Texture* t = renderer_.GetTexture(image);
  return t ? glm::vec2(t->width, t->height) : glm::vec2(0.0f);
}

// ---- painting --------------------------------------------------------------

void ImGuiGui::Push(const Call& call, Item item) {
  item.depth = call.depth;
  // An item whose clip is zero in both directions takes the call's clip; one that brings its own
  // keeps it.
  if (item.clip.w == 0 && item.clip.h == 0) item.clip = call.clip;
  items_.push_back(std::move(item));
}

// These are base shades; callers multiply them by the call's colour, so a GUI tint or fade reaches
// the flat frames too.
glm::vec4 ImGuiGui::LookColor(Look look) const {
  switch (look) {
    case Look::Panel: return {0.10f, 0.11f, 0.13f, 0.82f};
    case Look::Button: return {0.26f, 0.28f, 0.32f, 0.94f};
    case Look::Hover: return {0.35f, 0.38f, 0.44f, 0.96f};
    case Look::Pressed: return {0.17f, 0.18f, 0.21f, 0.96f};
    case Look::Track: return {0.06f, 0.07f, 0.08f, 0.85f};
    case Look::Thumb: return {0.62f, 0.65f, 0.70f, 1.0f};
    case Look::Check: return {0.92f, 0.94f, 0.96f, 1.0f};
  }
  return glm::vec4(1.0f);
}

// The outline starts as a copy of the fill, sharing its rectangle and rounding, and is pushed
// second so that it lies on top.
void ImGuiGui::Frame(const Call& call, const Rect& screen, Look look, float rounding) {
  Item fill;
  fill.prim = Prim::Fill;
  fill.rect = screen;
  fill.color = LookColor(look) * call.color;
  fill.rounding = rounding;
  Push(call, fill);
  Item edge = fill;
  edge.prim = Prim::Outline;
  edge.color = glm::vec4(1, 1, 1, 0.14f) * call.color;
  Push(call, edge);
}

bool ImGuiGui::Picture(const Call& call, const Rect& screen, TextureId picture) {
  const Texture* t = picture ? renderer_.GetTexture(picture) : nullptr;
  if (!t || t->width <= 0 || t->height <= 0) return false;
  const unsigned gl = renderer_.GlTextureName(picture);
  // A slice's uv counts down from the picture's top, so y 0 with height 0.25 becomes v from 1 to
  // 0.75.
  for (const SliceQuad& q : NineSlice(screen, glm::vec2(t->width, t->height), call.style.frame.border)) {
    Item img;
    img.prim = Prim::Image;
    img.rect = q.rect;
    // The texture's rows are stored bottom to top: v = 1 is the picture's top.
    img.uv = glm::vec4(q.uv.x, 1 - q.uv.y, q.uv.x + q.uv.w, 1 - (q.uv.y + q.uv.h));
    img.texture = gl;
    img.color = call.color;
    Push(call, img);
  }
  return true;
}

// Picture and text are treated as one block, side by side with a gap. The block is aligned in the
// padded box first, then the picture and the text are centred on its height, and each line is
// aligned within the text's width.
void ImGuiGui::Content(const Call& call, const Rect& screen, std::string_view text, TextureId picture) {
  const GuiStyle& style = call.style;
  const Rect box = Inset(screen, style.padding);
  const GuiFonts& fonts = GuiFonts::Shared();
  const float size = GuiFonts::PixelSize(style);
  // Laid out with the measuring face, drawn with one baked near the drawn size.
  ImFont* font = Scale() == 1 ? fonts.FaceFor(style) : fonts.DrawFace(style, size * Scale());

  glm::vec2 image(0.0f);
  unsigned gl = 0;
  if (const Texture* t = picture ? renderer_.GetTexture(picture) : nullptr; t && t->width > 0 && t->height > 0) {
    gl = renderer_.GlTextureName(picture);
    // Shrunk to fit (the height only, when text shares the row), never grown.
    const float room = text.empty() ? std::min(box.w / t->width, box.h / t->height) : box.h / t->height;
    // A 64 x 32 picture beside text in a box 16 high gets room 0.5 and shows at 32 x 16; a box 64
    // high would give 2, held to 1.
    const float k = std::min(1.0f, room);
    image = glm::vec2(t->width, t->height) * k;
  }
  const float gap = image.x > 0 && !text.empty() ? kImageGap : 0;
  // At least 1, because a wrap width of 0 tells GuiFonts::Lines not to wrap at all.
  const float wrap = style.wordWrap ? std::max(1.0f, box.w - image.x - gap) : 0;
  const std::vector<std::string_view> lines = text.empty() ? std::vector<std::string_view>{}
                                                             : fonts.Lines(text, style, wrap);
  std::vector<float> widths;
  float textW = 0;
  for (std::string_view l : lines) {
    widths.push_back(fonts.LineWidth(l, style));
    textW = std::max(textW, widths.back());
  }
  const float textH = static_cast<float>(lines.size()) * size;
  const float blockW = image.x + gap + textW, blockH = std::max(image.y, textH);
  const int col = Column(style.alignment), row = Row(style.alignment);
  // A block 40 wide in a box of 100 starts at 0, 30 or 60 for columns 0, 1 and 2. A block wider
  // than the box sticks out on the right, on both sides or on the left.
  const float x = box.x + (box.w - blockW) * 0.5f * static_cast<float>(col);
  const float y = box.y + (box.h - blockH) * 0.5f * static_cast<float>(row);

  const glm::vec4 tint = call.contentColor * call.color;
  if (gl) {
    Item img;
    img.prim = Prim::Image;
    img.rect = Rect{x, y + (blockH - image.y) * 0.5f, image.x, image.y};
    img.texture = gl;
    img.color = tint;
    Push(call, img);
  }
  const float textX = x + image.x + gap;
  const float textY = y + (blockH - textH) * 0.5f;
  for (size_t i = 0; i < lines.size(); ++i) {
    // An empty line draws nothing but keeps its index, so the lines below it stay in place.
    if (lines[i].empty()) continue;
    Item t;
    t.prim = Prim::Text;
    // In a right-aligned text 80 wide, a line of 40 starts 40 further right than the widest one.
    const float lx = textX + (textW - widths[i]) * 0.5f * static_cast<float>(col);
    // Rounded to whole drawable pixels when drawn.
    t.rect = Rect{lx, textY + static_cast<float>(i) * size, widths[i], size};
    t.color = style.textColor * tint;
    t.font = font;
    t.size = size;
    // Copied, because the line is a view into the call's text and the item is drawn later, in
    // OnEndFrame.
    t.text = std::string(lines[i]);
    Push(call, std::move(t));
  }
}

void ImGuiGui::Paint(const Call& call) {
  using K = CallKind;
  const Rect& screen = call.screen;
  const GuiStyle& s = call.style;
  // Pressed wins over hover when both hold.
  const Look control = call.pressed ? Look::Pressed : call.hot ? Look::Hover : Look::Button;
  switch (call.kind) {
    case K::Box:
      // Picture draws the style's frame if its texture can be found; otherwise the flat panel
      // stands in. A style without a background gets neither.
      if (s.background && !Picture(call, screen, call.frame)) Frame(call, screen, Look::Panel);
      Content(call, screen, call.text, call.image);
      break;
    case K::Label: Content(call, screen, call.text, call.image); break;
    case K::Button:
    case K::RepeatButton:
      if (s.background && !Picture(call, screen, call.frame)) Frame(call, screen, control);
      Content(call, screen, call.text, call.image);
      break;
    case K::Toggle: {
      // The check box sits in the left padding, centred on the content's height.
      const float box = std::clamp(std::min(s.padding.left - 2, screen.h - 4), 8.0f, 14.0f);
      // With a left padding of 20 and a height of 20 the box is min(18, 16) held to 14, placed 3
      // in from the left and 3 from the top.
      const Rect check{screen.x + std::max(0.0f, (s.padding.left - box) * 0.5f), screen.y + (screen.h - box) * 0.5f,
                       box, box};
      if (s.background && !Picture(call, check, call.frame)) Frame(call, check, control, 2);
      // The tick shows only while the toggle is on: the style's own picture when its texture
      // exists, else the drawn check mark.
      if (call.result && s.frame.check && renderer_.GetTexture(s.frame.check)) {
        Item tick;
        tick.prim = Prim::Image;
        tick.rect = check;
        tick.texture = renderer_.GlTextureName(s.frame.check);
        tick.color = call.color;
        Push(call, tick);
      } else if (call.result) {
        Item tick;
        tick.prim = Prim::Check;
        tick.rect = check;
        tick.color = LookColor(Look::Check) * call.color;
        Push(call, tick);
      }
      Content(call, screen, call.text, call.image);
      break;
    }
    case K::Slider: {
      const float length = call.vertical ? screen.h : screen.w;
      // Capped at the slider's length so the knob's travel cannot turn negative.
      const float thumb = std::min(kSliderThumb, length);
      // The knob's place along its travel, from 0 to 1 for a value within the range: 5 in 0 to 20
      // gives 0.25, so a 10-pixel knob on a 110-pixel slider sits 25 in. A reversed range works
      // too, and equal ends give 0 instead of dividing by zero.
      const float t = call.max != call.min ? (call.value - call.min) / (call.max - call.min) : 0.0f;
      const Look look = call.pressed ? Look::Pressed : call.hot ? Look::Hover : Look::Thumb;
      const Rect track = call.vertical ? Rect{screen.x + screen.w * 0.5f - 3, screen.y, 6, screen.h}
                                       : Rect{screen.x, screen.y + screen.h * 0.5f - 3, screen.w, 6};
      const Rect knob = call.vertical
                            ? Rect{screen.x + 1, screen.y + (screen.h - thumb) * t, std::max(0.0f, screen.w - 2), thumb}
                            : Rect{screen.x + (screen.w - thumb) * t, screen.y + 1, thumb, std::max(0.0f, screen.h - 2)};
      if (!Picture(call, track, call.frame)) Frame(call, track, Look::Track, 3);
      if (!Picture(call, knob, s.frame.thumb)) Frame(call, knob, look, 3);
      break;
    }
    case K::TextField:
      if (s.background && !Picture(call, screen, call.frame))
        Frame(call, screen, call.focused ? Look::Track : call.hot ? Look::Hover : Look::Panel);
      Content(call, screen, call.text, kNoTexture);
      // Pushed after the content, at the same depth, so the caret lies over the text.
      if (call.focused) PaintCaret(call);
      break;
    case K::Texture:
    case K::Cursor: PaintTexture(call); break;
    case K::Sprite: PaintSprite(call); break;
    // These calls paint nothing of their own; scroll bars are painted by PaintScrollBars.
    case K::BeginGroup:
    case K::EndGroup:
    case K::BeginScrollView:
    case K::EndScrollView: break;
  }
}

void ImGuiGui::PaintCaret(const Call& call) {
  // Blinks by frames, not the clock: 0.6 s shown of every second.
  if (frameIndex() % 60 >= 36) return;
  // The caret after the last character (single-line fields, left-aligned or not).
  const GuiStyle& s = call.style;
  // The box, size and alignment must follow Content's arithmetic, or the caret drifts away from
  // the text it follows.
  const Rect box = Inset(call.screen, s.padding);
  const float size = GuiFonts::PixelSize(s);
  const float w = GuiFonts::Shared().LineWidth(call.text, s);
  const int col = Column(s.alignment), row = Row(s.alignment);
  Item caret;
  caret.prim = Prim::Fill;
  // Text 40 wide centred in a box of 100 starts at 30, so the caret stands at 30 + 40 + 1 = 71
  // from the box's left edge.
  caret.rect = Rect{std::round(box.x + (box.w - w) * 0.5f * static_cast<float>(col) + w + 1),
                    box.y + (box.h - size) * 0.5f * static_cast<float>(row), 1.5f, size};
  caret.color = s.textColor * call.contentColor * call.color;
  Push(call, caret);
}

void ImGuiGui::PaintScrollBars(const std::vector<ScrollBar>& bars) {
  for (const ScrollBar& b : bars) {
    // A bar has no Call, so its depth and clip are set here and Push is bypassed. The same item is
    // then changed into the thumb, which keeps both and is drawn over the track.
    Item t;
    t.prim = Prim::Fill;
    t.depth = b.depth;
    t.clip = b.clip;
    t.rect = b.track;
    t.color = LookColor(Look::Track) * b.color;
    t.rounding = kBarWidth * 0.5f;
    items_.push_back(t);
    t.rect = b.thumb;
    t.color = LookColor(b.active ? Look::Pressed : b.hot ? Look::Hover : Look::Thumb) * b.color;
    t.rounding = (kBarWidth - 4) * 0.5f;
    items_.push_back(t);
  }
}

void ImGuiGui::PaintSprite(const Call& call) {
  const SpriteImage& sprite = call.sprite;
  const Texture* t = renderer_.GetTexture(sprite.texture);
  if (!t) return;
  const std::vector<SpriteVertex> shape = SpriteShape(call.screen, sprite);
  // Fewer than three points enclose no area, so there is nothing to draw.
  if (shape.size() < 3) return;
  Item fan;
  fan.prim = Prim::Fan;
  fan.texture = renderer_.GlTextureName(sprite.texture);
  fan.color = call.color * call.contentColor;
  // A vertex's uv is a fraction of the sprite's part of the texture: with the part starting at
  // 0.25 and 0.5 wide, a vertex at 0.5 reads u = 0.5.
  for (const SpriteVertex& v : shape) {
    // Texture rows are stored bottom to top: v = 1 is the picture's top.
    const float u = sprite.uv.x + v.uv.x * sprite.uv.w;
    const float w = 1 - (sprite.uv.y + v.uv.y * sprite.uv.h);
    fan.fan.emplace_back(v.position.x, v.position.y, u, w);
  }
  Push(call, std::move(fan));
}

void ImGuiGui::PaintTexture(const Call& call) {
  const TextureId texture = call.image;
  const ScaleMode mode = call.scaleMode;
  const bool alphaBlend = call.alphaBlend;
  const Rect& r = call.rect;
  const Texture* t = renderer_.GetTexture(texture);
  // Checked before the aspect ratios, since a texture of zero height would divide by zero there.
  if (!t || t->width <= 0 || t->height <= 0 || r.w <= 0 || r.h <= 0) return;
  Rect screen = call.screen;
  // The texture's rows are stored bottom to top: v = 1 is the picture's top.
  glm::vec4 uv(0, 1, 1, 0);
  const float ta = static_cast<float>(t->width) / static_cast<float>(t->height);
  const float ra = screen.w / screen.h;
  // Fitting shrinks the rectangle and keeps the whole picture; cropping keeps the rectangle and
  // narrows the uv range. In any other mode the picture is stretched over the rectangle.
  if (mode == ScaleMode::ScaleToFit) {
    if (ta > ra) {
      // A 200 x 100 picture in a 100 x 100 rectangle has ratio 2 against 1, so it shows 100 x 50,
      // moved down by 25.
      const float h = screen.w / ta;
      screen = Rect{screen.x, screen.y + (screen.h - h) * 0.5f, screen.w, h};
    } else {
      const float w = screen.h * ta;
      screen = Rect{screen.x + (screen.w - w) * 0.5f, screen.y, w, screen.h};
    }
  } else if (mode == ScaleMode::ScaleAndCrop) {
    if (ta > ra) {
      // The same 200 x 100 picture cropped to a square keeps f = 0.5 of its width, u from 0.25 to
      // 0.75.
      const float f = ra / ta;
      uv.x = (1 - f) * 0.5f;
      uv.z = 1 - uv.x;
    } else {
      // A 100 x 200 picture in a square keeps half its height: v runs from 0.75 at the top to 0.25
      // at the bottom, the upright order being kept.
      const float f = ta / ra;
      uv.w = (1 - f) * 0.5f;
      uv.y = 1 - uv.w;
    }
  }
  Item img;
  // Without alpha blending the picture replaces what lies under it, its transparent parts
  // included.
  img.prim = alphaBlend ? Prim::Image : Prim::ImageOpaque;
  img.rect = screen;
  img.uv = uv;
  img.texture = renderer_.GlTextureName(texture);
  img.color = call.color * call.contentColor;
  Push(call, img);
}

}  // namespace rd
