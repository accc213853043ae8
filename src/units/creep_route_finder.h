// A stand-in for the level's path finder when a creep asks for a new route
// across a platform whose route was replaced under it (a tower built into
// the maze). With nothing installed the creep asks PathFinderTD; tests
// install a finder that holds the questions, so they can answer them late,
// twice or for another section and see which answers the creep keeps.
//
// It does not walk, pick sections or keep the answer: the creep does.
#pragma once

#include <functional>
#include <vector>

#include <glm/vec3.hpp>

namespace rd {

class NodeTD;

class CreepRouteFinder {
 public:
  // Called with the route's points, now or frames later; may outlive the
  // asking creep, so it checks the creep is still there.
  using Answer = std::function<void(const std::vector<glm::vec3>&)>;

  virtual ~CreepRouteFinder() = default;
  virtual void GetPath(glm::vec3 from, glm::vec3 to, const std::vector<NodeTD*>& graph, Answer answer) = 0;

  // A route from `from` to `to` over a platform's node graph.
  static void Request(glm::vec3 from, glm::vec3 to, const std::vector<NodeTD*>& graph, Answer answer);

  static CreepRouteFinder* Current() { return installed_; }
  static void Install(CreepRouteFinder* finder) { installed_ = finder; }
  // Only when `finder` is the installed one.
  static void Uninstall(CreepRouteFinder* finder) {
    if (installed_ == finder) installed_ = nullptr;
  }

 private:
  // Process static (level_statics.h): whoever installed it takes it out
  // before it goes, so a scene never reaches another's finder.
  static CreepRouteFinder* installed_;
};

}  // namespace rd
