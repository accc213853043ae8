// Liveness of engine-owned things (objects, components) behind generation-
// counted handles. A Ref<T> that outlives its target reads as null instead of
// dangling: pools, targets and selections hold Refs because the things they
// point at are destroyed by scene loads and by other systems.
//
// The table is process state: slots are handed out for the life of the
// process and recycled with a bumped generation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace rd {

class LiveTable {
 public:
  struct Slot {
    uint32_t index = 0;
    uint32_t generation = 0;
  };
  static Slot Acquire(void* ptr);
  static void Release(Slot s);
  static bool Alive(Slot s);
  // Asks for the entry Alive(s) will read, for a caller that knows a check
  // is coming while the entry is out of the cache.
  static void Prefetch(Slot s);
  static size_t LiveCount();
};

// Base of everything a Ref can point at.
class Tracked {
 public:
  Tracked() : slot_(LiveTable::Acquire(this)) {}
  Tracked(const Tracked&) = delete;
  Tracked& operator=(const Tracked&) = delete;
  virtual ~Tracked() { LiveTable::Release(slot_); }
  LiveTable::Slot slot() const { return slot_; }

 private:
  LiveTable::Slot slot_;
};

// A weak reference: get() is the target while it lives, else nullptr.
template <typename T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* p) : ptr_(p) {
    if (p) slot_ = p->slot();
  }
  template <typename U>
  Ref(const Ref<U>& other) : Ref(static_cast<T*>(other.get())) {}

  T* get() const { return ptr_ && LiveTable::Alive(slot_) ? ptr_ : nullptr; }
  // The target's address whether or not it lives: only to be prefetched.
  const void* address() const { return ptr_; }
  void Prefetch() const { LiveTable::Prefetch(slot_); }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(const Ref& o) const { return get() == o.get(); }
  bool operator==(const T* p) const { return get() == p; }
  void reset() { ptr_ = nullptr; }

 private:
  T* ptr_ = nullptr;
  LiveTable::Slot slot_;
};

}  // namespace rd
