// A camera rig that circles a target point on the ground: it owns its
// object's position and rotation (put it on the object that carries the
// Camera) and nothing else. It reads only the Input interface, and asks the
// GUI whether a press landed on one of its controls, so a click on a button
// never turns the view.
//
// Gestures, all of them read from the frame's updates:
//   - primary-button drag, or one finger: orbits. Dragging right swings the
//     camera to its left around the target (the scene turns with the
//     pointer); dragging up lowers it towards the horizon;
//   - secondary-button drag, or two fingers moving together: pans the target
//     over the ground plane, the ground following the pointer;
//   - the wheel, or two fingers pinching: zooms (a notch up, or spreading the
//     fingers, comes closer);
//   - Left/A and Right/D swing the camera to that side, Up/W and Down/S raise
//     and lower it; not while a text field has the keyboard focus.
// A press or finger that begins over a GUI control is left to the GUI for as
// long as it is held, and the wheel does nothing over a control. While
// fingers are down the pointer is ignored, as a phone also reports the first
// finger as the pointer.
//
// Units: angles in degrees, distances in world units, drag speeds per screen
// pixel. Keys turn by real time (Time::unscaledDeltaTime), so the view still
// moves while the game is paused, and at the same pace on fast-forward.
//
// Pose: yaw 0 looks along +z; yaw grows as the camera swings to its left
// (anticlockwise seen from above). Pitch is the angle below the horizon,
// clamped to [minPitch, maxPitch]; distance to [minDistance, maxDistance];
// the target stays within targetRadius of the origin on the xz plane, at
// its own height.
#pragma once

#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "platform/core/component.h"

namespace rd {

class OrbitCamera final : public Component {
  RD_COMPONENT(OrbitCamera)
 public:
  glm::vec3 target{0.0f};
  float yaw = 0;
  float pitch = 45;
  float distance = 20;
  float minPitch = 10;
  float maxPitch = 85;
  float minDistance = 6;
  float maxDistance = 60;
  float targetRadius = 30;
  float orbitSpeed = 0.3f;   // degrees per pixel dragged
  float keySpeed = 90;       // degrees per real second a key is held
  float zoomPerNotch = 1.15f;  // distance divided by this per notch up
  // Pan: the target moves this share of the distance per pixel dragged, so
  // the ground keeps pace with the pointer at every zoom.
  float panSpeed = 0.0015f;

  static void Describe(Fields<OrbitCamera>& f);

  // Moves the object to the pose the fields describe, after clamping them.
  void Apply();
  // The pointer's GUI press test, exposed for tests.
  bool OverGui(glm::vec2 screenPoint) const;

 protected:
  void OnActivate() override;
  void OnFrame() override;

 private:
  // What one step's gestures asked for, before clamping.
  struct Change {
    float yaw = 0, pitch = 0;
    float zoom = 1;          // distance multiplier
    glm::vec2 pan{0.0f};     // pixels, screen axes
  };
  struct Finger {
    int id = 0;
    glm::vec2 position{0.0f};
    bool blocked = false;  // began over a GUI control
  };

  void ReadPointer(Change& c);
  void ReadTouches(Change& c);
  void ReadKeys(Change& c) const;
  void Pan(glm::vec2 pixels);

  // Pointer drags: which button drags, and where the pointer was last step.
  bool orbiting_ = false, panning_ = false;
  bool primaryBlocked_ = false, secondaryBlocked_ = false;
  glm::vec2 lastPointer_{0.0f};
  // The fingers seen last step, in touch order.
  std::vector<Finger> fingers_;
};

}  // namespace rd
