#include "ads/ad_engine.h"

#include "level/services/level_statics.h"
#include "platform/core/field.h"

namespace rd {

RD_REGISTER_COMPONENT(AdEngine)

RD_LEVEL_STATIC(Ref<AdEngine>, AdEngine::_instance);

void AdEngine::Describe(Fields<AdEngine>& f) {}

// TODO(hud): everything below.
void AdEngine::fullAd() {}
void AdEngine::OnCreate() {}
void AdEngine::OnDestroyed() {}

}  // namespace rd
