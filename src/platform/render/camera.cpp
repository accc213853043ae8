/*
 * Turns a camera's transform and lens fields into view and projection matrices, for drawing and
 * for converting between screen points and world space. OnDraw passes the renderer a CameraView
 * shaped by the screen's aspect. The two point conversions build their matrices from PixelRect
 * instead, so they work in pixels of the camera's own viewport.
 */
#include "platform/render/camera.h"

#include <algorithm>

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/engine.h"
#include "platform/core/field.h"
#include "platform/core/object.h"

namespace rd {

RD_REGISTER_COMPONENT(Camera)

void Camera::Describe(Fields<Camera>& f) {
  f.Add("main", &Camera::main);
  f.Add("orthographic", &Camera::orthographic);
  f.Add("orthographicSize", &Camera::orthographicSize);
  f.Add("fieldOfView", &Camera::fieldOfView);
  f.Add("nearClipPlane", &Camera::nearClipPlane);
  f.Add("farClipPlane", &Camera::farClipPlane);
  f.Add("depth", &Camera::depth);
  f.Add("cullingMask", &Camera::cullingMask);
  f.Add("clearFlags", &Camera::clearFlags);
  f.Add("backgroundColor", &Camera::backgroundColor);
  f.Add("rect", &Camera::rect);
}

glm::mat4 Camera::ViewMatrix() const {
  const Transform& t = transform();
  glm::vec3 p = t.position();
  // Left-handed, like the transform's axes: forward +z, right +x, up +y.
  return glm::lookAtLH(p, p + t.forward(), t.up());
}

glm::mat4 Camera::ProjectionMatrix(float aspect) const {
  if (orthographic) {
    // orthographicSize is half the visible height: 5 at aspect 2 shows 10 units by 20 wide.
    float h = orthographicSize, w = orthographicSize * aspect;
    return glm::orthoLH_NO(-w, w, -h, h, nearClipPlane, farClipPlane);
  }
  return glm::perspectiveLH_NO(glm::radians(fieldOfView), aspect, nearClipPlane, farClipPlane);
}

glm::vec2 Camera::ScreenSize() const {
  Engine* e = object().engine();
  glm::ivec2 s = e ? e->renderer().ScreenSize() : glm::ivec2(1280, 720);
  return glm::vec2(std::max(1, s.x), std::max(1, s.y));
}

glm::vec4 Camera::PixelRect() const {
  const glm::vec2 size = ScreenSize();
  // The floor on width and height keeps the callers' divisions by them finite when rect is empty.
  return {rect.x * size.x, rect.y * size.y, std::max(1e-3f, rect.z * size.x), std::max(1e-3f, rect.w * size.y)};
}

CameraView Camera::View(float screenAspect) const {
  CameraView v;
  v.view = ViewMatrix();
  const float h = std::max(1e-6f, rect.w);
  // The aspect is the viewport's, not the screen's: a half-width, full-height rect on a 2.0 screen
  // gives 2.0 * 0.5 / 1 = 1.0.
  v.projection = ProjectionMatrix(screenAspect * std::max(1e-6f, rect.z) / h);
  v.viewport = Viewport{rect.x, rect.y, rect.z, rect.w};
  v.cullingMask = cullingMask;
  v.depth = depth;
  v.clear = clearFlags;
  v.clearColor = backgroundColor;
  return v;
}

void Camera::OnDraw(Renderer& r) const {
  const glm::ivec2 size = r.ScreenSize();
  r.AddCamera(View(size.y > 0 ? static_cast<float>(size.x) / static_cast<float>(size.y) : 1.0f));
}

void Camera::ScreenPointToRay(glm::vec2 screenPoint, glm::vec3& origin, glm::vec3& direction) const {
  const glm::vec4 px = PixelRect();
  glm::mat4 inv = glm::inverse(ProjectionMatrix(px.z / px.w) * ViewMatrix());
  // Maps the viewport to -1..1 on both axes: with left edge 0 and width 800, x = 600 gives 0.5. Y
  // is not flipped, so screen y grows upward.
  glm::vec2 ndc = (screenPoint - glm::vec2(px)) / glm::vec2(px.z, px.w) * 2.0f - 1.0f;
  // Depth -1 is the near plane and 1 the far, matching the _NO projections, so the ray starts on
  // the near plane.
  glm::vec4 nearP = inv * glm::vec4(ndc, -1, 1);
  glm::vec4 farP = inv * glm::vec4(ndc, 1, 1);
  glm::vec3 a = glm::vec3(nearP) / nearP.w, b = glm::vec3(farP) / farP.w;
  origin = a;
  direction = glm::normalize(b - a);
}

glm::vec3 Camera::WorldToScreenPoint(glm::vec3 world) const {
  const glm::vec4 px = PixelRect();
  glm::vec4 clip = ProjectionMatrix(px.z / px.w) * ViewMatrix() * glm::vec4(world, 1);
  float distance = glm::dot(world - transform().position(), transform().forward());
  // In perspective, w is zero level with the camera, where no screen position exists; only the
  // distance is meaningful. That distance turns negative behind the camera.
  if (clip.w == 0) return glm::vec3(0, 0, distance);
  glm::vec2 ndc = glm::vec2(clip) / clip.w;
  return glm::vec3(glm::vec2(px) + (ndc + 1.0f) * 0.5f * glm::vec2(px.z, px.w), distance);
}

}  // namespace rd
