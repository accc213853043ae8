#include "platform/core/engine.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <typeinfo>

#include "platform/audio/audio.h"
#include "platform/content/content_loader.h"
#include "platform/content/resources.h"
#include "platform/core/field.h"
#include "platform/core/global_state.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/gui/gui.h"
#include "platform/host/analytics_headless.h"
#include "platform/host/browser_headless.h"
#include "platform/host/device_headless.h"
#include "platform/host/host_bridge_headless.h"
#include "platform/host/preferences.h"
#include "platform/host/screen_awake_headless.h"
#include "platform/input/input.h"
#include "platform/net/http.h"
#include "platform/net/http_headless.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/render.h"

namespace rd {
namespace {

// The engine that is running; set for its life.
Engine* g_engine = nullptr;

double WallSeconds() {
  using namespace std::chrono;
  static const auto start = steady_clock::now();  // process start, for realtime only
  return duration<double>(steady_clock::now() - start).count();
}

}  // namespace

Engine::Engine(EngineOptions options)
    : options_(std::move(options)),
      resources_(std::make_unique<Resources>(*this, options_.contentRoot)),
      physics_(CreatePhysicsWorld()),
      audio_(CreateHeadlessAudio()),
      input_(CreateHeadlessInput()),
      gui_(CreateHeadlessGui()),
      renderer_(CreateHeadlessRenderer()),
      preferences_(CreateMemoryPreferences()),
      http_(CreateHeadlessHttp()),
      device_(CreateHeadlessDevice()),
      browser_(CreateHeadlessBrowser()),
      analytics_(CreateHeadlessAnalytics()),
      screenAwake_(CreateHeadlessScreenAwake()),
      host_(CreateHeadlessHostBridge()) {
  g_engine = this;
  Log::FollowFrames(&time_.frameCount);
  gui_->ReadInputFrom(input_.get());
  SetCurrentScheduler(&routines_);
  Random::Seed(options_.seed);
  time_.realtime = WallSeconds();
}

Engine::~Engine() {
  UnloadScene();
  for (auto& o : objects_)
    if (o) DestroyNow(o.get());
  FlushDestroyed();
  routines_.StopAll();
  objects_.clear();
  resources_->Clear();
  if (g_engine == this) g_engine = nullptr;
  if (Log::FollowedFrames() == &time_.frameCount) Log::FollowFrames(nullptr);
  if (CurrentScheduler() == &routines_) SetCurrentScheduler(nullptr);
}

Engine& Engine::Current() { return *g_engine; }
Engine* Engine::CurrentOrNull() { return g_engine; }

void Engine::SetAudio(std::unique_ptr<AudioService> s) { audio_ = std::move(s); }
// The GUI reads the engine's input, whichever of the two is replaced.
void Engine::SetInput(std::unique_ptr<Input> s) {
  input_ = std::move(s);
  gui_->ReadInputFrom(input_.get());
}
void Engine::SetGui(std::unique_ptr<Gui> s) {
  gui_ = std::move(s);
  gui_->ReadInputFrom(input_.get());
}
void Engine::SetRenderer(std::unique_ptr<Renderer> s) { renderer_ = std::move(s); }
void Engine::SetPreferences(std::unique_ptr<Preferences> s) { preferences_ = std::move(s); }
void Engine::SetHttp(std::unique_ptr<HttpService> s) { http_ = std::move(s); }
void Engine::SetDevice(std::unique_ptr<Device> s) { device_ = std::move(s); }
void Engine::SetBrowser(std::unique_ptr<Browser> s) { browser_ = std::move(s); }
void Engine::SetAnalytics(std::unique_ptr<Analytics> s) { analytics_ = std::move(s); }
void Engine::SetScreenAwake(std::unique_ptr<ScreenAwake> s) { screenAwake_ = std::move(s); }
void Engine::SetHost(std::unique_ptr<HostBridge> s) { host_ = std::move(s); }

// ---- objects ---------------------------------------------------------------

void Engine::Adopt(std::unique_ptr<Object> o) {
  o->engineSlot_ = objects_.size();
  Object* raw = o.get();
  objects_.push_back(std::move(o));
  activeObjects_.Reserve(objects_.size());
  Register(*raw);  // indexes its components, through OnComponentAdded
  IndexName(*raw);
}

void Engine::AddSlot(std::vector<uint32_t>& slots, uint32_t slot) {
  // New objects and their components arrive at the end: one compare.
  if (slots.empty() || slots.back() < slot) {
    slots.push_back(slot);
    return;
  }
  auto at = std::lower_bound(slots.begin(), slots.end(), slot);
  if (*at != slot) slots.insert(at, slot);
}

void Engine::IndexName(const Object& o) {
  auto named = slotsByName_.find(std::string_view(o.name()));
  if (named == slotsByName_.end()) named = slotsByName_.emplace(o.name(), std::vector<uint32_t>{}).first;
  AddSlot(named->second, static_cast<uint32_t>(o.engineSlot_));
}

void Engine::OnRenamed(const Object& o) {
  if (o.engineSlot_ < objects_.size() && objects_[o.engineSlot_].get() == &o) IndexName(o);
}

const std::vector<uint32_t>* Engine::SlotsOfType(const TypeInfo& type) const {
  auto it = slotsByType_.find(&type);
  return it == slotsByType_.end() ? nullptr : &it->second;
}

void Engine::RenumberSearchIndex() {
  // The remap is increasing, so each list stays in creation order; entries
  // of freed objects drop out. No name is hashed again: a pool's teardown
  // compacts the list several times over.
  auto renumber = [this](auto& index) {
    for (auto& entry : index) {
      std::vector<uint32_t>& slots = entry.second;
      size_t kept = 0;
      for (uint32_t s : slots)
        if (uint32_t to = s < slotRemap_.size() ? slotRemap_[s] : kNoSlot; to != kNoSlot) slots[kept++] = to;
      slots.resize(kept);
    }
    std::erase_if(index, [](const auto& e) { return e.second.empty(); });
  };
  renumber(slotsByName_);
  renumber(slotsByType_);
}

std::vector<Object*> Engine::objects() const {
  std::vector<Object*> out;
  out.reserve(objects_.size() - nullObjects_);
  for (const auto& o : objects_)
    if (o) out.push_back(o.get());
  return out;
}

void Engine::Register(Object& o) {
  o.engine_ = this;
  for (const auto& c : o.components()) OnComponentAdded(*c);
}

Object* Engine::CreateObject(std::string name) {
  auto owned = std::make_unique<Object>(std::move(name));
  Object* o = owned.get();
  AddLiveTree(std::move(owned), {});
  return o;
}

Object* Engine::CreatePrimitive(PrimitiveKind kind, std::string name) {
  static const char* const kNames[] = {"Cube", "Plane", "Sphere", "Cylinder"};
  auto owned = std::make_unique<Object>(name.empty() ? kNames[static_cast<int>(kind)] : std::move(name));
  Object* o = owned.get();
  auto* mesh = o->AddComponent<MeshRenderer>();
  switch (kind) {
    case PrimitiveKind::Cube:
      mesh->mesh = MeshKind::Cube;
      o->AddComponent<BoxCollider>();
      break;
    case PrimitiveKind::Plane: {
      // A 10 x 10 plane, as range indicators and platforms expect.
      mesh->mesh = MeshKind::Plane;
      auto* box = o->AddComponent<BoxCollider>();
      box->size = glm::vec3(10, 0, 10);
      break;
    }
    case PrimitiveKind::Sphere:
      mesh->mesh = MeshKind::Sphere;
      o->AddComponent<SphereCollider>();
      break;
    case PrimitiveKind::Cylinder: {
      mesh->mesh = MeshKind::Cylinder;
      auto* cap = o->AddComponent<CapsuleCollider>();
      cap->radius = 0.5f;
      cap->height = 2;
      break;
    }
  }
  AddLiveTree(std::move(owned), {});
  return o;
}

void Engine::AddLiveTree(std::unique_ptr<Object> root, std::vector<std::unique_ptr<Object>> descendants,
                         bool activate) {
  Object* r = root.get();
  Adopt(std::move(root));
  for (auto& d : descendants) Adopt(std::move(d));
  if (activate) r->RefreshActiveInHierarchy();
}

Object* Engine::Instantiate(const Object& original) {
  ObjectTree tree = ContentLoader::Copy(original);
  Object* root = tree.root.get();
  AddLiveTree(std::move(tree.root), std::move(tree.descendants));
  return root;
}

Object* Engine::Instantiate(const Object& original, glm::vec3 position, glm::quat rotation, Transform* parent) {
  ObjectTree tree = ContentLoader::Copy(original);
  Object* root = tree.root.get();
  if (parent) root->transform().SetParent(parent, false);
  root->transform().SetPosition(position);
  root->transform().SetRotation(rotation);
  AddLiveTree(std::move(tree.root), std::move(tree.descendants));
  return root;
}

Object* Engine::Instantiate(const Object& original, glm::vec3 position, glm::quat rotation, ObjectArena& arena) {
  ObjectTree tree;
  {
    ObjectArena::Scope scope(arena);
    tree = ContentLoader::Copy(original);
  }
  Object* root = tree.root.get();
  root->transform().SetPosition(position);
  root->transform().SetRotation(rotation);
  AddLiveTree(std::move(tree.root), std::move(tree.descendants));
  return root;
}

void Engine::Destroy(Object* o, double delay) {
  if (!o || !o->IsLive() || o->pendingDestroy_) return;
  if (delay > 0) {
    Ref<Object> target(o);
    routines_.Start(
        [](Ref<Object> t, double d) -> Routine {
          co_await WaitSeconds(d);
          if (Object* obj = t.get()) Engine::Current().Destroy(obj);
        }(target, delay),
        nullptr, "destroy");
    return;
  }
  // The subtree goes inactive now, so nothing of it runs again, and is freed
  // at the end of the step, so pointers taken this step stay valid.
  QueueSubtree(o);
  o->RefreshActiveInHierarchy();
  FlushDestroyed();
}

void Engine::QueueSubtree(Object* root) {
  // The member's room, so destroying one object allocates nothing: a pool's
  // teardown destroys thousands one after the other. Nothing queued here
  // runs a hook, so no call nests inside another.
  std::vector<Object*>& stack = subtreeStack_;
  stack.assign(1, root);
  while (!stack.empty()) {
    Object* x = stack.back();
    stack.pop_back();
    DestroyNow(x);
    for (Transform* c : x->transform().children()) stack.push_back(&c->object());
  }
}

void Engine::DestroyNow(Object* o) {
  if (!o->pendingDestroy_) {
    o->pendingDestroy_ = true;
    destroyQueue_.push_back(o);
  }
}

void Engine::DestroyComponentDeferred(Component* c) {
  c->destroyed_ = true;
  c->SyncActive();
  // Its routines would outlive it: they are hosted on the object, which stays.
  routines_.StopOwnedBy(&c->object(), c);
  componentDestroyQueue_.push_back(c);
  FlushDestroyed();
}

void Engine::FlushDestroyed() {
  // Most calls (every activation change ends its hook scope here) find
  // nothing queued; the compaction below can only become due after the loop
  // freed something, so skipping it then changes nothing.
  if (hookDepth_ > 0 || (destroyQueue_.empty() && componentDestroyQueue_.empty())) return;
  // The work is kept out of line: inlined, its register saves ran before the
  // check above on every call, a measurable share of a pooled spawn/unspawn
  // pair (bench/pool_bench.cpp).
  [this]() __attribute__((noinline)) {
    // Destroyed hooks may destroy more; the loop below picks those up, and the
    // scope keeps their calls from freeing anything underneath it.
    ++hookDepth_;
    // The round's lists trade places with the queues, so each keeps the room
    // it grew and a flush of one object allocates nothing.
    std::vector<Component*>& comps = deadComponents_;
    std::vector<Object*>& dead = deadObjects_;
    std::vector<Object*>& sorted = deadSorted_;
    while (!destroyQueue_.empty() || !componentDestroyQueue_.empty()) {
      comps.clear();
      comps.swap(componentDestroyQueue_);
      for (Component* c : comps) {
        if (c->created_) c->OnDestroyed();
        Forget(c);
        Object& o = c->object();
        auto& list = o.components_;
        std::erase_if(list, [c](const std::unique_ptr<Component>& p) { return p.get() == c; });
      }
      if (destroyQueue_.empty()) break;
      dead.clear();
      dead.swap(destroyQueue_);
      for (Object* o : dead) {
        o->RefreshActiveInHierarchy();
        // Only a host has routines to stop; a pool's teardown frees
        // thousands that never were one.
        if (o->hostedRoutines_) routines_.StopAllOf(o, /*forget=*/true);
      }
      for (Object* o : dead)
        for (const auto& c : o->components_) {
          if (!c->destroyed_) {
            c->destroyed_ = true;
            if (c->created_) c->OnDestroyed();
          }
        }
      // Detach from surviving parents, then free.
      sorted.assign(dead.begin(), dead.end());
      std::sort(sorted.begin(), sorted.end());
      auto isDead = [&sorted](const Object* p) { return std::binary_search(sorted.begin(), sorted.end(), p); };
      for (Object* o : dead) {
        Transform* parent = o->transform().parent();
        if (parent && !isDead(&parent->object())) o->transform().SetParent(nullptr, false);
      }
      for (Object* o : dead) {
        for (const auto& c : o->components_) Forget(c.get());
        // Break the links between dead objects before any of them is freed.
        o->transform_.children_.clear();
        o->transform_.parent_ = nullptr;
      }
      for (Object* o : dead) {
        size_t slot = o->engineSlot_;
        if (slot < objects_.size() && objects_[slot].get() == o) {
          activeObjects_.Erase(slot);
          objects_[slot].reset();
          ++nullObjects_;
        }
      }
      // Freed slots at the end are dropped at once rather than left as gaps
      // for a compaction, which would move and so touch every object created
      // after an earlier gap: a pool cleared newest first leaves its slots
      // here, and the next pool's thousands would move on its clearing. The
      // search index may still list a dropped slot; the readers bound-check
      // it, and an object that takes the slot again inherits the entry,
      // which they check like any other.
      while (!objects_.empty() && !objects_.back()) {
        objects_.pop_back();
        --nullObjects_;
      }
    }
    comps.clear();
    dead.clear();
    --hookDepth_;
    CompactLists();
  }();
}

void Engine::Forget(Component* c) {
  for (int h = 0; h < kListedHookCount; ++h) {
    HookList& list = hookLists_[h];
    const uint32_t slot = c->hookSlots_[h];
    if (slot < list.members.size() && list.members[slot] == c) {
      list.active.Erase(slot);
      list.members[slot] = nullptr;
      ++list.gaps;
    }
    c->hookSlots_[h] = Component::kUnlisted;
  }
  c->hooks_ = 0;
  // Its place in the queue is left empty rather than searched for: a pool
  // filled outside any frame queues every spare, and clearing it then
  // would search that whole queue once per component.
  size_t queued = c->firstFrameSlot_;
  if (c->startQueued_ && queued < firstFrameQueue_.size() && firstFrameQueue_[queued] == c)
    firstFrameQueue_[queued] = nullptr;
  c->firstFrameSlot_ = SIZE_MAX;
}

void Engine::CompactLists() {
  // One pass per list, once its gaps reach a quarter of it: slots are
  // renumbered and the active set rebuilt in creation order; `moved` hears
  // each survivor's old and new slot.
  auto due = [](size_t gaps, size_t size) { return gaps > 64 && gaps * 4 > size; };
  // Only what moves is touched: the bits of freed slots were cleared as
  // they were freed, so a survivor's bit moves with it, and one that keeps
  // its slot is not read at all. A pool cleared newest first leaves its
  // gaps at the end, and the objects in front of them (cold, thousands of
  // them) stay where they are.
  auto closeGaps = [due](auto& list, size_t& gaps, SlotSet& active, auto moved) {
    if (!due(gaps, list.size())) return false;
    size_t next = 0;
    for (size_t i = 0; i < list.size(); ++i) {
      if (!list[i]) continue;
      if (next != i) {
        list[next] = std::move(list[i]);
        list[next]->engineSlot_ = next;
        if (active.Contains(i)) {
          active.Erase(i);
          active.Insert(next);
        }
      }
      moved(i, next);
      ++next;
    }
    list.resize(next);
    gaps = 0;
    return true;
  };
  for (int h = 0; h < kListedHookCount; ++h) {
    HookList& list = hookLists_[h];
    if (!due(list.gaps, list.members.size())) continue;
    list.active.Clear();
    size_t next = 0;
    for (size_t i = 0; i < list.members.size(); ++i) {
      Component* c = list.members[i];
      if (!c) continue;
      c->hookSlots_[h] = static_cast<uint32_t>(next);
      if (c->notifiedActive_) list.active.Insert(next);
      list.stepOffsets[next] = list.stepOffsets[i];
      list.members[next++] = c;
    }
    list.members.resize(next);
    list.stepOffsets.resize(next);
    list.gaps = 0;
  }
  if (!due(nullObjects_, objects_.size())) return;
  slotRemap_.assign(objects_.size(), kNoSlot);
  if (closeGaps(objects_, nullObjects_, activeObjects_,
                [this](size_t from, size_t to) { slotRemap_[from] = static_cast<uint32_t>(to); }))
    RenumberSearchIndex();
}

void Engine::KeepAcrossLoads(Object* o) {
  if (!o) return;
  Transform* root = o->transform().root();
  root->object().keepAcrossLoads_ = true;
}

Object* Engine::Find(std::string_view nameOrPath) const {
  std::string_view first = nameOrPath, rest;
  bool isPath = false;
  if (auto slash = nameOrPath.find('/'); slash != std::string_view::npos) {
    first = nameOrPath.substr(0, slash);
    rest = nameOrPath.substr(slash + 1);
    isPath = true;
  }
  auto named = slotsByName_.find(first);
  if (named == slotsByName_.end()) return nullptr;
  for (uint32_t slot : named->second) {
    const Object* o = Searchable(slot, false);
    if (!o || o->name() != first) continue;
    if (isPath) {
      if (o->transform().parent()) continue;
      if (Transform* t = o->transform().Find(rest); t && t->object().activeInHierarchy()) return &t->object();
    } else {
      return const_cast<Object*>(o);
    }
  }
  return nullptr;
}

std::vector<Object*> Engine::Roots() const {
  std::vector<Object*> roots;
  for (const auto& o : objects_)
    if (o && !o->transform().parent() && !o->pendingDestroy_) roots.push_back(o.get());
  return roots;
}

void Engine::OnComponentAdded(Component& c) {
  const TypeInfo& type = c.Type();
  c.hooks_ = type.cppType && *type.cppType == typeid(c) ? type.hooks : kAllListedHooks;
  for (int h = 0; h < kListedHookCount; ++h) {
    if (!(c.hooks_ >> h & 1)) continue;
    HookList& list = hookLists_[h];
    c.hookSlots_[h] = static_cast<uint32_t>(list.members.size());
    list.members.push_back(&c);
    list.stepOffsets.push_back(static_cast<uint32_t>(static_cast<const char*>(c.StepData()) -
                                                     reinterpret_cast<const char*>(&c)));
    list.active.Reserve(list.members.size());
  }
  const Object& o = c.object();
  if (o.engineSlot_ < objects_.size() && objects_[o.engineSlot_].get() == &o)
    AddSlot(slotsByType_[&c.Type()], static_cast<uint32_t>(o.engineSlot_));
}

void Engine::QueueFirstFrame(Component& c) {
  c.firstFrameSlot_ = firstFrameQueue_.size();
  firstFrameQueue_.push_back(&c);
}

void Engine::OnLayerChanged(Object& o) {
  for (const auto& c : o.components())
    if (auto* col = dynamic_cast<Collider*>(c.get())) col->SyncLayer();
}

void Engine::RegisterCollider(Collider* c) {
  if (c->engineSlot < colliders_.size() && colliders_[c->engineSlot].collider == c) return;
  c->engineSlot = colliders_.size();
  static_assert(std::is_same_v<ColliderId, uint32_t>);
  colliders_.push_back(ListedCollider{&c->transform(), c->poseVersion_, c, c->id_});
}

void Engine::UnregisterCollider(Collider* c) {
  size_t i = c->engineSlot;
  if (i >= colliders_.size() || colliders_[i].collider != c) return;
  c->poseVersion_ = colliders_[i].version;
  colliders_[i] = colliders_.back();
  colliders_[i].collider->engineSlot = i;
  colliders_.pop_back();
  c->engineSlot = SIZE_MAX;
}

// Through the per-type index (every object that ever held a camera, in
// creation order), not the active objects: the frame asks for the main
// camera every time and a level holds thousands of objects but a camera or
// two. Enabled and main are read here, never cached, so a camera switched
// off or retagged is seen at once with nothing to invalidate; the index
// follows adds and the list's compaction as the searches do.
Camera* Engine::MainCamera() const {
  Camera* first = nullptr;
  const std::vector<uint32_t>* slots = SlotsOfType(Camera::StaticType());
  if (!slots) return nullptr;
  for (uint32_t s : *slots) {
    const Object* o = Searchable(s, false);
    if (!o) continue;
    for (const auto& c : o->components()) {
      auto* cam = dynamic_cast<Camera*>(c.get());
      if (!cam || !cam->enabled()) continue;
      if (cam->main) return cam;
      if (!first) first = cam;
    }
  }
  return first;
}

RoutineHandle Engine::StartRoutine(Object* host, Routine routine, std::string_view name) {
  if (host && (!host->IsLive() || !host->activeInHierarchy())) return {};
  HookScope hooks(this);  // the routine runs up to its first wait now
  return routines_.Start(std::move(routine), host, name);
}

// ---- scenes ----------------------------------------------------------------

void Engine::LoadScene(std::string_view name) { pendingScene_ = std::string(name); }
void Engine::ReloadScene() { pendingScene_ = sceneName_; }

void Engine::UnloadScene() {
  for (const auto& o : objects_) {
    if (!o || o->transform().parent() || o->keepAcrossLoads_ || o->pendingDestroy_) continue;
    QueueSubtree(o.get());
  }
  FlushDestroyed();
}

bool Engine::LoadSceneNow(std::string_view name, std::string* error) {
  std::string err;
  auto file = resources_->ScenePath(name, &err);
  std::vector<ObjectTree> trees;
  // Parse first: a broken file leaves the running scene untouched.
  if (!file || !ContentLoader::LoadScene(*this, *file, trees, err)) {
    Log::Write("Scene " + std::string(name) + " could not be loaded: " + err);
    if (error) *error = err;
    return false;
  }
  UnloadScene();
  // The old level's statics end with its objects, before any object of the
  // new scene is created and could read or set them.
  ResetGlobalStateForScene();
  sceneName_ = std::string(name);
  time_.levelLoadTime = time_.time;
  Random::Seed(options_.seed);
  std::vector<Object*> roots;
  // Every object is findable before any hook runs, then roots activate in
  // file order.
  for (ObjectTree& t : trees) {
    roots.push_back(t.root.get());
    AddLiveTree(std::move(t.root), std::move(t.descendants), false);
  }
  std::vector<Object*> changed;
  for (Object* r : roots) r->MarkHierarchy(changed);
  if (!changed.empty()) Object::NotifyHierarchy(changed);
  return true;
}

// ---- frames ----------------------------------------------------------------

void Engine::SetTimeScale(float scale) {
  if (!(scale >= 0)) scale = 0;
  time_.timeScale = std::min(scale, Time::kMaxTimeScale);
}

void Engine::SetHostSpeed(float speed) {
  if (!(speed >= 0)) speed = 0;
  hostSpeed_ = std::min(speed, Time::kMaxTimeScale);
}

void Engine::RunFrame() {
  Simulate();
  Render();
}

void Engine::Simulate() {
  input_->BeginFrame();
  // Once per frame, not per step: answers arrive in real time, and a routine
  // waiting on one sees it at the first step of this frame.
  http_->Step();
  // In double, so the host's 1 leaves the game's own figures bit for bit.
  const double advance = Time::kFrameSeconds * time_.timeScale * static_cast<double>(hostSpeed_);
  // Steps of at most 1/60 game seconds; one zero-length step when paused.
  int steps = advance > 0 ? std::max(1, static_cast<int>(std::ceil(advance / Time::kFrameSeconds - 1e-9))) : 1;
  const double dt = advance / steps;
  time_.stepsThisFrame = steps;
  // An input edge acts once: the first step sees the frame's presses,
  // releases, wheel, text and touch phases, later steps only what is held.
  // The GUI pass runs once per frame and sees them all again.
  for (int i = 0; i < steps; ++i) {
    if (i == 1) input_->HideEdges();
    Step(dt, Time::kFrameSeconds / steps);
  }
  input_->ShowEdges();
  // The ears follow the main camera once the frame's updates have moved it,
  // in every scene, so effects pan and fall off from where the player looks.
  if (const Camera* cam = MainCamera()) {
    audio_->SetListenerPosition(cam->transform().position());
    audio_->SetListenerRotation(cam->transform().rotation());
  }
  time_.realtime = WallSeconds();
  GuiPass();
  audio_->Advance(Time::kFrameSeconds);
  ++time_.frameCount;
  if (pendingScene_) {
    std::string name = *pendingScene_;
    pendingScene_.reset();
    LoadSceneNow(name);
  }
}

void Engine::Render() { RenderPass(); }

void Engine::Step(double dt, double unscaledDt) {
  HookScope hooks(this);
  time_.deltaTime = dt;
  time_.unscaledDeltaTime = unscaledDt;
  time_.time += dt;
  time_.unscaledTime += unscaledDt;
  ++time_.stepCount;
  // Waits begun by this step's hooks count from this step's time.
  routines_.BeginStep(time_.time);

  // A step in which nothing has moved since the last sync (a level at rest,
  // creeps held) has no pose to push: every collider that became active
  // since pushed its own on activation.
  SyncCollidersIfMoved();
  DeliverTriggers();
  RunFirstFrames();
  WalkHook(0, [](Component& c) { c.OnFrame(); });
  routines_.Tick(time_.time);
  RunFirstFrames();
  WalkHook(1, [](Component& c) { c.OnLateFrame(); });
}

template <typename Call>
void Engine::WalkHook(int h, Call hook) {
  // A set bit is a component notified active, which is active and enabled
  // whenever no activation change is half done, and none is between two
  // hooks of a pass: so the walk reads the component alone, not its object.
  //
  // With thousands of members the walk is bound by cache misses, each
  // member's a chain (its header, its step data, its transform) that the
  // core cannot start before reaching it. So the walk starts them itself:
  // the header and step data kFar members ahead (their addresses are in the
  // lists), the transform kNear ahead, read through the header fetched
  // kFar - kNear members earlier. Members are looked up afresh each time:
  // a hook that adds a component may move the lists.
  constexpr size_t kFar = 8, kNear = 4;
  HookList& list = hookLists_[h];
  const size_t count = list.members.size();
  for (size_t i = list.active.Next(0); i < count; i = list.active.Next(i + 1)) {
    if (i + kFar < count) {
      if (const Component* far = list.members[i + kFar]) {
        const char* at = reinterpret_cast<const char*>(far);
        const char* data = at + list.stepOffsets[i + kFar];
        __builtin_prefetch(at);
        __builtin_prefetch(data);
        __builtin_prefetch(data + 64);
        __builtin_prefetch(data + 128);
      }
    }
    if (i + kNear < count) {
      if (const Component* near = list.members[i + kNear]) PrefetchTransform(*near->object_);
    }
    Component* c = list.members[i];
    if (c->started_) hook(*c);
  }
}

void Engine::RunFirstFrames() {
  // A first-frame hook may create objects whose first frame is due too;
  // bounded so a template that spawns itself cannot hang the step.
  for (int round = 0; round < 64 && !firstFrameQueue_.empty(); ++round) {
    // The work list keeps its room between steps (a fresh vector each step
    // was an allocation whenever anything spawned). Serials are unique, so
    // the order is total and a plain sort gives what a stable one would,
    // without the stable sort's scratch buffer.
    std::vector<Component*>& queue = firstFrameWork_;
    queue.clear();
    queue.swap(firstFrameQueue_);
    std::erase(queue, nullptr);  // components freed while they waited
    std::sort(queue.begin(), queue.end(), [](const Component* a, const Component* b) {
      int oa = a->Type().firstFrameOrder, ob = b->Type().firstFrameOrder;
      if (oa != ob) return oa < ob;
      return a->serial() < b->serial();
    });
    for (Component* c : queue) {
      c->startQueued_ = false;
      if (c->started_ || !c->IsActiveAndEnabled()) continue;
      c->started_ = true;
      c->OnFirstFrame();
    }
  }
}

void Engine::SyncColliders() {
  colliderSyncChange_ = Transform::ChangeCount();
  // A listed collider is notified active (it joins on activation and leaves
  // on deactivation, each right after the flag changes), so the check
  // Collider::SyncPose makes is not needed here. The transforms are
  // scattered: their lines are asked for a few entries ahead.
  constexpr size_t kAhead = 6;
  const size_t count = colliders_.size();
  for (size_t i = 0; i < count; ++i) {
    if (i + kAhead < count) {
      const Transform* ahead = colliders_[i + kAhead].transform;
      __builtin_prefetch(&ahead->parent_);
      __builtin_prefetch(&ahead->version_);
    }
    ListedCollider& listed = colliders_[i];
    const uint64_t v = listed.transform->version_;
    if (v == listed.version) continue;
    listed.version = v;
    physics_->SetPose(listed.id, Collider::PoseOf(*listed.transform));
  }
}

void Engine::SyncCollidersIfMoved() {
  if (colliderSyncChange_ != Transform::ChangeCount()) SyncColliders();
}

void Engine::DeliverTriggers() {
  // The member list lends its room for the walk; taken out, so a handler
  // that somehow delivers again gets a list of its own.
  std::vector<std::pair<ColliderId, ColliderId>> enters = std::move(triggerEnters_);
  enters.clear();
  physics_->CollectTriggerEnters(enters);
  for (auto [a, b] : enters) {
    auto* ca = static_cast<Collider*>(physics_->User(a));
    auto* cb = static_cast<Collider*>(physics_->User(b));
    if (!ca || !cb) continue;
    Ref<Collider> ra(ca), rb(cb);
    auto notify = [](Collider* self, Collider* other) {
      Object& o = self->object();
      for (size_t i = 0; i < o.components().size(); ++i) {
        Component* c = o.components()[i].get();
        if (c->IsActiveAndEnabled()) c->OnTriggerEnter(*other);
      }
    };
    notify(ca, cb);
    // The first handler may have unspawned or destroyed either side.
    if (ra && rb && ca->IsActiveAndEnabled() && cb->IsActiveAndEnabled()) notify(cb, ca);
  }
  triggerEnters_ = std::move(enters);
}

void Engine::GuiPass() {
  HookScope hooks(this);
  gui_->BeginFrame();
  WalkHook(2, [](Component& c) { c.OnGui(); });
  // After the scene's GUI, so the host's panels can cover it; the depth they
  // take decides the presses, not this order.
  host_->OnGui(*gui_);
  if (debugOverlay_) debugOverlay_();
  gui_->EndFrame();
}

void Engine::RenderPass() {
  renderer_->BeginFrame();
  for (size_t i = activeObjects_.Next(0); i != SlotSet::kNone; i = activeObjects_.Next(i + 1)) {
    const Object* o = objects_[i].get();
    // One pass in component order, so an object's draws keep the order its
    // components were added in; cameras add themselves in the same pass.
    for (const auto& c : o->components())
      if (c->enabled()) c->OnDraw(*renderer_);
  }
  renderer_->EndFrame();
}

// ---- inspection ------------------------------------------------------------

namespace {

void Collect(const Object& o, std::vector<const Object*>& out) {
  out.push_back(&o);
  for (Transform* c : o.transform().children()) Collect(c->object(), out);
}

}  // namespace

Value Engine::Dump(bool includeLog) const {
  WriteContext ctx;
  Value root = Value::MakeObject();
  root.Set("scene", sceneName_);
  root.Set("frame", static_cast<int64_t>(time_.frameCount));
  root.Set("steps", static_cast<int64_t>(time_.stepCount));
  root.Set("time", time_.time);
  root.Set("timeSinceLevelLoad", time_.time - time_.levelLoadTime);
  root.Set("timeScale", FloatValue(time_.timeScale));
  std::vector<const Object*> order;
  for (Object* r : Roots()) Collect(*r, order);
  Value objects = Value::MakeArray();
  for (const Object* o : order) {
    Value e = Value::MakeObject();
    e.Set("name", o->name());
    e.Set("path", o->transform().Path());
    e.Set("active", o->activeSelf());
    e.Set("activeInHierarchy", o->activeInHierarchy());
    e.Set("layer", o->layer());
    e.Set("position", FieldTraits<glm::vec3>::Write(o->transform().position(), ctx));
    Value comps = Value::MakeObject();
    for (const auto& c : o->components()) {
      Value fields = c->Type().WriteAll(c.get(), ctx);
      if (!c->enabled()) fields.Set("enabled", false);
      comps.Set(c->Type().name, std::move(fields));
    }
    e.Set("components", std::move(comps));
    objects.Push(std::move(e));
  }
  root.Set("objects", std::move(objects));
  root.Set("statics", WriteGlobalState(ctx, false));
  root.Set("routines", static_cast<int64_t>(routines_.LiveCount()));
  if (includeLog) {
    Value lines = Value::MakeArray();
    for (const std::string& l : Log::Lines()) lines.Push(Value(l));
    root.Set("log", std::move(lines));
  }
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(StateHash()));
  root.Set("stateHash", std::string(hex));
  return root;
}

uint64_t Engine::StateHash() const {
  WriteContext ctx;
  Value state = Value::MakeObject();
  state.Set("scene", sceneName_);
  state.Set("steps", static_cast<int64_t>(time_.stepCount));
  state.Set("time", time_.time);
  state.Set("levelLoadTime", time_.levelLoadTime);
  state.Set("timeScale", static_cast<double>(time_.timeScale));
  state.Set("random", static_cast<int64_t>(Random::Stream().StateHash()));
  state.Set("routines", static_cast<int64_t>(routines_.StateHash()));
  std::vector<const Object*> order;
  for (Object* r : Roots()) Collect(*r, order);
  Value objects = Value::MakeArray();
  for (const Object* o : order) {
    Value e = Value::MakeObject();
    e.Set("path", o->transform().Path());
    e.Set("active", o->activeSelf());
    e.Set("layer", o->layer());
    const Transform& t = o->transform();
    e.Set("p", FieldTraits<glm::vec3>::Write(t.localPosition(), ctx));
    glm::quat q = t.localRotation();
    e.Set("r", FieldTraits<glm::vec4>::Write(glm::vec4(q.x, q.y, q.z, q.w), ctx));
    e.Set("s", FieldTraits<glm::vec3>::Write(t.localScale(), ctx));
    Value comps = Value::MakeObject();
    for (const auto& c : o->components()) {
      Value fields = c->Type().WriteAll(c.get(), ctx, true);
      fields.Set("enabled", c->enabled());
      comps.Set(c->Type().name, std::move(fields));
    }
    e.Set("c", std::move(comps));
    objects.Push(std::move(e));
  }
  state.Set("objects", std::move(objects));
  state.Set("statics", WriteGlobalState(ctx, true));
  return HashValue(state);
}

// ---- Time facade -----------------------------------------------------------

float Time::deltaTime() { return static_cast<float>(Engine::Current().time().deltaTime); }
float Time::unscaledDeltaTime() { return static_cast<float>(Engine::Current().time().unscaledDeltaTime); }
double Time::time() { return Engine::Current().time().time; }
double Time::unscaledTime() { return Engine::Current().time().unscaledTime; }
double Time::timeSinceLevelLoad() {
  const TimeState& t = Engine::Current().time();
  return t.time - t.levelLoadTime;
}
double Time::realtimeSinceStartup() { return Engine::Current().time().realtime; }
float Time::timeScale() { return Engine::Current().time().timeScale; }
void Time::SetTimeScale(float scale) { Engine::Current().SetTimeScale(scale); }
uint64_t Time::frameCount() { return Engine::Current().time().frameCount; }

}  // namespace rd
