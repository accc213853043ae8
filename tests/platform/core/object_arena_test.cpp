// The object arena: what a scope allocates lies side by side, each
// allocation is freed on its own, and a chunk goes with the last of what it
// holds once its arena has moved on. Under AddressSanitizer the freed room
// is poisoned, so these also catch a chunk freed too early.
#include "platform/core/object_arena.h"

#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/engine.h"
#include "platform/test_components.h"
#include "support/alloc_counter.h"

namespace rd::test {
namespace {

// Header plus the request rounded to 16.
constexpr size_t kServedFor40 = 16 + 48;

uintptr_t Address(const void* p) { return reinterpret_cast<uintptr_t>(p); }

TEST(ObjectArenaTest, AChunkGoesWithTheLastOfWhatItHoldsOnceItsArenaHasMovedOn) {
  for (bool arenaGoesFirst : {true, false}) {
    SCOPED_TRACE(arenaGoesFirst ? "arena first" : "allocations first");
    std::optional<ObjectArena> arena(std::in_place);
    void* a;
    void* b;
    {
      ObjectArena::Scope scope(*arena);
      a = StorageAllocate(40);
      b = StorageAllocate(40);
    }
    EXPECT_EQ(Address(b) - Address(a), kServedFor40);
    EXPECT_EQ(arena->bytesServed(), 2 * kServedFor40);
    alloc::AllocationScope counts;
    if (arenaGoesFirst) arena.reset();
    std::memset(a, 1, 40);
    StorageFree(a);
    std::memset(b, 2, 40);  // the chunk still holds b
    const bool counted = alloc::Available();
    if (counted) {
      EXPECT_EQ(counts.Frees(), 0u);
    }
    StorageFree(b);
    if (!arenaGoesFirst) {
      if (counted) {
        EXPECT_EQ(counts.Frees(), 0u) << "the arena still fills the chunk";
      }
      arena.reset();
    }
    if (counted) {
      EXPECT_EQ(counts.Frees(), 1u);
    }
  }
}

TEST(ObjectArenaTest, ScopesNestAndWhatIsOutsideThemOrTooLargeGoesToTheHeap) {
  ObjectArena outer, inner;
  std::vector<void*> made;
  made.push_back(StorageAllocate(40));
  {
    ObjectArena::Scope so(outer);
    made.push_back(StorageAllocate(40));
    {
      ObjectArena::Scope si(inner);
      made.push_back(StorageAllocate(40));
    }
    made.push_back(StorageAllocate(40));
    made.push_back(StorageAllocate(64 << 10));  // larger than any chunk
  }
  EXPECT_EQ(outer.bytesServed(), 2 * kServedFor40);
  EXPECT_EQ(inner.bytesServed(), kServedFor40);
  EXPECT_EQ(Address(made[3]) - Address(made[1]), kServedFor40) << "the outer scope resumes where it was";
  for (void* p : made) StorageFree(p);
}

TEST(ObjectArenaTest, AMovedArenaKeepsFillingTheSameChunk) {
  ObjectArena first;
  void* a;
  {
    ObjectArena::Scope scope(first);
    a = StorageAllocate(40);
  }
  ObjectArena second(std::move(first));
  void* b;
  {
    ObjectArena::Scope scope(second);
    b = StorageAllocate(40);
  }
  EXPECT_EQ(Address(b) - Address(a), kServedFor40);
  EXPECT_EQ(first.bytesServed(), 0u);
  StorageFree(a);
  StorageFree(b);
}

using ObjectArenaEngineTest = EngineTest;

// What a pool's warming relies on: the copy lies from its root on, within
// the bytes its arena served for it. Parts added later live on the heap,
// and any part may go alone.
TEST_F(ObjectArenaEngineTest, ACopyLiesFromItsRootOnAndItsPartsStillDieAlone) {
  Object prefab("Creep");
  prefab.AddComponent<HookRecorder>();
  std::vector<std::unique_ptr<Object>> parts;
  for (const char* name : {"Body", "HPBar"}) {
    parts.push_back(std::make_unique<Object>(name));
    parts.back()->AddComponent<LateRecorder>();
    parts.back()->transform().SetParent(&prefab.transform(), false);
  }
  ObjectArena arena;
  Object* copy = engine.Instantiate(prefab, glm::vec3(1, 2, 3), glm::quat(1, 0, 0, 0), arena);
  const uintptr_t from = Address(copy);
  const uintptr_t to = from + arena.bytesServed();
  auto inside = [&](const void* p) { return Address(p) >= from && Address(p) < to; };
  std::vector<Object*> objects{copy};
  for (Transform* c : copy->transform().children()) objects.push_back(&c->object());
  ASSERT_EQ(objects.size(), 3u);
  for (Object* o : objects) {
    EXPECT_TRUE(inside(o)) << o->name();
    EXPECT_TRUE(inside(o->components().data())) << o->name();
    for (const auto& c : o->components()) EXPECT_TRUE(inside(c.get())) << o->name();
  }
  EXPECT_TRUE(inside(copy->transform().children().data()));

  LateRecorder* late = copy->AddComponent<LateRecorder>();
  EXPECT_FALSE(inside(late));
  objects[1]->DestroyComponent(objects[1]->GetComponent<LateRecorder>());
  EXPECT_EQ(objects[1]->components().size(), 0u);
  engine.Destroy(objects[2]);
  EXPECT_EQ(copy->transform().childCount(), 1u);
  EXPECT_EQ(copy->GetComponent<LateRecorder>(), late);
  engine.Destroy(copy);
  EXPECT_EQ(engine.Find("Creep"), nullptr);
}

}  // namespace
}  // namespace rd::test
