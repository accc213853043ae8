// Where objects, components and their child and component lists live. Every
// one of them is allocated through StorageAllocate; while an ObjectArena's
// Scope is open that hands out room in the arena's current chunk, one
// allocation after the other, and otherwise goes to the heap. A pool opens
// its arena around each copy it makes, so an instance's objects, transforms,
// components and lists lie in a few adjacent lines of one chunk, and the
// instances of a pool lie one after the other: a spare that waited long
// costs a few misses that can be asked for together, not a chain of them,
// and clearing a pool frees one chunk per thousand or so instances.
//
// Each allocation still dies alone (a component destroyed mid-level, an
// object destroyed behind its pool's back): a chunk counts what it holds and
// is freed when the last of it goes and its arena has moved on or died. What
// is freed inside a chunk is not reused. This file knows nothing of objects
// or engines; it owns the chunks and nothing else. Like the engine it is
// single-threaded: what a chunk holds is allocated and freed on the thread
// that runs the game.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

namespace rd {

// An allocation of `bytes` (at most 16-byte aligned): in the open arena when
// there is one and the request is small, else on the heap. Freed only by
// StorageFree.
void* StorageAllocate(size_t bytes);
void StorageFree(void* p) noexcept;

class ObjectArena {
 public:
  ObjectArena() = default;
  // Lets go of the current chunk; the chunk itself lives on while anything
  // in it does.
  ~ObjectArena();
  ObjectArena(ObjectArena&& other) noexcept;
  ObjectArena& operator=(ObjectArena&& other) noexcept;
  ObjectArena(const ObjectArena&) = delete;
  ObjectArena& operator=(const ObjectArena&) = delete;

  // While it lives, StorageAllocate serves from `arena`. Scopes nest (a
  // copy's hooks may fill another pool); the inner one wins until it ends.
  class Scope {
   public:
    explicit Scope(ObjectArena& arena);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    ObjectArena* previous_;
  };

  // Bytes handed out from this arena's chunks so far, headers and padding
  // included; a pool reads the difference around one copy as the size of
  // its instances.
  size_t bytesServed() const { return served_; }

  struct Chunk;

 private:
  friend void* StorageAllocate(size_t bytes);
  void* Allocate(size_t bytes);
  void Release();

  Chunk* chunk_ = nullptr;
  size_t served_ = 0;
};

// The allocator of the lists inside objects and transforms, so a copy's
// lists land beside it. Stateless: a list grown outside any scope simply
// moves to the heap.
template <typename T>
struct StorageAllocator {
  using value_type = T;
  StorageAllocator() = default;
  template <typename U>
  StorageAllocator(const StorageAllocator<U>&) {}
  T* allocate(size_t n) {
    static_assert(alignof(T) <= 16, "StorageAllocate aligns to 16 bytes");
    if (n > SIZE_MAX / sizeof(T)) throw std::bad_array_new_length();
    return static_cast<T*>(StorageAllocate(n * sizeof(T)));
  }
  void deallocate(T* p, size_t) noexcept { StorageFree(p); }
  template <typename U>
  bool operator==(const StorageAllocator<U>&) const {
    return true;
  }
};

}  // namespace rd
