#include "paths/node_generator_td.h"

#include "level/services/level_statics.h"
#include "paths/node_td.h"
#include "paths/platform_td.h"
#include "platform/core/engine.h"
#include "platform/core/field.h"
#include "platform/core/object.h"

namespace rd {

RD_REGISTER_COMPONENT(NodeGeneratorTD)

RD_LEVEL_STATIC(Ref<NodeGeneratorTD>, NodeGeneratorTD::nodeGenerator);

void NodeGeneratorTD::Describe(Fields<NodeGeneratorTD>& f) {
  f.Add("connectDiagonalNeighbour", &NodeGeneratorTD::connectDiagonalNeighbour);
  f.Add("area", &NodeGeneratorTD::area);
  f.Add("gridSize", &NodeGeneratorTD::gridSize);
  f.Add("maxSlope", &NodeGeneratorTD::maxSlope);
  f.Add("agentHeight", &NodeGeneratorTD::agentHeight);
  f.Add("showGizmo", &NodeGeneratorTD::showGizmo);
}

void NodeGeneratorTD::OnCreate() {
  if (!nodeGenerator) nodeGenerator = this;
}

void NodeGeneratorTD::OnDestroyed() {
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
  nodeGenerator = made;
  return made;
}

bool NodeGeneratorTD::ConnectDiagonalNeighbour() {
  NodeGeneratorTD* g = nodeGenerator.get();
  return g && g->connectDiagonalNeighbour;
}

// ---- stubs until the grid lands ----
std::vector<std::unique_ptr<NodeTD>> NodeGeneratorTD::GenerateNode(PlatformTD&, float) { return {}; }
bool NodeGeneratorTD::CheckConnection(const Transform&, const Transform&) { return false; }

}  // namespace rd
