/*
 * Finds styles by name in a skin, edits text fields as UTF-8, and turns sprites and bordered boxes
 * into geometry. The text helpers count code points, not bytes, so a length limit never splits a
 * character. The two shape functions return vertices or quads with texture coordinates whose v
 * grows downwards like the screen's y, and return an empty list when there is nothing to show. No
 * state is kept between calls.
 */
#include "platform/gui/gui.h"

#include <algorithm>
#include <cmath>

namespace rd {
namespace {

// Folds only ASCII letters, independent of locale; other bytes must match exactly.
bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// UTF-8 bytes after the first of a character have the form 10xxxxxx, so counting the others counts
// code points.
bool Continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

constexpr float kPi = 3.14159265358979f;

}  // namespace

const GuiStyle* GuiSkin::Find(std::string_view name) const { return const_cast<GuiSkin*>(this)->Find(name); }

// Built-in names are tested first, so a custom style called "Button" is never reached.
GuiStyle* GuiSkin::Find(std::string_view name) {
  if (SameName(name, "box")) return &box;
  if (SameName(name, "label")) return &label;
  if (SameName(name, "button")) return &button;
  if (SameName(name, "toggle")) return &toggle;
  if (SameName(name, "slider")) return &slider;
  if (SameName(name, "textField")) return &textField;
  for (GuiStyle& s : custom)
    if (SameName(name, s.name)) return &s;
  return nullptr;
}

const GuiStyle& GuiSkin::Get(std::string_view name) const {
  const GuiStyle* s = Find(name);
  // An unknown name draws as a label, so callers need no null check.
  return s ? *s : label;
}

std::string TruncateCodePoints(std::string_view text, int maxCodePoints) {
  if (maxCodePoints <= 0) return std::string(text);
  int count = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (Continuation(text[i])) continue;
    // Cuts at the first byte of the character after the limit: "aéb" with limit 2 stops at the b
    // and keeps three bytes. A limit of 0 or less means no limit.
    if (count++ == maxCodePoints) return std::string(text.substr(0, i));
  }
  return std::string(text);
}

// Applies typed characters in order, so with limit 3, "abc" and a backspace followed by "d" give
// "abd". `enter` is only ever set to true; the caller must clear it first.
std::string ApplyTypedText(std::string_view text, std::string_view typed, int maxCodePoints, bool* enter) {
  std::string out = TruncateCodePoints(text, maxCodePoints);
  auto count = [](std::string_view s) {
    return static_cast<int>(std::count_if(s.begin(), s.end(), [](char c) { return !Continuation(c); }));
  };
  int length = count(out);
  for (size_t i = 0; i < typed.size();) {
    size_t n = 1;  // bytes of this code point
    while (i + n < typed.size() && Continuation(typed[i + n])) ++n;
    const std::string_view cp = typed.substr(i, n);
    i += n;
    const unsigned char c = static_cast<unsigned char>(cp[0]);
    if (c == '\b') {
      while (!out.empty() && Continuation(out.back())) out.pop_back();
      // The loop above dropped the trailing bytes; this removes the character's first byte.
      if (!out.empty()) {
        out.pop_back();
        --length;
      }
    } else if (c == '\n' || c == '\r') {
      if (enter) *enter = true;
    } else if (c >= 0x20 && c != 0x7F && (maxCodePoints <= 0 || length < maxCodePoints)) {
      // A character past the limit is refused; the text before it stays.
      out += cp;
      ++length;
    }
  }
  return out;
}

std::vector<SpriteVertex> SpriteShape(const Rect& r, const SpriteImage& sprite) {
  std::vector<SpriteVertex> out;
  // NaN passes through clamp unchanged, so it is turned into an empty fill first.
  const float a = std::isnan(sprite.amount) ? 0.0f : std::clamp(sprite.amount, 0.0f, 1.0f);
  if (r.w <= 0 || r.h <= 0 || (sprite.fill != FillMethod::None && a <= 0)) return out;
  auto quad = [&](float u0, float v0, float u1, float v1) {
    for (glm::vec2 uv : {glm::vec2(u0, v0), glm::vec2(u1, v0), glm::vec2(u1, v1), glm::vec2(u0, v1)})
      out.push_back({glm::vec2(r.x + uv.x * r.w, r.y + uv.y * r.h), uv});
  };
  switch (sprite.fill) {
    case FillMethod::None: quad(0, 0, 1, 1); break;
    case FillMethod::Horizontal: sprite.reverse ? quad(1 - a, 0, 1, 1) : quad(0, 0, a, 1); break;
    // Since v grows downwards, the normal fill rises from the bottom edge and the reversed one
    // hangs from the top.
    case FillMethod::Vertical: sprite.reverse ? quad(0, 0, 1, a) : quad(0, 1 - a, 1, 1); break;
    case FillMethod::Radial360: {
      const glm::vec2 c(r.x + r.w * 0.5f, r.y + r.h * 0.5f);
      const float hw = r.w * 0.5f, hh = r.h * 0.5f;
      const float side = sprite.reverse ? -1.0f : 1.0f;
      auto at = [&](float angle) {
        // Angle 0 points up (GUI y grows down); positive turns clockwise.
        const glm::vec2 d(side * std::sin(angle), -std::cos(angle));
        // Distance along the ray to the side edges, and below to the top or bottom; the nearer hit
        // lies on the rim. The huge value stands in when the ray runs parallel to an edge.
        const float tx = std::abs(d.x) > 1e-6f ? hw / std::abs(d.x) : 1e30f;
        const float ty = std::abs(d.y) > 1e-6f ? hh / std::abs(d.y) : 1e30f;
        const glm::vec2 p = c + d * std::min(tx, ty);
        out.push_back({p, glm::vec2((p.x - r.x) / r.w, (p.y - r.y) / r.h)});
      };
      out.push_back({c, glm::vec2(0.5f)});
      const float end = a * 2 * kPi;
      // Angle from straight up to the top right corner, 45 degrees for a square; the other three
      // follow by symmetry.
      const float corner = std::atan2(hw, hh);
      at(0);
      // Corners the sweep has passed become points, or the outline would cut across them. A square
      // at 0.25 gives centre, top middle, top right corner, right middle.
      for (float k : {corner, kPi - corner, kPi + corner, 2 * kPi - corner})
        if (k < end) at(k);
      at(end);
      break;
    }
  }
  return out;
}

std::vector<SliceQuad> NineSlice(const Rect& r, glm::vec2 textureSize, const RectOffset& border) {
  std::vector<SliceQuad> out;
  if (r.w <= 0 || r.h <= 0 || textureSize.x <= 0 || textureSize.y <= 0) return out;
  // Borders larger than the picture would show texture outside it.
  auto clampPair = [](float a, float b, float size) {
    a = std::clamp(a, 0.0f, size);
    b = std::clamp(b, 0.0f, size - a);
    return glm::vec2(a, b);
  };
  const glm::vec2 tx = clampPair(border.left, border.right, textureSize.x);
  const glm::vec2 ty = clampPair(border.top, border.bottom, textureSize.y);
  // On screen, a pair of borders wider than the rectangle shrinks so the two meet.
  auto fit = [](glm::vec2 pair, float length) {
    const float sum = pair.x + pair.y;
    // Both borders shrink by the same factor: 10 and 30 across a width of 20 become 5 and 15.
    return sum > length ? pair * (length / sum) : pair;
  };
  const glm::vec2 sx = fit(tx, r.w), sy = fit(ty, r.h);
  const float xs[4] = {r.x, r.x + sx.x, r.x + r.w - sx.y, r.x + r.w};
  const float ys[4] = {r.y, r.y + sy.x, r.y + r.h - sy.y, r.y + r.h};
  // Texture cuts use the unshrunk borders, so a squeezed border still shows its whole strip of the
  // picture.
  const float us[4] = {0, tx.x / textureSize.x, 1 - tx.y / textureSize.x, 1};
  const float vs[4] = {0, ty.x / textureSize.y, 1 - ty.y / textureSize.y, 1};
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) {
      const Rect q{xs[i], ys[j], xs[i + 1] - xs[i], ys[j + 1] - ys[j]};
      // Without borders only the middle slice remains; where borders meet, the middle one drops
      // out.
      if (q.w <= 0 || q.h <= 0) continue;
      out.push_back({q, Rect{us[i], vs[j], us[i + 1] - us[i], vs[j + 1] - vs[j]}});
    }
  return out;
}

}  // namespace rd
