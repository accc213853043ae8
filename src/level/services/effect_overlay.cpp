/*
 * Builds an effect text and raises the static event from the constructor body, after the members
 * are set, so handlers receive a complete object while the constructor is still running.
 */
#include "level/services/effect_overlay.h"

#include <utility>

#include "level/services/level_statics.h"

namespace rd {

RD_STATIC_EVENT(Event<const EffectOverlay&>, EffectOverlay::onEffectOverlayE);

EffectOverlay::EffectOverlay(glm::vec3 p, std::string m) : pos(p), msg(std::move(m)) { onEffectOverlayE.Raise(*this); }

EffectOverlay::EffectOverlay(glm::vec3 p, std::string m, int t) : type(t), pos(p), msg(std::move(m)) {
  onEffectOverlayE.Raise(*this);
}

// useColor tells a chosen white from the default white.
EffectOverlay::EffectOverlay(glm::vec3 p, std::string m, glm::vec4 c)
    : pos(p), msg(std::move(m)), color(c), useColor(true) {
  onEffectOverlayE.Raise(*this);
}

EffectOverlay::EffectOverlay(glm::vec3 p, std::string m, glm::vec4 c, int t)
    : type(t), pos(p), msg(std::move(m)), color(c), useColor(true) {
  onEffectOverlayE.Raise(*this);
}

}  // namespace rd
