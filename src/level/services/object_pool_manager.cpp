#include "level/services/object_pool_manager.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <unordered_map>

#include <glm/glm.hpp>

#include "level/services/level_statics.h"
#include "level/services/object_id.h"
#include "platform/core/engine.h"
#include "platform/core/field.h"
#include "platform/core/log.h"
#include "platform/core/routine.h"

namespace rd {

RD_REGISTER_COMPONENT(ObjectPoolManager)

// Each pool's id, template and counts; the instances hash as objects.
Value WriteStatic(const std::deque<ObjectPoolManager::Pool>& pools, const WriteContext& ctx) {
  Value out = Value::MakeArray();
  for (const ObjectPoolManager::Pool& p : pools) {
    Value e = Value::MakeObject();
    e.Set("id", p.ID);
    e.Set("prefab", p.GetPrefab() ? WriteObjectRef(p.GetPrefab(), ctx) : Value());
    e.Set("created", p.GetTotalCount());
    e.Set("spare", static_cast<int64_t>(p.GetAvailableCount()));
    out.Push(std::move(e));
  }
  return out;
}

RD_LEVEL_STATIC_RESET(std::deque<ObjectPoolManager::Pool>, ObjectPoolManager::poolList_, [] { ClearAll(); });
RD_LEVEL_STATIC(int, ObjectPoolManager::currentIDCount_, 0);
RD_PROCESS_STATIC(bool, ObjectPoolManager::cumulative_, true);
RD_LEVEL_STATIC(ObjectPoolManager*, ObjectPoolManager::opm_, nullptr);
RD_LEVEL_STATIC(Transform*, ObjectPoolManager::thisT_, nullptr);

namespace {

// Template -> pool id, so spawning looks its pool up in constant time instead
// of walking every pool. It mirrors poolList_: an entry is added where a pool
// is made and the map is emptied where the list is (ClearAll, which the level
// reset and Init both go through), so it lives exactly as long as the pools
// of one level. Keyed by address only: an entry may outlive its template,
// and CheckIfObjectExist confirms the pool's template is still that one.
// Not a level static of its own: it holds nothing the pools do not, and the
// state hash must not see it.
std::unordered_map<const Object*, int> g_poolByPrefab;
// The entry the last lookup found, copied out of the map: a spawner asks for
// the same template many times in a row, and hashing the address (an integer
// division by the bucket count) and walking its bucket cost a twentieth of a
// spawn/unspawn pair. Valid while the map is unchanged, so every change of
// the map clears it; like the map it says nothing of whether the template
// still lives, which the caller checks.
const Object* g_lastPrefab = nullptr;
int g_lastPoolId = -1;

void ForgetLastLookup() {
  g_lastPrefab = nullptr;
  g_lastPoolId = -1;
}

// ObjectID is final, so matching its exact type record finds the same
// component as GetComponent's dynamic_cast. The cast compares type names
// against every component of the instance and cost about a fifth of a
// spawn/unspawn pair (bench/pool_bench.cpp); this compares one address each.
// Searched from the back: the pool appends the tag after the template's own
// components, and an instance carries at most one (Tag reuses it).
ObjectID* FindTag(const Object& instance) {
  const TypeInfo& tagType = ObjectID::StaticType();
  const auto& components = instance.components();
  for (auto it = components.rbegin(); it != components.rend(); ++it)
    if (*it && &(*it)->Type() == &tagType) return static_cast<ObjectID*>(it->get());
  return nullptr;
}

// Every live-table entry the object and its descendants hold, asked for.
void WarmLiveEntries(const Object& o) {
  LiveTable::Prefetch(o.slot());
  for (const auto& c : o.components()) LiveTable::Prefetch(c->slot());
  for (const Transform* child : o.transform().children()) WarmLiveEntries(child->object());
}

void Tag(Object& instance, int id) {
  ObjectID* tag = FindTag(instance);
  if (!tag) tag = instance.AddComponent<ObjectID>();
  tag->SetID(id);
}

Routine UnspawnLater(Ref<Object> instance, float duration) {
  co_await WaitSeconds(duration);
  if (Object* o = instance.get()) ObjectPoolManager::Unspawn(o);
}

}  // namespace

// ---- Pool ------------------------------------------------------------------

ObjectPoolManager::Pool::Pool(const Object* prefab, int num, int id) : ID(id), prefab_(prefab), prefabRaw_(prefab) {
  PrePopulate(num);
}

Object* ObjectPoolManager::Pool::CreateInstance(glm::vec3 pos, glm::quat rot) {
  const Object* prefab = prefab_.get();
  Engine* engine = Engine::CurrentOrNull();
  if (!prefab || !engine) return nullptr;
  const size_t before = arena_.bytesServed();
  Object* o = engine->Instantiate(*prefab, pos, rot, arena_);
  // The tag joins the copy in its chunk. ObjectID has no hooks of its own,
  // so nothing but the tag and the root's list is allocated in the scope.
  {
    ObjectArena::Scope scope(arena_);
    Tag(*o, ID);
  }
  instanceBytes_ = std::max(instanceBytes_, arena_.bytesServed() - before);
  allObject_.emplace_back(o);
  ++totalObjCount_;
  return o;
}

void ObjectPoolManager::Pool::PrePopulate(int num) {
  const Object* prefab = prefab_.get();
  if (!prefab) return;
  for (int i = 0; i < num; ++i) {
    Object* o = CreateInstance(prefab->transform().position(), prefab->transform().rotation());
    if (!o) return;
    PushAvailable(o, FindTag(*o));
    o->SetActive(false);
  }
}

void ObjectPoolManager::Pool::MatchPopulation(int num) {
  if (num - totalObjCount_ > 0) PrePopulate(num - totalObjCount_);
}

Object* ObjectPoolManager::Pool::Spawn(glm::vec3 pos, glm::quat rot) {
  // Spares destroyed behind the pool's back (by another system; freed, or
  // still being destroyed this step) are dropped on the way; they still
  // count in totalObjCount, which counts creations.
  while (availableCount_ > 0) {
    WarmUpcoming();
    Object* o = PopAvailable();
    if (!o || o->IsPendingDestroy()) continue;
    o->SetActive(true);
    o->transform().SetPositionAndRotation(pos, rot);
    return o;
  }
  Log::Write("spawn new");
  return CreateInstance(pos, rot);
}

void ObjectPoolManager::Pool::Unspawn(Object* instance) { Unspawn(instance, FindTag(*instance)); }

void ObjectPoolManager::Pool::Unspawn(Object* instance, ObjectID* tag) {
  // A second unspawn without a spawn in between (a shot returned by its hit
  // and again by its timer) would list the instance twice and later hand the
  // same object to two callers; it only stays inactive.
  if (tag && tag->pooled) {
    instance->SetActive(false);
    return;
  }
  PushAvailable(instance, tag);
  instance->SetActive(false);
}

void ObjectPoolManager::Pool::UnspawnAll() {
  for (Spare& spare : availableRing_) {
    if (spare.object && spare.tag) spare.tag->pooled = false;
    spare = Spare();
  }
  availableHead_ = 0;
  availableCount_ = 0;
  for (const Ref<Object>& r : allObject_)
    if (Object* o = r.get()) Unspawn(o);
}

void ObjectPoolManager::Pool::PushAvailable(Object* instance, ObjectID* tag) {
  if (availableCount_ == availableRing_.size()) {
    std::vector<Spare> grown(availableRing_.empty() ? 8 : availableRing_.size() * 2);
    for (size_t i = 0; i < availableCount_; ++i)
      grown[i] = availableRing_[(availableHead_ + i) % availableRing_.size()];
    availableRing_ = std::move(grown);
    availableHead_ = 0;
  }
  // Wrapped by a compare, not %: an integer division costs more than the
  // rest of the push.
  size_t back = availableHead_ + availableCount_;
  if (back >= availableRing_.size()) back -= availableRing_.size();
  availableRing_[back] = Spare{Ref<Object>(instance), tag};
  ++availableCount_;
  if (tag) tag->pooled = true;
}

void ObjectPoolManager::Pool::WarmCopy(const Ref<Object>& instance) const {
  instance.Prefetch();
  // From the root's own line: the arena places the root first, then the
  // rest of the copy. An instance destroyed since only wastes the requests.
  const char* from = static_cast<const char*>(instance.address());
  if (!from) return;
  // Four lines a turn: a copy is thirty-odd lines, and the loop's own count
  // and test cost as much as the requests. The last turn may ask for up to
  // three lines past the copy, the start of the next one (or nothing: a
  // prefetch never faults).
  const uintptr_t end = reinterpret_cast<uintptr_t>(from) + instanceBytes_;
  for (uintptr_t p = reinterpret_cast<uintptr_t>(from) & ~uintptr_t{63}; p < end; p += 256) {
    __builtin_prefetch(reinterpret_cast<const void*>(p));
    __builtin_prefetch(reinterpret_cast<const void*>(p + 64));
    __builtin_prefetch(reinterpret_cast<const void*>(p + 128));
    __builtin_prefetch(reinterpret_cast<const void*>(p + 192));
  }
}

void ObjectPoolManager::Pool::WarmUpcoming() const {
  if (availableCount_ < 3) return;
  size_t at = availableHead_ + 2;
  if (at >= availableRing_.size()) at -= availableRing_.size();
  WarmCopy(availableRing_[at].object);
}

Object* ObjectPoolManager::Pool::PopAvailable() {
  Spare& front = availableRing_[availableHead_];
  // The tag lives as long as its object: touched only while the Ref holds.
  Object* o = front.object.get();
  if (o && front.tag) front.tag->pooled = false;
  front = Spare();
  if (++availableHead_ == availableRing_.size()) availableHead_ = 0;
  --availableCount_;
  return o;
}

void ObjectPoolManager::Pool::DestroyAll(Engine& engine) const {
  // Newest first: the engine's object list then loses its tail, and closing
  // its gaps moves (and so touches) none of the older instances. The same
  // two-stage warming as spawning runs along: the copy two ahead is asked
  // for line by line, and the one next in turn, whose lines have arrived,
  // has the live-table entries its parts will release asked for. Those
  // entries lie wherever the table had room, and a pool of thousands spans
  // more of the table than the cache holds.
  for (size_t i = allObject_.size(); i-- > 0;) {
    if (i >= 2) WarmCopy(allObject_[i - 2]);
    if (i >= 1)
      if (const Object* next = allObject_[i - 1].get()) WarmLiveEntries(*next);
    if (Object* o = allObject_[i].get()) engine.Destroy(o);
  }
}

// ---- manager ---------------------------------------------------------------

void ObjectPoolManager::Init() {
  ClearAll();
  currentIDCount_ = 0;
  Engine* engine = Engine::CurrentOrNull();
  if (!engine) return;
  Object* host = engine->CreateObject("ObjectPoolManager");
  opm_ = host->AddComponent<ObjectPoolManager>();
  thisT_ = &host->transform();
}

void ObjectPoolManager::ClearAll() {
  // Emptied first, so destroyed hooks that reach the pool see no pools.
  std::deque<Pool> old;
  old.swap(poolList_);
  g_poolByPrefab.clear();
  ForgetLastLookup();
  Engine* engine = Engine::CurrentOrNull();
  if (!engine) return;
  for (const Pool& p : old) p.DestroyAll(*engine);
}

void ObjectPoolManager::OnDestroyed() {
  if (opm_ == this) {
    opm_ = nullptr;
    thisT_ = nullptr;
  }
}

int ObjectPoolManager::New(const Object* prefab, int num) { return New(prefab, num, cumulative_); }

int ObjectPoolManager::New(const Object* prefab, int num, bool flag) {
  if (!prefab) return -1;
  int id = CheckIfObjectExist(prefab);
  if (id == -1) {
    currentIDCount_ += 1;
    id = currentIDCount_ - 1;
    // ClearAll empties the list but the count runs on from the last Init,
    // so a pool made after it keeps its id with empty places below it
    // rather than being stored past the end of the list.
    if (poolList_.size() <= static_cast<size_t>(id)) poolList_.resize(static_cast<size_t>(id) + 1);
    poolList_[id] = Pool(prefab, num, id);
    // After the pool is filled: a hook run by its instances that spawns the
    // same template makes a second pool, and the first one, with the lower
    // id, is the one a search over the list would have found.
    g_poolByPrefab[prefab] = id;
    ForgetLastLookup();
    return id;
  }
  if (!flag) {
    poolList_[id].MatchPopulation(num);
  } else {
    poolList_[id].PrePopulate(num);
  }
  return id;
}

int ObjectPoolManager::New(const Transform* prefab, int num) { return New(prefab, num, cumulative_); }

int ObjectPoolManager::New(const Transform* prefab, int num, bool flag) {
  return New(prefab ? &prefab->object() : nullptr, num, flag);
}

Object* ObjectPoolManager::Spawn(const Object* prefab) { return Spawn(prefab, glm::vec3(0), glm::quat(1, 0, 0, 0)); }

Object* ObjectPoolManager::Spawn(const Object* prefab, glm::vec3 pos, glm::quat rot) {
  if (!prefab) return nullptr;
  int id = CheckIfObjectExist(prefab);
  if (id == -1) {
    Log::Write("Trying to spawn object " + prefab->name() + " doesnt exsit in ObjectPoolManager List. Create new pool");
    id = New(prefab, 2);
  }
  return poolList_[id].Spawn(pos, rot);
}

Transform* ObjectPoolManager::Spawn(const Transform* prefab) {
  return Spawn(prefab, glm::vec3(0), glm::quat(1, 0, 0, 0));
}

Transform* ObjectPoolManager::Spawn(const Transform* prefab, glm::vec3 pos, glm::quat rot) {
  Object* o = Spawn(prefab ? &prefab->object() : nullptr, pos, rot);
  return o ? &o->transform() : nullptr;
}

void ObjectPoolManager::Unspawn(Object* instance) {
  if (!instance) return;
  ObjectID* tag = FindTag(*instance);
  int id = tag ? tag->GetID() : -1;
  // An id no current pool has (an instance kept from an earlier level, or a
  // tag a designer set by hand) is treated like no tag: the instance must not
  // join a pool it was never made for, nor index past the list.
  if (id < 0 || id >= static_cast<int>(poolList_.size())) {
    Log::Write("Trying to unspawn object  that doesnt exsit in ObjectPoolManager List");
    instance->SetActive(false);
    return;
  }
  poolList_[id].Unspawn(instance, tag);
}

void ObjectPoolManager::Unspawn(Transform* instance) { Unspawn(instance ? &instance->object() : nullptr); }

void ObjectPoolManager::Unspawn(Object* instance, float duration) {
  if (!instance) return;
  Engine* engine = Engine::CurrentOrNull();
  if (!engine) return;
  // An inactive host could not run the wait at all; unowned, the unspawn
  // still happens and the Ref skips an instance a scene load destroyed.
  if (opm_ && opm_->IsActiveAndEnabled()) {
    opm_->StartRoutine(UnspawnLater(Ref<Object>(instance), duration), "Unspawn");
  } else {
    engine->StartRoutine(nullptr, UnspawnLater(Ref<Object>(instance), duration), "Unspawn");
  }
}

void ObjectPoolManager::Unspawn(Transform* instance, float duration) {
  Unspawn(instance ? &instance->object() : nullptr, duration);
}

std::vector<Ref<Object>> ObjectPoolManager::GetList(const Object* prefab) {
  int id = prefab ? CheckIfObjectExist(prefab) : -1;
  if (id == -1) {
    Log::Write("Object doesnt exsit in ObjectPoolManager List.");
    return {};
  }
  const std::vector<Ref<Object>>& list = poolList_[id].GetFullList();
  Log::Write("getting list, list length= " + std::to_string(list.size()));
  return list;
}

std::vector<Ref<Object>> ObjectPoolManager::GetList(const Transform* prefab) {
  return GetList(prefab ? &prefab->object() : nullptr);
}

int ObjectPoolManager::CheckIfObjectExist(const Object* prefab) {
  // A pool whose template is gone reads null and must not match a null query.
  if (!prefab) return -1;
  int id = g_lastPoolId;
  if (prefab != g_lastPrefab) {
    auto it = g_poolByPrefab.find(prefab);
    if (it == g_poolByPrefab.end()) return -1;
    g_lastPrefab = prefab;
    g_lastPoolId = id = it->second;
  }
  // A template freed since, whose address a new one now has, no longer owns
  // that pool: its Ref reads null.
  return static_cast<size_t>(id) < poolList_.size() && poolList_[id].IsPrefab(prefab) ? id : -1;
}

int ObjectPoolManager::CheckIfObjectExist(const Transform* prefab) {
  return CheckIfObjectExist(prefab ? &prefab->object() : nullptr);
}

int ObjectPoolManager::CheckIfObjectIsTagged(const Object* instance) {
  const ObjectID* tag = instance ? FindTag(*instance) : nullptr;
  return tag ? tag->GetID() : -1;
}

int ObjectPoolManager::CheckIfObjectIsTagged(const Transform* instance) {
  return CheckIfObjectIsTagged(instance ? &instance->object() : nullptr);
}

}  // namespace rd
