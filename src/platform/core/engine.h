// The engine: it owns the live objects of the world, drives their lifecycle
// hooks frame by frame, runs routines, loads scenes and templates from
// content files, and holds the services (physics, audio, input, GUI,
// rendering, preferences, HTTP, device facts, browser, analytics, screen
// awake, host bridge) behind their interfaces.
//
// One engine exists at a time; Engine::Current() reaches it from game code.
// It lives as long as the program (or one test) and everything it owns dies
// with it. It does not know any game rule: game systems are components.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/core/object.h"
#include "platform/core/routine_scheduler.h"
#include "platform/core/slot_set.h"
#include "platform/core/time.h"
#include "platform/core/value.h"

namespace rd {

class Analytics;
class AudioService;
class Browser;
class Collider;
class Camera;
class Device;
class Gui;
class HostBridge;
class HttpService;
class Input;
class PhysicsWorld;
class Preferences;
class Renderer;
class Resources;
class ScreenAwake;

enum class PrimitiveKind : uint8_t { Cube, Plane, Sphere, Cylinder };

struct EngineOptions {
  std::filesystem::path contentRoot;  // folder holding scenes/ and resources
  uint64_t seed = 1;                  // the level stream's seed on every scene load
};

class Engine {
 public:
  explicit Engine(EngineOptions options = {});
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  static Engine& Current();
  static Engine* CurrentOrNull();

  // ---- objects ----
  Object* CreateObject(std::string name = "Object");
  Object* CreatePrimitive(PrimitiveKind kind, std::string name = {});
  // A deep copy of `original` (a template or a live object) with its children
  // and components; hooks run once the whole copy exists.
  Object* Instantiate(const Object& original);
  Object* Instantiate(const Object& original, glm::vec3 position, glm::quat rotation, Transform* parent = nullptr);
  // The same at the root, with the copy's objects, components and lists
  // laid out in `arena` (object_arena.h). Only the copy goes there: what the
  // hooks run on activation allocate goes where it would anyway.
  Object* Instantiate(const Object& original, glm::vec3 position, glm::quat rotation, ObjectArena& arena);
  // Destroyed at the end of the current step (after `delay` game seconds when
  // given); children go with it.
  void Destroy(Object* o, double delay = 0);
  // Marks a root object (and so its subtree) to survive scene loads.
  void KeepAcrossLoads(Object* o);

  // An active object by name, or by '/'-separated path from a root; the
  // first in creation order when several match.
  Object* Find(std::string_view nameOrPath) const;
  // The live objects in creation order (a copy: the engine's own list holds
  // gaps for objects freed since its last compaction).
  std::vector<Object*> objects() const;
  std::vector<Object*> Roots() const;
  // The first T of the first object in creation order that has one (its
  // first in component order), skipping inactive objects unless asked;
  // FindComponents lists every T in that same order. A final T is found
  // through the per-type index, visiting only objects that have one; a base
  // class walks every object, since the index knows only exact types.
  template <typename T>
  T* FindComponent(bool includeInactive = false) const {
    if constexpr (kIndexed<T>) {
      if (const std::vector<uint32_t>* slots = SlotsOfType(T::StaticType())) {
        for (uint32_t s : *slots)
          if (const Object* o = Searchable(s, includeInactive))
            if (T* c = o->GetComponent<T>()) return c;
      }
    } else {
      for (const auto& o : objects_)
        if (o && (includeInactive || o->activeInHierarchy()) && !o->IsPendingDestroy())
          if (T* c = o->GetComponent<T>()) return c;
    }
    return nullptr;
  }
  template <typename T>
  std::vector<T*> FindComponents(bool includeInactive = false) const {
    std::vector<T*> out;
    if constexpr (kIndexed<T>) {
      if (const std::vector<uint32_t>* slots = SlotsOfType(T::StaticType())) {
        for (uint32_t s : *slots)
          if (const Object* o = Searchable(s, includeInactive))
            for (T* c : o->GetComponents<T>()) out.push_back(c);
      }
    } else {
      for (const auto& o : objects_)
        if (o && (includeInactive || o->activeInHierarchy()) && !o->IsPendingDestroy())
          for (T* c : o->GetComponents<T>()) out.push_back(c);
    }
    return out;
  }

  // ---- scenes ----
  // Loads at the end of the current frame, like every scene change the game
  // asks for. A scene that fails to load leaves the current one running and
  // logs the error.
  void LoadScene(std::string_view name);
  void ReloadScene();
  // Loads now; false with `error` filled when the file is missing or wrong,
  // in which case the current scene is untouched. Between the old scene and
  // the new one the statics outside every scene that belong to one level are
  // reset (global_state.h).
  bool LoadSceneNow(std::string_view name, std::string* error = nullptr);
  const std::string& sceneName() const { return sceneName_; }
  // A scene's way to say the program may end (a finished demo, the exit
  // prompt); the runner decides what that means.
  void RequestQuit() { quitRequested_ = true; }
  bool quitRequested() const { return quitRequested_; }

  // ---- time and frames ----
  TimeState& time() { return time_; }
  const TimeState& time() const { return time_; }
  // The game's own time scale: the level sets 1 when it starts, the game's
  // controls (pause, fast-forward) change it. It is part of the state.
  void SetTimeScale(float scale);
  // The program's speed over the game's time scale (the command line's
  // --timescale), in [0, Time::kMaxTimeScale]. A frame advances 1/60 x
  // timeScale x hostSpeed game seconds, in as many steps as keep each at
  // most 1/60, so a faster host runs more steps, never longer ones. The game
  // neither reads nor resets it, so the two never fight over one value.
  void SetHostSpeed(float speed);
  float hostSpeed() const { return hostSpeed_; }
  // One fixed frame of simulation: HTTP completions, the steps for 1/60 s
  // of real time, the GUI pass (the interface's logic and its draw list,
  // then the host's panels, HostBridge::OnGui) and any scene change that
  // was asked for. A frame always stands for
  // 1/60 s, so the same input gives the same game whatever the display's
  // rate; the desktop loop runs as many frames per rendered frame as real
  // time asks (frame_pacer.h) and renders the last.
  // Input edges (presses, releases, wheel, text, touch phases) are seen by
  // the frame's first step only, held state by every step (Input::HideEdges),
  // and by the GUI pass; at time scale 0 the one zero-length step sees them.
  void Simulate();
  // The render pass: every enabled component draws the world as it stands.
  // It changes no game state, so any number of frames may run between two
  // renders, and a scene loaded at the end of the last frame is what shows.
  void Render();
  // Simulate, then Render: one frame as headless runs and tests step them.
  void RunFrame();
  // Drawn after every component's GUI pass, on top: the program's debug
  // figures (the renderer's counts). It belongs to the program, not the
  // scene, so it survives scene loads and stays out of the dump and the state
  // hash: a windowed run and a headless one keep the same hash. Empty clears.
  void SetDebugOverlay(std::function<void()> draw) { debugOverlay_ = std::move(draw); }

  // ---- routines ----
  RoutineScheduler& routines() { return routines_; }
  RoutineHandle StartRoutine(Object* host, Routine routine, std::string_view name = {});

  // ---- services ----
  Resources& resources() { return *resources_; }
  PhysicsWorld& physics() { return *physics_; }
  AudioService& audio() { return *audio_; }
  Input& input() { return *input_; }
  Gui& gui() { return *gui_; }
  Renderer& renderer() { return *renderer_; }
  Preferences& preferences() { return *preferences_; }
  HttpService& http() { return *http_; }
  Device& device() { return *device_; }
  Browser& browser() { return *browser_; }
  Analytics& analytics() { return *analytics_; }
  ScreenAwake& screenAwake() { return *screenAwake_; }
  HostBridge& host() { return *host_; }
  void SetAudio(std::unique_ptr<AudioService> s);
  void SetInput(std::unique_ptr<Input> s);
  void SetGui(std::unique_ptr<Gui> s);
  void SetRenderer(std::unique_ptr<Renderer> s);
  void SetPreferences(std::unique_ptr<Preferences> s);
  // Replacing the service drops its calls in flight (they complete with an error).
  void SetHttp(std::unique_ptr<HttpService> s);
  void SetDevice(std::unique_ptr<Device> s);
  void SetBrowser(std::unique_ptr<Browser> s);
  void SetAnalytics(std::unique_ptr<Analytics> s);
  void SetScreenAwake(std::unique_ptr<ScreenAwake> s);
  void SetHost(std::unique_ptr<HostBridge> s);
  const EngineOptions& options() const { return options_; }

  // The main camera: the first active camera marked main, else the first
  // active camera; null when there is none.
  Camera* MainCamera() const;

  // ---- inspection ----
  // Everything the game would need to resume, excluding wall-clock values;
  // the statics outside the scene included (global_state.h).
  uint64_t StateHash() const;
  // frame, time, every live object with its registered fields, the statics,
  // log lines.
  Value Dump(bool includeLog = true) const;

  // ---- engine internals (objects and components call these) ----
  void OnComponentAdded(Component& c);
  // A live object's name changed: it joins the index of its new name.
  void OnRenamed(const Object& o);
  // Kept in step with notifiedActive / activeInHierarchy, so the passes
  // skip what is idle (a pool's spares) without looking at it. Slots are
  // reserved in the sets when they are handed out; an object without one
  // (kNone) is ignored by the set, and a component in no hook list (a
  // collider, a renderer) costs no store at all.
  void MarkComponentActive(const Component& c, bool active) {
    for (int h = 0; h < kListedHookCount; ++h) {
      if (!(c.hooks_ >> h & 1)) continue;
      if (active)
        hookLists_[h].active.Insert(c.hookSlots_[h]);
      else
        hookLists_[h].active.Erase(c.hookSlots_[h]);
    }
  }
  void MarkObjectActive(const Object& o, bool active) {
    if (active)
      activeObjects_.Insert(o.engineSlot_);
    else
      activeObjects_.Erase(o.engineSlot_);
  }
  void QueueFirstFrame(Component& c);
  void DestroyComponentDeferred(Component* c);
  void OnLayerChanged(Object& o);
  // The colliders active and enabled, whose poses each step pushes; a
  // collider joins on activation and leaves on deactivation.
  void RegisterCollider(Collider* c);
  void SyncCollidersIfMoved();
  void UnregisterCollider(Collider* c);
  // Makes a dormant tree (built by the content loader or by Instantiate)
  // live: registers every object and component, then activates from the root.
  void AddLiveTree(std::unique_ptr<Object> root, std::vector<std::unique_ptr<Object>> descendants,
                   bool activate = true);
  // Brackets code that runs hooks. Destroyed objects and components are freed
  // only when no hook is on the stack, so a hook that destroys its own object
  // (or one a caller is iterating over) keeps valid pointers until it returns.
  void EnterHooks() { ++hookDepth_; }
  void LeaveHooks() {
    if (--hookDepth_ == 0) FlushDestroyed();
  }

 private:
  void Step(double dt, double unscaledDt);
  void RunFirstFrames();
  void SyncColliders();
  void DeliverTriggers();
  void FlushDestroyed();
  void DestroyNow(Object* o);
  // Marks `root` and its descendants for freeing at the next flush.
  void QueueSubtree(Object* root);
  void GuiPass();
  // Calls `hook` on every started component of hook list `h` notified
  // active, in creation order; the bits are read afresh at each slot, so
  // what a hook switches on or off ahead of the walk is seen as a walk over
  // every slot would see it. Components added during the walk wait for the
  // next one.
  template <typename Call>
  void WalkHook(int h, Call hook);
  // Starts loading what moving `o` reads and writes of its transform: the
  // links and local pose at its front, the dirty flag and version after.
  static void PrefetchTransform(const Object& o) {
    __builtin_prefetch(&o.transform_.parent_);
    __builtin_prefetch(&o.transform_.version_);
  }
  void RenderPass();
  void Register(Object& o);
  void Adopt(std::unique_ptr<Object> o);
  // Clears a freed component's slots in the hook lists and its place in the
  // first-frame queue; the lists themselves shrink only in CompactLists.
  void Forget(Component* c);
  // Drops the gaps once they are a quarter of a list, so each freed entry
  // costs a constant share of one pass: teardown stays linear in what dies.
  void CompactLists();
  void UnloadScene();

  // A final component type with a type record: dynamic_cast to it matches
  // that exact type only, so its index list holds every object it can find.
  template <typename T>
  static constexpr bool kIndexed = std::is_final_v<T> && requires { T::StaticType(); };
  // The object at `slot` when the searches may return it, else null (a freed
  // object's slot stays listed until the list compacts, and may lie past
  // the end of a list whose tail was dropped).
  const Object* Searchable(uint32_t slot, bool includeInactive) const {
    if (slot >= objects_.size()) return nullptr;
    const Object* o = objects_[slot].get();
    if (!o || o->IsPendingDestroy() || (!includeInactive && !o->activeInHierarchy())) return nullptr;
    return o;
  }
  const std::vector<uint32_t>* SlotsOfType(const TypeInfo& type) const;
  // Adds `slot` to a sorted index list unless it is there already.
  static void AddSlot(std::vector<uint32_t>& slots, uint32_t slot);
  void IndexName(const Object& o);
  // Follows the object list's compaction, which renumbers slots, through
  // slotRemap_.
  void RenumberSearchIndex();

  EngineOptions options_;
  TimeState time_;
  RoutineScheduler routines_;
  std::unique_ptr<Resources> resources_;
  std::unique_ptr<PhysicsWorld> physics_;
  std::unique_ptr<AudioService> audio_;
  std::unique_ptr<Input> input_;
  std::unique_ptr<Gui> gui_;
  std::function<void()> debugOverlay_;
  std::unique_ptr<Renderer> renderer_;
  std::unique_ptr<Preferences> preferences_;
  std::unique_ptr<HttpService> http_;
  std::unique_ptr<Device> device_;
  std::unique_ptr<Browser> browser_;
  std::unique_ptr<Analytics> analytics_;
  std::unique_ptr<ScreenAwake> screenAwake_;
  std::unique_ptr<HostBridge> host_;

  // Creation order; null = freed. Order is kept (gaps, not swap-remove):
  // roots are hashed and dumped in it, and components update in it.
  std::vector<std::unique_ptr<Object>> objects_;
  // One list per listed hook (component.h): the live components whose type
  // overrides it, in creation order (null = freed, as objects_), and the
  // slots of those notified active. A pass walks one dense array of the
  // components it calls, and nothing of the rest. Indexed by the bit's
  // position: 0 frame, 1 late frame, 2 GUI.
  // stepOffsets, beside members, holds where each member's StepData lies
  // from its start, in bytes: the walk prefetches there without a call.
  struct HookList {
    std::vector<Component*> members;
    std::vector<uint32_t> stepOffsets;
    SlotSet active;
    size_t gaps = 0;
  };
  HookList hookLists_[kListedHookCount];
  std::vector<Component*> firstFrameQueue_;
  std::vector<Component*> firstFrameWork_;  // RunFirstFrames' list, kept for its room
  std::vector<Object*> destroyQueue_;
  std::vector<Component*> componentDestroyQueue_;
  // Scratch of QueueSubtree and FlushDestroyed, kept for their room.
  std::vector<Object*> subtreeStack_;
  std::vector<Object*> deadObjects_;
  std::vector<Object*> deadSorted_;
  std::vector<Component*> deadComponents_;
  // The active colliders, each with what the step's pose push reads: its
  // transform and the pose version last pushed (the collider's own
  // poseVersion_ is stale while it is listed and gets this one back when it
  // leaves). A collider whose transform did not move costs one look at the
  // transform's version, one that moved its transform's lines and the
  // physics columns; no line of the collider itself. 32 bytes.
  struct ListedCollider {
    const Transform* transform;
    uint64_t version;
    Collider* collider;
    uint32_t id;  // its ColliderId, fixed from its creation on
  };
  std::vector<ListedCollider> colliders_;
  // Slots of objects_ active in the hierarchy; rebuilt when the list compacts.
  SlotSet activeObjects_;
  // The search index: object slots by name and by exact component type, each
  // list ascending, so a search visits the candidates in creation order.
  // Entries are only added between compactions: one whose object was freed,
  // renamed or lost its component is skipped by the reader, who checks
  // anyway. Compaction drops the freed ones; the few a rename or a removed
  // component leaves stay until their object goes. Keeping entries exact
  // instead would mean searching a list on every destroy, and a pool's
  // teardown frees thousands of same-named objects at once.
  struct NameHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  std::unordered_map<std::string, std::vector<uint32_t>, NameHash, std::equal_to<>> slotsByName_;
  std::unordered_map<const TypeInfo*, std::vector<uint32_t>> slotsByType_;
  // Old object slot -> new one during a compaction; kept to reuse its room.
  static constexpr uint32_t kNoSlot = UINT32_MAX;
  std::vector<uint32_t> slotRemap_;
  size_t nullObjects_ = 0;
  uint64_t colliderSyncChange_ = UINT64_MAX;
  // DeliverTriggers' list of (ColliderId, ColliderId) enters, kept for its room
  // (physics.h, which defines ColliderId, stays out of this header).
  std::vector<std::pair<uint32_t, uint32_t>> triggerEnters_;
  std::string sceneName_;
  std::optional<std::string> pendingScene_;
  float hostSpeed_ = 1;
  int hookDepth_ = 0;  // see EnterHooks
  bool quitRequested_ = false;
};

// EnterHooks/LeaveHooks for a scope; a null engine (a dormant object) is a no-op.
class HookScope {
 public:
  explicit HookScope(Engine* engine) : engine_(engine) {
    if (engine_) engine_->EnterHooks();
  }
  ~HookScope() {
    if (engine_) engine_->LeaveHooks();
  }
  HookScope(const HookScope&) = delete;
  HookScope& operator=(const HookScope&) = delete;

 private:
  Engine* engine_;
};

}  // namespace rd
