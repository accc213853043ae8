/*
 * Tests the object pools that hand out copies of a template and take them back for reuse. New
 * fills a pool, Spawn activates the spare that has waited longest or makes another copy when none
 * is left, and Unspawn deactivates an instance and queues it again. A template is found by its
 * pool id, and each instance carries the same id as a tag, which is how Unspawn knows where it
 * belongs. Pools are static state, so every test begins with Init, which drops the old ones and
 * restarts the ids at zero. Most tests follow the exact order of instances, as reuse order is part
 * of the contract.
 */
#include "level/services/object_pool_manager.h"

#include <filesystem>
#include <fstream>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "level/services/object_id.h"
#include "platform/core/field.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"

namespace rd {
namespace {

// Counts the lifecycle hooks of every pooled copy, to tell a real
// activate/deactivate from a skipped one.
class PoolProbe final : public Component {
  RD_COMPONENT(PoolProbe)
 public:
  // Shared by all copies, so a count is the sum over a whole pool and has to be reset before a
  // stretch that is to be measured.
  static inline int activations = 0;
  static inline int deactivations = 0;
  static void Reset() { activations = deactivations = 0; }

 protected:
  void OnActivate() override { ++activations; }
  void OnDeactivate() override { ++deactivations; }
};
RD_REGISTER_COMPONENT(PoolProbe)

// A copy of it registers a pool of its own when created, the way a creep
// pre-populates its effects: pools are created while another is filling.
class NestedPoolMaker final : public Component {
  RD_COMPONENT(NestedPoolMaker)
 public:
  // Points at a list owned by the running test. It must be set before a copy is created, since
  // OnCreate uses it unchecked. The list holds pointers so that the templates keep their addresses
  // while it grows.
  static inline std::vector<std::unique_ptr<Object>>* effects = nullptr;

 protected:
  // Runs while the New call that made this copy is still filling its own pool, so the pool list
  // grows underneath that outer call.
  void OnCreate() override {
    effects->push_back(std::make_unique<Object>("Effect" + std::to_string(effects->size())));
    ObjectPoolManager::New(effects->back().get(), 1);
  }
};
RD_REGISTER_COMPONENT(NestedPoolMaker)

class ObjectPoolTest : public ::testing::Test {
 protected:
  ObjectPoolTest() {
    PoolProbe::Reset();
    // The flag is static and one test leaves it false, so it is set again for each test.
    ObjectPoolManager::SetCumulativeFlag(true);
    ObjectPoolManager::Init();
    // Every copy made from the template afterwards carries a probe of its own.
    creep.AddComponent<PoolProbe>();
  }

  const ObjectPoolManager::Pool& PoolOf(const Object& prefab) {
    int id = ObjectPoolManager::CheckIfObjectExist(&prefab);
    EXPECT_GE(id, 0);
    // The id serves as the position in the list, which holds for pools made after an Init; tests
    // that go on after ClearAll do not use this helper. If the template has no pool, -1 becomes a
    // huge index and at() throws instead of reading out of bounds.
    return ObjectPoolManager::PoolList().at(static_cast<size_t>(id));
  }

  Engine engine{EngineOptions{}};
  Object creep{"Creep"};  // a dormant template, as the resource cache holds them
};

TEST_F(ObjectPoolTest, NewOnAnExistingPoolAddsWhenCumulativeAndMatchesOtherwise) {
  struct Case {
    bool cumulative;
    int expected;
  };
  // Two calls for 5 give 5 + 5 = 10 when counts add up. When they only match, the second call
  // finds 5 already there and adds nothing.
  for (Case c : {Case{true, 10}, Case{false, 5}}) {
    SCOPED_TRACE(c.cumulative);
    // Drops the pool of the previous round, so the id is 0 again and the count starts from
    // nothing.
    ObjectPoolManager::Init();
    ObjectPoolManager::SetCumulativeFlag(c.cumulative);
    EXPECT_EQ(ObjectPoolManager::New(&creep, 5), 0);
    EXPECT_EQ(ObjectPoolManager::New(&creep, 5), 0);

    ASSERT_EQ(ObjectPoolManager::PoolList().size(), 1u);
    const auto& pool = PoolOf(creep);
    EXPECT_EQ(pool.GetTotalCount(), c.expected);
    // Nothing has been spawned, so every instance is still a spare.
    EXPECT_EQ(pool.GetAvailableCount(), static_cast<size_t>(c.expected));
    for (const Ref<Object>& r : pool.GetFullList()) {
      ASSERT_TRUE(r);
      EXPECT_FALSE(r->activeSelf());
      EXPECT_EQ(ObjectPoolManager::CheckIfObjectIsTagged(r.get()), 0);
    }
  }
}

TEST_F(ObjectPoolTest, MatchPopulationNeverShrinks) {
  ObjectPoolManager::New(&creep, 5);
  // The false overrides the cumulative flag for this call. Adding would give 8 and shrinking would
  // give 3; matching leaves the 5 alone.
  ObjectPoolManager::New(&creep, 3, false);
  EXPECT_EQ(PoolOf(creep).GetTotalCount(), 5);
}

TEST_F(ObjectPoolTest, SpawnOfAnUnknownTemplateCreatesAPoolOfTwo) {
  LogCapture log;
  Object* x = ObjectPoolManager::Spawn(&creep);

  EXPECT_TRUE(log.Contains("Trying to spawn object Creep doesnt exsit in ObjectPoolManager List. Create new pool"));
  ASSERT_NE(x, nullptr);
  EXPECT_TRUE(x->activeInHierarchy());
  EXPECT_EQ(x->transform().position(), glm::vec3(0));
  // Two copies were made and one was handed out at once, which leaves one spare.
  EXPECT_EQ(PoolOf(creep).GetTotalCount(), 2);
  EXPECT_EQ(PoolOf(creep).GetAvailableCount(), 1u);
  // That message marks a copy made because a pool ran dry, which is not the case here.
  EXPECT_FALSE(log.Contains("spawn new"));
}

TEST_F(ObjectPoolTest, EmptyPoolCreatesOnDemandAndListsIt) {
  ObjectPoolManager::New(&creep, 1);
  LogCapture log;
  // Takes the only spare, so the next call has to create one.
  Object* a = ObjectPoolManager::Spawn(&creep);
  EXPECT_EQ(log.Count("spawn new"), 0u);
  // glm's quaternion constructor takes w first, so this is the identity rotation.
  Object* b = ObjectPoolManager::Spawn(&creep, glm::vec3(1, 2, 3), glm::quat(1, 0, 0, 0));

  EXPECT_EQ(log.Count("spawn new"), 1u);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a, b);
  EXPECT_TRUE(a->activeSelf());
  EXPECT_TRUE(b->activeSelf());
  EXPECT_EQ(b->transform().position(), glm::vec3(1, 2, 3));
  // A copy made on demand needs the tag as well; without it Unspawn would not know its pool.
  EXPECT_EQ(ObjectPoolManager::CheckIfObjectIsTagged(b), 0);
  EXPECT_EQ(PoolOf(creep).GetTotalCount(), 2);
  EXPECT_EQ(PoolOf(creep).GetFullList().size(), 2u);

  // The on-demand instance goes back into the pool like any other.
  ObjectPoolManager::Unspawn(b);
  EXPECT_FALSE(b->activeSelf());
  EXPECT_EQ(ObjectPoolManager::Spawn(&creep), b);
}

TEST_F(ObjectPoolTest, SpawnReusesOldestSpareFirst) {
  ObjectPoolManager::New(&creep, 3);
  // The list is in creation order and names the instances for the checks below, whether or not
  // they are out at the time.
  std::vector<Ref<Object>> all = ObjectPoolManager::GetList(&creep);
  ASSERT_EQ(all.size(), 3u);
  Object *a = all[0].get(), *b = all[1].get(), *c = all[2].get();

  EXPECT_EQ(ObjectPoolManager::Spawn(&creep), a);
  EXPECT_EQ(ObjectPoolManager::Spawn(&creep), b);
  // With a and b out, the only spare is c. Returning b and then a makes the queue c, b, a, which
  // is the order the next three spawns must follow.
  ObjectPoolManager::Unspawn(b);
  ObjectPoolManager::Unspawn(&a->transform());
  glm::quat turned = glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0));
  Transform* t = ObjectPoolManager::Spawn(&creep.transform(), glm::vec3(4, 0, 0), turned);
  EXPECT_EQ(t, &c->transform());
  EXPECT_EQ(t->position(), glm::vec3(4, 0, 0));
  // The dot product of two equal unit quaternions is 1; the tolerance allows for rounding in the
  // stored rotation.
  EXPECT_NEAR(glm::dot(t->rotation(), turned), 1.0f, 1e-6f);
  EXPECT_EQ(ObjectPoolManager::Spawn(&creep), b);
  EXPECT_EQ(ObjectPoolManager::Spawn(&creep), a);
  EXPECT_EQ(PoolOf(creep).GetTotalCount(), 3);
}

TEST_F(ObjectPoolTest, SpareDestroyedElsewhereIsSkipped) {
  ObjectPoolManager::New(&creep, 2);
  std::vector<Ref<Object>> all = ObjectPoolManager::GetList(&creep);
  // The destroyed instance is the oldest spare and sits at the front of the queue, so Spawn has to
  // step over it.
  engine.Destroy(all[0].get());
  EXPECT_EQ(ObjectPoolManager::Spawn(&creep), all[1].get());
  LogCapture log;
  // The one live spare is already out, so this call creates a copy.
  Object* fresh = ObjectPoolManager::Spawn(&creep);
  EXPECT_TRUE(log.Contains("spawn new"));
  ASSERT_NE(fresh, nullptr);
  EXPECT_TRUE(fresh->activeSelf());
}

// A pool's instances share its arena's chunks (object_arena.h): one
// destroyed mid-level, a component added or destroyed later, and the
// pool's clearing must each leave the others whole.
TEST_F(ObjectPoolTest, AnInstanceDestroyedMidLevelLeavesTheOnesBesideItWhole) {
  // Taken after the fixture's Init, so the count includes the host object but none of the pool's
  // instances.
  const size_t before = engine.objects().size();
  ObjectPoolManager::New(&creep, 6);
  std::vector<Ref<Object>> all = ObjectPoolManager::GetList(&creep);
  engine.Destroy(all[2].get());
  // Filling the pool may have touched the counters; from here only the five spawns count.
  PoolProbe::Reset();
  std::vector<Object*> out;
  for (int i = 0; i < 5; ++i) out.push_back(ObjectPoolManager::Spawn(&creep));
  EXPECT_EQ(out, (std::vector<Object*>{all[0].get(), all[1].get(), all[3].get(), all[4].get(), all[5].get()}));
  EXPECT_EQ(PoolProbe::activations, 5);

  out[0]->AddComponent<PoolProbe>();
  // Destroying an active component runs its deactivate hook, so this one is counted here and
  // out[1] adds nothing when it is unspawned.
  out[1]->DestroyComponent(out[1]->GetComponent<PoolProbe>());
  for (Object* o : out) ObjectPoolManager::Unspawn(o);
  EXPECT_EQ(PoolProbe::deactivations, 6);  // two on the first, one destroyed, three others
  // All five live instances were out, so the first one returned is now the oldest spare.
  EXPECT_EQ(ObjectPoolManager::Spawn(&creep), out[0]);
  // Returning to the pool does not restore an instance to its template: a component added in play
  // is still there at the next spawn.
  EXPECT_EQ(out[0]->GetComponents<PoolProbe>().size(), 2u);

  ObjectPoolManager::ClearAll();
  for (const Ref<Object>& r : all) EXPECT_EQ(r.get(), nullptr);
  EXPECT_EQ(engine.objects().size(), before);
}

TEST_F(ObjectPoolTest, AnInstanceUnspawnedTwiceIsStillHandedOutOnce) {
  ObjectPoolManager::New(&creep, 2);
  Object* a = ObjectPoolManager::Spawn(&creep);
  ObjectPoolManager::Unspawn(a);
  ObjectPoolManager::Unspawn(a);
  // One spare was never handed out and a is the other. Queuing a twice would show 3 here and later
  // give two callers the same object.
  EXPECT_EQ(PoolOf(creep).GetAvailableCount(), 2u);
  Object* first = ObjectPoolManager::Spawn(&creep);
  Object* second = ObjectPoolManager::Spawn(&creep);
  EXPECT_NE(first, a);  // the untouched spare comes first
  EXPECT_EQ(second, a);
  // The pool is empty now: the next caller gets a new instance, not `a` again.
  LogCapture log;
  Object* third = ObjectPoolManager::Spawn(&creep);
  EXPECT_TRUE(log.Contains("spawn new"));
  EXPECT_NE(third, a);
  EXPECT_TRUE(a->activeSelf());

  // Spawned again after its unspawn, it can be returned once more.
  ObjectPoolManager::Unspawn(a);
  // The guard against a double return lasts only until the next spawn, so this return counts.
  EXPECT_EQ(PoolOf(creep).GetAvailableCount(), 1u);
  EXPECT_EQ(ObjectPoolManager::Spawn(&creep), a);
}

TEST_F(ObjectPoolTest, UnspawnOfAnUntaggedObjectOnlyDeactivatesIt) {
  ObjectPoolManager::New(&creep, 1);
  // Created by the engine and not by a pool, so it carries no tag.
  Object* loose = engine.CreateObject("Loose");
  LogCapture log;
  ObjectPoolManager::Unspawn(loose);

  EXPECT_TRUE(log.Contains("Trying to unspawn object  that doesnt exsit in ObjectPoolManager List"));
  EXPECT_FALSE(loose->activeSelf());
  EXPECT_EQ(PoolOf(creep).GetAvailableCount(), 1u);
  // The first spawn uses up the real spare and the second has to create a copy; had the loose
  // object been queued, one of them would return it.
  EXPECT_NE(ObjectPoolManager::Spawn(&creep), loose);
  EXPECT_NE(ObjectPoolManager::Spawn(&creep), loose);
}

TEST_F(ObjectPoolTest, UnspawnOfAnInactiveInstanceKeepsItsHooksQuiet) {
  ObjectPoolManager::New(&creep, 1);
  Object* x = ObjectPoolManager::Spawn(&creep);
  // Something other than the pool switches the instance off first, so the unspawn finds nothing
  // left to deactivate but must still queue it.
  x->SetActive(false);
  const int deactivations = PoolProbe::deactivations;
  const int activations = PoolProbe::activations;

  ObjectPoolManager::Unspawn(x);
  EXPECT_EQ(PoolProbe::deactivations, deactivations);
  EXPECT_EQ(PoolProbe::activations, activations);
  EXPECT_EQ(ObjectPoolManager::Spawn(&creep), x);
  // The spawn is a real activation, so the hook runs exactly once.
  EXPECT_EQ(PoolProbe::activations, activations + 1);
}

TEST_F(ObjectPoolTest, GetListAnswersTheKnownTemplatesOnly) {
  Object tower("Tower");
  ObjectPoolManager::New(&creep, 3);
  // A second pool in the list shows that GetList picks by template.
  ObjectPoolManager::New(&tower, 1);
  std::vector<Ref<Object>> before;
  {
    LogCapture log;
    before = ObjectPoolManager::GetList(&creep);
    EXPECT_EQ(before.size(), 3u);
    EXPECT_TRUE(log.Contains("getting list, list length= 3"));
  }

  // Destroys the instances and forgets the template, so the references held in before must turn
  // null.
  ObjectPoolManager::Init();
  LogCapture log;
  EXPECT_TRUE(ObjectPoolManager::GetList(&creep).empty());
  EXPECT_TRUE(log.Contains("Object doesnt exsit in ObjectPoolManager List."));
  for (const Ref<Object>& r : before) EXPECT_FALSE(r) << "Init destroys the previous level's instances";
}

TEST_F(ObjectPoolTest, TransformFormsOfTheQueriesAnswerLikeTheObjectForms) {
  Object tower{"Tower"};
  Object loose{"Loose"};
  ObjectPoolManager::New(&creep, 1);
  ObjectPoolManager::New(&tower, 1);
  const Object* spawned = ObjectPoolManager::Spawn(&tower);
  ASSERT_NE(spawned, nullptr);
  struct Case {
    const char* what;
    const Object* object;
    int pool;  // CheckIfObjectExist
    int tag;   // CheckIfObjectIsTagged
  };
  // The two queries answer for different objects: a template has a pool id but no tag, and an
  // instance has a tag but is no template. -1 stands for no answer in both.
  for (const Case& c : {Case{"first template", &creep, 0, -1}, Case{"second template", &tower, 1, -1},
                        Case{"instance of the second", spawned, -1, 1}, Case{"unpooled object", &loose, -1, -1}}) {
    SCOPED_TRACE(c.what);
    const Transform* t = &c.object->transform();
    EXPECT_EQ(ObjectPoolManager::CheckIfObjectExist(t), c.pool);
    EXPECT_EQ(ObjectPoolManager::CheckIfObjectExist(c.object), c.pool);
    EXPECT_EQ(ObjectPoolManager::CheckIfObjectIsTagged(t), c.tag);
    EXPECT_EQ(ObjectPoolManager::CheckIfObjectIsTagged(c.object), c.tag);
  }
  // A bare nullptr would fit both the Object and the Transform overload and not compile, so the
  // null needs a type.
  const Transform* none = nullptr;
  EXPECT_EQ(ObjectPoolManager::CheckIfObjectExist(none), -1);
  EXPECT_EQ(ObjectPoolManager::CheckIfObjectIsTagged(none), -1);
}

TEST_F(ObjectPoolTest, PoolIdsRestartAtZeroAfterInit) {
  Object tower("Tower");
  EXPECT_EQ(ObjectPoolManager::New(&creep), 0);
  EXPECT_EQ(ObjectPoolManager::New(&tower), 1);
  EXPECT_EQ(ObjectPoolManager::CurrentIDCount(), 2);

  ObjectPoolManager::Init();
  EXPECT_EQ(ObjectPoolManager::CurrentIDCount(), 0);
  // The tower had id 1 before; after Init the counter starts over and the first pool made gets 0,
  // whichever template it is for.
  EXPECT_EQ(ObjectPoolManager::New(&tower), 0);
  EXPECT_EQ(ObjectPoolManager::CheckIfObjectExist(&creep), -1);
  EXPECT_EQ(ObjectPoolManager::CheckIfObjectIsTagged(ObjectPoolManager::Spawn(&tower)), 0);
}

// ClearAll keeps counting ids from the last Init while its list starts
// empty: a pool made after it used to be stored past the end of the list.
TEST_F(ObjectPoolTest, PoolsMadeAfterClearAllKeepCountingTheirIds) {
  Object tower("Tower");
  EXPECT_EQ(ObjectPoolManager::New(&creep), 0);
  ObjectPoolManager::ClearAll();
  EXPECT_EQ(ObjectPoolManager::CheckIfObjectExist(&creep), -1);
  // The id is 1 although the list is empty again, so an id cannot be used as a list position here.
  EXPECT_EQ(ObjectPoolManager::New(&tower, 2), 1);
  EXPECT_EQ(ObjectPoolManager::CheckIfObjectExist(&tower), 1);
  Object* spawned = ObjectPoolManager::Spawn(&tower);
  ASSERT_NE(spawned, nullptr);
  EXPECT_EQ(ObjectPoolManager::CheckIfObjectIsTagged(spawned), 1);
  // The creep's old id 0 is not revived; it is treated as a new template and takes the next
  // number.
  EXPECT_EQ(ObjectPoolManager::New(&creep), 2);
  EXPECT_EQ(ObjectPoolManager::CheckIfObjectIsTagged(ObjectPoolManager::Spawn(&creep)), 2);
}

// Each template finds its own pool among many, and a freed template's pool
// is not handed to a new template that happens to get the same address.
TEST_F(ObjectPoolTest, EveryTemplateFindsItsOwnPoolAndAFreedOneNone) {
  // Held by pointer so that each template keeps its address while the vector grows, since the
  // pools are looked up by template.
  std::vector<std::unique_ptr<Object>> templates;
  for (int i = 0; i < 40; ++i) {
    // Appended: GCC 12 misreads "T" + string as an overlapping copy.
    std::string name = "T";
    name += std::to_string(i);
    templates.push_back(std::make_unique<Object>(name));
    ASSERT_EQ(ObjectPoolManager::New(templates.back().get(), 1), i);
  }
  // Asking in the reverse of creation order rules out a right answer that comes from the pool used
  // last or from simple counting.
  for (int i = 39; i >= 0; --i) {
    EXPECT_EQ(ObjectPoolManager::CheckIfObjectExist(templates[i].get()), i);
    EXPECT_EQ(ObjectPoolManager::CheckIfObjectIsTagged(ObjectPoolManager::Spawn(templates[i].get())), i);
  }

  // An optional builds its object inside its own storage, so the second emplace lands on the same
  // address as the first. That makes the address reuse certain instead of a matter of chance in
  // the allocator.
  std::optional<Object> slot;
  slot.emplace("Old");
  const Object* address = &*slot;
  // Ids 0 to 39 went to the templates above.
  EXPECT_EQ(ObjectPoolManager::New(address, 1), 40);
  slot.reset();
  slot.emplace("New");
  ASSERT_EQ(&*slot, address);
  EXPECT_EQ(ObjectPoolManager::CheckIfObjectExist(&*slot), -1);
  EXPECT_EQ(ObjectPoolManager::GetList(&*slot).size(), 0u);
  // The new template is unknown, so Spawn makes a pool for it with id 41 and copies it, not the
  // freed one, as the name shows.
  Object* fresh = ObjectPoolManager::Spawn(&*slot);
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(fresh->name(), "New");
  EXPECT_EQ(ObjectPoolManager::CheckIfObjectIsTagged(fresh), 41);
  EXPECT_EQ(ObjectPoolManager::CheckIfObjectExist(&*slot), 41);

  ObjectPoolManager::ClearAll();
  for (const auto& t : templates) EXPECT_EQ(ObjectPoolManager::CheckIfObjectExist(t.get()), -1);
}

// The spares form a ring that grows when full: handing out and taking back
// across its wrap and its growth keeps oldest-first order.
TEST_F(ObjectPoolTest, SparesComeBackOldestFirstAcrossWrapAndGrowth) {
  ObjectPoolManager::New(&creep, 6);
  std::vector<Ref<Object>> all = ObjectPoolManager::GetList(&creep);
  // A plain model of the spare queue: the front is the instance that the next spawn must return.
  std::deque<Object*> expected;
  for (const Ref<Object>& r : all) expected.push_back(r.get());
  std::vector<Object*> out;
  // Out five, back in reverse, out three, then more than the ring holds.
  for (int i = 0; i < 5; ++i) out.push_back(ObjectPoolManager::Spawn(&creep));
  for (int i = 0; i < 5; ++i) EXPECT_EQ(out[i], all[i].get());
  // The queue holds only instance 5 by now. Returning the others in reverse makes it 5, 4, 3, 2,
  // 1, 0.
  for (int i = 4; i >= 0; --i) ObjectPoolManager::Unspawn(out[i]);
  expected.erase(expected.begin(), expected.begin() + 5);
  for (int i = 4; i >= 0; --i) expected.push_back(out[i]);
  // Each round moves the front to the back, so after three the queue is 2, 1, 0, 5, 4, 3.
  for (int round = 0; round < 3; ++round) {
    Object* o = ObjectPoolManager::Spawn(&creep);
    EXPECT_EQ(o, expected.front());
    expected.pop_front();
    ObjectPoolManager::Unspawn(o);
    expected.push_back(o);
  }
  std::vector<Object*> extra;
  // Six of the ten come from the spares in model order, and the other four are created on demand.
  for (int i = 0; i < 10; ++i) extra.push_back(ObjectPoolManager::Spawn(&creep));
  for (int i = 0; i < 6; ++i) EXPECT_EQ(extra[i], expected[i]) << i;
  EXPECT_EQ(PoolOf(creep).GetTotalCount(), 10);
  // All ten go back into a queue that began with six, so it has to grow without losing its order.
  for (Object* o : extra) ObjectPoolManager::Unspawn(o);
  for (Object* o : extra) EXPECT_EQ(ObjectPoolManager::Spawn(&creep), o);
  EXPECT_EQ(PoolOf(creep).GetAvailableCount(), 0u);
  std::vector<Ref<Object>> listed = ObjectPoolManager::GetList(&creep);
  ASSERT_EQ(listed.size(), 10u);
  // The full list stays in creation order, however often the spares have been shuffled.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(listed[i].get(), all[i].get());
}

TEST_F(ObjectPoolTest, InitCreatesTheHostObject) {
  Object* host = engine.Find("ObjectPoolManager");
  ASSERT_NE(host, nullptr);
  EXPECT_EQ(ObjectPoolManager::Opm(), host->GetComponent<ObjectPoolManager>());
  // ThisT is the host's transform, kept by Init along with the component.
  EXPECT_EQ(ObjectPoolManager::ThisT(), &host->transform());
}

TEST_F(ObjectPoolTest, DelayedUnspawnWaitsGameSeconds) {
  // Two game seconds: 120 frames at normal speed, 60 (one real second) at
  // double speed.
  struct Case {
    float timeScale;
    int frames;
  };
  for (Case c : {Case{1, 120}, Case{2, 60}}) {
    SCOPED_TRACE(c.timeScale);
    // Drops the pool of the previous case, so its one spare cannot blur the counts of this one.
    ObjectPoolManager::Init();
    ObjectPoolManager::New(&creep, 1);
    engine.SetTimeScale(c.timeScale);
    Object* x = ObjectPoolManager::Spawn(&creep);
    ObjectPoolManager::Unspawn(x, 2.0f);

    // Stops one frame short: 119 frames at normal speed are about 1.98 game seconds, still under
    // the delay of 2.
    for (int i = 0; i < c.frames - 1; ++i) engine.RunFrame();
    EXPECT_TRUE(x->activeSelf());
    EXPECT_EQ(PoolOf(creep).GetAvailableCount(), 0u);
    engine.RunFrame();
    EXPECT_FALSE(x->activeSelf());
    EXPECT_EQ(PoolOf(creep).GetAvailableCount(), 1u);
  }
}

TEST_F(ObjectPoolTest, DelayedUnspawnSkipsAnInstanceDestroyedMeanwhile) {
  ObjectPoolManager::New(&creep, 1);
  Object* x = ObjectPoolManager::Spawn(&creep);
  ObjectPoolManager::Unspawn(x, 0.5f);
  engine.Destroy(x);
  // 40 frames pass the delay of 0.5 s, which is 30 frames, so the pending unspawn has come due and
  // found its object gone.
  for (int i = 0; i < 40; ++i) engine.RunFrame();
  EXPECT_EQ(PoolOf(creep).GetAvailableCount(), 0u);
}

TEST_F(ObjectPoolTest, PoolsCreatedWhileAnotherFillsKeepTheirIds) {
  std::vector<std::unique_ptr<Object>> effects;
  NestedPoolMaker::effects = &effects;
  Object maker("Maker");
  // The template is dormant and its own OnCreate does not run. Only copies create effects, which
  // the counts below depend on.
  maker.AddComponent<NestedPoolMaker>();

  // The maker has to take its id before its first copy is made, because that copy claims the next
  // id for its effect.
  EXPECT_EQ(ObjectPoolManager::New(&maker, 1), 0);
  EXPECT_EQ(ObjectPoolManager::New(&maker, 40), 0);  // grows in place while 40 more pools appear

  // The maker's own pool and one effect pool for each of its 1 + 40 copies make 42.
  ASSERT_EQ(ObjectPoolManager::PoolList().size(), 42u);
  EXPECT_EQ(PoolOf(maker).GetTotalCount(), 41);
  for (const Ref<Object>& r : PoolOf(maker).GetFullList())
    EXPECT_EQ(ObjectPoolManager::CheckIfObjectIsTagged(r.get()), 0);
  // The maker holds id 0, so effect 0 belongs to pool 1, effect 1 to pool 2 and so on.
  for (size_t i = 0; i < effects.size(); ++i)
    EXPECT_EQ(ObjectPoolManager::CheckIfObjectExist(effects[i].get()), static_cast<int>(i + 1));
  // Clears the pools while the local templates are still alive, then drops the pointer before the
  // vector it points to goes out of scope.
  ObjectPoolManager::ClearAll();
  NestedPoolMaker::effects = nullptr;
}

// A scene change destroys every instance and the host object behind the
// pool's back; the next level's Init must cope.
TEST(ObjectPoolSceneTest, InitAfterASceneLoadStartsClean) {
  namespace fs = std::filesystem;
  fs::path root = fs::temp_directory_path() / ("redoubt_pool_" + std::to_string(::getpid()));
  fs::create_directories(root / "scenes");
  std::ofstream(root / "scenes" / "Next.json") << R"({ "objects": [ { "name": "Ground" } ] })";

  Engine engine(EngineOptions{root});
  Object creep("Creep");
  ObjectPoolManager::Init();
  ObjectPoolManager::New(&creep, 3);
  Object* x = ObjectPoolManager::Spawn(&creep);
  // Left pending on purpose, so that the scene change happens with a delayed return still waiting.
  ObjectPoolManager::Unspawn(x, 1.0f);
  std::vector<Ref<Object>> old = ObjectPoolManager::GetList(&creep);

  std::string error;
  ASSERT_TRUE(engine.LoadSceneNow("Next", &error)) << error;
  // The reference to the host turns null with the object, which is how the next Init can tell that
  // it needs a new one.
  EXPECT_EQ(ObjectPoolManager::Opm(), nullptr);
  for (const Ref<Object>& r : old) EXPECT_FALSE(r);

  ObjectPoolManager::Init();
  EXPECT_TRUE(ObjectPoolManager::PoolList().empty());
  ASSERT_NE(ObjectPoolManager::Opm(), nullptr);
  // 90 frames are 1.5 s, well past the 1 s delay that was pending when the scene changed.
  for (int i = 0; i < 90; ++i) engine.RunFrame();  // the old delayed unspawn died with its host
  Object* y = ObjectPoolManager::Spawn(&creep);
  ASSERT_NE(y, nullptr);
  // The ids restarted, so the pool that Spawn creates for the forgotten template is number 0
  // again.
  EXPECT_EQ(ObjectPoolManager::CheckIfObjectIsTagged(y), 0);
  fs::remove_all(root);
}

}  // namespace
}  // namespace rd
