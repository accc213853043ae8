// An effect text announced over the 3D scene: a damage number (type 0) or a
// resource gain (type 1) at a world position. Building one announces it at
// once through onEffectOverlayE; the overlay that draws the texts listens and
// keeps its own copies. Nothing here draws.
#pragma once

#include <string>

#include <glm/glm.hpp>

#include "platform/core/event.h"

namespace rd {

struct EffectOverlay {
  static constexpr int kDamage = 0;
  static constexpr int kResourceGain = 1;

  int type = kResourceGain;
  glm::vec3 pos{0};  // world position
  std::string msg;
  glm::vec4 color{1};
  bool useColor = false;  // the announcer chose the colour

  // Each constructor announces the text.
  EffectOverlay(glm::vec3 p, std::string m);
  EffectOverlay(glm::vec3 p, std::string m, int t);
  EffectOverlay(glm::vec3 p, std::string m, glm::vec4 c);
  EffectOverlay(glm::vec3 p, std::string m, glm::vec4 c, int t);
  // Copies are the listeners' and announce nothing.
  EffectOverlay(const EffectOverlay&) = default;
  EffectOverlay& operator=(const EffectOverlay&) = default;

  // Process lifetime (level_statics.h); a listener holds a Subscription.
  static Event<const EffectOverlay&> onEffectOverlayE;
};

}  // namespace rd
