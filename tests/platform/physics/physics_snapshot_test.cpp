#include "platform/physics/physics_snapshot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace rd::physics_detail {
namespace {

// The snapshot alone, against the bounding-sphere test over every entry:
// the world's tests reach it only through the batch heuristics, and its
// edge cases (entries on cell edges, entries that strayed from their home
// cell by up to the refresh limit, a far outlier that widens the cells)
// need more queries than those tests can afford.
struct SnapshotCase {
  const char* name;
  float edge;        // wanted cell edge
  float snapChance;  // how often a coordinate lands exactly on a multiple of the edge
  bool outlier;      // one entry 10^6 units out
};

class OverlapSnapshotField : public ::testing::TestWithParam<SnapshotCase> {};

TEST_P(OverlapSnapshotField, RefreshedQueriesFindWhatTheFullTestFinds) {
  const SnapshotCase& sc = GetParam();
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  auto coord = [&] {
    float v = unit(rng) * 60.0f - 10.0f;
    if (unit(rng) < sc.snapChance) v = std::round(v / sc.edge) * sc.edge;
    return v;
  };
  constexpr uint32_t kEntries = 1500;
  SphereColumns cols;
  cols.Resize(kEntries);
  for (uint32_t e = 0; e < kEntries; ++e) {
    cols.x[e] = coord();
    cols.y[e] = unit(rng);
    cols.z[e] = coord();
    cols.bound[e] = 0.2f + unit(rng) * 0.5f;
    cols.all[e] = 1u << (e % 3);
    cols.solid[e] = e % 5 ? cols.all[e] : 0u;
    cols.id[e] = e + 1;
  }
  if (sc.outlier) cols.x[7] = 1e6f;
  // Every third entry is left out, as inactive or oversize colliders are.
  const auto filed = [](uint32_t e) { return e % 3 != 2; };
  OverlapSnapshot snap;
  snap.Rebuild(cols, sc.edge, filed, [](uint32_t) { return OverlapSnapshot::kNone; });
  const float limit = 0.2f * snap.Edge();

  auto check = [&](const std::string& phase) {
    for (int q = 0; q < 300; ++q) {
      const float cx = coord();
      const float cz = coord();
      const float cy = unit(rng);
      const float radius = q % 7 == 0 ? 0.0f : unit(rng) * 12.0f;
      const uint32_t mask = q % 2 ? 1u : 6u;
      const bool triggers = q % 3 != 0;
      std::vector<uint32_t> expected;
      for (uint32_t e = 0; e < kEntries; ++e) {
        const uint32_t sel = triggers ? cols.all[e] : cols.solid[e];
        if (filed(e) && (sel & mask) &&
            BoundsMeet(cols.x[e] - cx, cols.y[e] - cy, cols.z[e] - cz, radius + cols.bound[e])) {
          expected.push_back(cols.id[e]);
        }
      }
      const uint32_t n = snap.Query<true>({cx, cy, cz}, radius, 0.7f, mask, triggers);
      ASSERT_NE(n, OverlapSnapshot::kNone);
      std::vector<uint32_t> found(snap.Hits(), snap.Hits() + n);
      std::sort(found.begin(), found.end());
      ASSERT_EQ(found, expected) << phase << " query " << q << " at (" << cx << ", " << cz << ") r " << radius;
    }
  };
  check("rebuilt");
  // Each round every filed entry strays (in total) up to the limit from
  // where the rebuild filed it, the last round to the limit exactly.
  std::vector<float> homeX(cols.x.begin(), cols.x.end());
  std::vector<float> homeZ(cols.z.begin(), cols.z.end());
  for (int round = 1; round <= 3; ++round) {
    for (uint32_t e = 0; e < kEntries; ++e) {
      if (e == 7 && sc.outlier) continue;
      const float heading = unit(rng) * 6.2831853f;
      const float reach = (round == 3 ? 1.0f : unit(rng)) * limit * 0.999f;
      cols.x[e] = homeX[e] + std::cos(heading) * reach;
      cols.z[e] = homeZ[e] + std::sin(heading) * reach;
      cols.bound[e] = 0.2f + unit(rng) * 0.5f;
    }
    ASSERT_TRUE(snap.Refresh(cols, limit)) << "round " << round;
    check("refresh " + std::to_string(round));
  }
  cols.x[0] = homeX[0] + 1.01f * limit;
  cols.z[0] = homeZ[0];
  EXPECT_FALSE(snap.Refresh(cols, limit)) << "strayed past the limit";
  snap.Rebuild(cols, sc.edge, filed, [](uint32_t) { return OverlapSnapshot::kNone; });
  check("rebuilt after straying");
  EXPECT_EQ(snap.Query<true>({std::numeric_limits<float>::quiet_NaN(), 0, 0}, 1.0f, 0.7f, 1u, true),
            OverlapSnapshot::kNone);
  EXPECT_EQ(snap.Query<true>({0, 0, 0}, std::numeric_limits<float>::infinity(), 0.7f, 1u, true),
            OverlapSnapshot::kNone);
}

INSTANTIATE_TEST_SUITE_P(Snapshot, OverlapSnapshotField,
                         ::testing::Values(SnapshotCase{"Cell2", 2.0f, 0.0f, false},
                                           SnapshotCase{"Cell4OnEdges", 4.0f, 0.6f, false},
                                           SnapshotCase{"Cell1OnEdges", 1.0f, 0.8f, false},
                                           SnapshotCase{"FarOutlier", 2.0f, 0.3f, true}),
                         [](const ::testing::TestParamInfo<SnapshotCase>& info) { return info.param.name; });

}  // namespace
}  // namespace rd::physics_detail
