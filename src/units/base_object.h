// What a base model tells its tower: its fire animation. A tower takes it
// when an upgrade switches to this base; the component does nothing itself.
#pragma once


#include "platform/animation/animation_clip.h"
#include "platform/core/component.h"
#include "platform/core/live_table.h"

namespace rd {

class Animation;

class BaseObject final : public Component {
  RD_COMPONENT(BaseObject)
 public:
  Ref<Object> fireAniObj;
  AnimationClipPtr fireAnimation;  // registered on fireAniObj's Animation under its name
  Ref<Animation> aniBody;

  static void Describe(Fields<BaseObject>& f);
};

}  // namespace rd
