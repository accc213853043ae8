// The camera component: what part of the world is drawn, from where, and how
// screen points map back into the world (for taps and for overlays placed over
// objects). The view follows the object's transform: the camera looks along
// its forward (+z) axis with +y up. Screen points are pixels with the origin
// bottom-left.
#pragma once

#include <cstdint>

#include <glm/glm.hpp>

#include "platform/component.h"
#include "platform/field.h"
#include "platform/render.h"

namespace rd {

class Camera final : public Component {
  RD_COMPONENT(Camera)
 public:
  bool main = false;              // the scene's main camera
  bool orthographic = false;
  float orthographicSize = 5;     // half the view height in world units
  float fieldOfView = 60;         // vertical, degrees
  float nearClipPlane = 0.3f;
  float farClipPlane = 1000;
  float depth = 0;                // lower draws first
  uint32_t cullingMask = 0xFFFFFFFFu;
  ClearFlags clearFlags = ClearFlags::Skybox;
  glm::vec4 backgroundColor{0.19f, 0.30f, 0.47f, 1};

  static void Describe(Fields<Camera>& f);

  CameraView View(float aspect) const;
  glm::mat4 ViewMatrix() const;
  glm::mat4 ProjectionMatrix(float aspect) const;
  // Uses the renderer's screen size.
  void ScreenPointToRay(glm::vec2 screenPoint, glm::vec3& origin, glm::vec3& direction) const;
  // x, y in pixels (origin bottom-left), z the distance in front of the camera.
  glm::vec3 WorldToScreenPoint(glm::vec3 world) const;
  glm::vec2 ScreenSize() const;
};

}  // namespace rd

RD_ENUM_NAMES(rd::ClearFlags, "Skybox", "Color", "DepthOnly", "Nothing")
