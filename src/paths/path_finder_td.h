// The route search over a platform's node graph, as creeps and platforms ask
// for it: GetPath(start, end, graph, callback) queues a request and the
// answer (the list of points to walk, world units) arrives through the
// callback at a later step, never inside the call, so a requester sees the
// same order of events whether the search is quick or slow.
//
// Until the search itself arrives with the building work, every request is
// answered with an empty list at the next step (an empty graph has no route
// anyway; with nodes the answer is empty too, which reads as "unreachable").
//
// Answers go to a component, and only while it can still use them: the
// callback holds a Ref to the requester, so an answer to a destroyed one is
// dropped; an answer to one that is inactive (a creep returned to its pool)
// is dropped; and a requester with a life counter (a field it bumps whenever
// it is spawned again or re-initialised) gets only answers to requests made
// in its current life. The requests wait on the scene's one PathFinderTD
// (created on first use, like the layer manager), so they die with the scene.
// Nothing here knows creeps or platforms; it owns only the waiting requests.
#pragma once

#include <cstdint>
#include <vector>

#include <glm/vec3.hpp>

#include "platform/core/component.h"
#include "platform/core/live_table.h"

namespace rd {

class NodeTD;

// Where an answer goes: a method of a component, by plain function pointer
// and Ref, so binding one allocates nothing and copying it is a few words.
//   PathCallback::To<&UnitCreep::OnPath, &UnitCreep::pathLife>(this)
//   PathCallback::To<&PlatformTD::OnSearchAnswer>(this)      // no life counter
class PathCallback {
 public:
  using Points = std::vector<glm::vec3>;

  PathCallback() = default;

  template <auto Method, auto Life = nullptr, typename T>
  static PathCallback To(T* requester) {
    PathCallback c;
    c.owner_ = requester;
    if constexpr (Life != nullptr) c.life_ = static_cast<uint32_t>(requester->*Life);
    c.invoke_ = [](Component& owner, uint32_t life, const Points& points) {
      T& t = static_cast<T&>(owner);
      if constexpr (Life != nullptr)
        if (static_cast<uint32_t>(t.*Life) != life) return false;
      (t.*Method)(points);
      return true;
    };
    return c;
  }

  // Calls the method unless the requester is gone, inactive or in a later
  // life; false when the answer was dropped.
  bool Deliver(const Points& points) const;
  Component* requester() const { return owner_.get(); }

 private:
  Ref<Component> owner_;
  uint32_t life_ = 0;
  bool (*invoke_)(Component&, uint32_t, const Points&) = nullptr;
};

class PathFinderTD final : public Component {
  RD_COMPONENT(PathFinderTD)
 public:
  static void Describe(Fields<PathFinderTD>& f);

  // Queues a search from `start` to `end` over `graph` (which the caller
  // keeps alive until the answer; a platform's own graph is). The queue's
  // storage is kept between steps, so steady-state requests allocate
  // nothing. Without a running engine the request is dropped.
  static void GetPath(glm::vec3 start, glm::vec3 end, const std::vector<NodeTD*>& graph, PathCallback callback);

  // The scene's finder, created on first use (see the header comment).
  static PathFinderTD* Instance();
  size_t pendingCount() const { return pending_.size(); }

  // Level static (level_statics.h): the finder of the running scene; reads
  // null when that scene is gone, and is null in every scene until a first
  // request.
  static Ref<PathFinderTD> instance;

 protected:
  void OnCreate() override;
  void OnFrame() override;
  void OnDestroyed() override;

 private:
  struct Request {
    glm::vec3 start, end;
    const std::vector<NodeTD*>* graph;
    PathCallback callback;
    uint64_t step;  // the step it was asked in: answered only at a later one
  };
  std::vector<Request> pending_;
  std::vector<Request> due_;  // swapped with pending_ while answering, so answers may ask again
  std::vector<glm::vec3> answer_;
};

}  // namespace rd
