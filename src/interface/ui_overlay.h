// The effect texts over the 3D scene: the damage numbers and resource gains
// announced through EffectOverlay, each rising and fading for about two
// thirds of a second. It owns its copies of the announcements being shown
// and nothing else; it never announces, and the announcers never see it.
// Which kinds show is level data (damage numbers are off unless a level
// turns them on).
#pragma once

#include <cstdint>
#include <vector>

#include <glm/vec4.hpp>

#include "level/services/effect_overlay.h"
#include "platform/core/component.h"
#include "platform/render/camera.h"

namespace rd {

class UIOverlay final : public Component {
  RD_COMPONENT(UIOverlay)
 public:
  // An announcement on screen and how far through its life it is.
  struct Shown {
    EffectOverlay overlay;
    float alpha = 1;
    uint64_t serial = 0;  // names it to its routine while others come and go
  };

  bool enableDamageOverlay = false;   // D
  bool enableRscGainOverlay = true;   // D
  glm::vec4 defaultOverlayColor{0.95f, 0.95f, 0.95f, 1};  // D
  Ref<Camera> cam;  // the main camera, taken before the first frame
  std::vector<Shown> effectOverlayList;  // oldest first

  static void Describe(Fields<UIOverlay>& f);

  void OnEffectOverlay(const EffectOverlay& e);

 protected:
  void OnActivate() override;
  void OnFirstFrame() override;
  void OnGui() override;

 private:
  Routine Fade(uint64_t serial);
  uint64_t nextSerial_ = 0;
};

}  // namespace rd
