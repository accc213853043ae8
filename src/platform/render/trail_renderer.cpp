#include "platform/render/trail_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include <glm/glm.hpp>

#include "platform/core/field.h"
#include "platform/core/object.h"
#include "platform/core/time.h"

namespace rd {

namespace {
// Past this many points a trail's room grows in play rather than up front:
// a trail of several seconds is rare, and its full room (one point a step)
// would be kilobytes on every pooled spare.
constexpr size_t kMostReserved = 256;
}  // namespace

void TrailRenderer::Points::reserve(size_t n) {
  size_t room = slots_.empty() ? 16 : slots_.size();
  while (room < n) room *= 2;
  if (room == slots_.size()) return;
  std::vector<Point> grown(room);
  for (size_t i = 0; i < count_; ++i) grown[i] = (*this)[i];
  slots_.swap(grown);
  head_ = 0;
}

void TrailRenderer::Points::push_back(const Point& p) {
  if (count_ == slots_.size()) reserve(slots_.size() + 1);
  slots_[(head_ + count_) & (slots_.size() - 1)] = p;
  ++count_;
}

RD_REGISTER_COMPONENT(TrailRenderer)

void TrailRenderer::Describe(Fields<TrailRenderer>& f) {
  f.Add("time", &TrailRenderer::time);
  f.Add("minVertexDistance", &TrailRenderer::minVertexDistance);
  f.Add("width", &TrailRenderer::width);
  f.Add("endWidth", &TrailRenderer::endWidth);
  f.Add("color", &TrailRenderer::color);
  f.Add("endColor", &TrailRenderer::endColor);
  f.Add("emitting", &TrailRenderer::emitting);
}

// A missile's trail of 0.4 s holds 25 points when it records every step;
// its ring, begun at 16 and doubled on its first long flight, grew
// mid-battle on whichever pooled spare flew far first.
void TrailRenderer::OnActivate() {
  Clear();
  points_.reserve(std::min(MostPoints(), kMostReserved));
}

size_t TrailRenderer::MostPoints() const {
  if (!(time > 0)) return 1;
  const double steps = std::ceil(static_cast<double>(time) / Time::kFrameSeconds);
  return steps < 1e6 ? static_cast<size_t>(steps) + 2 : SIZE_MAX;
}

void TrailRenderer::Expire(double now) {
  while (!points_.empty() && now - points_.front().born > time) points_.pop_front();
}

void TrailRenderer::OnLateFrame() {
  const double now = Time::time();
  Expire(now);
  if (!emitting) return;
  glm::vec3 here = transform().position();
  if (points_.empty() || glm::distance(points_.back().position, here) >= minVertexDistance)
    points_.push_back({here, now});
}

float TrailRenderer::Length() const {
  if (points_.empty()) return 0;
  float sum = glm::distance(points_.back().position, transform().position());
  for (size_t i = 0; i + 1 < points_.size(); ++i) sum += glm::distance(points_[i].position, points_[i + 1].position);
  return sum;
}

void TrailRenderer::OnDraw(Renderer& r) const {
  if (points_.empty()) return;
  const double now = Time::time();
  const int layer = object().layer();
  // Each segment takes the look of its midpoint's age: 0 at the object, 1 at
  // `time` seconds old.
  auto draw = [&](glm::vec3 a, double bornA, glm::vec3 b, double bornB) {
    if (a == b) return;
    double age = now - (bornA + bornB) / 2;
    float t = time > 0 ? std::clamp(static_cast<float>(age / time), 0.0f, 1.0f) : 1.0f;
    r.DrawLine(a, b, glm::mix(color, endColor, t), width + (endWidth - width) * t, layer);
  };
  draw(transform().position(), now, points_.back().position, points_.back().born);
  for (size_t i = points_.size() - 1; i > 0; --i)
    draw(points_[i].position, points_[i].born, points_[i - 1].position, points_[i - 1].born);
}

}  // namespace rd
