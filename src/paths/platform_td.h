// A buildable slab that a path crosses. Only the face a path meets is here:
// the path hooks each platform section up (SetPathObject, walkable,
// GenerateNode once, SearchForNewPath) and creeps re-route over the
// platform's node graph. The grid itself, the route search, blocking and
// maze building come with the building work; until then a platform has no
// nodes, its searches are answered with an empty list and it never delivers
// a route, and creeps that reach it wait on the spot, which is the behaviour
// an unreachable route has anyway.
//
// The hook-up calls are virtual so the building work (and tests) can stand
// in a platform of their own; a path makes them once, before its first
// frame, in the order above. The platform keeps, per crossing, the path's
// section and its neighbours as raw pointers: a path never resizes its
// sections after they are built, and the crossing is dropped when the path
// is gone (checked by Ref).
#pragma once

#include <cstdint>
#include <vector>

#include <glm/vec3.hpp>

#include "platform/core/component.h"
#include "platform/core/live_table.h"

namespace rd {

class NodeTD;
class PathSection;
class PathTD;

class PlatformTD : public Component {
  RD_COMPONENT(PlatformTD)
 public:
  bool walkable = false;  // some path crosses it
  bool graphGenerated = false;

  static void Describe(Fields<PlatformTD>& f);

  // A path crossing this platform: `section` is its platform section and
  // `previous`/`next` its neighbours in the path (itself at either end).
  virtual void SetPathObject(PathTD* path, PathSection* section, PathSection* previous, PathSection* next);
  void SetWalkable(bool flag) { walkable = flag; }
  virtual void GenerateNode(float heightOffset);
  virtual bool IsNodeGenerated() const { return graphGenerated; }
  // Asks for the route of that section; the answer arrives through the
  // section's SetSectionPath, now or frames later. A section this platform
  // was never given by SetPathObject is ignored.
  virtual void SearchForNewPath(PathSection* section);
  const std::vector<NodeTD*>& GetNodeGraph() const { return nodeGraph_; }

  // The finder's answer to the oldest search in flight. An empty answer
  // (no route) leaves the section's route as it was.
  void OnSearchAnswer(const std::vector<glm::vec3>& points);

 private:
  struct Crossing {
    Ref<PathTD> path;
    PathSection* section = nullptr;
    PathSection* previous = nullptr;
    PathSection* next = nullptr;
  };
  const Crossing* FindCrossing(const PathSection* section) const;

  std::vector<NodeTD*> nodeGraph_;
  std::vector<Crossing> crossings_;
  // Sections whose searches are in flight, oldest first: the finder answers
  // in the order it was asked. Going inactive drops them (the finder drops
  // answers to an inactive platform) and starts a new life, so an answer
  // asked for before cannot land on a later search.
  std::vector<PathSection*> searching_;
  uint32_t searchLife_ = 0;

 protected:
  void OnDeactivate() override;
};

}  // namespace rd
