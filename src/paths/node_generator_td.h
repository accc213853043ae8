// Lays out a platform's walking grid: one downward ray per cell, an
// obstacle probe per walkable cell, and neighbour links in a fixed order
// (the order the route search opens them in). The level holds one
// generator, reached through `nodeGenerator` and made on demand as
// "NodeGenerator"; its transform is the moving cursor of a generation and
// is put back at the origin afterwards. Its whole-level grid fields are
// kept for the level files that set them; the game never builds that grid.
//
// It owns nothing it makes: the platform keeps the nodes.
#pragma once

#include <memory>
#include <vector>

#include <glm/vec3.hpp>

#include "paths/node_td.h"
#include "platform/core/component.h"
#include "platform/core/live_table.h"

namespace rd {

class NodeTD;
class PlatformTD;

class NodeGeneratorTD final : public Component {
  RD_COMPONENT(NodeGeneratorTD)
 public:
  // ---- designer fields ----
  bool connectDiagonalNeighbour = false;
  // Whole-level grid mode (unused by platforms).
  glm::vec3 area{0};
  float gridSize = 1;
  float maxSlope = 45;
  float agentHeight = 2;
  bool showGizmo = false;

  static void Describe(Fields<NodeGeneratorTD>& f);

  // The grid of `platform`, row by row, columns fastest (ID = row * columns
  // + column); `heightOffset` world units above what the rays hit.
  static std::vector<std::unique_ptr<NodeTD>> GenerateNode(PlatformTD& platform, float heightOffset);
  static bool ConnectDiagonalNeighbour();
  // Whether two platforms' slabs meet (no game flow calls it).
  static bool CheckConnection(const Transform& p1, const Transform& p2);

  // The level's generator, made on demand; null without a running engine.
  static NodeGeneratorTD* Instance();
  // Level static (level_statics.h): the running scene's generator.
  static Ref<NodeGeneratorTD> nodeGenerator;

 protected:
  void OnCreate() override;
  void OnDestroyed() override;
};

}  // namespace rd
