// The icon painters' shapes: signed distance fields in tile units, unioned
// by taking the minimum and anti-aliased by Coverage, so that the painters
// need no drawing library. Shared by perk_icons.cpp and unit_icons.cpp; it
// owns no pictures and writes no files, and it must stay free of anything
// that varies between runs (no clocks, no random draws), since a rerun of
// the painters has to rewrite every icon byte for byte.
#pragma once

#include <algorithm>
#include <cmath>

namespace icons {

struct Rgb {
  float r, g, b;
};

// Shapes in tile units: x right, y up, the tile spanning [-1, 1].
enum class Kind { Circle, Ring, Box, RoundBox, Segment, Triangle };

struct Shape {
  Kind kind;
  float a, b, c, d, e, f;
};

inline Shape Circle(float x, float y, float r) { return {Kind::Circle, x, y, r, 0, 0, 0}; }
inline Shape Ring(float x, float y, float r, float w) { return {Kind::Ring, x, y, r, w, 0, 0}; }
inline Shape Box(float x0, float y0, float x1, float y1) { return {Kind::Box, x0, y0, x1, y1, 0, 0}; }
// A box whose corners are rounded by r, staying inside [x0, x1] x [y0, y1].
inline Shape RoundBox(float x0, float y0, float x1, float y1, float r) { return {Kind::RoundBox, x0, y0, x1, y1, r, 0}; }
inline Shape Seg(float x0, float y0, float x1, float y1, float w) { return {Kind::Segment, x0, y0, x1, y1, w, 0}; }
inline Shape Tri(float x0, float y0, float x1, float y1, float x2, float y2) {
  return {Kind::Triangle, x0, y0, x1, y1, x2, y2};
}

inline float SegmentDistance(float px, float py, float ax, float ay, float bx, float by) {
  const float dx = bx - ax, dy = by - ay;
  const float len2 = dx * dx + dy * dy;
  const float t = len2 > 0 ? std::clamp(((px - ax) * dx + (py - ay) * dy) / len2, 0.0f, 1.0f) : 0.0f;
  return std::hypot(px - ax - t * dx, py - ay - t * dy);
}

// Signed distance: negative inside.
inline float Distance(const Shape& s, float x, float y) {
  switch (s.kind) {
    case Kind::Circle: return std::hypot(x - s.a, y - s.b) - s.c;
    case Kind::Ring: return std::fabs(std::hypot(x - s.a, y - s.b) - s.c) - s.d * 0.5f;
    case Kind::Box: {
      const float cx = (s.a + s.c) * 0.5f, cy = (s.b + s.d) * 0.5f;
      const float hx = std::fabs(s.c - s.a) * 0.5f, hy = std::fabs(s.d - s.b) * 0.5f;
      const float qx = std::fabs(x - cx) - hx, qy = std::fabs(y - cy) - hy;
      return std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f)) + std::min(std::max(qx, qy), 0.0f);
    }
    case Kind::RoundBox: {
      const float r = s.e;
      const Shape inner = Box(std::min(s.a, s.c) + r, std::min(s.b, s.d) + r, std::max(s.a, s.c) - r,
                              std::max(s.b, s.d) - r);
      return Distance(inner, x, y) - r;
    }
    case Kind::Segment: return SegmentDistance(x, y, s.a, s.b, s.c, s.d) - s.e * 0.5f;
    case Kind::Triangle: {
      const float d = std::min({SegmentDistance(x, y, s.a, s.b, s.c, s.d), SegmentDistance(x, y, s.c, s.d, s.e, s.f),
                                SegmentDistance(x, y, s.e, s.f, s.a, s.b)});
      // Inside when the point is on the same side of all three edges.
      const auto side = [&](float ax, float ay, float bx, float by) {
        return (bx - ax) * (y - ay) - (by - ay) * (x - ax);
      };
      const float e0 = side(s.a, s.b, s.c, s.d), e1 = side(s.c, s.d, s.e, s.f), e2 = side(s.e, s.f, s.a, s.b);
      const bool inside = (e0 >= 0 && e1 >= 0 && e2 >= 0) || (e0 <= 0 && e1 <= 0 && e2 <= 0);
      return inside ? -d : d;
    }
  }
  return 1;
}

// How much of a pixel `pixel` tile units wide a shape at signed distance d
// covers.
inline float Coverage(float d, float pixel) { return std::clamp(0.5f - d / pixel, 0.0f, 1.0f); }

}  // namespace icons
