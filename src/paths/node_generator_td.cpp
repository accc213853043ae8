/*
 * Turns a platform's slab into a grid of nodes in three passes: a ray sets each cell's height, a
 * sphere probe marks blocked cells, and each walkable cell is linked to near walkable ones. The
 * order matters, since linking reads the final walkable flags and finds neighbours by arithmetic
 * on IDs. The generator component supplies the diagonal setting and its own transform as cursor,
 * so generations share that state and must not overlap.
 */
#include "paths/node_generator_td.h"

#include <cmath>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "level/services/layer_manager.h"
#include "level/services/level_statics.h"
#include "paths/build_grid.h"
#include "paths/node_td.h"
#include "paths/platform_td.h"
#include "platform/core/engine.h"
#include "platform/core/field.h"
#include "platform/core/log.h"
#include "platform/core/object.h"
#include "platform/physics/collider.h"

namespace rd {

RD_REGISTER_COMPONENT(NodeGeneratorTD)

RD_LEVEL_STATIC(Ref<NodeGeneratorTD>, NodeGeneratorTD::nodeGenerator);

void NodeGeneratorTD::Describe(Fields<NodeGeneratorTD>& f) {
  f.Add("connectDiagonalNeighbour", &NodeGeneratorTD::connectDiagonalNeighbour);
  f.Add("area", &NodeGeneratorTD::area);
  // Platform grids take their cell size from BuildGrid, so changing this field does not alter
  // them.
  f.Add("gridSize", &NodeGeneratorTD::gridSize);
  f.Add("maxSlope", &NodeGeneratorTD::maxSlope);
  f.Add("agentHeight", &NodeGeneratorTD::agentHeight);
  f.Add("showGizmo", &NodeGeneratorTD::showGizmo);
}

void NodeGeneratorTD::OnCreate() {
  // The first generator keeps the role; a later one leaves the reference alone.
  if (!nodeGenerator) nodeGenerator = this;
}

void NodeGeneratorTD::OnDestroyed() {
  // Only the registered generator clears the reference, so destroying a spare one does not lose
  // it.
  if (nodeGenerator == this) nodeGenerator = nullptr;
}

NodeGeneratorTD* NodeGeneratorTD::Instance() {
  if (NodeGeneratorTD* g = nodeGenerator.get()) return g;
  Engine* engine = Engine::CurrentOrNull();
  if (!engine) return nullptr;
  if (NodeGeneratorTD* found = engine->FindComponent<NodeGeneratorTD>(true)) {
    nodeGenerator = found;
    return found;
  }
  NodeGeneratorTD* made = engine->CreateObject("NodeGenerator")->AddComponent<NodeGeneratorTD>();
  // Stored here because the next call must find this generator, whether or not OnCreate has run.
  nodeGenerator = made;
  return made;
}

// Answers false when no generator is registered, and neither searches for one nor makes one.
bool NodeGeneratorTD::ConnectDiagonalNeighbour() {
  NodeGeneratorTD* g = nodeGenerator.get();
  return g && g->connectDiagonalNeighbour;
}

// ---- platform grids ----

namespace {
// Rays start this far above each cell, so any slab or obstacle below the
// platform's own height is found, and a cell with nothing below sits there.
constexpr float kRayHeight = 5000;
constexpr float kObstacleRadius = 0.45f;  // of a grid size: a cell's inscribed probe
constexpr float kLinkDiagonal = 1.5f;     // of a grid size: reaches the diagonal cell (1.41)
constexpr float kLinkStraight = 1.1f;     // of a grid size: reaches the four edge cells only

// The whole-level grid's cell size, which CheckConnection measures heights
// in; that grid is never built, so the figure never changes.
constexpr float kLevelGridSize = 1;

// A layer outside 0 to 31 gives an empty bit, so inverting it into a mask excludes nothing, and
// the shift stays defined.
uint32_t Bit(int layer) { return layer >= 0 && layer < 32 ? 1u << layer : 0u; }

float Horizontal(glm::vec3 a, glm::vec3 b) { return glm::length(glm::vec2(a.x - b.x, a.z - b.z)); }
}  // namespace

std::vector<std::unique_ptr<NodeTD>> NodeGeneratorTD::GenerateNode(PlatformTD& platform, float heightOffset) {
  std::vector<std::unique_ptr<NodeTD>> nodes;
  NodeGeneratorTD* generator = Instance();
  if (!generator) return nodes;
  const float g = BuildGrid::GetGridSize();
  const Transform& slab = platform.transform();
  Transform& cursor = generator->transform();
  const glm::vec3 scale = slab.localScale();

  // Starts at the slab's low x and z corner, then moves half a cell inward so that rays fall on
  // cell centres. Steps follow the slab's rotation.
  cursor.SetPositionAndRotation(slab.TransformPoint({-0.5f, 0, -0.5f}), slab.rotation());
  auto step = [&cursor](glm::vec3 own) { cursor.Translate(cursor.rotation() * own); };
  step({g / 2, heightOffset, g / 2});

  // Only whole cells count: a slab 10 wide with cells of 1.5 gets 6 columns, leaving 1 unit
  // uncovered at the far side.
  const int cx = static_cast<int>(scale.x / g);
  const int cz = static_cast<int>(scale.z / g);
  if (cx <= 0 || cz <= 0) {
    cursor.SetPositionAndRotation(glm::vec3(0), glm::quat(1, 0, 0, 0));
    return nodes;
  }
  nodes.reserve(static_cast<size_t>(cx) * static_cast<size_t>(cz));
  // Towers are left out so that one already standing does not lift its cell's node to its roof.
  const uint32_t rayMask = ~Bit(LayerManager::LayerTower());
  for (int row = 0; row < cz; ++row) {
    for (int col = 0; col < cx; ++col) {
      const glm::vec3 p = cursor.position();
      const glm::vec3 top(p.x, p.y + kRayHeight, p.z);
      RaycastHit hit;
      // Both branches below add one node, so the ID equals the index even where the ray misses.
      // The neighbour arithmetic depends on it.
      const int id = static_cast<int>(nodes.size());
      if (Physics::Raycast(top, {0, -1, 0}, kInfinity, rayMask, hit)) {
        nodes.push_back(std::make_unique<NodeTD>(glm::vec3(p.x, hit.point.y + heightOffset, p.z), id));
      } else {
        nodes.push_back(std::make_unique<NodeTD>(top, id));
        nodes.back()->walkable = false;
      }
      step({g, 0, 0});
    }
    // Undoes the row's cx steps and moves one row on.
    step({-cx * g, 0, g});
  }
  cursor.SetPositionAndRotation(glm::vec3(0), glm::quat(1, 0, 0, 0));

  // Towers and the slabs creeps walk on are not obstacles; the terrain only
  // when the level has a terrain layer at all.
  const uint32_t obstacleMask =
      ~(Bit(LayerManager::LayerPlatform()) | Bit(LayerManager::LayerTower()) | Bit(LayerManager::LayerTerrain()));
  std::vector<Collider*> touching;
  // Finishes for the whole grid before linking starts, or a link could lead to a cell blocked
  // later.
  for (auto& n : nodes) {
    if (!n->walkable) continue;
    Physics::OverlapSphere(n->pos, kObstacleRadius * g, obstacleMask, touching);
    if (!touching.empty()) n->walkable = false;
  }

  // Terrain stays in this mask, unlike the obstacle mask, so ground rising between two cells cuts
  // their link.
  const uint32_t lineMask = ~(Bit(LayerManager::LayerPlatform()) | Bit(LayerManager::LayerTower()));
  // With cells of 1.5, straight reach is 1.65 against a step of 1.5, and diagonal reach is 2.25
  // against about 2.12.
  const float reach = g * (generator->connectDiagonalNeighbour ? kLinkDiagonal : kLinkStraight);
  const int count = cx * cz;
  std::vector<NodeTD*> linked;
  std::vector<float> costs;
  for (auto& n : nodes) {
    // A cell blocked now gets no links and receives none, so setting its flag later would not make
    // it reachable.
    if (!n->walkable) continue;
    const int id = n->ID;
    int candidates[8];
    int k = 0;
    // The first and last rows leave out the row beyond the grid. Side columns get no such case:
    // with 10 columns, cell 10 still lists cell 9, the far end of the previous row, and the
    // distance test drops it.
    if (id < cx) {
      for (int c : {id - 1, id + 1, id + cx - 1, id + cx, id + cx + 1}) candidates[k++] = c;
    } else if (id >= count - cx) {
      for (int c : {id - 1, id + 1, id - cx - 1, id - cx, id - cx + 1}) candidates[k++] = c;
    } else {
      for (int c : {id - cx - 1, id - cx, id - cx + 1, id - 1, id + 1, id + cx - 1, id + cx, id + cx + 1})
        candidates[k++] = c;
    }
    linked.clear();
    costs.clear();
    for (int i = 0; i < k; ++i) {
      const int c = candidates[i];
      if (c < 0 || c >= count) continue;
      NodeTD* other = nodes[static_cast<size_t>(c)].get();
      if (!other->walkable) continue;
      // Height is ignored, so a step up a slope costs the same as a level one.
      const float d = Horizontal(n->pos, other->pos);
      if (d >= reach) continue;
      RaycastHit hit;
      if (Physics::Linecast(n->pos, other->pos, lineMask, hit)) continue;
      linked.push_back(other);
      costs.push_back(d);
    }
    n->SetNeighbour(linked, costs);
  }
  return nodes;
}

bool NodeGeneratorTD::CheckConnection(const Transform& p1, const Transform& p2) {
  const glm::vec3 a = p1.position(), b = p2.position();
  // Heights more than 0.5 apart fail before any slab size is looked at.
  if (std::abs(a.y - b.y) > kLevelGridSize / 2) {
    Log::Write("height is not compatible");
    return false;
  }
  // A slab is ten units across at scale 1.
  const glm::vec3 sa = p1.localScale(), sb = p2.localScale();
  if (a.x - b.x <= sa.x * 10 * 0.5f + sb.x * 10 * 0.5f) return true;
  return a.z - b.z <= sa.z * 10 * 0.5f + sb.z * 10 * 0.5f;
}

}  // namespace rd
