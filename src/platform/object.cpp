/*
 * Keeps an object's layer, active state and component list, and passes changes on to the engine,
 * the components and the subtree. The effective active state is cached per object and worked out
 * from the parent's cached value, so changes must run from parent to child. Until the object has
 * an engine it counts as inactive and its components get no activity sync from here.
 */
#include "platform/object.h"

#include <algorithm>

#include "platform/engine.h"
#include "platform/field.h"

namespace rd {
namespace {
// Process-wide creation counter; serials only order things, so it never resets.
uint64_t g_nextSerial = 1;
}  // namespace

Object::Object(std::string name) : name_(std::move(name)), serial_(g_nextSerial++), transform_(this) {}

Object::~Object() = default;

void Object::SetLayer(int layer) {
  if (layer < 0 || layer > 31 || layer == layer_) return;
  layer_ = layer;
  if (engine_) engine_->OnLayerChanged(*this);
}

void Object::SetLayerRecursive(int layer) {
  SetLayer(layer);
  for (Transform* c : transform_.children()) c->object().SetLayerRecursive(layer);
}

void Object::SetActive(bool active) {
  if (activeSelf_ == active) return;
  activeSelf_ = active;
  RefreshActiveInHierarchy();
}

// A child whose result does not change ends the walk: with the parent switched off, a child that
// was already off by its own flag is left alone, and so is its subtree.
void Object::RefreshActiveInHierarchy() {
  bool parentActive = !transform_.parent() || transform_.parent()->object().activeInHierarchy_;
  bool now = engine_ && !pendingDestroy_ && activeSelf_ && parentActive;
  if (now != activeInHierarchy_) SetHierarchyActive(now);
}

// The flag is stored first because the children's refresh below reads it through their parent.
void Object::SetHierarchyActive(bool active) {
  activeInHierarchy_ = active;
  if (!active && engine_) engine_->routines().StopAllOf(this);
  // Indexes, not iterators: a hook may add components to this object.
  for (size_t i = 0; i < components_.size(); ++i)
    if (components_[i]) components_[i]->SyncActive();
  if (engine_) engine_->OnActiveChanged(*this);
  // Iterates over a copy, so a hook that reparents a child cannot invalidate the loop.
  std::vector<Transform*> children = transform_.children();
  for (Transform* c : children) c->object().RefreshActiveInHierarchy();
}

void Object::OnParentChanged() {
  if (engine_) RefreshActiveInHierarchy();
}

Component* Object::AddComponent(const TypeInfo& type) {
  if (!type.create) return nullptr;
  std::unique_ptr<Component> c = type.create();
  Component* raw = c.get();
  Attach(std::move(c));
  return raw;
}

Component* Object::AddComponent(std::string_view typeName) {
  const TypeInfo* t = TypeRegistry::Find(typeName);
  return t ? AddComponent(*t) : nullptr;
}

void Object::Attach(std::unique_ptr<Component> c) {
  c->object_ = this;
  Component* raw = c.get();
  components_.push_back(std::move(c));
  if (engine_) {
    engine_->OnComponentAdded(*raw);
    raw->SyncActive();
  }
}

// With an engine the removal is deferred; without one the component is freed before this returns,
// so `c` must not be used afterwards.
void Object::DestroyComponent(Component* c) {
  if (!c || c->destroyed_ || &c->object() != this) return;
  if (engine_) {
    engine_->DestroyComponentDeferred(c);
  } else {
    std::erase_if(components_, [c](const std::unique_ptr<Component>& p) { return p.get() == c; });
  }
}

std::string Object::DebugName() const { return "'" + transform_.Path() + "'"; }

}  // namespace rd
