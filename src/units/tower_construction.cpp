// Sale, upgrade by replacement and the drag-and-drop placement of a preview
// tower (unit_tower.h has the declarations and the state).
#include <algorithm>
#include <functional>

#include "level/services/audio_manager.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/object.h"
#include "platform/core/time.h"
#include "platform/input/input.h"
#include "platform/physics/collider.h"
#include "platform/render/camera.h"
#include "platform/render/mesh_renderer.h"
#include "units/tower_level_hooks.h"
#include "units/unit_tower.h"

namespace rd {

namespace {

// Added to the preview's own colours: red where it cannot go, green on a
// build point it may take. Half strength keeps the model readable under it.
constexpr glm::vec4 kTintBlocked{0.5f, 0, 0, 0};
constexpr glm::vec4 kTintAllowed{0, 0.5f, 0, 0};
// Where a pointer ray that meets nothing leaves the preview, world units
// from the camera.
constexpr float kFreeDragDistance = 30;
// A ray that meets the preview itself starts again just past it; a preview
// of a few nested parts needs a few retries, never many.
constexpr int kSelfHitRetries = 8;
constexpr float kPastSelf = 1e-3f;

bool Under(const Object* o, const Object& root) {
  for (const Transform* t = o ? &o->transform() : nullptr; t; t = t->parent())
    if (&t->object() == &root) return true;
  return false;
}

void CollectRenderers(Object& o, std::vector<std::pair<Ref<MeshRenderer>, glm::vec4>>& out) {
  for (MeshRenderer* r : o.GetComponents<MeshRenderer>()) out.emplace_back(r, r->color);
  for (Transform* c : o.transform().children()) CollectRenderers(c->object(), out);
}

}  // namespace

// ---- upgrade by replacement --------------------------------------------------------

std::string UnitTower::UpgradeBuildNew() {
  Log::Write("upgradeBuildNew   " + object().name());
  const Object* next = nextLevelTower.get();
  if (!next) return "Tower is fully upgraded";
  if (!next->GetComponent<UnitTower>()) {
    Log::Write("tower " + object().DebugName() + ": nextLevelTower '" + next->name() +
               "' has no UnitTower; the tower stays as it is");
    return "Tower is fully upgraded";
  }
  const std::vector<int> cost = GetCost();
  TowerLevelHooks& hooks = TowerLevelHooks::Current();
  if (!hooks.HaveSufficientResource(cost)) return "Insufficient Resource";
  Engine* engine = object().engine();
  if (!engine) return "Tower is fully upgraded";
  hooks.SpendResource(cost);

  Object* copy = engine->Instantiate(*next, thisT->position(), thisT->rotation(), thisT->parent());
  copy->SetActive(true);
  UnitTower* tower = copy->GetComponent<UnitTower>();
  // The new tower stands on the cell this one held: handed over rather than
  // freed and taken again, so no route is ever planned through the spot
  // while a tower stands on it, and no creep turns back and forth.
  tower->occupiedPlatform = occupiedPlatform;
  occupiedPlatform = OccupiedPlatform{};
  tower->InitTower(towerID, true);
  onTowerSelectedE.Raise(*tower);
  Destroy();
  return "";
}

// ---- sale ----------------------------------------------------------------------------

void UnitTower::Sell() {
  // Only a standing tower sells: under construction the deconstruction
  // would overlap the construction, and a second sale would refund twice.
  if (!built || selling_ || !object().activeInHierarchy()) return;
  selling_ = true;
  StartRoutine(SellRoutine(), "TowerSell");
}

Routine UnitTower::SellRoutine() {
  built = false;
  if (type == _TowerType::SupportTower) UnBuffAll();
  // The deconstruction bar (the overlay manager, on the interface floor)
  // reads the two durations, as for the construction bar, counting up.
  onSellStartedE.Raise(*this);

  // As long as the last construction or upgrade took.
  while (remainingBuildDuration < currentBuildDuration) {
    co_await NextFrame();
    remainingBuildDuration += Time::deltaTime();
  }

  if (soldSound) {
    AudioManager::PlaySound(soldSound, thisT->position());
  } else {
    AudioManager::PlayTowerSold();
  }
  const std::vector<int> refund = GetTowerSellValue();
  onGainResourceE.Raise(GainResourcePos{thisT->position(), refund});
  TowerLevelHooks::Current().GainResource(refund);
  Destroy();
}

// ---- drag-and-drop -------------------------------------------------------------------

void UnitTower::DragNDropRoutineStart(bool colorIndicator) {
  if (!object().activeInHierarchy()) return;
  StartRoutine(DragNDropRoutine(colorIndicator), "TowerDragNDrop");
}

Routine UnitTower::DragNDropRoutine(bool colorIndicator) {
  HPAttribute.ClearParent();
  dragColours_.clear();
  CollectRenderers(object(), dragColours_);
  if (colorIndicator) TintPreview(kTintBlocked);
  co_await NextFrame();

  TowerLevelHooks::Current().DragNDropIndicator(*this);
  buildEnableDnD = false;
  lastPosDnD = glm::vec3(0);

  for (;;) {
    const Input& input = object().engine()->input();
    const bool ok = CheckDragNDrop(glm::vec3(input.PointerPosition(), 0), colorIndicator);
    if (input.ButtonDown(PointerButton::Primary)) {
      if (ok) {
        DragNDropBuilt();
      } else {
        DragNDropCancel("Invalid BuildPoint");
      }
      break;
    }
    if (input.ButtonDown(PointerButton::Secondary)) {
      DragNDropCancel("building cancelled");
      break;
    }
    co_await NextFrame();
  }
  // The preview is inactive by now, which stops this routine at its next
  // wait; there is none left.
  if (TowerPlacementHooks* placement = TowerPlacementHooks::Current()) placement->DragNDropCompleted();
}

bool UnitTower::CheckDragNDrop(glm::vec3 pointer, bool colorIndicator) {
  TowerPlacementHooks* placement = TowerPlacementHooks::Current();
  glm::vec3 pos(0);
  glm::quat rot(1, 0, 0, 0);
  const bool ok = placement && placement->CheckBuildPoint(glm::vec2(pointer), footprint, prefabID) &&
                  placement->BuildPoint(pos, rot);
  if (ok) {
    if (pos != lastPosDnD) {
      lastPosDnD = pos;
      buildEnableDnD = true;
      if (colorIndicator) TintPreview(kTintAllowed);
    }
    thisT->SetPosition(pos);
    thisT->SetRotation(rot);
    return true;
  }
  if (buildEnableDnD) {
    lastPosDnD = glm::vec3(-9999, -9999, -9999);
    buildEnableDnD = false;
    if (colorIndicator) TintPreview(kTintBlocked);
  }
  FollowPointer(glm::vec2(pointer));
  return false;
}

void UnitTower::FollowPointer(glm::vec2 pointer) {
  Engine* engine = object().engine();
  const Camera* camera = engine ? engine->MainCamera() : nullptr;
  if (!camera) return;
  glm::vec3 origin, dir;
  camera->ScreenPointToRay(pointer, origin, dir);
  glm::vec3 from = origin;
  for (int i = 0; i < kSelfHitRetries; ++i) {
    RaycastHit hit;
    if (!Physics::Raycast(from, dir, kInfinity, ~0u, hit)) break;
    if (!Under(hit.collider ? &hit.object() : nullptr, object())) {
      thisT->SetPosition(hit.point);
      return;
    }
    from = hit.point + dir * kPastSelf;
  }
  thisT->SetPosition(origin + dir * kFreeDragDistance);
}

void UnitTower::DragNDropBuilt() {
  TowerPlacementHooks* placement = TowerPlacementHooks::Current();
  EndDrag(placement ? placement->DragNDropBuilt(*this) : "Invalid BuildPoint");
}

void UnitTower::DragNDropCancel(const std::string& msg) {
  TowerLevelHooks::Current().ClearIndicator();
  if (TowerPlacementHooks* placement = TowerPlacementHooks::Current()) placement->ClearBuildPoint();
  EndDrag(msg);
}

void UnitTower::EndDrag(const std::string& msg) {
  // After a drop too: the plate left behind would hang where the drag
  // began, and the next drag detaches it again anyway.
  HPAttribute.RestoreParent();
  onDragNDropE.Raise(msg);
  UntintPreview();
  object().SetActive(false);
}

void UnitTower::TintPreview(glm::vec4 add) {
  for (auto& [renderer, own] : dragColours_)
    if (MeshRenderer* r = renderer.get()) r->color = glm::min(own + add, glm::vec4(1));
}

void UnitTower::UntintPreview() {
  for (auto& [renderer, own] : dragColours_)
    if (MeshRenderer* r = renderer.get()) r->color = own;
  dragColours_.clear();
}

}  // namespace rd
