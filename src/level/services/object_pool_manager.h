// The object pool: for every template that is spawned through it, a pool of
// inactive instances that spawning hands out (creating one only when the pool
// has no spare) and unspawning takes back. Creeps, shots, hit and death
// effects, ability effects and mini-map blips all pass through here, so that
// instantiation happens at level start and not during play.
//
// The manager is a static service; its component exists only to host the
// timed unspawns (Unspawn(instance, seconds)) on a dedicated object named
// "ObjectPoolManager", whose routines die with it on a scene change. The
// level controller calls Init first thing when it is created; Init destroys
// whatever the previous level left and restarts pool ids at 0.
//
// Pools hold their instances as Ref<Object>: a scene load destroys every
// instance behind the pool's back, and the refs then read null instead of
// dangling, so Init after a scene load only destroys what still exists.
// Templates are compared by identity (pointer equality) and found through a
// map keyed by address, so spawning costs the same whatever the number of
// pools. Every instance carries an ObjectID tag naming its pool, so
// unspawning needs no search either.
//
// The pool does not decide when instances are returned, and it never
// destroys an instance during play. An instance unspawned again while it
// already waits in its pool is only kept inactive: listing it twice would
// hand the same object to two later spawns.
#pragma once

#include <cstddef>
#include <deque>
#include <vector>

// Positions and rotations pass by value through declarations only; the
// callers that build them include the full types.
#include <glm/fwd.hpp>

#include "platform/core/component.h"
#include "platform/core/live_table.h"
#include "platform/core/object_arena.h"

namespace rd {

class Engine;
class Object;
class ObjectID;
class Transform;

class ObjectPoolManager final : public Component {
  RD_COMPONENT(ObjectPoolManager)
 public:
  // One template and its instances.
  class Pool {
   public:
    // The placeholder a new pool id is reserved with; ID stays -1.
    Pool() = default;
    // A pool for `prefab` with id `id`, pre-populated with `num` instances.
    Pool(const Object* prefab, int num, int id);

    int ID = -1;

    // Adds `num` new inactive instances (none when num <= 0).
    void PrePopulate(int num);
    // Grows the pool to at least `num` instances ever created.
    void MatchPopulation(int num);
    // The oldest spare, activated and moved to pos/rot; a new instance
    // created there when there is no spare.
    Object* Spawn(glm::vec3 pos, glm::quat rot);
    // Lists `instance` as spare and deactivates it when it is active.
    void Unspawn(Object* instance);
    void Unspawn(Object* instance, ObjectID* tag);  // tag: the instance's own, or null
    // Every still-existing instance back to spare and inactive, each listed
    // once, oldest first.
    void UnspawnAll();

    // Destroys every still-existing instance, newest first.
    void DestroyAll(Engine& engine) const;

    // Null once the template is gone.
    const Object* GetPrefab() const { return prefab_.get(); }
    // Identity first, liveness only on a match: the liveness lookup costs
    // more than the compare.
    bool IsPrefab(const Object* o) const { return prefabRaw_ == o && prefab_.get() == o; }
    // Instances ever created for this pool, including ones destroyed since.
    int GetTotalCount() const { return totalObjCount_; }
    // Every instance created for this pool, in creation order.
    const std::vector<Ref<Object>>& GetFullList() const { return allObject_; }
    // Spares listed, including duplicates and ones destroyed since.
    size_t GetAvailableCount() const { return availableCount_; }

   private:
    Object* CreateInstance(glm::vec3 pos, glm::quat rot);
    void PushAvailable(Object* instance, ObjectID* tag);
    Object* PopAvailable();
    // Asks for the spare two places behind the front: its live-table entry
    // and every line of its copy, which the arena laid out from its root on.
    // The oldest spare is the coldest memory of the pool, and waiting for
    // its lines one pointer at a time costs more than the rest of a pair;
    // asked for two spawns ahead, they arrive while other work runs.
    void WarmUpcoming() const;
    void WarmCopy(const Ref<Object>& instance) const;

    Ref<const Object> prefab_;
    const Object* prefabRaw_ = nullptr;  // compared only; prefab_ says whether it lives
    int totalObjCount_ = 0;
    // The chunks this pool's copies are laid out in. Instances are freed one
    // by one as ever (object_arena.h); a chunk goes with its last one.
    ObjectArena arena_;
    // Bytes one copy took from the arena, from its root on: what
    // WarmUpcoming asks for. The largest seen, in case a chunk was full.
    size_t instanceBytes_ = 0;
    // `available` is a ring over this storage, oldest first from
    // availableHead_. A deque would give FIFO too, but it frees and allocates
    // a block every few dozen spawn/unspawn pairs as it slides through
    // memory; the ring allocates only when more spares are listed than ever
    // before.
    // Each spare with its tag, so spawning and unspawning never search the
    // instance's components for it.
    struct Spare {
      Ref<Object> object;
      ObjectID* tag = nullptr;
    };
    std::vector<Spare> availableRing_;
    size_t availableHead_ = 0;
    size_t availableCount_ = 0;
    std::vector<Ref<Object>> allObject_;
  };

  // Destroys what the previous level left (ClearAll), restarts pool ids at 0
  // and creates the "ObjectPoolManager" object that hosts timed unspawns.
  static void Init();
  // Destroys every still-existing instance of every pool and forgets the
  // pools.
  static void ClearAll();

  // Creates the template's pool with `num` instances, or grows an existing
  // one: by `num` more when `flag` (cumulative) is true, else to at least
  // `num` in total. Returns the pool id; -1 for a null template.
  static int New(const Object* prefab, int num = 1);
  static int New(const Object* prefab, int num, bool flag);
  static int New(const Transform* prefab, int num = 1);
  static int New(const Transform* prefab, int num, bool flag);

  // An active instance of the template at pos/rot (the origin and identity
  // by default); a template without a pool gets one of 2 instances first.
  // Null for a null template.
  static Object* Spawn(const Object* prefab);
  static Object* Spawn(const Object* prefab, glm::vec3 pos, glm::quat rot);
  static Transform* Spawn(const Transform* prefab);
  static Transform* Spawn(const Transform* prefab, glm::vec3 pos, glm::quat rot);

  // Deactivates the instance and returns it to its pool; an instance without
  // a tag (or with an id no current pool has) is only deactivated.
  static void Unspawn(Object* instance);
  static void Unspawn(Transform* instance);
  // The same after `duration` game seconds. Runs on the manager's object, so
  // a scene change in between cancels it; without a manager object it runs
  // unowned. An instance destroyed meanwhile is skipped.
  static void Unspawn(Object* instance, float duration);
  static void Unspawn(Transform* instance, float duration);

  static void SetCumulativeFlag(bool flag) { cumulative_ = flag; }
  static bool GetCumulativeFlag() { return cumulative_; }

  // A copy of the template's list of every instance, or an empty list when
  // the template has no pool.
  static std::vector<Ref<Object>> GetList(const Object* prefab);
  static std::vector<Ref<Object>> GetList(const Transform* prefab);

  // The template's pool id, or -1 (also for null).
  static int CheckIfObjectExist(const Object* prefab);
  static int CheckIfObjectExist(const Transform* prefab);
  // The instance's ObjectID, or -1 when it carries no tag (or is null).
  static int CheckIfObjectIsTagged(const Object* instance);
  static int CheckIfObjectIsTagged(const Transform* instance);

  // Inspection: the pools by id, the pools created since Init, the manager.
  static const std::deque<Pool>& PoolList() { return poolList_; }
  static int CurrentIDCount() { return currentIDCount_; }
  static ObjectPoolManager* Opm() { return opm_; }
  static Transform* ThisT() { return thisT_; }

 protected:
  void OnDestroyed() override;

 private:
  // Statics (level_statics.h). Level: the pools, whose reset at a scene load
  // destroys what is left of their instances (ClearAll), and the id count;
  // Init does the same again for callers that start the pools over by
  // themselves. A
  // deque, because instantiating into one pool runs hooks that may create
  // another (a creep pre-populates its effects when created): appending must
  // not move the pool that is being filled.
  static std::deque<Pool> poolList_;
  static int currentIDCount_;
  // Process: never reset, like a setting.
  static bool cumulative_;
  // Level too: the hosting component and its transform; cleared when it is
  // destroyed.
  static ObjectPoolManager* opm_;
  static Transform* thisT_;
};

}  // namespace rd
