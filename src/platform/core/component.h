// The base of every behaviour attached to an object, and the lifecycle the
// engine drives:
//
//   OnCreate       once, when the object is first live and active (for a copy
//                  of a template: after all its fields and references are set)
//   OnActivate     each time the component becomes active and enabled
//   OnDeactivate   each time it stops being active and enabled
//   OnFirstFrame   once, before its first OnFrame; ordered across objects by
//                  the type's first-frame order, then by creation
//   OnFrame        every simulation step (several per frame on fast-forward)
//   OnLateFrame    every step, after all OnFrame hooks and due routines
//   OnGui          once per rendered frame, after the steps
//   OnDraw         once per rendered frame, in the render pass, for things
//                  that submit meshes, lines or particles
//   OnTriggerEnter when a trigger contact with another collider begins
//   OnDestroyed    once, when the component or its object is destroyed
//
// A component never owns its object; the object owns it. Routines started
// from a component are hosted on its object. Event handlers added with
// ListenWhileActive belong to the component: the engine releases them right
// after OnDeactivate, which also runs when the component or its object is
// destroyed, so a listener lists its subscriptions once, in OnActivate.
//
// This header is what a component type's own header needs: the base, the
// RD_COMPONENT macro and the names of the field registry. It declares Object,
// Transform and the field types without their definitions (and so without
// glm): code that calls into the object, its transform or GetComponent
// includes platform/core/object.h, and a type's Describe and registration
// include platform/core/field.h in its .cpp. It holds subscription handles
// but not events: whoever passes an Event to ListenWhileActive has event.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/core/live_table.h"
#include "platform/core/object_arena.h"
#include "platform/core/routine.h"
#include "platform/core/subscription.h"

namespace rd {

class Engine;
class Object;
class Transform;
class Collider;
class Renderer;
struct TypeInfo;
template <typename T>
class Fields;

// The hooks the engine keeps a list of components for, one bit each. A
// component is listed only for the ones its type overrides, so the passes
// never visit colliders, renderers, pool tags and the like.
enum ListedHook : uint8_t { kHookFrame = 1, kHookLateFrame = 2, kHookGui = 4 };
inline constexpr int kListedHookCount = 3;
inline constexpr uint8_t kAllListedHooks = kHookFrame | kHookLateFrame | kHookGui;

class Component : public Tracked {
 public:
  ~Component() override;

  Object& object() const { return *object_; }
  Transform& transform() const;
  const std::string& name() const;

  bool enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  bool IsActiveAndEnabled() const;

  virtual const TypeInfo& Type() const = 0;
  // Where the fields its per-step hooks read and write begin; the engine
  // prefetches three cache lines from there a few components ahead of each
  // pass, so a type whose hooks touch a packed part elsewhere than its start
  // names it. Read once, when the component joins the engine's hook lists,
  // so the part must not move (a member's address, never a heap block's).
  virtual const void* StepData() const { return this; }

  // In the open object arena when there is one (a pool's copy), so an
  // instance's components lie beside its objects. Over-aligned types take
  // the heap's aligned path and never an arena.
  static void* operator new(size_t bytes) { return StorageAllocate(bytes); }
  static void operator delete(void* p) noexcept { StorageFree(p); }
  static void* operator new(size_t bytes, std::align_val_t al) { return ::operator new(bytes, al); }
  static void operator delete(void* p, std::align_val_t al) noexcept { ::operator delete(p, al); }

  RoutineHandle StartRoutine(Routine routine, std::string_view name = {});
  void StopRoutine(RoutineHandle handle);
  void StopRoutine(std::string_view name);
  void StopAllRoutines();

  // O is always Object: naming it as a parameter defers the lookup to the
  // call, where a file that has not included object.h gets a compile error
  // (an out-of-line definition in object.h would be a link error instead).
  template <typename T, typename O = Object>
  T* GetComponent() const {
    return static_cast<O*>(object_)->template GetComponent<T>();
  }

  // Engine internals: which hooks have run.
  bool created() const { return created_; }
  bool started() const { return started_; }
  bool notifiedActive() const { return notifiedActive_; }
  uint64_t serial() const { return serial_; }

 protected:
  Component();

  // Calls `method` on every raise of `event` until this component next stops
  // being active and enabled (or is destroyed). Meant for OnActivate, so a
  // component enabled again subscribes again. Does nothing while the
  // component is not active: an OnActivate that switched its own component
  // off has had its OnDeactivate already, and nothing would release it.
  template <typename T, typename... Args>
  void ListenWhileActive(Event<Args...>& event, void (T::*method)(Args...)) {
    if (!notifiedActive_) return;
    whileActive_.push_back(event.Subscribe(static_cast<T*>(this), method));
  }

  virtual void OnCreate() {}
  virtual void OnActivate() {}
  virtual void OnDeactivate() {}
  virtual void OnFirstFrame() {}
  virtual void OnFrame() {}
  virtual void OnLateFrame() {}
  virtual void OnGui() {}
  virtual void OnDraw(Renderer& renderer) const {}
  virtual void OnTriggerEnter(Collider& other) {}
  virtual void OnDestroyed() {}

 private:
  friend class Object;
  friend class Engine;

  // Brings the hook state in line with IsActiveAndEnabled.
  void SyncActive();
  // The same for a component of a live object whose engine's hook scope the
  // caller already holds: an activation walk syncs every component of the
  // subtree under one scope, and entering and leaving a nested one for each
  // (a read-modify-write of the engine's depth either way) cost a tenth of a
  // pooled spawn/unspawn pair (bench/pool_bench.cpp). Defined in object.cpp,
  // where that walk inlines it.
  void SyncActiveInScope(Engine* engine);

  // What an activation change reads and writes (the vtable pointer, the
  // object, the subscriptions, the flags and the hook bits) comes first and
  // fits the first 64 bytes with the live-table slot: a pool's long-waiting
  // spare then costs one cold line per component without hooks.
  Object* object_ = nullptr;
  // Released after OnDeactivate; a component freed without that hook (the
  // engine's own teardown) releases them as it is destroyed.
  std::vector<Subscription> whileActive_;
  bool enabled_ = true;
  bool created_ = false;
  bool started_ = false;
  bool startQueued_ = false;
  bool notifiedActive_ = false;
  bool destroyed_ = false;
  // The listed hooks this component's type overrides, copied from its type
  // on registration so activation reads no type record; 0 while unlisted.
  uint8_t hooks_ = 0;
  uint64_t serial_;
  // Index in each of the engine's hook lists it is in (kUnlisted elsewhere),
  // so activation is a bit store and destruction needs no search; the engine
  // rewrites them when it compacts a list.
  static constexpr uint32_t kUnlisted = UINT32_MAX;
  uint32_t hookSlots_[kListedHookCount] = {kUnlisted, kUnlisted, kUnlisted};
  // Index in the engine's first-frame queue while startQueued_.
  size_t firstFrameSlot_ = SIZE_MAX;
};

// The listed hooks a type overrides, from the classes its hook members are
// found in: a hook taken as &Class::OnFrame has type void (Component::*)()
// exactly when neither Class nor a base between overrides it. Comparing the
// member pointers themselves would not do: a pointer to a virtual member
// names its vtable slot, the same for every override.
template <typename F, typename L, typename G>
constexpr uint8_t ListedHooksOf(void (F::*)(), void (L::*)(), void (G::*)()) {
  return static_cast<uint8_t>((std::is_same_v<F, Component> ? 0 : kHookFrame) |
                              (std::is_same_v<L, Component> ? 0 : kHookLateFrame) |
                              (std::is_same_v<G, Component> ? 0 : kHookGui));
}

// In the class body of every component type; RD_REGISTER_COMPONENT
// (field.h) in its .cpp defines StaticType. OverriddenHooks sits in the class
// body because only the class may name its own protected hooks.
#define RD_COMPONENT(Class)                                                 \
 public:                                                                   \
  static const ::rd::TypeInfo& StaticType();                               \
  const ::rd::TypeInfo& Type() const override { return StaticType(); }     \
  static constexpr uint8_t OverriddenHooks() {                             \
    return ::rd::ListedHooksOf(&Class::OnFrame, &Class::OnLateFrame, &Class::OnGui); \
  }                                                                        \
                                                                           \
 private:

}  // namespace rd
