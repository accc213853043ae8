// A scene object: name, active flag, layer, transform and components. The
// engine owns every object; game code holds raw pointers only within a frame
// and Ref<Object> across frames. An object is either a live member of the
// world (its hooks run) or dormant: a template held by the resource cache, or
// a copy still being assembled, whose hooks never run.
//
// The active flag cascades: an object is active in the hierarchy only when it
// and every ancestor are active. Becoming inactive stops every routine hosted
// on the object.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/live_table.h"
#include "platform/core/object_arena.h"
#include "platform/core/transform.h"

namespace rd {

class Component;
class Engine;
struct TypeInfo;

class Object : public Tracked {
 public:
  // Through the object arena, like components (object_arena.h).
  using ComponentList = std::vector<std::unique_ptr<Component>, StorageAllocator<std::unique_ptr<Component>>>;

  explicit Object(std::string name = "Object");
  ~Object() override;

  static void* operator new(size_t bytes) { return StorageAllocate(bytes); }
  static void operator delete(void* p) noexcept { StorageFree(p); }

  const std::string& name() const { return name_; }
  // A live object is found by its new name from now on (Engine::Find).
  void SetName(std::string n);

  int layer() const { return layer_; }
  void SetLayer(int layer);
  // Sets the layer of this object and every descendant.
  void SetLayerRecursive(int layer);

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  void SetActive(bool active);

  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }

  // Components, in the order they were added.
  const ComponentList& components() const { return components_; }
  template <typename T>
  T* GetComponent() const {
    for (const auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
  }
  template <typename T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    for (const auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    return out;
  }
  // Searches this object and then its descendants, depth first.
  template <typename T>
  T* GetComponentInChildren(bool includeInactive = false) const;
  template <typename T>
  T* AddComponent() {
    auto c = std::make_unique<T>();
    T* raw = c.get();
    Attach(std::move(c));
    return raw;
  }
  Component* AddComponent(const TypeInfo& type);
  Component* AddComponent(std::string_view typeName);  // nullptr for an unknown type
  // Detaches and destroys at the end of the step, after its destroyed hook.
  void DestroyComponent(Component* c);

  // Dormant objects are templates or copies under construction.
  bool IsLive() const { return engine_ != nullptr; }
  Engine* engine() const { return engine_; }
  bool IsTemplate() const { return isTemplate_; }
  bool IsPendingDestroy() const { return pendingDestroy_; }
  bool keepAcrossLoads() const { return keepAcrossLoads_; }
  // Creation order within the process; ties in update and overlap order
  // break on it.
  uint64_t serial() const { return serial_; }

  std::string DebugName() const;

  // Engine internals.
  void MarkTemplate() { isTemplate_ = true; }
  // Set by the scheduler when a routine first starts on this object; until
  // then going inactive has no routines to stop and skips the lookup.
  void MarkRoutineHost() { hostedRoutines_ = true; }
  void Attach(std::unique_ptr<Component> c);
  void OnParentChanged();
  void RefreshActiveInHierarchy();

 private:
  friend class Engine;
  // Activation runs in two passes: the flags of the whole subtree (or of every
  // root of a scene) change first, then hooks run object by object in tree
  // order, so a hook already sees every object that is active with it.
  void MarkHierarchy(std::vector<Object*>& changed);
  // MarkHierarchy's steps below the root, with the parent's state passed
  // down: MarkSelf switches this object's flag alone and says whether it
  // changed; MarkUnder does that and then the same for the subtree.
  bool MarkSelf(bool parentActive, std::vector<Object*>& changed);
  void MarkUnder(bool parentActive, std::vector<Object*>& changed);
  static void NotifyHierarchy(const std::vector<Object*>& changed);

  // What activation reads and writes comes first: the engine, the
  // components, the flags and the slot fill the first 64 bytes with the
  // vtable pointer and the live-table slot, and the transform's links and
  // local pose follow, so switching a pool's cold spare on or off meets a
  // few lines per object rather than one per member.
  Engine* engine_ = nullptr;
  ComponentList components_;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = false;
  bool pendingDestroy_ = false;
  bool keepAcrossLoads_ = false;
  bool isTemplate_ = false;
  bool hostedRoutines_ = false;
  // Index in the engine's object list while live (see Component's).
  size_t engineSlot_ = SIZE_MAX;
  Transform transform_;
  int layer_ = 0;
  uint64_t serial_;
  std::string name_;
};

}  // namespace rd

#include "platform/core/component.h"

namespace rd {
template <typename T>
T* Object::GetComponentInChildren(bool includeInactive) const {
  if (includeInactive || activeInHierarchy_ || !IsLive())
    if (T* t = GetComponent<T>()) return t;
  for (Transform* c : transform_.children())
    if (T* t = c->object().GetComponentInChildren<T>(includeInactive)) return t;
  return nullptr;
}
}  // namespace rd
