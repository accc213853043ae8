#include "platform/core/object_arena.h"

#include <cstdint>
#include <cstdlib>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#if defined(__SANITIZE_ADDRESS__)
#define RD_ARENA_POISON 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define RD_ARENA_POISON 1
#endif
#endif
#ifdef RD_ARENA_POISON
#include <sanitizer/asan_interface.h>
#endif

namespace rd {

// What a chunk knows of itself; its room follows. 32 bytes, so the room
// starts 16-byte aligned like the heap's.
struct alignas(16) ObjectArena::Chunk {
  size_t used = 0;
  size_t capacity = 0;
  // Allocations in it not yet freed; the chunk goes when this reaches 0 and
  // no arena still fills it.
  uint32_t live = 0;
  bool open = true;
  char* room() { return reinterpret_cast<char*>(this) + sizeof(Chunk); }
};

namespace {

static_assert(sizeof(ObjectArena::Chunk) % 16 == 0);

// Before every allocation, in a chunk or on the heap alike, so that freeing
// needs no search: the chunk it lies in, or null for the heap. 16 bytes to
// keep what follows aligned as the heap would.
struct Header {
  ObjectArena::Chunk* chunk;
  size_t bytes;  // what follows, for the sanitizer's poisoning
};
static_assert(sizeof(Header) == 16);

// A pool of a few small instances should not hold a large chunk; one that
// keeps growing gets chunks twice as large each time, up to one huge page
// (2 MB, a thousand creeps): thousands of spares spread over 4 KB pages
// cost a TLB miss every other spawn, on one huge page next to none.
// Sizes count the chunk's own header.
constexpr size_t kFirstChunkBytes = 4 << 10;
constexpr size_t kHugePageBytes = size_t{2} << 20;
// Larger requests (a long list) go to the heap rather than leave most of a
// chunk unused.
constexpr size_t kMaxInChunk = 8 << 10;

// The arena of the innermost open Scope; set only while one lives.
ObjectArena* g_open = nullptr;

constexpr size_t RoundUp16(size_t n) { return (n + 15) & ~size_t{15}; }

void Poison(void* at, size_t bytes) {
#ifdef RD_ARENA_POISON
  ASAN_POISON_MEMORY_REGION(at, bytes);
#else
  (void)at;
  (void)bytes;
#endif
}

void Unpoison(void* at, size_t bytes) {
#ifdef RD_ARENA_POISON
  ASAN_UNPOISON_MEMORY_REGION(at, bytes);
#else
  (void)at;
  (void)bytes;
#endif
}

ObjectArena::Chunk* NewChunk(size_t bytes) {
  void* raw;
  if (bytes >= kHugePageBytes) {
    // Aligned to the huge page it may be backed by; advice only, so where
    // huge pages are off the chunk is plain pages.
    raw = std::aligned_alloc(kHugePageBytes, bytes);
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    if (raw) madvise(raw, bytes, MADV_HUGEPAGE);
#endif
  } else {
    raw = std::malloc(bytes);
  }
  if (!raw) throw std::bad_alloc();
  auto* c = new (raw) ObjectArena::Chunk();
  c->capacity = bytes - sizeof(ObjectArena::Chunk);
  Poison(c->room(), c->capacity);
  return c;
}

void FreeChunk(ObjectArena::Chunk* c) {
  Unpoison(c->room(), c->capacity);
  c->~Chunk();
  std::free(c);
}

}  // namespace

void* StorageAllocate(size_t bytes) {
  if (g_open)
    if (void* p = g_open->Allocate(bytes)) return p;
  auto* h = static_cast<Header*>(::operator new(sizeof(Header) + bytes));
  h->chunk = nullptr;
  h->bytes = bytes;
  return h + 1;
}

void StorageFree(void* p) noexcept {
  if (!p) return;
  Header* h = static_cast<Header*>(p) - 1;
  ObjectArena::Chunk* c = h->chunk;
  if (!c) {
    ::operator delete(static_cast<void*>(h));
    return;
  }
  Poison(h, sizeof(Header) + h->bytes);
  if (--c->live == 0 && !c->open) FreeChunk(c);
}

void* ObjectArena::Allocate(size_t bytes) {
  const size_t need = sizeof(Header) + RoundUp16(bytes);
  if (need > kMaxInChunk) return nullptr;
  if (!chunk_ || chunk_->used + need > chunk_->capacity) {
    size_t bytes = chunk_ ? 2 * (sizeof(Chunk) + chunk_->capacity) : kFirstChunkBytes;
    if (bytes > kHugePageBytes) bytes = kHugePageBytes;
    Release();
    chunk_ = NewChunk(bytes);
  }
  auto* h = reinterpret_cast<Header*>(chunk_->room() + chunk_->used);
  Unpoison(h, need);
  chunk_->used += need;
  ++chunk_->live;
  served_ += need;
  h->chunk = chunk_;
  h->bytes = need - sizeof(Header);
  return h + 1;
}

void ObjectArena::Release() {
  if (!chunk_) return;
  chunk_->open = false;
  if (chunk_->live == 0) FreeChunk(chunk_);
  chunk_ = nullptr;
}

ObjectArena::~ObjectArena() { Release(); }

ObjectArena::ObjectArena(ObjectArena&& other) noexcept : chunk_(other.chunk_), served_(other.served_) {
  other.chunk_ = nullptr;
  other.served_ = 0;
}

ObjectArena& ObjectArena::operator=(ObjectArena&& other) noexcept {
  if (this != &other) {
    Release();
    chunk_ = other.chunk_;
    served_ = other.served_;
    other.chunk_ = nullptr;
    other.served_ = 0;
  }
  return *this;
}

ObjectArena::Scope::Scope(ObjectArena& arena) : previous_(g_open) { g_open = &arena; }
ObjectArena::Scope::~Scope() { g_open = previous_; }

}  // namespace rd
