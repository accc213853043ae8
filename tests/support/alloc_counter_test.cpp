// Every door to the heap is counted: each form of the malloc family and of
// operator new and delete, taken once, shows one allocation, one free and
// its bytes while held. The forms the old bench counters missed (aligned,
// nothrow, calloc, realloc) are the ones this table exists for.
#include <malloc.h>

#include <cstdlib>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/alloc_counter.h"

namespace rd::alloc {
namespace {

// The optimiser may drop an allocation whose pointer goes nowhere; this one
// goes somewhere. Test lifetime.
void* volatile g_sink = nullptr;

constexpr size_t kSize = 200;

struct Block {
  char bytes[kSize];
};
struct alignas(128) Aligned {
  char bytes[kSize];
};

struct Form {
  const char* name;
  void* (*take)();
  void (*give)(void*);
};

void Free(void* p) { std::free(p); }

const Form kForms[] = {
    {"Malloc", [] { return std::malloc(kSize); }, Free},
    {"Calloc", [] { return std::calloc(4, kSize / 4); }, Free},
    {"ReallocOfNull", [] { return std::realloc(nullptr, kSize); }, Free},
    {"ReallocToZeroFrees", [] { return std::malloc(kSize); }, [](void* p) { g_sink = std::realloc(p, 0); }},
    {"AlignedAlloc", [] { return std::aligned_alloc(64, 256); }, Free},
    {"PosixMemalign",
     [] {
       void* p = nullptr;
       return posix_memalign(&p, 64, kSize) == 0 ? p : nullptr;
     },
     Free},
    {"Memalign", [] { return memalign(64, kSize); }, Free},
    {"Valloc", [] { return valloc(kSize); }, Free},
    {"New", [] { return ::operator new(kSize); }, [](void* p) { ::operator delete(p); }},
    {"NewSizedDelete", [] { return ::operator new(kSize); }, [](void* p) { ::operator delete(p, kSize); }},
    {"NewArray", [] { return ::operator new[](kSize); }, [](void* p) { ::operator delete[](p); }},
    {"NewArraySizedDelete", [] { return ::operator new[](kSize); }, [](void* p) { ::operator delete[](p, kSize); }},
    {"NewNothrow", [] { return ::operator new(kSize, std::nothrow); },
     [](void* p) { ::operator delete(p, std::nothrow); }},
    {"NewArrayNothrow", [] { return ::operator new[](kSize, std::nothrow); },
     [](void* p) { ::operator delete[](p, std::nothrow); }},
    {"NewAligned", [] { return ::operator new(kSize, std::align_val_t{64}); },
     [](void* p) { ::operator delete(p, std::align_val_t{64}); }},
    {"NewAlignedSizedDelete", [] { return ::operator new(kSize, std::align_val_t{64}); },
     [](void* p) { ::operator delete(p, kSize, std::align_val_t{64}); }},
    {"NewArrayAligned", [] { return ::operator new[](kSize, std::align_val_t{64}); },
     [](void* p) { ::operator delete[](p, std::align_val_t{64}); }},
    {"NewAlignedNothrow", [] { return ::operator new(kSize, std::align_val_t{64}, std::nothrow); },
     [](void* p) { ::operator delete(p, std::align_val_t{64}, std::nothrow); }},
    {"NewArrayAlignedNothrow", [] { return ::operator new[](kSize, std::align_val_t{64}, std::nothrow); },
     [](void* p) { ::operator delete[](p, std::align_val_t{64}, std::nothrow); }},
    {"NewExpression", [] { return static_cast<void*>(new Block); }, [](void* p) { delete static_cast<Block*>(p); }},
    {"NewArrayExpression", [] { return static_cast<void*>(new Block[2]); },
     [](void* p) { delete[] static_cast<Block*>(p); }},
    {"NewOverAligned", [] { return static_cast<void*>(new Aligned); }, [](void* p) { delete static_cast<Aligned*>(p); }},
};

#define RD_REQUIRE_ALLOCATION_COUNTING() \
  if (!Available()) GTEST_SKIP() << "allocation counting is compiled out under sanitizers (they own malloc)"

class AllocationFormTest : public testing::TestWithParam<Form> {};

TEST_P(AllocationFormTest, CountsOneOfEachAndTheBytes) {
  RD_REQUIRE_ALLOCATION_COUNTING();
  const Form& form = GetParam();
  AllocationScope scope;
  void* p = form.take();
  ASSERT_NE(p, nullptr);
  g_sink = p;
  EXPECT_EQ(scope.Allocations(), 1u);
  EXPECT_EQ(scope.Frees(), 0u);
  EXPECT_GE(scope.BytesDelta(), static_cast<int64_t>(kSize));
  form.give(p);
  EXPECT_EQ(scope.Allocations(), 1u);
  EXPECT_EQ(scope.Frees(), 1u);
  EXPECT_EQ(scope.BytesDelta(), 0);
  EXPECT_GE(scope.PeakAbove(), static_cast<int64_t>(kSize));
}

INSTANTIATE_TEST_SUITE_P(Forms, AllocationFormTest, testing::ValuesIn(kForms),
                         [](const testing::TestParamInfo<Form>& info) { return std::string(info.param.name); });

// A block that grows in place or moves is an allocation and a free, and the
// bytes follow the new size.
TEST(AllocationCounter, ReallocThatGrowsCountsTheNewSize) {
  RD_REQUIRE_ALLOCATION_COUNTING();
  AllocationScope scope;
  void* p = std::malloc(16);
  g_sink = p;
  p = std::realloc(p, 100000);
  ASSERT_NE(p, nullptr);
  g_sink = p;
  EXPECT_EQ(scope.Allocations(), 2u);
  EXPECT_EQ(scope.Frees(), 1u);
  EXPECT_GE(scope.BytesDelta(), 100000);
  std::free(p);
  EXPECT_EQ(scope.BytesDelta(), 0);
}

// Threads allocating at once lose no count: relaxed atomics are exact per
// counter, and the join orders the reads after the writes.
TEST(AllocationCounter, LosesNoCountAcrossThreads) {
  RD_REQUIRE_ALLOCATION_COUNTING();
  constexpr int kThreads = 4, kEach = 20000;
  std::vector<std::thread> threads;
  threads.reserve(kThreads);
  AllocationScope scope;
  const uint64_t before = scope.Allocations();
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([] {
      for (int i = 0; i < kEach; ++i) {
        void* p = std::malloc(32 + i % 64);
        g_sink = p;
        std::free(p);
      }
    });
  for (std::thread& t : threads) t.join();
  // Each thread's start and end allocate a little of their own (its state,
  // glibc's per-thread cache, which glibc frees behind the counter's back);
  // the loops are the bulk.
  const uint64_t counted = scope.Allocations() - before;
  EXPECT_GE(counted, uint64_t{kThreads} * kEach);
  EXPECT_LE(counted, uint64_t{kThreads} * kEach + 16 * kThreads);
  EXPECT_GE(scope.Frees(), uint64_t{kThreads} * kEach);
}

}  // namespace
}  // namespace rd::alloc
