#include "platform/gui/gui_imgui.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <filesystem>

#include <SDL.h>
#include <backends/imgui_impl_opengl3.h>
#include <epoxy/gl.h>
#include <imgui.h>

#include "platform/input/input.h"
#include "platform/render/desktop_window.h"
#include "platform/render/render_gl.h"

namespace rd {
namespace {

constexpr float kBakedSizes[] = {14, 24, 40};  // pixels; sizes between scale the next larger bake down
constexpr const char* kFontFiles[] = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans-Oblique.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans-BoldOblique.ttf",
};
// Latin with its accents, typographic punctuation, the euro, arrows, stars
// and check marks. ImGui keeps the pointer until the atlas is built, hence
// static storage; it lives for the process.
constexpr ImWchar kGlyphRanges[] = {0x0020, 0x017F, 0x2010, 0x2027, 0x2030, 0x203A, 0x20AC, 0x20AC,
                                    0x2190, 0x2193, 0x2605, 0x2606, 0x2713, 0x2714, 0};

constexpr float kImageGap = 4;     // between a content picture and its text

ImU32 Col(glm::vec4 c) { return ImGui::ColorConvertFloat4ToU32(ImVec4(c.r, c.g, c.b, c.a)); }

Rect Inset(const Rect& r, const RectOffset& o) {
  return Rect{r.x + o.left, r.y + o.top, std::max(0.0f, r.w - o.left - o.right), std::max(0.0f, r.h - o.top - o.bottom)};
}

int Column(TextAnchor a) { return static_cast<int>(a) % 3; }  // 0 left, 1 centre, 2 right
int Row(TextAnchor a) { return static_cast<int>(a) / 3; }     // 0 upper, 1 middle, 2 lower

void DisableBlend(const ImDrawList*, const ImDrawCmd*) { glDisable(GL_BLEND); }

}  // namespace

ImGuiGui::ImGuiGui(const DesktopWindow& window, const GlRenderer& renderer, const Input& input)
    : window_(window), renderer_(renderer) {
  ReadInputFrom(&input);
  IMGUI_CHECKVERSION();
  ImGuiContext* ctx = ImGui::CreateContext();
  context_ = ctx;
  ImGui::SetCurrentContext(ctx);
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  io.LogFilename = nullptr;
  io.ConfigFlags |= ImGuiConfigFlags_NoMouseCursorChange;

  sizesPerStyle_ = static_cast<int>(std::size(kBakedSizes));
  for (int style = 0; style < 4; ++style) {
    const bool present = std::filesystem::exists(kFontFiles[style]);
    for (int i = 0; i < sizesPerStyle_; ++i) {
      ImFont* f = nullptr;
      if (present) {
        ImFontConfig cfg;
        cfg.OversampleH = kBakedSizes[i] < 20 ? 2 : 1;
        cfg.OversampleV = 1;
        f = io.Fonts->AddFontFromFileTTF(kFontFiles[style], kBakedSizes[i], &cfg, kGlyphRanges);
      }
      if (style == 0) {
        // Without DejaVu every size and style is the built-in 13 px font.
        if (f) fonts_.push_back({f, kBakedSizes[i]});
        else fonts_.push_back({io.Fonts->Fonts.empty() ? io.Fonts->AddFontDefault() : io.Fonts->Fonts[0], 13});
      } else {
        fonts_.push_back(f ? Font{f, kBakedSizes[i]} : fonts_[i]);
      }
    }
  }
  io.Fonts->Build();
  ImGui_ImplOpenGL3_Init("#version 330 core");
}

ImGuiGui::~ImGuiGui() {
  if (systemCursorHidden_) SDL_ShowCursor(SDL_ENABLE);
  ImGui::SetCurrentContext(static_cast<ImGuiContext*>(context_));
  if (inFrame_) ImGui::EndFrame();
  ImGui_ImplOpenGL3_Shutdown();
  ImGui::DestroyContext(static_cast<ImGuiContext*>(context_));
}

float ImGuiGui::ScreenWidth() const { return static_cast<float>(window_.DrawableSize().x); }
float ImGuiGui::ScreenHeight() const { return static_cast<float>(window_.DrawableSize().y); }

// ---- frames ----------------------------------------------------------------

void ImGuiGui::OnBeginFrame() {
  ImGui::SetCurrentContext(static_cast<ImGuiContext*>(context_));
  if (inFrame_) ImGui::EndFrame();  // a frame begun and never ended
  ImGuiIO& io = ImGui::GetIO();
  io.DisplaySize = ImVec2(std::max(1.0f, ScreenWidth()), std::max(1.0f, ScreenHeight()));
  io.DisplayFramebufferScale = ImVec2(1, 1);  // GUI coordinates are drawable pixels already
  // A frame stands for 1/60 s, as the game's do; nothing here reads the clock.
  io.DeltaTime = 1.0f / 60;
  // ImGui's own widgets are not used, so its pointer stays away.
  io.MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
  ImGui_ImplOpenGL3_NewFrame();
  ImGui::NewFrame();
  items_.clear();
  inFrame_ = true;
  ready_ = false;
}

void ImGuiGui::OnEndFrame() {
  if (!inFrame_) return;
  inFrame_ = false;
  if ((Cursor().texture != kNoTexture) != systemCursorHidden_) {
    systemCursorHidden_ = Cursor().texture != kNoTexture;
    SDL_ShowCursor(systemCursorHidden_ ? SDL_DISABLE : SDL_ENABLE);
  }

  const ImGuiIO& io = ImGui::GetIO();
  ImGui::SetNextWindowPos(ImVec2(0, 0));
  ImGui::SetNextWindowSize(io.DisplaySize);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0);
  ImGui::Begin("##screen", nullptr,
               ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoInputs |
                   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing |
                   ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoNav);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  std::stable_sort(items_.begin(), items_.end(), [](const Item& a, const Item& b) { return a.depth > b.depth; });
  for (const Item& it : items_) {
    if (it.clip.w <= 0 || it.clip.h <= 0) continue;
    dl->PushClipRect(ImVec2(it.clip.x, it.clip.y), ImVec2(it.clip.x + it.clip.w, it.clip.y + it.clip.h), true);
    const ImVec2 a(it.rect.x, it.rect.y), b(it.rect.x + it.rect.w, it.rect.y + it.rect.h);
    switch (it.prim) {
      case Prim::Fill:
        dl->AddRectFilled(a, b, Col(it.color), it.rounding);
        break;
      case Prim::Outline:
        dl->AddRect(a, b, Col(it.color), it.rounding, 0, 1.0f);
        break;
      case Prim::Text: {
        const Font& f = fonts_[it.font];
        dl->AddText(static_cast<ImFont*>(f.font), it.size, a, Col(it.color), it.text.data(),
                    it.text.data() + it.text.size());
        break;
      }
      case Prim::ImageOpaque:
        dl->AddCallback(DisableBlend, nullptr);
        [[fallthrough]];
      case Prim::Image:
        dl->AddImage(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(it.texture)), a, b,
                     ImVec2(it.uv.x, it.uv.y), ImVec2(it.uv.z, it.uv.w), Col(it.color));
        if (it.prim == Prim::ImageOpaque) dl->AddCallback(ImDrawCallback_ResetRenderState, nullptr);
        break;
      case Prim::Fan: {
        if (it.fan.size() < 3) break;
        dl->PushTextureID(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(it.texture)));
        const int n = static_cast<int>(it.fan.size());
        dl->PrimReserve((n - 2) * 3, n);
        const auto base = static_cast<ImDrawIdx>(dl->_VtxCurrentIdx);
        for (const glm::vec4& v : it.fan) dl->PrimWriteVtx(ImVec2(v.x, v.y), ImVec2(v.z, v.w), Col(it.color));
        for (int i = 1; i + 1 < n; ++i) {
          dl->PrimWriteIdx(base);
          dl->PrimWriteIdx(static_cast<ImDrawIdx>(base + i));
          dl->PrimWriteIdx(static_cast<ImDrawIdx>(base + i + 1));
        }
        dl->PopTextureID();
        break;
      }
      case Prim::Check: {
        const float s = it.rect.w;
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
  ImGui::Render();
  ready_ = true;
}

void ImGuiGui::Present() {
  if (!ready_) return;
  ImGui::SetCurrentContext(static_cast<ImGuiContext*>(context_));
  ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}

// ---- fonts and text --------------------------------------------------------

float ImGuiGui::FontSize(const GuiStyle& style) const {
  return static_cast<float>(style.fontSize > 0 ? style.fontSize : 12);
}

int ImGuiGui::FontFor(const GuiStyle& style) const {
  const float size = FontSize(style);
  int i = 0;
  while (i + 1 < sizesPerStyle_ && fonts_[i].baked < size) ++i;
  const int s = std::clamp(static_cast<int>(style.fontStyle), 0, 3);
  return s * sizesPerStyle_ + i;
}

std::vector<std::string_view> ImGuiGui::WrapLines(std::string_view text, int font, float size,
                                                   float wrapWidth) const {
  std::vector<std::string_view> lines;
  const Font& f = fonts_[font];
  const auto* imfont = static_cast<ImFont*>(f.font);
  const float scale = size / imfont->FontSize;
  size_t start = 0;
  while (true) {
    const size_t nl = text.find('\n', start);
    const std::string_view para = text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
    if (wrapWidth <= 0 || para.empty()) {
      lines.push_back(para);
    } else {
      const char* s = para.data();
      const char* end = para.data() + para.size();
      while (s < end) {
        const char* brk = imfont->CalcWordWrapPositionA(scale, s, end, wrapWidth);
        if (brk == s) brk = s + 1;  // a glyph wider than the line still takes one
        // Trailing blanks of a wrapped line take no room.
        const char* lineEnd = brk;
        while (lineEnd > s && (lineEnd[-1] == ' ' || lineEnd[-1] == '\t')) --lineEnd;
        lines.emplace_back(s, static_cast<size_t>(lineEnd - s));
        s = brk;
        while (s < end && (*s == ' ' || *s == '\t')) ++s;
      }
    }
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
  return lines;
}

glm::vec2 ImGuiGui::TextSize(std::string_view text, int font, float size, float wrapWidth) const {
  if (text.empty()) return glm::vec2(0.0f);
  const auto* imfont = static_cast<ImFont*>(fonts_[font].font);
  float width = 0;
  const std::vector<std::string_view> lines = WrapLines(text, font, size, wrapWidth);
  for (std::string_view l : lines)
    width = std::max(width, imfont->CalcTextSizeA(size, FLT_MAX, 0, l.data(), l.data() + l.size()).x);
  return {width, static_cast<float>(lines.size()) * size};
}

glm::vec2 ImGuiGui::CalcSize(const GuiContent& c, const GuiStyle& style) const {
  const glm::vec2 text = TextSize(c.text, FontFor(style), FontSize(style), 0);
  glm::vec2 image(0.0f);
  if (const Texture* t = c.image ? renderer_.GetTexture(c.image) : nullptr) image = glm::vec2(t->width, t->height);
  const float gap = image.x > 0 && text.x > 0 ? kImageGap : 0;
  return {image.x + gap + text.x + style.padding.left + style.padding.right,
          std::max(image.y, text.y) + style.padding.top + style.padding.bottom};
}

float ImGuiGui::CalcHeight(const GuiContent& c, const GuiStyle& style, float width) const {
  const float avail = width - style.padding.left - style.padding.right;
  const glm::vec2 text = TextSize(c.text, FontFor(style), FontSize(style), style.wordWrap ? std::max(1.0f, avail) : 0);
  float image = 0;
  if (const Texture* t = c.image ? renderer_.GetTexture(c.image) : nullptr) image = static_cast<float>(t->height);
  return std::max(text.y, image) + style.padding.top + style.padding.bottom;
}

// ---- painting --------------------------------------------------------------

void ImGuiGui::Push(const Call& call, Item item) {
  item.depth = call.depth;
  if (item.clip.w == 0 && item.clip.h == 0) item.clip = call.clip;
  items_.push_back(std::move(item));
}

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

void ImGuiGui::Content(const Call& call, const Rect& screen, std::string_view text, TextureId picture) {
  const GuiStyle& style = call.style;
  const Rect box = Inset(screen, style.padding);
  const int font = FontFor(style);
  const float size = FontSize(style);

  glm::vec2 image(0.0f);
  unsigned gl = 0;
  if (const Texture* t = picture ? renderer_.GetTexture(picture) : nullptr; t && t->width > 0 && t->height > 0) {
    gl = renderer_.GlTextureName(picture);
    // Shrunk to fit (the height only, when text shares the row), never grown.
    const float room = text.empty() ? std::min(box.w / t->width, box.h / t->height) : box.h / t->height;
    const float k = std::min(1.0f, room);
    image = glm::vec2(t->width, t->height) * k;
  }
  const float gap = image.x > 0 && !text.empty() ? kImageGap : 0;
  const float wrap = style.wordWrap ? std::max(1.0f, box.w - image.x - gap) : 0;
  const std::vector<std::string_view> lines = text.empty() ? std::vector<std::string_view>{}
                                                             : WrapLines(text, font, size, wrap);
  const auto* imfont = static_cast<ImFont*>(fonts_[font].font);
  std::vector<float> widths;
  float textW = 0;
  for (std::string_view l : lines) {
    widths.push_back(imfont->CalcTextSizeA(size, FLT_MAX, 0, l.data(), l.data() + l.size()).x);
    textW = std::max(textW, widths.back());
  }
  const float textH = static_cast<float>(lines.size()) * size;
  const float blockW = image.x + gap + textW, blockH = std::max(image.y, textH);
  const int col = Column(style.alignment), row = Row(style.alignment);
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
    if (lines[i].empty()) continue;
    Item t;
    t.prim = Prim::Text;
    const float lx = textX + (textW - widths[i]) * 0.5f * static_cast<float>(col);
    // Whole pixels keep the glyphs sharp.
    t.rect = Rect{std::round(lx), std::round(textY + static_cast<float>(i) * size), widths[i], size};
    t.color = style.textColor * tint;
    t.font = font;
    t.size = size;
    t.text = std::string(lines[i]);
    Push(call, std::move(t));
  }
}

void ImGuiGui::Paint(const Call& call) {
  using K = CallKind;
  const Rect& screen = call.screen;
  const GuiStyle& s = call.style;
  const Look control = call.pressed ? Look::Pressed : call.hot ? Look::Hover : Look::Button;
  switch (call.kind) {
    case K::Box:
      if (s.background) Frame(call, screen, Look::Panel);
      Content(call, screen, call.text, call.image);
      break;
    case K::Label: Content(call, screen, call.text, call.image); break;
    case K::Button:
    case K::RepeatButton:
      if (s.background) Frame(call, screen, control);
      Content(call, screen, call.text, call.image);
      break;
    case K::Toggle: {
      // The check box sits in the left padding, centred on the content's height.
      const float box = std::clamp(std::min(s.padding.left - 2, screen.h - 4), 8.0f, 14.0f);
      const Rect check{screen.x + std::max(0.0f, (s.padding.left - box) * 0.5f), screen.y + (screen.h - box) * 0.5f,
                       box, box};
      if (s.background) Frame(call, check, control, 2);
      if (call.result) {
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
      const float thumb = std::min(kSliderThumb, length);
      const float t = call.max != call.min ? (call.value - call.min) / (call.max - call.min) : 0.0f;
      const Look look = call.pressed ? Look::Pressed : call.hot ? Look::Hover : Look::Thumb;
      if (call.vertical) {
        Frame(call, Rect{screen.x + screen.w * 0.5f - 3, screen.y, 6, screen.h}, Look::Track, 3);
        Frame(call, Rect{screen.x + 1, screen.y + (screen.h - thumb) * t, std::max(0.0f, screen.w - 2), thumb}, look, 3);
      } else {
        Frame(call, Rect{screen.x, screen.y + screen.h * 0.5f - 3, screen.w, 6}, Look::Track, 3);
        Frame(call, Rect{screen.x + (screen.w - thumb) * t, screen.y + 1, thumb, std::max(0.0f, screen.h - 2)}, look, 3);
      }
      break;
    }
    case K::TextField:
      if (s.background) Frame(call, screen, call.focused ? Look::Track : call.hot ? Look::Hover : Look::Panel);
      Content(call, screen, call.text, kNoTexture);
      if (call.focused) PaintCaret(call);
      break;
    case K::Texture:
    case K::Cursor: PaintTexture(call); break;
    case K::Sprite: PaintSprite(call); break;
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
  const Rect box = Inset(call.screen, s.padding);
  const float size = FontSize(s);
  const float w = TextSize(call.text, FontFor(s), size, 0).x;
  const int col = Column(s.alignment), row = Row(s.alignment);
  Item caret;
  caret.prim = Prim::Fill;
  caret.rect = Rect{std::round(box.x + (box.w - w) * 0.5f * static_cast<float>(col) + w + 1),
                    box.y + (box.h - size) * 0.5f * static_cast<float>(row), 1.5f, size};
  caret.color = s.textColor * call.contentColor * call.color;
  Push(call, caret);
}

void ImGuiGui::PaintScrollBars(const std::vector<ScrollBar>& bars) {
  for (const ScrollBar& b : bars) {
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
  if (shape.size() < 3) return;
  Item fan;
  fan.prim = Prim::Fan;
  fan.texture = renderer_.GlTextureName(sprite.texture);
  fan.color = call.color * call.contentColor;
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
  if (!t || t->width <= 0 || t->height <= 0 || r.w <= 0 || r.h <= 0) return;
  Rect screen = call.screen;
  // The texture's rows are stored bottom to top: v = 1 is the picture's top.
  glm::vec4 uv(0, 1, 1, 0);
  const float ta = static_cast<float>(t->width) / static_cast<float>(t->height);
  const float ra = screen.w / screen.h;
  if (mode == ScaleMode::ScaleToFit) {
    if (ta > ra) {
      const float h = screen.w / ta;
      screen = Rect{screen.x, screen.y + (screen.h - h) * 0.5f, screen.w, h};
    } else {
      const float w = screen.h * ta;
      screen = Rect{screen.x + (screen.w - w) * 0.5f, screen.y, w, screen.h};
    }
  } else if (mode == ScaleMode::ScaleAndCrop) {
    if (ta > ra) {
      const float f = ra / ta;
      uv.x = (1 - f) * 0.5f;
      uv.z = 1 - uv.x;
    } else {
      const float f = ta / ra;
      uv.w = (1 - f) * 0.5f;
      uv.y = 1 - uv.w;
    }
  }
  Item img;
  img.prim = alphaBlend ? Prim::Image : Prim::ImageOpaque;
  img.rect = screen;
  img.uv = uv;
  img.texture = renderer_.GlTextureName(texture);
  img.color = call.color * call.contentColor;
  Push(call, img);
}

}  // namespace rd
