// The path finder's answers: never inside the request, at the next step,
// empty until the search arrives; and only to a requester that can still
// use them.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "paths/path_finder_td.h"
#include "platform/core/engine.h"
#include "platform/core/field.h"
#include "platform/core/object.h"

namespace rd::test {

// A requester with a life counter, as a pooled creep keeps one.
class PathAsker final : public Component {
  RD_COMPONENT(PathAsker)
 public:
  static void Describe(Fields<PathAsker>&) {}
  // Part of the callback's binding: an answer to a request made under an earlier value is dropped.
  int life = 0;
  std::vector<uint64_t> answeredAt;  // step counts
  std::function<void()> onAnswer;

  void Ask() {
    // The graph is left empty in these tests, so there is no node to start from or reach and each
    // answer is an empty route. Unlike a short search on a real grid, it still comes a step later.
    PathFinderTD::GetPath({0, 0, 0}, {5, 0, 0}, graph, PathCallback::To<&PathAsker::OnPath, &PathAsker::life>(this));
  }
  void OnPath(const std::vector<glm::vec3>& points) {
    EXPECT_TRUE(points.empty());
    answeredAt.push_back(object().engine()->time().stepCount);
    if (onAnswer) onAnswer();
  }
  std::vector<NodeTD*> graph;
};
RD_REGISTER_COMPONENT(PathAsker)

namespace {

class PathFinderTest : public testing::Test {
 protected:
  PathAsker* Asker() {
    PathAsker* a = engine.CreateObject("Asker")->AddComponent<PathAsker>();
    engine.RunFrame();
    return a;
  }
  uint64_t Step() const { return engine.time().stepCount; }
  Engine engine{EngineOptions{}};
};

TEST_F(PathFinderTest, AnswersAnEmptyRouteAtTheNextStep) {
  PathAsker* a = Asker();
  a->Ask();
  const uint64_t asked = Step();
  EXPECT_TRUE(a->answeredAt.empty()) << "never inside the request";
  engine.RunFrame();
  // Comparing the whole list checks both the step and that there was exactly one answer.
  EXPECT_EQ(a->answeredAt, std::vector<uint64_t>{asked + 1});
  engine.RunFrame();
  EXPECT_EQ(a->answeredAt.size(), 1u) << "each request is answered once";
  EXPECT_EQ(PathFinderTD::Instance()->pendingCount(), 0u);
}

TEST_F(PathFinderTest, AnAnswerMayAskAgainAndWaitsItsTurn) {
  PathAsker* a = Asker();
  int asks = 0;
  a->onAnswer = [&] {
    // Asks again after the first and second answers only, which makes three requests in all. Each
    // one made inside an answer waits for the next step, giving asked + 1, + 2 and + 3; the fourth
    // frame shows that no further answer follows.
    if (++asks < 3) a->Ask();
  };
  a->Ask();
  const uint64_t asked = Step();
  for (int i = 0; i < 4; ++i) engine.RunFrame();
  EXPECT_EQ(a->answeredAt, (std::vector<uint64_t>{asked + 1, asked + 2, asked + 3}));
}

TEST_F(PathFinderTest, AnswersToARequesterThatCannotUseThemAreDropped) {
  struct Case {
    const char* name;
    std::function<void(PathAsker&, Engine&)> between;  // after the request, before the answer
    bool answered;
  };
  const std::vector<Case> cases = {
      {"untouched", [](PathAsker&, Engine&) {}, true},
      {"destroyed", [](PathAsker& a, Engine& e) { e.Destroy(&a.object()); }, false},
      {"unspawned", [](PathAsker& a, Engine&) { a.object().SetActive(false); }, false},
      {"spawned again", [](PathAsker& a, Engine&) { ++a.life; }, false},
      {"off and on in one life", [](PathAsker& a, Engine&) {
         a.object().SetActive(false);
         a.object().SetActive(true);
       }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PathAsker* a = Asker();
    // Becomes false once the requester is destroyed, so the clean-up below does not touch a dead
    // object.
    Ref<PathAsker> alive(a);
    bool delivered = false;
    a->onAnswer = [&] { delivered = true; };
    a->Ask();
    c.between(*a, engine);
    // The answer is due in the first of these frames; the second would catch one that came late.
    engine.RunFrame();
    engine.RunFrame();
    EXPECT_EQ(delivered, c.answered);
    if (alive) engine.Destroy(&alive->object());
    engine.RunFrame();
  }
}

TEST_F(PathFinderTest, TheSceneHasOneFinder) {
  PathAsker* a = Asker();
  a->Ask();
  a->Ask();
  PathFinderTD* finder = PathFinderTD::Instance();
  ASSERT_NE(finder, nullptr);
  // Both requests were made without a frame in between, so both still wait, and in the same
  // finder.
  EXPECT_EQ(finder->pendingCount(), 2u);
  EXPECT_EQ(engine.FindComponents<PathFinderTD>(true).size(), 1u);
  EXPECT_EQ(finder->object().name(), "PathFinder");
}

}  // namespace
}  // namespace rd::test
