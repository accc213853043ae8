// A trail behind a moving object (a missile's smoke, a shot's streak): the
// object's past world positions over the last `time` game seconds, drawn as
// camera-facing segments (Renderer::DrawLine) on the object's layer from the
// object back to the oldest point. Towards the tail each segment narrows from
// `width` to `endWidth` and blends from `color` to `endColor` by the age of
// the point, so by default the trail thins and fades out.
//
// Points are recorded in OnLateFrame, after the step's movement, whenever the
// object has moved at least minVertexDistance from the newest point, and are
// dropped once older than `time`; so the trail's length is bounded by how far
// the object travels in `time` seconds. Ages are game time (Time::time), so a
// paused trail holds still. A pooled shot that is taken out again starts a
// fresh trail: points are cleared whenever the component becomes active.
// Engine::RenderPass calls Draw once per rendered frame.
#pragma once

#include <cstddef>
#include <vector>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "platform/core/component.h"
#include "platform/render/render.h"

namespace rd {

class TrailRenderer final : public Component {
  RD_COMPONENT(TrailRenderer)
 public:
  struct Point {
    glm::vec3 position{0};  // world units
    double born = 0;        // game time it was recorded
  };
  // The recorded points, oldest first: a ring that only grows (doubling)
  // when full, so a trail that keeps recording and expiring stops touching
  // the heap once it has reached its longest. A std::deque frees and takes a
  // block every few dozen points, on every pooled shot in flight.
  class Points {
   public:
    bool empty() const { return count_ == 0; }
    size_t size() const { return count_; }
    const Point& operator[](size_t i) const { return slots_[(head_ + i) & (slots_.size() - 1)]; }
    const Point& front() const { return (*this)[0]; }
    const Point& back() const { return (*this)[count_ - 1]; }
    void clear() { head_ = count_ = 0; }
    void pop_front() {
      head_ = (head_ + 1) & (slots_.size() - 1);
      --count_;
    }
    void push_back(const Point& p);
    // Room for at least n points (rounded up to a power of two), so a
    // trail that never holds more never grows in play.
    void reserve(size_t n);

   private:
    std::vector<Point> slots_;  // a power of two long, or empty
    size_t head_ = 0;
    size_t count_ = 0;
  };

  float time = 5;                 // game seconds a point stays
  float minVertexDistance = 0.1f; // world units between recorded points
  float width = 0.1f;             // at the object
  float endWidth = 0;             // at the tail
  glm::vec4 color{1};
  glm::vec4 endColor{1, 1, 1, 0};
  bool emitting = true;           // records new points; old ones still age out

  static void Describe(Fields<TrailRenderer>& f);

  void Clear() { points_.clear(); }
  // Oldest first; the object's current position is not among them.
  const Points& points() const { return points_; }
  // Sum of the segment lengths Draw would draw, world units.
  float Length() const;

  void OnDraw(Renderer& r) const override;

 protected:
  void OnActivate() override;
  void OnLateFrame() override;

 private:
  void Expire(double now);
  // The most points `time` can hold: one a step at most, a point kept
  // while not older than `time`, and one recorded on the step it expires.
  size_t MostPoints() const;
  Points points_;
};

}  // namespace rd
