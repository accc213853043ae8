// Paints the interface skin's pictures (content/ui/skin/*.png), which
// content/ui/skin.json names as 9-slice frames, and the software cursor's
// pictures (content/ui/cursor/*.png). Frames are rounded boxes with a rim
// lit from the top left, so a raised frame reads raised and a pressed one
// sunk; the look is a dark translucent panel for boxes and warm stone with
// a brass rim for buttons. Shapes are signed distances in pixels, so edges
// are anti-aliased without a drawing library; the encoder is stb's
// (libstb-dev). Deterministic: running it twice leaves git nothing to commit.
//
//   gui_skin SKIN_DIR CURSOR_DIR   writes every picture
//   gui_skin --list                prints the pictures' file names
//
// The border each frame needs (its rim, unstretched) is in skin.json; a
// picture redrawn with a wider rim must change it there too.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <stb_image_write.h>

namespace {

struct Rgba {
  float r = 0, g = 0, b = 0, a = 0;
};

Rgba Mix(Rgba x, Rgba y, float t) {
  return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
}
Rgba Shade(Rgba c, float k) { return {std::min(1.0f, c.r * k), std::min(1.0f, c.g * k), std::min(1.0f, c.b * k), c.a}; }

// A picture being painted, straight (not premultiplied) alpha, y down.
struct Canvas {
  int w, h;
  std::vector<Rgba> px;
  Canvas(int width, int height) : w(width), h(height), px(static_cast<size_t>(width) * height) {}

  // Paints `c` over the picture with `cover` (0..1) per pixel.
  void Over(int x, int y, Rgba c, float cover) {
    const float a = c.a * std::clamp(cover, 0.0f, 1.0f);
    if (a <= 0) return;
    Rgba& d = px[static_cast<size_t>(y) * w + x];
    const float out = a + d.a * (1 - a);
    if (out <= 0) return;
    d.r = (c.r * a + d.r * d.a * (1 - a)) / out;
    d.g = (c.g * a + d.g * d.a * (1 - a)) / out;
    d.b = (c.b * a + d.b * d.a * (1 - a)) / out;
    d.a = out;
  }
  // For each pixel centre, `paint` returns the colour and its cover.
  void Each(const std::function<void(float x, float y, Rgba& c, float& cover)>& paint) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        Rgba c;
        float cover = 0;
        paint(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f, c, cover);
        Over(x, y, c, cover);
      }
  }
  std::vector<uint8_t> Bytes() const {
    std::vector<uint8_t> out;
    out.reserve(px.size() * 4);
    for (const Rgba& p : px)
      for (float v : {p.r, p.g, p.b, p.a}) out.push_back(static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)));
    return out;
  }
};

// Pixels inside for a signed distance: a one-pixel ramp at the edge.
float Cover(float d) { return std::clamp(0.5f - d, 0.0f, 1.0f); }

// Signed distance to a rounded box from (x0, y0) to (x1, y1), radius r.
float RoundBox(float x, float y, float x0, float y0, float x1, float y1, float r) {
  const float cx = (x0 + x1) * 0.5f, cy = (y0 + y1) * 0.5f;
  const float qx = std::fabs(x - cx) - ((x1 - x0) * 0.5f - r), qy = std::fabs(y - cy) - ((y1 - y0) * 0.5f - r);
  return std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f)) + std::min(std::max(qx, qy), 0.0f) - r;
}

float Segment(float x, float y, float ax, float ay, float bx, float by) {
  const float dx = bx - ax, dy = by - ay;
  const float t = std::clamp(((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
  return std::hypot(x - ax - t * dx, y - ay - t * dy);
}

// How much a point of a box's rim faces the light (top left): 1 on the top
// and left edges, -1 on the bottom and right ones, from the box's outward
// direction at that point.
float Facing(float x, float y, float x0, float y0, float x1, float y1, float r) {
  const float e = 0.25f;
  const float gx = RoundBox(x + e, y, x0, y0, x1, y1, r) - RoundBox(x - e, y, x0, y0, x1, y1, r);
  const float gy = RoundBox(x, y + e, x0, y0, x1, y1, r) - RoundBox(x, y - e, x0, y0, x1, y1, r);
  const float len = std::hypot(gx, gy);
  if (len <= 0) return 0;
  return std::clamp((-gx - gy) / (len * 1.41421356f), -1.0f, 1.0f);
}

// A small fixed grain for stone: a hash of the pixel, no random source.
float Grain(float x, float y) {
  uint32_t h = static_cast<uint32_t>(x * 7.0f) * 73856093u ^ static_cast<uint32_t>(y * 7.0f) * 19349663u;
  h ^= h >> 13;
  h *= 0x5bd1e995u;
  h ^= h >> 15;
  return static_cast<float>(h & 0xFFFF) / 65535.0f - 0.5f;
}

struct Frame {
  Rgba top, bottom;      // the fill's gradient
  Rgba rim;              // the bevel's colour where it faces the light
  Rgba shadow;           // where it faces away
  Rgba edge;             // the one-pixel outline
  float radius = 5;
  float rimWidth = 2;    // pixels inside the outline
  bool sunk = false;     // lit from the bottom right: pressed
  float grain = 0;       // stone texture strength
};

Canvas PaintFrame(int w, int h, const Frame& f) {
  Canvas c(w, h);
  const float x0 = 0, y0 = 0, x1 = static_cast<float>(w), y1 = static_cast<float>(h);
  c.Each([&](float x, float y, Rgba& out, float& cover) {
    const float d = RoundBox(x, y, x0, y0, x1, y1, f.radius);
    cover = Cover(d);
    if (cover <= 0) return;
    const float t = (y - y0) / (y1 - y0);
    Rgba fill = Mix(f.top, f.bottom, t);
    if (f.grain > 0) fill = Shade(fill, 1 + f.grain * Grain(x, y));
    float face = Facing(x, y, x0, y0, x1, y1, f.radius);
    if (f.sunk) face = -face;
    const Rgba bevel = Mix(f.shadow, f.rim, face * 0.5f + 0.5f);
    // Inside out: fill, then the bevel band, then the outline at the edge.
    const float inBevel = Cover(d + 1 + f.rimWidth);
    out = Mix(bevel, fill, inBevel);
    const float inEdge = Cover(d + 1);
    out = Mix(f.edge, out, inEdge);
  });
  return c;
}

Canvas Panel() {
  Frame f;
  f.top = {0.09f, 0.10f, 0.13f, 0.86f};
  f.bottom = {0.05f, 0.06f, 0.08f, 0.86f};
  f.rim = {0.78f, 0.80f, 0.84f, 0.95f};
  f.shadow = {0.30f, 0.32f, 0.36f, 0.95f};
  f.edge = {0.01f, 0.01f, 0.02f, 0.95f};
  f.radius = 6;
  f.rimWidth = 2;
  return PaintFrame(32, 32, f);
}

Canvas Tooltip() {
  Frame f;
  f.top = {0.16f, 0.13f, 0.09f, 0.94f};
  f.bottom = {0.11f, 0.09f, 0.06f, 0.94f};
  f.rim = {0.86f, 0.70f, 0.38f, 1.0f};
  f.shadow = {0.55f, 0.42f, 0.20f, 1.0f};
  f.edge = {0.03f, 0.02f, 0.01f, 0.95f};
  f.radius = 4;
  f.rimWidth = 1;
  return PaintFrame(24, 24, f);
}

// Warm stone in a brass rim; hover lifts it, pressed sinks and darkens it.
Canvas Button(int state) {
  Frame f;
  const float lift = state == 1 ? 1.18f : state == 2 ? 0.78f : 1.0f;
  f.top = Shade({0.40f, 0.34f, 0.26f, 1.0f}, lift);
  f.bottom = Shade({0.27f, 0.22f, 0.16f, 1.0f}, lift);
  if (state == 2) std::swap(f.top, f.bottom);
  f.rim = Shade({0.93f, 0.76f, 0.40f, 1.0f}, state == 1 ? 1.08f : 1.0f);
  f.shadow = Shade({0.48f, 0.34f, 0.14f, 1.0f}, lift);
  f.edge = {0.10f, 0.07f, 0.04f, 1.0f};
  f.radius = 5;
  f.rimWidth = 2;
  f.sunk = state == 2;
  f.grain = 0.10f;
  return PaintFrame(32, 32, f);
}

// A sunk groove for sliders and text fields.
Canvas Groove(int w, int h, float radius) {
  Frame f;
  f.top = {0.03f, 0.03f, 0.04f, 0.92f};
  f.bottom = {0.08f, 0.08f, 0.10f, 0.92f};
  f.rim = {0.80f, 0.66f, 0.38f, 1.0f};
  f.shadow = {0.20f, 0.15f, 0.08f, 1.0f};
  f.edge = {0.02f, 0.02f, 0.02f, 1.0f};
  f.radius = radius;
  f.rimWidth = 1;
  f.sunk = true;
  return PaintFrame(w, h, f);
}

Canvas Thumb() {
  Frame f;
  f.top = {0.95f, 0.80f, 0.46f, 1.0f};
  f.bottom = {0.62f, 0.46f, 0.20f, 1.0f};
  f.rim = {1.0f, 0.93f, 0.70f, 1.0f};
  f.shadow = {0.40f, 0.28f, 0.10f, 1.0f};
  f.edge = {0.12f, 0.08f, 0.03f, 1.0f};
  f.radius = 3;
  f.rimWidth = 1;
  return PaintFrame(12, 24, f);
}

// The toggle's mark: a cream tick with a dark outline, so it reads on the
// box and on any ground.
Canvas Check() {
  Canvas c(16, 16);
  const float ax = 3.5f, ay = 8.5f, bx = 6.8f, by = 12.0f, ex = 12.8f, ey = 4.0f;
  c.Each([&](float x, float y, Rgba& out, float& cover) {
    const float d = std::min(Segment(x, y, ax, ay, bx, by), Segment(x, y, bx, by, ex, ey));
    cover = Cover(d - 2.4f);
    out = Mix({0.08f, 0.06f, 0.03f, 1}, {1.0f, 0.95f, 0.78f, 1}, Cover(d - 1.3f));
  });
  return c;
}

// ---- cursors, 32 x 32, the pointer at their centre ----

// An arrow, white with a black outline, its tip at the picture's centre:
// the level's software cursor puts the pointer at the middle of every
// picture, so the tip must be there for a click to land where it points.
Canvas PointerArrow() {
  Canvas c(32, 32);
  const float pts[][2] = {{16, 16},       {16, 28.8f},    {19.5f, 25.9f}, {22.1f, 31.0f},
                          {24.4f, 29.8f}, {21.8f, 25.0f}, {26.2f, 25.0f}};
  const int n = 7;
  c.Each([&](float x, float y, Rgba& out, float& cover) {
    float d = 1e9f;
    bool inside = false;
    for (int i = 0, j = n - 1; i < n; j = i++) {
      d = std::min(d, Segment(x, y, pts[j][0], pts[j][1], pts[i][0], pts[i][1]));
      if ((pts[i][1] > y) != (pts[j][1] > y) &&
          x < (pts[j][0] - pts[i][0]) * (y - pts[i][1]) / (pts[j][1] - pts[i][1]) + pts[i][0])
        inside = !inside;
    }
    const float sd = inside ? -d : d;
    cover = Cover(sd - 0.9f);
    out = Mix({0, 0, 0, 1}, {1, 1, 1, 1}, Cover(sd + 0.3f));
  });
  return c;
}

// A red ring with four ticks and a dot: aim at a foe.
Canvas HostileCrosshair() {
  Canvas c(32, 32);
  c.Each([&](float x, float y, Rgba& out, float& cover) {
    const float cx = 16, cy = 16;
    const float ring = std::fabs(std::hypot(x - cx, y - cy) - 10) - 1.4f;
    float ticks = 1e9f;
    ticks = std::min(ticks, Segment(x, y, cx, 1.5f, cx, 8));
    ticks = std::min(ticks, Segment(x, y, cx, 24, cx, 30.5f));
    ticks = std::min(ticks, Segment(x, y, 1.5f, cy, 8, cy));
    ticks = std::min(ticks, Segment(x, y, 24, cy, 30.5f, cy));
    const float dot = std::hypot(x - cx, y - cy) - 1.8f;
    const float d = std::min({ring, ticks - 1.3f, dot});
    cover = Cover(d - 1.2f);  // a dark outline around the red
    out = Mix({0.15f, 0.0f, 0.0f, 1}, {1.0f, 0.18f, 0.12f, 1}, Cover(d));
  });
  return c;
}

// A green shield with a light rim: a friendly target.
Canvas FriendlyShield() {
  Canvas c(32, 32);
  c.Each([&](float x, float y, Rgba& out, float& cover) {
    // The shield: a rounded top box meeting a point at the bottom.
    const float top = RoundBox(x, y, 5, 3, 27, 18, 4);
    const float wedge = [&] {
      // Distance to the triangle (5, 6) (27, 6) (16, 30), negative inside;
      // its top lies deep in the box, so the two meet without a seam.
      const float e = std::min({Segment(x, y, 5, 6, 27, 6), Segment(x, y, 27, 6, 16, 30), Segment(x, y, 16, 30, 5, 6)});
      const bool in = y >= 6 && std::fabs(x - 16) <= 11 * (30 - y) / 24;
      return in ? -e : e;
    }();
    const float d = std::min(top, wedge);
    cover = Cover(d - 0.8f);
    const Rgba rim{0.80f, 1.0f, 0.80f, 1}, fill{0.16f, 0.72f, 0.30f, 1}, edge{0.02f, 0.16f, 0.05f, 1};
    out = Mix(edge, Mix(rim, Shade(fill, 1.15f - 0.3f * (y / 32)), Cover(d + 2.6f)), Cover(d + 0.6f));
    // A light bar down the middle, like a boss.
    const float bar = Segment(x, y, 16, 7, 16, 23) - 1.3f;
    out = Mix(out, rim, Cover(bar) * Cover(d + 3));
  });
  return c;
}

struct Picture {
  const char* file;  // under the skin or cursor folder
  bool cursor;
  Canvas (*paint)();
};

Canvas ButtonNormal() { return Button(0); }
Canvas ButtonHover() { return Button(1); }
Canvas ButtonPressed() { return Button(2); }
Canvas SliderTrack() { return Groove(16, 6, 3); }
Canvas Field() { return Groove(24, 24, 4); }
Canvas ToggleBox() { return Groove(16, 16, 3); }

const Picture kPictures[] = {
    {"Panel.png", false, Panel},           {"Tooltip.png", false, Tooltip},
    {"Button.png", false, ButtonNormal},   {"ButtonHover.png", false, ButtonHover},
    {"ButtonPressed.png", false, ButtonPressed}, {"SliderTrack.png", false, SliderTrack},
    {"SliderThumb.png", false, Thumb},     {"Field.png", false, Field},
    {"Toggle.png", false, ToggleBox},      {"Check.png", false, Check},
    {"Pointer.png", true, PointerArrow},   {"Hostile.png", true, HostileCrosshair},
    {"Friendly.png", true, FriendlyShield},
};

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::string(argv[1]) == "--list") {
    for (const Picture& p : kPictures) std::printf("%s/%s\n", p.cursor ? "cursor" : "skin", p.file);
    return 0;
  }
  if (argc != 3) {
    std::fprintf(stderr, "usage: gui_skin SKIN_DIR CURSOR_DIR | --list\n");
    return 2;
  }
  // The strongest deflate setting: written once and shipped.
  stbi_write_png_compression_level = 9;
  for (const Picture& p : kPictures) {
    const Canvas c = p.paint();
    const std::vector<uint8_t> bytes = c.Bytes();
    const std::string file = std::string(p.cursor ? argv[2] : argv[1]) + "/" + p.file;
    if (!stbi_write_png(file.c_str(), c.w, c.h, 4, bytes.data(), c.w * 4)) {
      std::fprintf(stderr, "gui_skin: could not write %s\n", file.c_str());
      return 1;
    }
  }
  return 0;
}
