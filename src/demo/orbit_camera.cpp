/*
 * Turns drags, touches, scrolling and held keys into an orbit about a target point. In a frame the
 * three readers add to one Change, where yaw, pitch and pan are sums and zoom is a factor; OnFrame
 * adds it to the fields, and Apply clamps them and places the camera. Touches must be read before
 * the pointer, because ReadPointer stands back while fingers are down. Finger and pointer
 * positions are kept between frames, so motion is the difference from the last one.
 */
#include "demo/orbit_camera.h"

#include <algorithm>
#include <cmath>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/core/engine.h"
#include "platform/core/field.h"
#include "platform/core/time.h"
#include "platform/core/transform.h"
#include "platform/gui/gui.h"
#include "platform/input/input.h"

namespace rd {

RD_REGISTER_COMPONENT(OrbitCamera)

void OrbitCamera::Describe(Fields<OrbitCamera>& f) {
  f.Add("target", &OrbitCamera::target);
  f.Add("yaw", &OrbitCamera::yaw);
  f.Add("pitch", &OrbitCamera::pitch);
  f.Add("distance", &OrbitCamera::distance);
  f.Add("minPitch", &OrbitCamera::minPitch);
  f.Add("maxPitch", &OrbitCamera::maxPitch);
  f.Add("minDistance", &OrbitCamera::minDistance);
  f.Add("maxDistance", &OrbitCamera::maxDistance);
  f.Add("targetRadius", &OrbitCamera::targetRadius);
  f.Add("orbitSpeed", &OrbitCamera::orbitSpeed);
  f.Add("keySpeed", &OrbitCamera::keySpeed);
  f.Add("zoomPerNotch", &OrbitCamera::zoomPerNotch);
  f.Add("panSpeed", &OrbitCamera::panSpeed);
}

void OrbitCamera::OnActivate() {
  // Gestures do not carry over a deactivation: the buttons may have been
  // let go meanwhile.
  orbiting_ = panning_ = primaryBlocked_ = secondaryBlocked_ = false;
  fingers_.clear();
  lastPointer_ = object().engine()->input().PointerPosition();
  // Needed here because OnFrame leaves the transform alone until some input arrives.
  Apply();
}

void OrbitCamera::Apply() {
  // Designer values in either order still give a usable range.
  pitch = std::clamp(pitch, std::min(minPitch, maxPitch), std::max(minPitch, maxPitch));
  distance = std::clamp(distance, std::min(minDistance, maxDistance), std::max(minDistance, maxDistance));
  // fmod keeps the sign, hence the second step: -30 becomes 330, and 370 becomes 10.
  yaw = std::fmod(yaw, 360.0f);
  if (yaw < 0) yaw += 360;
  const glm::vec2 flat(target.x, target.z);
  const float r = glm::length(flat);
  // Scales x and z together so the target keeps its bearing: (30, 40) with targetRadius 25 is
  // pulled back to (15, 20).
  if (r > targetRadius && r > 0) {
    const glm::vec2 held = flat * (std::max(0.0f, targetRadius) / r);
    target.x = held.x;
    target.z = held.y;
  }
  // Pitch turns first, then yaw about the world's up axis, so the horizon stays level. At yaw 0,
  // pitch 30 and distance 10 the camera stands 5 above and about 8.66 behind the target.
  const glm::quat q = glm::angleAxis(glm::radians(yaw), glm::vec3(0, 1, 0)) *
                      glm::angleAxis(glm::radians(pitch), glm::vec3(1, 0, 0));
  transform().SetPositionAndRotation(target - q * glm::vec3(0, 0, 1) * distance, q);
}

bool OrbitCamera::OverGui(glm::vec2 screenPoint) const {
  const Gui& gui = object().engine()->gui();
  return gui.ControlAt(gui.PointerToGui(screenPoint));
}

void OrbitCamera::OnFrame() {
  Change c;
  ReadTouches(c);
  ReadPointer(c);
  ReadKeys(c);
  if (c.yaw == 0 && c.pitch == 0 && c.zoom == 1 && c.pan == glm::vec2(0.0f)) return;
  yaw += c.yaw;
  pitch += c.pitch;
  distance *= c.zoom;
  Pan(c.pan);
  Apply();
}

void OrbitCamera::ReadPointer(Change& c) {
  const Input& in = object().engine()->input();
  const glm::vec2 p = in.PointerPosition();
  // A finger lifting in this frame has left fingers_ but can still be in Touches(), so both are
  // tested.
  if (!fingers_.empty() || !in.Touches().empty()) {
    // The first finger drives the pointer too; the touch path has it.
    orbiting_ = panning_ = false;
    lastPointer_ = p;
    return;
  }
  // A press and release within one frame is a click, never a drag.
  auto press = [&](PointerButton b, bool& dragging, bool& blocked) {
    if (in.ButtonDown(b) && in.ButtonHeld(b)) {
      // Decided at the press alone: a drag begun on a control stays off even after leaving it.
      blocked = OverGui(p);
      dragging = !blocked;
      lastPointer_ = p;
    }
    if (!in.ButtonHeld(b)) dragging = blocked = false;
  };
  press(PointerButton::Primary, orbiting_, primaryBlocked_);
  press(PointerButton::Secondary, panning_, secondaryBlocked_);

  const glm::vec2 d = p - lastPointer_;
  lastPointer_ = p;
  if (orbiting_) {
    c.yaw += d.x * orbitSpeed;
    c.pitch -= d.y * orbitSpeed;
  } else if (panning_) {
    c.pan += d;
  }
  const float notches = in.Scroll().y;
  // With zoomPerNotch 1.1, a scroll of 2 gives 1 / 1.21, about 0.83, and the camera moves closer.
  if (notches != 0 && zoomPerNotch > 0 && !OverGui(p)) c.zoom *= std::pow(zoomPerNotch, -notches);
}

void OrbitCamera::ReadTouches(Change& c) {
  const Input& in = object().engine()->input();
  std::vector<Finger> now;
  for (const Touch& t : in.Touches()) {
    if (t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled) continue;
    const auto before = std::find_if(fingers_.begin(), fingers_.end(), [&](const Finger& f) { return f.id == t.id; });
    now.push_back(Finger{t.id, t.position, before != fingers_.end() ? before->blocked : OverGui(t.position)});
  }
  // The free fingers that were down last step too, with where they were.
  struct Moved {
    glm::vec2 from, to;
  };
  std::vector<Moved> moved;
  for (const Finger& f : now) {
    if (f.blocked) continue;
    const auto before = std::find_if(fingers_.begin(), fingers_.end(), [&](const Finger& g) { return g.id == f.id; });
    // A finger in its first frame has no earlier position, so it is left out and cannot cause a
    // jump.
    if (before != fingers_.end()) moved.push_back(Moved{before->position, f.position});
  }
  fingers_ = std::move(now);

  if (moved.size() == 1) {
    const glm::vec2 d = moved[0].to - moved[0].from;
    c.yaw += d.x * orbitSpeed;
    c.pitch -= d.y * orbitSpeed;
  } else if (moved.size() >= 2) {
    const Moved& a = moved[0];
    const Moved& b = moved[1];
    c.pan += (a.to + b.to - a.from - b.from) * 0.5f;
    // Fingers spreading from 100 to 200 pixels give 0.5, which halves the distance.
    const float spanBefore = glm::distance(a.from, b.from), spanNow = glm::distance(a.to, b.to);
    // Fingers a pixel apart give no usable ratio.
    if (spanBefore >= 1 && spanNow >= 1) c.zoom *= spanBefore / spanNow;
  }
}

void OrbitCamera::ReadKeys(Change& c) const {
  Engine& engine = *object().engine();
  if (engine.gui().TextFocused()) return;
  const Input& in = engine.input();
  // Unscaled time keeps the turn rate independent of game speed; opposite keys held together
  // cancel out.
  const float turn = keySpeed * Time::unscaledDeltaTime();
  auto held = [&](Key a, Key b) { return in.KeyHeld(a) || in.KeyHeld(b); };
  if (held(Key::Left, Key::A)) c.yaw += turn;
  if (held(Key::Right, Key::D)) c.yaw -= turn;
  if (held(Key::Up, Key::W)) c.pitch += turn;
  if (held(Key::Down, Key::S)) c.pitch -= turn;
}

void OrbitCamera::Pan(glm::vec2 pixels) {
  if (pixels == glm::vec2(0.0f)) return;
  // Pitch is left out, so the target moves level; at yaw 90 right is -z and ahead is +x. With
  // distance 20 and panSpeed 0.002, 100 pixels move it 4 units.
  const float a = glm::radians(yaw);
  const glm::vec3 right(std::cos(a), 0, -std::sin(a));
  const glm::vec3 ahead(std::sin(a), 0, std::cos(a));
  // Grabbing the ground: the camera moves against the drag.
  target -= (right * pixels.x + ahead * pixels.y) * (distance * panSpeed);
}

}  // namespace rd
