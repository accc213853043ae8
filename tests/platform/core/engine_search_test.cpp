// The engine's searches by name, path and component type: they answer from
// an index, and must give what a walk over every object in creation order
// gives, through renames, destroys, late components, inactive objects and the
// list compaction that renumbers slots.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/test_components.h"

namespace rd::test {
namespace {

using EngineSearchTest = EngineTest;

// What the searches must answer, from the public list of objects.
Object* WalkFind(Engine& engine, const std::string& name) {
  for (Object* o : engine.objects())
    if (o->activeInHierarchy() && !o->IsPendingDestroy() && o->name() == name) return o;
  return nullptr;
}

std::vector<LateRecorder*> WalkComponents(Engine& engine, bool includeInactive) {
  std::vector<LateRecorder*> out;
  for (Object* o : engine.objects())
    if ((includeInactive || o->activeInHierarchy()) && !o->IsPendingDestroy())
      for (LateRecorder* c : o->GetComponents<LateRecorder>()) out.push_back(c);
  return out;
}

void ExpectSameAsWalk(Engine& engine, const char* step) {
  SCOPED_TRACE(step);
  for (const char* name : {"Twin", "Renamed", "Solo", "Gone"}) EXPECT_EQ(engine.Find(name), WalkFind(engine, name)) << name;
  for (bool inactive : {false, true}) {
    std::vector<LateRecorder*> walked = WalkComponents(engine, inactive);
    EXPECT_EQ(engine.FindComponents<LateRecorder>(inactive), walked) << inactive;
    EXPECT_EQ(engine.FindComponent<LateRecorder>(inactive), walked.empty() ? nullptr : walked.front()) << inactive;
  }
}

TEST_F(EngineSearchTest, IndexedSearchesAnswerLikeAWalkInCreationOrder) {
  Object* first = engine.CreateObject("Twin");
  Object* second = engine.CreateObject("Twin");
  Object* solo = engine.CreateObject("Solo");
  second->AddComponent<LateRecorder>();
  ExpectSameAsWalk(engine, "built");
  EXPECT_EQ(engine.Find("Twin"), first);

  // A component added late to an older object comes first, as the older
  // object does.
  LateRecorder* late = first->AddComponent<LateRecorder>();
  LateRecorder* lateToo = first->AddComponent<LateRecorder>();
  ExpectSameAsWalk(engine, "late components");
  EXPECT_EQ(engine.FindComponent<LateRecorder>(), late);
  ASSERT_EQ(engine.FindComponents<LateRecorder>().size(), 3u);
  EXPECT_EQ(engine.FindComponents<LateRecorder>()[1], lateToo);

  first->SetActive(false);
  ExpectSameAsWalk(engine, "first inactive");
  EXPECT_EQ(engine.Find("Twin"), second);
  EXPECT_EQ(engine.FindComponent<LateRecorder>(true), late);
  first->SetActive(true);

  // Renamed away and back: the name's list keeps creation order.
  first->SetName("Renamed");
  ExpectSameAsWalk(engine, "renamed");
  EXPECT_EQ(engine.Find("Renamed"), first);
  EXPECT_EQ(engine.Find("Twin"), second);
  first->SetName("Twin");
  ExpectSameAsWalk(engine, "renamed back");
  EXPECT_EQ(engine.Find("Twin"), first);
  solo->SetName("Twin");
  EXPECT_EQ(engine.Find("Twin"), first);

  first->DestroyComponent(late);
  ExpectSameAsWalk(engine, "component destroyed");
  EXPECT_EQ(engine.FindComponent<LateRecorder>(), lateToo);

  engine.Destroy(first);
  ExpectSameAsWalk(engine, "first destroyed");
  EXPECT_EQ(engine.Find("Twin"), second);
}

// Freeing enough objects compacts the list and renumbers every slot; the
// index must follow, for objects from before and after.
TEST_F(EngineSearchTest, SearchesSurviveTheCompactionThatRenumbersSlots) {
  std::vector<Object*> spares;
  for (int i = 0; i < 300; ++i) {
    spares.push_back(engine.CreateObject(i % 2 ? "Twin" : "Gone"));
    if (i % 3 == 0) spares.back()->AddComponent<LateRecorder>();
    if (i % 5 == 0) spares.back()->SetActive(false);
  }
  Object* kept = spares[242];  // the first active "Gone" left
  for (int i = 0; i < 240; ++i) engine.Destroy(spares[i]);
  ASSERT_EQ(engine.objects().size(), 60u);
  ExpectSameAsWalk(engine, "compacted");
  EXPECT_EQ(engine.Find("Gone"), kept);

  Object* after = engine.CreateObject("Solo");
  after->AddComponent<LateRecorder>();
  kept->SetName("Renamed");
  ExpectSameAsWalk(engine, "after compaction");
  EXPECT_EQ(engine.Find("Renamed"), kept);
  EXPECT_EQ(engine.FindComponents<LateRecorder>().back(), after->GetComponent<LateRecorder>());
}

// Objects freed from the end of the list leave no gaps there: their slots
// are dropped at once and taken again by the next objects, which the index
// must tell from the ones that held them before, through a later compaction
// too.
TEST_F(EngineSearchTest, SearchesSurviveTheTailOfTheListBeingDroppedAndTakenAgain) {
  Object* solo = engine.CreateObject("Solo");
  std::vector<Object*> made;
  auto make = [&](int count, bool swapped) {
    for (int i = 0; i < count; ++i) {
      made.push_back(engine.CreateObject((i % 2 == 0) == swapped ? "Twin" : "Gone"));
      if (i % 3 == (swapped ? 1 : 0)) made.back()->AddComponent<LateRecorder>();
    }
  };
  make(100, false);
  for (size_t i = made.size(); i-- > 0;) engine.Destroy(made[i]);
  made.clear();
  ASSERT_EQ(engine.objects().size(), 1u);
  ExpectSameAsWalk(engine, "tail dropped");

  make(300, true);
  ExpectSameAsWalk(engine, "slots taken again");
  for (int i = 0; i < 240; ++i) engine.Destroy(made[i]);
  ExpectSameAsWalk(engine, "compacted after");
  EXPECT_EQ(engine.Find("Solo"), solo);
  EXPECT_EQ(engine.Find("Twin"), made[240]);
}

TEST_F(EngineSearchTest, PathsStartAtTheFirstMatchingRootThatHoldsThem) {
  Load("s", R"({"objects": [
      {"name": "Base", "children": [{"name": "Gun"}]},
      {"name": "Base", "children": [{"name": "Gun"}, {"name": "Flag"}]},
      {"name": "Gun"}]})");
  std::vector<Object*> roots = engine.Roots();
  ASSERT_EQ(roots.size(), 3u);
  EXPECT_EQ(engine.Find("Base/Gun"), &roots[0]->transform().children()[0]->object());
  EXPECT_EQ(engine.Find("Base/Flag"), &roots[1]->transform().children()[1]->object());
  roots[0]->transform().children()[0]->object().SetActive(false);
  EXPECT_EQ(engine.Find("Base/Gun"), &roots[1]->transform().children()[0]->object());
  // A bare name finds children too, in creation order.
  EXPECT_EQ(engine.Find("Gun"), &roots[1]->transform().children()[0]->object());
  roots[1]->SetName("Fort");
  EXPECT_EQ(engine.Find("Base/Gun"), nullptr);
  EXPECT_EQ(engine.Find("Fort/Flag"), &roots[1]->transform().children()[1]->object());
}

}  // namespace
}  // namespace rd::test
