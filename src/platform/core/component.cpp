#include "platform/core/component.h"

#include "platform/core/engine.h"

namespace rd {
namespace {
// Process-wide creation counter for components; orders only.
uint64_t g_nextComponentSerial = 1;
}  // namespace

Component::Component() : serial_(g_nextComponentSerial++) {}
Component::~Component() = default;

Transform& Component::transform() const { return object_->transform(); }
const std::string& Component::name() const { return object_->name(); }

bool Component::IsActiveAndEnabled() const {
  return enabled_ && !destroyed_ && object_ && object_->activeInHierarchy();
}

void Component::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  SyncActive();
}

void Component::SyncActive() {
  if (!object_ || !object_->IsLive()) return;
  Engine* engine = object_->engine();
  HookScope hooks(engine);
  SyncActiveInScope(engine);
}

RoutineHandle Component::StartRoutine(Routine routine, std::string_view name) {
  if (!object_ || !object_->IsLive()) return {};
  // A routine cannot start on an inactive object: it would be stopped anyway.
  if (!object_->activeInHierarchy()) return {};
  HookScope hooks(object_->engine());  // the routine runs up to its first wait now
  return object_->engine()->routines().Start(std::move(routine), object_, name, this);
}

void Component::StopRoutine(RoutineHandle handle) {
  if (object_ && object_->IsLive()) object_->engine()->routines().Stop(handle);
}

void Component::StopRoutine(std::string_view name) {
  if (object_ && object_->IsLive()) object_->engine()->routines().StopByName(object_, name);
}

void Component::StopAllRoutines() {
  if (object_ && object_->IsLive()) object_->engine()->routines().StopAllOf(object_);
}

}  // namespace rd
