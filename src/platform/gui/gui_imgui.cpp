#include "platform/gui/gui_imgui.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <chrono>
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

constexpr float kScrollStep = 40;  // pixels per wheel notch
constexpr float kBarWidth = 10;    // scroll bars, pixels
constexpr float kImageGap = 4;     // between a content picture and its text

ImU32 Col(glm::vec4 c) { return ImGui::ColorConvertFloat4ToU32(ImVec4(c.r, c.g, c.b, c.a)); }

Rect Intersect(const Rect& a, const Rect& b) {
  const float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  const float x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
  return Rect{x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

Rect Inset(const Rect& r, const RectOffset& o) {
  return Rect{r.x + o.left, r.y + o.top, std::max(0.0f, r.w - o.left - o.right), std::max(0.0f, r.h - o.top - o.bottom)};
}

int Column(TextAnchor a) { return static_cast<int>(a) % 3; }  // 0 left, 1 centre, 2 right
int Row(TextAnchor a) { return static_cast<int>(a) / 3; }     // 0 upper, 1 middle, 2 lower

double Now() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void DisableBlend(const ImDrawList*, const ImDrawCmd*) { glDisable(GL_BLEND); }

}  // namespace

ImGuiGui::ImGuiGui(const DesktopWindow& window, const GlRenderer& renderer, const Input& input)
    : window_(window), renderer_(renderer), input_(input), skin_(GuiSkin::Default()) {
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
  clips_.push_back(Clip{glm::vec2(0.0f), Rect{0, 0, ScreenWidth(), ScreenHeight()}, false, {}});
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

void ImGuiGui::BeginFrame() {
  if (inFrame_) EndFrame();
  ImGui::SetCurrentContext(static_cast<ImGuiContext*>(context_));
  ImGuiIO& io = ImGui::GetIO();
  io.DisplaySize = ImVec2(std::max(1.0f, ScreenWidth()), std::max(1.0f, ScreenHeight()));
  io.DisplayFramebufferScale = ImVec2(1, 1);  // GUI coordinates are drawable pixels already
  const double now = Now();
  io.DeltaTime = lastFrameSeconds_ > 0 ? static_cast<float>(std::max(1e-4, now - lastFrameSeconds_)) : 1.0f / 60;
  lastFrameSeconds_ = now;
  // ImGui's own widgets are not used, so its pointer stays away.
  io.MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
  ImGui_ImplOpenGL3_NewFrame();
  ImGui::NewFrame();

  color_ = glm::vec4(1.0f);
  contentColor_ = glm::vec4(1.0f);
  depth_ = 0;
  tooltip_.clear();
  clips_.clear();
  clips_.push_back(Clip{glm::vec2(0.0f), Rect{0, 0, ScreenWidth(), ScreenHeight()}, false, {}});
  items_.clear();
  controls_.clear();
  idCounts_.clear();
  scrollTaken_ = false;
  focusSeen_ = false;
  changed_ = false;
  inFrame_ = true;
  ready_ = false;
}

void ImGuiGui::EndFrame() {
  if (!inFrame_) return;
  inFrame_ = false;

  if (cursor_.texture != kNoTexture) {
    clips_.resize(1);
    depth_ = INT_MIN;  // above every pass
    const glm::vec2 p = PointerGui();
    DoDrawTexture(Rect{p.x - cursor_.hotspot.x * cursor_.size.x, p.y - cursor_.hotspot.y * cursor_.size.y,
                       cursor_.size.x, cursor_.size.y},
                  cursor_.texture, ScaleMode::ScaleToFit, true);
  }
  if ((cursor_.texture != kNoTexture) != systemCursorHidden_) {
    systemCursorHidden_ = cursor_.texture != kNoTexture;
    SDL_ShowCursor(systemCursorHidden_ ? SDL_DISABLE : SDL_ENABLE);
  }

  // Who the pointer is over: lowest depth, then first drawn.
  const glm::vec2 p = PointerGui();
  const Control* top = nullptr;
  for (const Control& c : controls_) {
    if (c.visible.Contains(p) && (!top || c.depth < top->depth)) top = &c;
  }
  hot_ = top ? top->id : 0;
  lastControls_.clear();
  for (const Control& c : controls_) lastControls_.push_back(c.visible);
  const bool stillThere = std::any_of(controls_.begin(), controls_.end(), [&](const Control& c) { return c.id == active_; });
  if (!stillThere || !input_.ButtonHeld(PointerButton::Primary)) active_ = 0;
  releasePending_ = false;
  if (input_.ButtonDown(PointerButton::Primary) && top) {
    active_ = top->id;
    releasePending_ = !input_.ButtonHeld(PointerButton::Primary);
  }
  if (!focusSeen_) focus_ = 0;
  if (input_.ButtonDown(PointerButton::Primary)) focus_ = top && top->textField ? top->id : 0;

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

// ---- coordinates and interaction -------------------------------------------

Rect ImGuiGui::ToScreen(const Rect& r) const {
  const glm::vec2 o = clips_.back().origin;
  return Rect{r.x + o.x, r.y + o.y, r.w, r.h};
}

Rect ImGuiGui::Visible(const Rect& screen) const { return Intersect(screen, clips_.back().rect); }

glm::vec2 ImGuiGui::PointerGui() const { return ScreenToGui(input_.PointerPosition(), ScreenHeight()); }

uint64_t ImGuiGui::ControlId(int kind, const Rect& screen) {
  // Kind and place, not text: a button that relabels itself while held
  // ("Pause" / "Resume") stays the same control. Twins at the same place
  // are told apart by their order.
  uint64_t h = 1469598103934665603ull;
  auto mix = [&h](uint64_t v) {
    h ^= v;
    h *= 1099511628211ull;
  };
  mix(static_cast<uint64_t>(kind));
  for (float v : {screen.x, screen.y, screen.w, screen.h}) mix(static_cast<uint64_t>(std::llround(v * 4)));
  const int twin = idCounts_[h]++;
  mix(static_cast<uint64_t>(twin));
  return h;
}

bool ImGuiGui::ControlAt(glm::vec2 guiPoint) const {
  return std::any_of(lastControls_.begin(), lastControls_.end(), [&](const Rect& r) { return r.Contains(guiPoint); });
}

ImGuiGui::Interaction ImGuiGui::Interact(uint64_t id, const Rect& visible, bool textField) {
  Interaction r;
  r.inside = visible.Contains(PointerGui());
  r.hot = id == hot_ && r.inside;
  if (id == active_) {
    r.held = input_.ButtonHeld(PointerButton::Primary);
    r.released = input_.ButtonUp(PointerButton::Primary) || releasePending_;
  }
  r.active = r.held || r.released;
  controls_.push_back(Control{id, visible, depth_, textField});
  return r;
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

// ---- drawing ---------------------------------------------------------------

void ImGuiGui::Push(Item item) {
  item.depth = depth_;
  if (item.clip.w == 0 && item.clip.h == 0) item.clip = clips_.back().rect;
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

void ImGuiGui::Frame(const Rect& screen, Look look, float rounding) {
  Item fill;
  fill.prim = Prim::Fill;
  fill.rect = screen;
  fill.color = LookColor(look) * color_;
  fill.rounding = rounding;
  Push(fill);
  Item edge = fill;
  edge.prim = Prim::Outline;
  edge.color = glm::vec4(1, 1, 1, 0.14f) * color_;
  Push(edge);
}

void ImGuiGui::Content(const Rect& screen, const GuiContent& c, const GuiStyle& style) {
  const Rect box = Inset(screen, style.padding);
  const int font = FontFor(style);
  const float size = FontSize(style);

  glm::vec2 image(0.0f);
  unsigned gl = 0;
  if (const Texture* t = c.image ? renderer_.GetTexture(c.image) : nullptr; t && t->width > 0 && t->height > 0) {
    gl = renderer_.GlTextureName(c.image);
    // Shrunk to fit (the height only, when text shares the row), never grown.
    const float room = c.text.empty() ? std::min(box.w / t->width, box.h / t->height) : box.h / t->height;
    const float k = std::min(1.0f, room);
    image = glm::vec2(t->width, t->height) * k;
  }
  const float gap = image.x > 0 && !c.text.empty() ? kImageGap : 0;
  const float wrap = style.wordWrap ? std::max(1.0f, box.w - image.x - gap) : 0;
  const std::vector<std::string_view> lines = c.text.empty() ? std::vector<std::string_view>{}
                                                             : WrapLines(c.text, font, size, wrap);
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

  const glm::vec4 tint = contentColor_ * color_;
  if (gl) {
    Item img;
    img.prim = Prim::Image;
    img.rect = Rect{x, y + (blockH - image.y) * 0.5f, image.x, image.y};
    img.texture = gl;
    img.color = tint;
    Push(img);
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
    Push(std::move(t));
  }
}

void ImGuiGui::Offer(const Rect& visible, const GuiContent& c) {
  if (!c.tooltip.empty() && visible.Contains(PointerGui())) tooltip_ = std::string(c.tooltip);
}

// ---- controls --------------------------------------------------------------

void ImGuiGui::DoBox(const Rect& r, const GuiContent& c, const GuiStyle* style) {
  const GuiStyle& s = Pick(style, skin_.box);
  const Rect screen = ToScreen(r);
  if (s.background) Frame(screen, Look::Panel);
  Content(screen, c, s);
  Offer(Visible(screen), c);
}

void ImGuiGui::DoLabel(const Rect& r, const GuiContent& c, const GuiStyle* style) {
  const GuiStyle& s = Pick(style, skin_.label);
  const Rect screen = ToScreen(r);
  Content(screen, c, s);
  Offer(Visible(screen), c);
}

bool ImGuiGui::DoButton(const Rect& r, const GuiContent& c, const GuiStyle* style) {
  const GuiStyle& s = Pick(style, skin_.button);
  const Rect screen = ToScreen(r);
  const Rect visible = Visible(screen);
  const Interaction in = Interact(ControlId(1, screen), visible);
  if (s.background) Frame(screen, in.active && in.inside ? Look::Pressed : in.hot ? Look::Hover : Look::Button);
  Content(screen, c, s);
  Offer(visible, c);
  return in.released && in.inside;
}

bool ImGuiGui::DoRepeatButton(const Rect& r, const GuiContent& c, const GuiStyle* style) {
  const GuiStyle& s = Pick(style, skin_.button);
  const Rect screen = ToScreen(r);
  const Rect visible = Visible(screen);
  const Interaction in = Interact(ControlId(2, screen), visible);
  if (s.background) Frame(screen, in.active && in.inside ? Look::Pressed : in.hot ? Look::Hover : Look::Button);
  Content(screen, c, s);
  Offer(visible, c);
  return in.active && in.inside;
}

bool ImGuiGui::DoToggle(const Rect& r, bool value, const GuiContent& c, const GuiStyle* style) {
  const GuiStyle& s = Pick(style, skin_.toggle);
  const Rect screen = ToScreen(r);
  const Rect visible = Visible(screen);
  const Interaction in = Interact(ControlId(3, screen), visible);
  // The check box sits in the left padding, centred on the content's height.
  const float box = std::clamp(std::min(s.padding.left - 2, screen.h - 4), 8.0f, 14.0f);
  const Rect check{screen.x + std::max(0.0f, (s.padding.left - box) * 0.5f), screen.y + (screen.h - box) * 0.5f, box, box};
  if (s.background) Frame(check, in.active && in.inside ? Look::Pressed : in.hot ? Look::Hover : Look::Button, 2);
  if (value) {
    Item tick;
    tick.prim = Prim::Check;
    tick.rect = check;
    tick.color = LookColor(Look::Check) * color_;
    Push(tick);
  }
  Content(screen, c, s);
  Offer(visible, c);
  if (in.released && in.inside) {
    changed_ = true;
    return !value;
  }
  return value;
}

float ImGuiGui::DoSlider(const Rect& r, float value, float min, float max, bool vertical) {
  const Rect screen = ToScreen(r);
  const Rect visible = Visible(screen);
  const Interaction in = Interact(ControlId(vertical ? 8 : 4, screen), visible);
  const float lo = std::min(min, max), hi = std::max(min, max);
  const float length = vertical ? screen.h : screen.w;
  const float thumb = std::min(12.0f, length);
  const float given = std::isnan(value) ? lo : std::clamp(value, lo, hi);
  float v = given;
  if (in.active && hi > lo) {
    const float travel = std::max(1.0f, length - thumb);
    const float along = vertical ? PointerGui().y - screen.y : PointerGui().x - screen.x;
    const float t = std::clamp((along - thumb * 0.5f) / travel, 0.0f, 1.0f);
    // `min` is the left (top) end even when it is the larger number.
    v = min + (max - min) * t;
  }
  if (v != given) changed_ = true;
  const float t = max != min ? (v - min) / (max - min) : 0.0f;
  if (vertical) {
    Frame(Rect{screen.x + screen.w * 0.5f - 3, screen.y, 6, screen.h}, Look::Track, 3);
    Frame(Rect{screen.x + 1, screen.y + (screen.h - thumb) * t, std::max(0.0f, screen.w - 2), thumb},
          in.active ? Look::Pressed : in.hot ? Look::Hover : Look::Thumb, 3);
  } else {
    Frame(Rect{screen.x, screen.y + screen.h * 0.5f - 3, screen.w, 6}, Look::Track, 3);
    Frame(Rect{screen.x + (screen.w - thumb) * t, screen.y + 1, thumb, std::max(0.0f, screen.h - 2)},
          in.active ? Look::Pressed : in.hot ? Look::Hover : Look::Thumb, 3);
  }
  return v;
}

std::string ImGuiGui::DoTextField(const Rect& r, std::string_view text, int maxLength, const GuiStyle* style) {
  const GuiStyle& s = Pick(style, skin_.textField);
  const Rect screen = ToScreen(r);
  const Rect visible = Visible(screen);
  const uint64_t id = ControlId(7, screen);
  const Interaction in = Interact(id, visible, true);
  std::string out(text);
  const bool focused = id == focus_;
  if (focused) {
    focusSeen_ = true;
    bool enter = false;
    out = ApplyTypedText(text, input_.TypedText(), maxLength, &enter);
    if (enter || input_.KeyDown(Key::Escape)) focus_ = 0;
    if (out != text) changed_ = true;
  }
  if (s.background) Frame(screen, focused ? Look::Track : in.hot ? Look::Hover : Look::Panel);
  Content(screen, GuiContent(out), s);
  if (focused && std::fmod(Now(), 1.0) < 0.6) {
    // The caret after the last character (single-line fields, left-aligned
    // or not).
    const Rect box = Inset(screen, s.padding);
    const float size = FontSize(s);
    const float w = TextSize(out, FontFor(s), size, 0).x;
    const int col = Column(s.alignment), row = Row(s.alignment);
    Item caret;
    caret.prim = Prim::Fill;
    caret.rect = Rect{std::round(box.x + (box.w - w) * 0.5f * static_cast<float>(col) + w + 1),
                      box.y + (box.h - size) * 0.5f * static_cast<float>(row), 1.5f, size};
    caret.color = s.textColor * contentColor_ * color_;
    Push(caret);
  }
  return out;
}

void ImGuiGui::DoDrawSprite(const Rect& r, const SpriteImage& sprite) {
  const Texture* t = renderer_.GetTexture(sprite.texture);
  if (!t) return;
  const std::vector<SpriteVertex> shape = SpriteShape(ToScreen(r), sprite);
  if (shape.size() < 3) return;
  Item fan;
  fan.prim = Prim::Fan;
  fan.texture = renderer_.GlTextureName(sprite.texture);
  fan.color = color_ * contentColor_;
  for (const SpriteVertex& v : shape) {
    // Texture rows are stored bottom to top: v = 1 is the picture's top.
    const float u = sprite.uv.x + v.uv.x * sprite.uv.w;
    const float w = 1 - (sprite.uv.y + v.uv.y * sprite.uv.h);
    fan.fan.emplace_back(v.position.x, v.position.y, u, w);
  }
  Push(std::move(fan));
}

void ImGuiGui::DoDrawTexture(const Rect& r, TextureId texture, ScaleMode mode, bool alphaBlend) {
  const Texture* t = renderer_.GetTexture(texture);
  if (!t || t->width <= 0 || t->height <= 0 || r.w <= 0 || r.h <= 0) return;
  Rect screen = ToScreen(r);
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
  img.color = color_ * contentColor_;
  Push(img);
}

// ---- groups and scroll views -----------------------------------------------

void ImGuiGui::BeginGroup(const Rect& r) {
  const Rect screen = ToScreen(r);
  clips_.push_back(Clip{glm::vec2(screen.x, screen.y), Visible(screen), false, {}});
}

void ImGuiGui::EndGroup() {
  // An End without its Begin, or of the other kind, is ignored rather than
  // unbalancing the enclosing groups.
  if (clips_.size() < 2 || clips_.back().scroll) return;
  clips_.pop_back();
}

glm::vec2 ImGuiGui::BeginScrollView(const Rect& view, glm::vec2 scroll, const Rect& content) {
  const Rect screen = ToScreen(view);
  const Rect visible = Visible(screen);
  const glm::vec2 maxScroll(std::max(0.0f, content.w - view.w), std::max(0.0f, content.h - view.h));
  glm::vec2 s = glm::clamp(scroll, glm::vec2(0.0f), maxScroll);
  if (!scrollTaken_ && visible.Contains(PointerGui()) && input_.Scroll() != glm::vec2(0.0f)) {
    // Wheel up (+y) shows what is above: the scroll position falls.
    s = glm::clamp(s + glm::vec2(input_.Scroll().x, -input_.Scroll().y) * kScrollStep, glm::vec2(0.0f), maxScroll);
    scrollTaken_ = true;
  }

  std::vector<Item> bars;
  auto bar = [&](bool vertical) {
    const float length = vertical ? screen.h : screen.w;
    const float extent = vertical ? content.h : content.w;
    const Rect track = vertical ? Rect{screen.x + screen.w - kBarWidth, screen.y, kBarWidth, screen.h}
                                : Rect{screen.x, screen.y + screen.h - kBarWidth, screen.w, kBarWidth};
    const Interaction in = Interact(ControlId(vertical ? 5 : 6, track), Visible(track));
    const float thumb = std::clamp(length * length / extent, std::min(20.0f, length), length);
    float& pos = vertical ? s.y : s.x;
    const float range = vertical ? maxScroll.y : maxScroll.x;
    if (in.active && length > thumb) {
      const float pointer = vertical ? PointerGui().y - track.y : PointerGui().x - track.x;
      pos = std::clamp((pointer - thumb * 0.5f) / (length - thumb), 0.0f, 1.0f) * range;
    }
    const float at = range > 0 ? pos / range * (length - thumb) : 0;
    Item t;
    t.prim = Prim::Fill;
    t.depth = depth_;
    t.clip = Visible(track);
    t.rect = track;
    t.color = LookColor(Look::Track) * color_;
    t.rounding = kBarWidth * 0.5f;
    bars.push_back(t);
    t.rect = vertical ? Rect{track.x + 2, track.y + at, kBarWidth - 4, thumb} : Rect{track.x + at, track.y + 2, thumb, kBarWidth - 4};
    t.color = LookColor(in.active ? Look::Pressed : in.hot ? Look::Hover : Look::Thumb) * color_;
    t.rounding = (kBarWidth - 4) * 0.5f;
    bars.push_back(t);
  };
  if (maxScroll.y > 0) bar(true);
  if (maxScroll.x > 0) bar(false);

  clips_.push_back(Clip{glm::vec2(screen.x + content.x, screen.y + content.y) - s, visible, true, std::move(bars)});
  return s;
}

void ImGuiGui::EndScrollView() {
  if (clips_.size() < 2 || !clips_.back().scroll) return;
  for (Item& b : clips_.back().bars) items_.push_back(std::move(b));
  clips_.pop_back();
}

}  // namespace rd
