// The routine frame pool: frames of every size class are line-aligned, never
// overlap, keep what is written to them, and a freed frame is handed to the
// next frame of its class.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/routine_frame_pool.h"

namespace rd::test {
namespace {

struct Block {
  char* at;
  size_t bytes;
};

TEST(RoutineFramePoolTest, FramesOfMixedSizesAreAlignedApartAndKeepTheirBytes) {
  if (!RoutineFramesPooled()) GTEST_SKIP() << "frames go to operator new in this build";
  // Sizes on and either side of class edges, one past the pooled limit, and
  // enough of them to fill more than one chunk.
  const size_t sizes[] = {1, 63, 64, 65, 120, 128, 129, 500, kMaxPooledFrame - 1, kMaxPooledFrame, kMaxPooledFrame + 1};
  std::vector<Block> blocks;
  for (int round = 0; round < 400; ++round) {
    for (size_t bytes : sizes) {
      auto* at = static_cast<char*>(AllocateRoutineFrame(bytes));
      if (bytes <= kMaxPooledFrame) {
        EXPECT_EQ(reinterpret_cast<uintptr_t>(at) % 64, 0u) << bytes;
      }
      std::memset(at, static_cast<int>(blocks.size() & 0xff), bytes);
      blocks.push_back({at, bytes});
    }
  }
  for (size_t i = 0; i < blocks.size(); ++i) {
    const Block& b = blocks[i];
    EXPECT_TRUE(std::all_of(b.at, b.at + b.bytes, [&](char c) { return c == static_cast<char>(i & 0xff); }))
        << "frame " << i << " of " << b.bytes << " bytes was overwritten";
  }
  std::vector<Block> sorted = blocks;
  std::sort(sorted.begin(), sorted.end(), [](const Block& a, const Block& b) { return a.at < b.at; });
  for (size_t i = 1; i < sorted.size(); ++i)
    EXPECT_LE(sorted[i - 1].at + sorted[i - 1].bytes, sorted[i].at) << "frames overlap";
  for (const Block& b : blocks) FreeRoutineFrame(b.at, b.bytes);
}

TEST(RoutineFramePoolTest, FreedFrameIsReusedByItsSizeClassOnly) {
  if (!RoutineFramesPooled()) GTEST_SKIP() << "frames go to operator new in this build";
  void* small = AllocateRoutineFrame(100);
  FreeRoutineFrame(small, 100);
  void* other = AllocateRoutineFrame(200);  // another class: a fresh frame
  EXPECT_NE(other, small);
  void* same = AllocateRoutineFrame(128);  // same 128-byte class
  EXPECT_EQ(same, small);
  FreeRoutineFrame(other, 200);
  FreeRoutineFrame(same, 128);
}

}  // namespace
}  // namespace rd::test
