#include "platform/core/object.h"

#include <algorithm>
#include <memory>

#include "platform/core/engine.h"
#include "platform/core/field.h"

namespace rd {
namespace {
// Process-wide creation counter; serials only order things, so it never resets.
uint64_t g_nextSerial = 1;
// RefreshActiveInHierarchy's change lists by nesting depth, and the depth in
// use. Boxed, so that a deeper list appended never moves one an outer call is
// reading. Process lifetime, single-threaded like the engine.
std::vector<std::unique_ptr<std::vector<Object*>>> g_changeLists;
size_t g_changeDepth = 0;
}  // namespace

// StorageAllocate aligns to 16 bytes; Object has no aligned operator new.
static_assert(alignof(Object) <= 16);

Object::Object(std::string name) : transform_(this), serial_(g_nextSerial++), name_(std::move(name)) {}

Object::~Object() = default;

void Object::SetName(std::string n) {
  name_ = std::move(n);
  if (engine_) engine_->OnRenamed(*this);
}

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

void Object::RefreshActiveInHierarchy() {
  // The list of this nesting depth keeps the capacity an earlier call grew,
  // so spawning and unspawning a pooled instance allocates nothing once warm.
  // One list per depth rather than one shared buffer: hooks run by
  // NotifyHierarchy switch other objects, and those nested calls fill lists
  // of their own while the outer one is still being read.
  struct Depth {
    Depth() { ++g_changeDepth; }
    ~Depth() { --g_changeDepth; }
  };
  if (g_changeDepth == g_changeLists.size()) g_changeLists.push_back(std::make_unique<std::vector<Object*>>());
  std::vector<Object*>& changed = *g_changeLists[g_changeDepth];
  changed.clear();
  Depth depth;
  MarkHierarchy(changed);
  if (!changed.empty()) NotifyHierarchy(changed);
}

void Object::MarkHierarchy(std::vector<Object*>& changed) {
  MarkUnder(!transform_.parent() || transform_.parent()->object().activeInHierarchy_, changed);
}

// Inlined into its callers: a call per object cost as much as the marking.
[[gnu::always_inline]] inline bool Object::MarkSelf(bool parentActive, std::vector<Object*>& changed) {
  bool now = engine_ && !pendingDestroy_ && activeSelf_ && parentActive;
  if (now == activeInHierarchy_) return false;
  activeInHierarchy_ = now;
  if (engine_) engine_->MarkObjectActive(*this, now);
  changed.push_back(this);
  return true;
}

void Object::MarkUnder(bool parentActive, std::vector<Object*>& changed) {
  if (!MarkSelf(parentActive, changed)) return;
  // Nothing runs while the flags change, so a child's parent state is the
  // one just set. A leaf (most parts of a pooled instance: a body, an HP
  // bar) is marked in this frame rather than by a call of its own.
  for (Transform* c : transform_.children()) {
    Object& child = c->object();
    if (child.transform_.children().empty())
      child.MarkSelf(activeInHierarchy_, changed);
    else
      child.MarkUnder(activeInHierarchy_, changed);
  }
}

// A component's hook state brought in line with IsActiveAndEnabled
// (component.h). Defined here, beside the activation walk that calls it for
// every component of a subtree, so that the walk runs it in its own frame:
// the call and its register saves cost as much as the sync itself.
void Component::SyncActiveInScope(Engine* engine) {
  if (!created_ && object_->activeInHierarchy() && !destroyed_) {
    created_ = true;
    OnCreate();
  }
  // IsActiveAndEnabled, spelt out so it inlines too.
  bool want = enabled_ && !destroyed_ && object_ && object_->activeInHierarchy();
  if (want && !notifiedActive_) {
    notifiedActive_ = true;
    // Most components (renderers, colliders, tags) are in no hook list.
    if (hooks_) engine->MarkComponentActive(*this, true);
    OnActivate();
    if (!started_ && !startQueued_) {
      startQueued_ = true;
      engine->QueueFirstFrame(*this);
    }
  } else if (!want && notifiedActive_) {
    notifiedActive_ = false;
    if (hooks_) engine->MarkComponentActive(*this, false);
    OnDeactivate();
    // After the hook, which may still raise events it listens to.
    whileActive_.clear();
  }
}

// Flattened: every call in it whose body this file sees (the component sync
// above, the engine's inline list updates) runs in its frame.
__attribute__((flatten)) void Object::NotifyHierarchy(const std::vector<Object*>& changed) {
  Engine* const scope = changed.front()->engine_;
  HookScope hooks(scope);
  // The components of an object that waited long inactive (a pool's oldest
  // spare) are out of the cache, and SyncActive would meet them one miss
  // after another. Their addresses are all known here, so they are asked for
  // together first; the hooks below then find them loaded. Two lines each:
  // the hook flags and the subscription list lie past the first. In the same
  // pass as the routines are stopped (which runs no hook), so the list is
  // walked once before the hooks rather than twice.
  for (Object* o : changed) {
    if (!o->activeInHierarchy_ && o->hostedRoutines_ && o->engine_) o->engine_->routines().StopAllOf(o);
    for (const auto& c : o->components_) {
      const char* at = reinterpret_cast<const char*>(c.get());
      __builtin_prefetch(at);
      __builtin_prefetch(at + 64);
    }
  }
  // A hook may switch objects of the list again; SyncActive brings each
  // component in line with the state of the moment, so nothing runs twice.
  for (Object* o : changed) {
    // Only a live object's components have hooks to run; one of another
    // engine than the scope's (never in play) takes the scoped call.
    Engine* const engine = o->engine_;
    if (!engine) continue;
    // Indexes, not iterators: a hook may add components to this object.
    for (size_t i = 0; i < o->components_.size(); ++i)
      if (Component* c = o->components_[i].get()) {
        if (engine == scope)
          c->SyncActiveInScope(engine);
        else
          c->SyncActive();
      }
  }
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

void Object::DestroyComponent(Component* c) {
  if (!c || c->destroyed_ || &c->object() != this) return;
  // It goes with its object, in the object's turn.
  if (pendingDestroy_) return;
  if (engine_) {
    engine_->DestroyComponentDeferred(c);
  } else {
    std::erase_if(components_, [c](const std::unique_ptr<Component>& p) { return p.get() == c; });
  }
}

// Appended rather than `"'" + Path() + "'"`: GCC 12 misreads an insert at the
// front of a temporary as an overlapping copy and warns in release builds.
std::string Object::DebugName() const {
  std::string name = "'";
  name += transform_.Path();
  name += '\'';
  return name;
}

}  // namespace rd
