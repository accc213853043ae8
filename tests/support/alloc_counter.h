// Heap accounting for the test and benchmark programs: the process's malloc
// family (malloc, calloc, realloc, free, aligned_alloc, posix_memalign,
// memalign, valloc, pvalloc) and every form of operator new and delete are
// replaced in alloc_counter.cpp by counted versions that forward to glibc's
// own allocator, so nothing reaches the heap uncounted, whichever door it
// takes. It is linked into test and bench programs only, never the game,
// and it knows nothing of the engine.
//
// Under AddressSanitizer the sanitizer owns malloc and the replacement is
// compiled out: Available() says false and every count reads 0, so a test
// that relies on the counts must skip (see RequireAllocationCounting in the
// tests). Counting never stops; a caller takes differences, through
// AllocationScope, rather than switching it on and off, so a forgotten
// switch cannot hide an allocation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace rd::alloc {

// A snapshot of the process-wide counters. A realloc that keeps or moves a
// block counts as one allocation and one free; realloc(p, 0) as a free.
// Bytes are malloc_usable_size(), what the allocator really handed out, not
// what was asked for.
struct Counts {
  uint64_t allocations = 0;
  uint64_t frees = 0;
  int64_t bytesInUse = 0;
  int64_t peakBytes = 0;  // high-water mark of bytesInUse since ResetPeak()
};

// False when the counting allocator is compiled out (sanitizer builds).
bool Available();

Counts Now();

// Starts a new high-water mark at the current bytes in use. Process-wide:
// two overlapping scopes share one peak.
void ResetPeak();

// Counts since construction. Also restarts the peak (see ResetPeak).
class AllocationScope {
 public:
  AllocationScope();
  uint64_t Allocations() const;
  uint64_t Frees() const;
  // Bytes in use now minus bytes in use at the start; negative when the
  // scope freed more than it kept.
  int64_t BytesDelta() const;
  // The peak since the start, above the bytes in use at the start.
  int64_t PeakAbove() const;

 private:
  Counts start_;
};

// For hunting, not for asserting: while a trace is armed every allocation
// records its call stack (up to 16 frames) in a fixed table of distinct
// stacks, with a count each. Arming does nothing unless the environment
// variable REDOUBT_ALLOC_TRACE is set (to anything), so a test can leave
// its trace in place at no cost. The destructor prints the `top` stacks by
// count to stderr.
class AllocationTrace {
 public:
  explicit AllocationTrace(int top = 10);
  ~AllocationTrace();
  AllocationTrace(const AllocationTrace&) = delete;
  AllocationTrace& operator=(const AllocationTrace&) = delete;

 private:
  int top_;
  bool armed_;
};

}  // namespace rd::alloc
