// The seeded level stream: reproducible per seed, uniform floats over a closed
// range and ints over a half-open range, and reseeded by every scene load.
#include "platform/core/random.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "platform/test_components.h"

namespace rd {
namespace {

std::vector<uint32_t> Draw(uint64_t seed, int n) {
  Rng r(seed);
  std::vector<uint32_t> out;
  for (int i = 0; i < n; ++i) out.push_back(r.NextU32());
  return out;
}

TEST(RandomTest, SameSeedSameStreamOtherSeedOtherStream) {
  EXPECT_EQ(Draw(42, 100), Draw(42, 100));
  EXPECT_NE(Draw(42, 100), Draw(43, 100));
  EXPECT_NE(Draw(0, 100), Draw(1, 100));
  // Pinned: the stream is our own generator, so it is the same on every
  // platform and standard library; a change here breaks recorded hashes.
  EXPECT_EQ(Draw(1, 3), (std::vector<uint32_t>{1695105466u, 1423115009u, 634581793u}));
  Rng r(1);
  EXPECT_EQ(r.Range(0, 1000000), 394672);
  EXPECT_FLOAT_EQ(r.Range(0.0f, 1.0f), 0.33134481f);
}

TEST(RandomTest, IntRangeIsHalfOpenAndCoversEveryValue) {
  Rng r(7);
  std::set<int> seen;
  for (int i = 0; i < 5000; ++i) {
    int v = r.Range(-3, 4);
    ASSERT_GE(v, -3);
    ASSERT_LT(v, 4);
    seen.insert(v);
  }
  EXPECT_EQ(seen.size(), 7u);
  EXPECT_EQ(r.Range(5, 5), 5);
  EXPECT_EQ(r.Range(5, 2), 5);
  // The widest span does not overflow.
  for (int i = 0; i < 100; ++i) {
    int v = r.Range(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    EXPECT_LT(v, std::numeric_limits<int>::max());
  }
}

TEST(RandomTest, IntRangeIsUnbiased) {
  Rng r(11);
  int counts[3] = {};
  const int n = 300000;
  for (int i = 0; i < n; ++i) ++counts[r.Range(0, 3)];
  for (int c : counts) EXPECT_NEAR(c, n / 3, n / 100);
}

TEST(RandomTest, FloatRangeIsClosedAndSpreadsOverIt) {
  Rng r(3);
  float lo = 1, hi = 0;
  double sum = 0;
  const int n = 100000;
  for (int i = 0; i < n; ++i) {
    float v = r.Range(0.0f, 1.0f);
    ASSERT_GE(v, 0.0f);
    ASSERT_LE(v, 1.0f);
    lo = std::min(lo, v);
    hi = std::max(hi, v);
    sum += v;
  }
  EXPECT_LT(lo, 0.001f);
  EXPECT_GT(hi, 0.999f);
  EXPECT_NEAR(sum / n, 0.5, 0.01);
  // Both ends are reachable: the top draw maps exactly to 1.
  EXPECT_EQ(static_cast<float>(0xFFFFFFu) * (1.0f / 16777215.0f), 1.0f);
  EXPECT_EQ(r.Range(2.5f, 2.5f), 2.5f);
  EXPECT_EQ(r.Range(3.0f, 1.0f), 3.0f);
  for (int i = 0; i < 1000; ++i) {
    float v = r.Range(-5.0f, -4.0f);
    ASSERT_GE(v, -5.0f);
    ASSERT_LE(v, -4.0f);
  }
}

TEST(RandomTest, SceneLoadReseedsTheLevelStream) {
  test::TempContent content;
  content.Scene("s", R"({"objects": []})");
  EngineOptions options{content.root()};
  options.seed = 99;
  Engine engine(options);
  ASSERT_TRUE(engine.LoadSceneNow("s"));
  float first = Random::Range(0.0f, 100.0f);
  int firstInt = Random::Range(0, 1000);
  Random::Value();
  ASSERT_TRUE(engine.LoadSceneNow("s"));
  EXPECT_EQ(Random::Range(0.0f, 100.0f), first);
  EXPECT_EQ(Random::Range(0, 1000), firstInt);
}

}  // namespace
}  // namespace rd
