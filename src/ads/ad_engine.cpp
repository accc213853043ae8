#include "ads/ad_engine.h"

#include "level/services/level_statics.h"
#include "platform/core/field.h"
#include "platform/core/log.h"

namespace rd {

RD_REGISTER_COMPONENT(AdEngine)

RD_LEVEL_STATIC(Ref<AdEngine>, AdEngine::_instance);

void AdEngine::Describe(Fields<AdEngine>& f) {}

// No network is wired yet: a request is counted and logged, so a level's
// run shows where its ads would stand.
void AdEngine::fullAd() {
  ++fullAdRequests;
  Log::Write("Full-screen ad requested");
}

void AdEngine::OnCreate() { _instance = this; }

void AdEngine::OnDestroyed() {
  if (_instance.get() == this) _instance = nullptr;
}

}  // namespace rd
