// What a turret model tells its tower: the points its shots leave from, the
// part that pitches in the separated-barrel model, and its fire animation.
// A tower takes these when it switches to this model (a level's turret part);
// the component itself does nothing each frame.
#pragma once

#include <vector>

#include "platform/animation/animation_clip.h"
#include "platform/core/component.h"
#include "platform/core/live_table.h"

namespace rd {

class Animation;

class TurretObject final : public Component {
  RD_COMPONENT(TurretObject)
 public:
  std::vector<Ref<Object>> shootPoint;  // in firing order
  Ref<Object> barrelPivotPoint;
  Ref<Object> fireAniObj;
  AnimationClipPtr fireAnimation;  // registered on fireAniObj's Animation under its name
  Ref<Animation> aniBody;

  static void Describe(Fields<TurretObject>& f);
};

}  // namespace rd
