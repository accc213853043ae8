// The camera component: what part of the world is drawn, from where, and how
// screen points map back into the world (for taps and for overlays placed over
// objects). The view follows the object's transform: the camera looks along
// its forward (+z) axis with +y up. Screen points are pixels of the whole
// screen with the origin bottom-left; a camera whose `rect` covers part of the
// screen (the mini-map) maps its view into that part, with the aspect of the
// part, and the ray and world-to-screen functions account for it, so they
// agree with what the renderer draws.
#pragma once

#include <cstdint>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "platform/core/component.h"
#include "platform/core/enum_names.h"
#include "platform/render/render.h"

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
  // Viewport as fractions of the screen: x, y of the bottom-left corner, then
  // width and height.
  glm::vec4 rect{0, 0, 1, 1};

  static void Describe(Fields<Camera>& f);

  // `screenAspect` is the whole screen's width over height; the projection
  // takes the viewport's own aspect from it and `rect`.
  CameraView View(float screenAspect) const;
  glm::mat4 ViewMatrix() const;
  // `aspect` is the viewport's width over height.
  glm::mat4 ProjectionMatrix(float aspect) const;
  // The viewport in pixels of the renderer's screen: x, y, width, height.
  glm::vec4 PixelRect() const;
  // Uses the renderer's screen size.
  void ScreenPointToRay(glm::vec2 screenPoint, glm::vec3& origin, glm::vec3& direction) const;
  // x, y in pixels (origin bottom-left), z the distance in front of the camera.
  glm::vec3 WorldToScreenPoint(glm::vec3 world) const;
  glm::vec2 ScreenSize() const;

  // Adds this camera's view to the frame; the render pass reaches cameras
  // through the same per-component walk as the things they show.
  void OnDraw(Renderer& r) const override;
};

}  // namespace rd

RD_ENUM_NAMES(rd::ClearFlags, "Skybox", "Color", "DepthOnly", "Nothing")
