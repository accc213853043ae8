#include "building/build_manager.h"

#include <algorithm>
#include <cmath>

#include <glm/glm.hpp>

#include "building/tower_list_prefab.h"
#include "level/services/interface_settings.h"
#include "level/services/layer_manager.h"
#include "level/services/level_statics.h"
#include "level/services/resource_manager.h"
#include "paths/build_grid.h"
#include "paths/platform_td.h"
#include "platform/content/resources.h"
#include "platform/core/engine.h"
#include "platform/core/field.h"
#include "platform/core/log.h"
#include "platform/core/object.h"
#include "platform/core/rounding.h"
#include "platform/physics/collider.h"
#include "platform/render/camera.h"
#include "platform/render/mesh_renderer.h"
#include "units/tower_level_hooks.h"
#include "units/tower_perk_events.h"
#include "units/unit_tower.h"

namespace rd {

RD_REGISTER_COMPONENT(BuildManager)

RD_LEVEL_STATIC(Ref<BuildManager>, BuildManager::buildManager);

namespace {

// The tile marker's look (a flat see-through template).
constexpr const char* kIndicatorMaterial = "IndicatorSquare";
// Tints of the markers and previews by whether the tile takes the tower.
// The sample tower's tint; the tile marker takes the palette's
// (InterfaceSettings), read each time it is placed.
constexpr glm::vec3 kValidTint{0, 1, 0};
constexpr glm::vec3 kInvalidTint{1, 0, 0};

// The tower's half of placement, answered by the published manager.
class ManagerPlacementHooks final : public TowerPlacementHooks {
 public:
  int PrePlaceTower(UnitTower& tower) override { return BuildManager::PrePlaceTower(tower); }
  bool IsPreview(const UnitTower& tower) const override {
    BuildManager* m = BuildManager::Instance();
    return m && m->IsSample(tower);
  }
  bool CheckBuildPoint(glm::vec2 pointer, int footprint, int towerPrefabID) override {
    return BuildManager::CheckBuildPoint(pointer, footprint, towerPrefabID);
  }
  bool BuildPoint(glm::vec3& pos, glm::quat& rot) const override {
    const BuildableInfo* info = BuildManager::GetBuildInfo();
    if (!info || !info->buildable) return false;
    pos = info->position;
    PlatformTD* platform = info->platform.get();
    rot = platform ? platform->transform().rotation() : glm::quat(1, 0, 0, 0);
    return true;
  }
  std::string DragNDropBuilt(UnitTower& preview) override { return BuildManager::DragNDropBuilt(preview); }
  void DragNDropCompleted() override { BuildManager::DragNDropCompleted(); }
  void ClearBuildPoint() override { BuildManager::ClearBuildPoint(); }
};

// Process lifetime, stateless: installed while a manager exists.
ManagerPlacementHooks managerPlacementHooks;

uint32_t PlatformMask() { return 1u << LayerManager::LayerPlatform(); }
// The tile probe sees everything that can stand on a tile.
uint32_t ProbeMask() { return ~((1u << LayerManager::LayerPlatform()) | (1u << LayerManager::LayerTerrain())); }

float YawOf(const Transform& t) { return t.eulerAngles().y; }

template <typename T, typename F>
void ForEachInTree(Object& root, F&& f) {
  for (T* c : root.GetComponents<T>()) f(*c);
  for (Transform* child : root.transform().children()) ForEachInTree<T>(child->object(), f);
}

void StripColliders(Object& root) {
  std::vector<Collider*> colliders;
  ForEachInTree<Collider>(root, [&](Collider& c) { colliders.push_back(&c); });
  for (Collider* c : colliders) {
    // Out of every query at once; the component itself goes at the end of the step.
    c->SetEnabled(false);
    c->object().DestroyComponent(c);
  }
}

void Tint(Object& root, glm::vec3 tint) {
  ForEachInTree<MeshRenderer>(root, [&](MeshRenderer& m) { m.color = glm::vec4(tint, m.color.a); });
}

// A free tile: nothing stands within 0.45 cells of its centre.
bool TileFree(glm::vec3 tile) {
  return Physics::OverlapSphere(tile, 0.45f * BuildGrid::GetGridSize(), ProbeMask()).empty();
}

}  // namespace

void BuildManager::Describe(Fields<BuildManager>& f) {
  f.Add("towerAvaiList", &BuildManager::towerAvaiList);
  f.Add("gridSize", &BuildManager::gridSize);
  f.Add("platforms", &BuildManager::platforms);
  f.Add("AutoAdjustTextureToGrid", &BuildManager::AutoAdjustTextureToGrid);
  f.Add("tileIndicatorMode", &BuildManager::tileIndicatorMode);
  f.Add("retainPrefabShaderForSamples", &BuildManager::retainPrefabShaderForSamples);
  f.Add("autoSearchForPlatform", &BuildManager::autoSearchForPlatform);
}

// ---- life --------------------------------------------------------------------

void BuildManager::OnCreate() {
  buildManager = this;
  TowerPlacementHooks::Install(&managerPlacementHooks);
  towerCount_ = 0;
  gridSize = std::max(0.25f, gridSize);
  BuildGrid::Publish(gridSize);
  InitTower();
  InitPlatform();
}

void BuildManager::OnActivate() {
  ListenWhileActive(TowerPerkEvents::onBuffTowerRangeE, &BuildManager::OnPerkBuffTowerRange);
}

void BuildManager::OnDestroyed() {
  TowerPlacementHooks::Uninstall(&managerPlacementHooks);
  if (buildManager.get() == this || !buildManager) buildManager = nullptr;
}

void BuildManager::OnFirstFrame() {
  // Templates priced in fewer (or more) kinds than the level has get one
  // entry per kind, so every spend and check compares like with like.
  const int kinds = ResourceManager::GetResourceCount();
  if (kinds > 0) {
    const size_t n = static_cast<size_t>(kinds);
    for (const Ref<UnitTower>& ref : towers) {
      UnitTower* t = ref.get();
      if (!t || t->baseStat.costs.size() == n) continue;
      t->baseStat.costs.resize(n, 0);
      for (std::vector<TowerStat>* line : {&t->upgradeStat, &t->upgradeStatAlt1})
        for (TowerStat& s : *line) s.costs.resize(n, 0);
    }
  }

  Engine& engine = *object().engine();
  if (tileIndicatorMode != _TileIndicatorMode::None) {
    // The marker's look is content: a template whose renderer holds the
    // tint and blend the markers copy.
    std::string why;
    Object* lookT = engine.resources().LoadTemplate(kIndicatorMaterial, &why);
    const MeshRenderer* look = lookT ? lookT->GetComponent<MeshRenderer>() : nullptr;
    if (!look)
      Log::Write(std::string("BuildManager: tile indicator ") + kIndicatorMaterial + ": " +
                 (why.empty() ? "expected a MeshRenderer on the template, found none" : why));
    for (Ref<Object>* slot : {&indicator_, &indicator2_}) {
      Object* o = engine.CreatePrimitive(PrimitiveKind::Cube, slot == &indicator_ ? "indicator" : "indicator2");
      StripColliders(*o);
      o->transform().SetParent(&transform(), false);
      o->transform().SetLocalScale(glm::vec3(gridSize, 0.025f, gridSize));
      if (MeshRenderer* m = o->GetComponent<MeshRenderer>()) {
        if (look) {
          m->color = look->color;
          m->texture = look->texture;
          m->blend = look->blend;
        } else {
          m->color = glm::vec4(1, 1, 1, 0.35f);
          m->blend = BlendMode::AlphaBlend;
        }
      }
      o->SetActive(false);
      *slot = o;
    }
  }

  sampleTower.clear();
  for (size_t i = 0; i < availableTowers.size(); ++i) MakeSample(i);
}

void BuildManager::MakeSample(size_t index) {
  UnitTower* tmpl = index < availableTowers.size() ? availableTowers[index].get() : nullptr;
  Object* model = tmpl ? (tmpl->previewPrefab.get() ? tmpl->previewPrefab.get() : &tmpl->object()) : nullptr;
  UnitTower* preview = nullptr;
  if (model) {
    // Made under a hidden holder, so that the preview's own creation (which
    // sets up its perk figures) waits until it is first shown. Created now,
    // in the level's first moments, it would take itself for a tower the
    // designer placed and start fighting when a drag first shows it.
    Engine& engine = *object().engine();
    Object* holder = engine.CreateObject("Preview holder");
    holder->SetActive(false);
    Object* o = engine.Instantiate(*model, transform().position(), glm::quat(1, 0, 0, 0), &holder->transform());
    o->SetActive(false);
    o->transform().SetParent(&transform(), true);
    engine.Destroy(holder);
    preview = o->GetComponent<UnitTower>();
    if (!preview) {
      Log::Write("BuildManager: the preview of " + tmpl->object().name() + " carries no UnitTower");
      engine.Destroy(o);
    }
  }
  if (sampleTower.size() <= index) sampleTower.resize(index + 1);
  sampleTower[index] = preview;
  if (!preview) return;
  Object& o = preview->object();
  if (!retainPrefabShaderForSamples)
    ForEachInTree<MeshRenderer>(o, [](MeshRenderer& m) { m.blend = BlendMode::Additive; });
  StripColliders(o);
}

void BuildManager::Reveal(UnitTower& preview) {
  preview.object().SetActive(true);
  // A tower gives itself a collider when it is created; a preview must
  // never stand in the way of the tile it hovers over.
  StripColliders(preview.object());
}

bool BuildManager::IsSample(const UnitTower& tower) const {
  for (const Ref<UnitTower>& s : sampleTower)
    if (s.get() == &tower) return true;
  return false;
}

void BuildManager::OnPerkBuffTowerRange(const TowerPerkChange& perk) {
  // Only hidden previews that were shown before: one not shown yet reads
  // every perk in force when it is created, and a shown one hears the perk
  // itself, as every active tower does.
  for (const Ref<UnitTower>& s : sampleTower)
    if (UnitTower* t = s.get(); t && t->created() && !t->IsActiveAndEnabled() && t->prefabID == perk.towerID)
      t->OnPerkBuffTowerRange(perk);
}

// ---- the tower list ------------------------------------------------------------

void BuildManager::InitTower() {
  std::string why;
  Object* list = object().engine()->resources().LoadTemplate(TowerListPrefab::kResourcePath, &why);
  TowerListPrefab* prefab = list ? list->GetComponent<TowerListPrefab>() : nullptr;
  if (!prefab) {
    Log::Write(std::string("BuildManager: no tower list at ") + TowerListPrefab::kResourcePath +
               (why.empty() ? ": the template carries no TowerListPrefab" : ": " + why));
    return;
  }
  towers.clear();
  for (const Ref<UnitTower>& t : prefab->towerList)
    if (t.get()) towers.push_back(t);

  availableTowers.clear();
  if (towerAvaiList.empty()) {
    for (const Ref<UnitTower>& t : towers) {
      towerAvaiList.push_back(TowerAvailability{t->prefabID, true});
      availableTowers.push_back(t);
    }
    return;
  }
  for (const Ref<UnitTower>& t : towers) {
    auto entry = std::find_if(towerAvaiList.begin(), towerAvaiList.end(),
                              [&](const TowerAvailability& a) { return a.ID == t->prefabID; });
    if (entry == towerAvaiList.end()) {
      towerAvaiList.push_back(TowerAvailability{t->prefabID, true});
      availableTowers.push_back(t);
    } else if (entry->enabledInLvl &&
               std::find(availableTowers.begin(), availableTowers.end(), t) == availableTowers.end()) {
      availableTowers.push_back(t);
    }
  }
}

float BuildManager::GetGridSize() { return BuildGrid::GetGridSize(); }

int BuildManager::GetTowerCount() {
  BuildManager* m = Instance();
  return m ? m->towerCount_ : 0;
}

const BuildableInfo* BuildManager::GetBuildInfo() {
  BuildManager* m = Instance();
  return m && m->currentBuildInfo_ ? &*m->currentBuildInfo_ : nullptr;
}

const std::vector<Ref<UnitTower>>& BuildManager::GetTowerList() {
  // Process lifetime: an empty list to hand out while no manager runs.
  static const std::vector<Ref<UnitTower>> none;
  BuildManager* m = Instance();
  return m ? m->availableTowers : none;
}

const std::vector<Ref<UnitTower>>& BuildManager::GetAvailableTowerList() { return GetTowerList(); }

UnitTower* BuildManager::GetTower(int ID) const {
  for (const Ref<UnitTower>& t : towers)
    if (t.get() && t->prefabID == ID) return t.get();
  return nullptr;
}

bool BuildManager::IsMine(int prefabID) const {
  const UnitTower* t = GetTower(prefabID);
  return t && t->type == UnitTower::_TowerType::Mine;
}

bool BuildManager::AddTower(int towerID) {
  BuildManager* m = Instance();
  if (!m) return false;
  for (const Ref<UnitTower>& t : m->availableTowers) {
    if (t.get() && t->prefabID == towerID) {
      Log::Write("tower existed");
      return false;
    }
  }
  std::string why;
  Object* list = m->object().engine()->resources().LoadTemplate(TowerListPrefab::kResourcePath, &why);
  TowerListPrefab* prefab = list ? list->GetComponent<TowerListPrefab>() : nullptr;
  if (!prefab) {
    Log::Write("prefab obj is null");
    return false;
  }
  UnitTower* found = nullptr;
  for (const Ref<UnitTower>& t : prefab->towerList)
    if (t.get() && t->prefabID == towerID) found = t.get();
  if (!found) return false;

  m->availableTowers.push_back(found);
  if (std::find(m->towers.begin(), m->towers.end(), Ref<UnitTower>(found)) == m->towers.end())
    m->towers.push_back(found);
  // An unlocked tower may be built wherever the level lists it, even where
  // the level had switched it off.
  auto enable = [towerID](std::vector<TowerAvailability>& entries) {
    bool listed = false;
    for (TowerAvailability& a : entries)
      if (a.ID == towerID) a.enabledInLvl = listed = true;
    if (!listed) entries.push_back(TowerAvailability{towerID, true});
  };
  enable(m->towerAvaiList);
  for (const Ref<PlatformTD>& p : m->buildPlatforms)
    if (PlatformTD* platform = p.get()) enable(platform->towerAvaiList);
  m->MakeSample(m->availableTowers.size() - 1);
  return true;
}

// ---- platforms -------------------------------------------------------------------

void BuildManager::InitPlatform() {
  if (autoSearchForPlatform) {
    // Every collider on the platform layer, in creation order. Asked of the
    // scene rather than of physics: while a level loads, the objects after
    // this one exist but their colliders join physics only as each is created.
    platforms.clear();
    for (Collider* c : object().engine()->FindComponents<Collider>())
      if (c->enabled() && c->object().layer() == LayerManager::LayerPlatform() &&
          std::find(platforms.begin(), platforms.end(), Ref<Object>(&c->object())) == platforms.end())
        platforms.push_back(&c->object());
  }
  // AddPlatform may list a platform it is given; walk a copy.
  const std::vector<Ref<Object>> given = platforms;
  for (const Ref<Object>& p : given)
    if (Object* o = p.get()) AddPlatform(o->transform());
}

void BuildManager::AddPlatform(Transform& platformT) {
  Object& o = platformT.object();
  for (const Ref<PlatformTD>& p : buildPlatforms)
    if (p.get() && &p->object() == &o) return;

  std::vector<Collider*> disabled;
  ForEachInTree<Collider>(o, [&](Collider& c) {
    if (!c.enabled()) disabled.push_back(&c);
  });
  for (Collider* c : disabled) c->object().DestroyComponent(c);

  platformT.SetRotation(QuatFromEuler(glm::vec3(0, YawOf(platformT), 0)));

  // Whole cells, at least one each way; a platform half a cell over its
  // count goes to the even count, as prices do.
  const float g = gridSize;
  const glm::vec3 world = platformT.lossyScale();
  const float cellsX = static_cast<float>(std::max(1, RoundHalfEven(world.x / g)));
  const float cellsZ = static_cast<float>(std::max(1, RoundHalfEven(world.z / g)));
  platformT.SetLocalScale(glm::vec3(cellsX * g, 1, cellsZ * g));

  if (AutoAdjustTextureToGrid) {
    if (MeshRenderer* m = o.GetComponent<MeshRenderer>()) {
      const glm::vec3 fitted = platformT.lossyScale();
      m->textureOffset = glm::vec2(0.5f, 0.5f);
      m->textureScale = glm::vec2(fitted.x / g, fitted.z / g);
    }
  }

  PlatformTD* platform = o.GetComponent<PlatformTD>();
  if (!platform) platform = o.AddComponent<PlatformTD>();
  platform->InitTowerList(towerAvaiList);
  buildPlatforms.push_back(platform);
  if (std::find(platforms.begin(), platforms.end(), Ref<Object>(&o)) == platforms.end()) platforms.push_back(&o);
}

void BuildManager::RemovePlatform(PlatformTD* platform) {
  std::erase_if(buildPlatforms, [&](const Ref<PlatformTD>& p) { return !p.get() || p.get() == platform; });
  if (platform)
    std::erase_if(platforms, [&](const Ref<Object>& o) { return o.get() == &platform->object(); });
}

PlatformTD* BuildManager::Registered(const Object& o) const {
  // A platform may carry its collider on a part of its model: the hit
  // belongs to the nearest registered platform above it.
  for (const Transform* t = &o.transform(); t; t = t->parent())
    for (const Ref<PlatformTD>& p : buildPlatforms)
      if (PlatformTD* platform = p.get(); platform && &platform->object() == &t->object()) return platform;
  return nullptr;
}

glm::vec3 BuildManager::GetTilePos(const Transform& basePlane, glm::vec3 hitPos) {
  const float g = GetGridSize();
  const glm::vec3 scale = basePlane.lossyScale();
  // 1 for an odd number of cells, 0 for an even one.
  const float nx = std::fmod(std::round(scale.x / g), 2.0f);
  const float nz = std::fmod(std::round(scale.z / g), 2.0f);

  // The hit in the platform's horizontal frame (its own yaw taken out).
  const glm::vec3 pos = basePlane.position();
  const glm::quat yaw = QuatFromEuler(glm::vec3(0, YawOf(basePlane), 0));
  glm::vec3 d = hitPos - pos;
  d.y = 0;
  const glm::vec3 local = glm::inverse(yaw) * d;
  const float x = local.x, z = local.z;
  const float sx = x >= 0 ? 1.0f : -1.0f;
  const float sz = z >= 0 ? 1.0f : -1.0f;

  // With an even count the centres sit half a cell off the platform's
  // centre, on the hit's side.
  const float offX = (nx - 1) * sx * g / 2;
  const float offZ = (nz - 1) * sz * g / 2;
  const float ix = static_cast<float>(RoundHalfEven((x + offX) / g));
  const float iz = static_cast<float>(RoundHalfEven((z + offZ) / g));
  return pos + yaw * glm::vec3(ix * g - offX, 0, iz * g - offZ);
}

// ---- build points ---------------------------------------------------------------

_TileStatus BuildManager::CheckBuildPoint(glm::vec2 pointer) { return CheckBuildPoint(pointer, -1); }

_TileStatus BuildManager::CheckBuildPoint(glm::vec2 pointer, int footprint) {
  BuildManager* m = Instance();
  return m ? m->Check(pointer, footprint) : _TileStatus::NoPlatform;
}

_TileStatus BuildManager::Check(glm::vec2 pointer, int footprint) {
  BuildableInfo info;
  const Camera* camera = object().engine()->MainCamera();
  if (!camera) return _TileStatus::NoPlatform;
  RaycastHit hit;
  if (!Physics::RaycastFromScreen(*camera, pointer, kInfinity, PlatformMask(), hit)) return _TileStatus::NoPlatform;

  _TileStatus status = _TileStatus::Available;
  if (PlatformTD* platform = Registered(hit.object())) {
    const glm::vec3 tile = GetTilePos(platform->transform(), hit.point);
    if (!TileFree(tile)) return _TileStatus::Unavailable;
    info.buildable = true;
    info.position = tile;
    info.platform = platform;
    if (platform->IsWalkable() && platform->CheckForBlock(tile, footprint)) {
      status = _TileStatus::Blocked;
      for (const TowerAvailability& a : platform->towerAvaiList)
        if (IsMine(a.ID)) info.towerAvaiList.push_back(a.Clone());
    } else {
      for (const TowerAvailability& a : platform->towerAvaiList) info.towerAvaiList.push_back(a.Clone());
    }
  }
  currentBuildInfo_ = std::move(info);

  if (tileIndicatorMode != _TileIndicatorMode::None && currentBuildInfo_->buildable) {
    const glm::quat rot = currentBuildInfo_->platform->transform().rotation();
    for (Object* o : {indicator_.get(), indicator2_.get()}) {
      if (!o) continue;
      o->transform().SetPositionAndRotation(currentBuildInfo_->position, rot);
    }
    if (Object* o = indicator_.get()) o->SetActive(true);
  }
  return status;
}

bool BuildManager::CheckBuildPoint(glm::vec2 pointer, int footprint, int ID) {
  BuildManager* m = Instance();
  if (!m) return false;
  if (const UnitTower* t = m->GetTower(ID)) footprint = t->footprint;
  const _TileStatus status = m->Check(pointer, footprint);
  if (status == _TileStatus::NoPlatform || status == _TileStatus::Unavailable) return false;
  if (status == _TileStatus::Blocked && !m->IsMine(ID)) return false;
  BuildableInfo& info = *m->currentBuildInfo_;
  if (ID < 0) {
    info.buildable = false;
    return false;
  }
  for (const TowerAvailability& a : info.towerAvaiList)
    if (a.ID == ID) return a.enabledInLvl;
  info.buildable = false;
  return false;
}

void BuildManager::ClearBuildPoint() {
  BuildManager* m = Instance();
  if (!m) return;
  m->currentBuildInfo_.reset();
  ClearIndicator();
}

void BuildManager::ClearIndicator() {
  BuildManager* m = Instance();
  if (!m) return;
  if (Object* o = m->indicator_.get()) o->SetActive(false);
}

void BuildManager::SetIndicator(glm::vec2 pointer) {
  BuildManager* m = Instance();
  if (!m || m->tileIndicatorMode == _TileIndicatorMode::None) return;
  Object* marker = m->indicator2_.get();
  if (!marker) return;
  const Camera* camera = m->object().engine()->MainCamera();
  RaycastHit hit;
  if (!camera || !Physics::RaycastFromScreen(*camera, pointer, kInfinity, PlatformMask(), hit)) {
    marker->SetActive(false);
    return;
  }
  PlatformTD* platform = m->Registered(hit.object());
  if (!platform) return;
  const glm::vec3 tile = GetTilePos(platform->transform(), hit.point);
  marker->transform().SetPositionAndRotation(tile, platform->transform().rotation());
  if (TileFree(tile)) {
    Tint(*marker, glm::vec3(InterfaceSettings::TileAvailableColor()));
    marker->SetActive(true);
  } else if (m->tileIndicatorMode == _TileIndicatorMode::All) {
    Tint(*marker, glm::vec3(InterfaceSettings::TileUnavailableColor()));
    marker->SetActive(true);
  } else {
    marker->SetActive(false);
  }
}

// ---- placement ------------------------------------------------------------------

std::string BuildManager::BuildTowerPointNBuild(UnitTower& tower) {
  const BuildableInfo* info = GetBuildInfo();
  // A check that found no tile of a registered platform selects nothing.
  if (!info || !info->buildable) return "Select a Build Point First";
  return BuildTowerPointNBuild(tower, info->position, info->platform.get());
}

std::string BuildManager::BuildTowerPointNBuild(UnitTower& tower, glm::vec3 pos, PlatformTD* platform) {
  BuildManager* m = Instance();
  if (!m) return "Select a Build Point First";
  TowerLevelHooks& level = TowerLevelHooks::Current();
  if (tower.type == UnitTower::_TowerType::ResourceTower && !level.IsStarted())
    return "Cant Build Tower before spawn start";
  const std::vector<int> cost = tower.GetCost();
  if (!level.HaveSufficientResource(cost)) return "Insufficient Resource";
  level.SpendResource(cost);

  const glm::quat rot = platform ? platform->transform().rotation() : glm::quat(1, 0, 0, 0);
  Object* o = m->object().engine()->Instantiate(tower.object(), pos, rot);
  UnitTower* built = o->GetComponent<UnitTower>();
  m->lastBuilt_ = built;
  if (built) {
    built->InitTower(++m->towerCount_);
    if (platform) {
      // The platform knows towers only as a footprint and a mine flag; the
      // tower keeps the cell it took, so it can free it when it goes.
      NodeTD* node = platform->Build(pos, built->footprint, built->type == UnitTower::_TowerType::Mine);
      if (node) built->SetPlatform(platform, node);
    }
  }
  ClearBuildPoint();
  return "";
}

std::string BuildManager::BuildTowerDragNDrop(UnitTower& tower) {
  BuildManager* m = Instance();
  if (!m || m->DnDInProgress) return "";
  TowerLevelHooks& level = TowerLevelHooks::Current();
  if (tower.type == UnitTower::_TowerType::ResourceTower && !level.IsStarted())
    return "Cant Build Tower before spawn start";
  if (!level.HaveSufficientResource(tower.GetCost())) return "Insufficient Resource";

  size_t index = 0;
  for (size_t i = 0; i < m->availableTowers.size(); ++i)
    if (m->availableTowers[i].get() == &tower) index = i;
  UnitTower* preview = index < m->sampleTower.size() ? m->sampleTower[index].get() : nullptr;
  if (!preview) return "";
  m->Reveal(*preview);
  level.DragNDropIndicator(*preview);
  preview->DragNDropRoutineStart(!m->retainPrefabShaderForSamples);
  m->DnDInProgress = true;
  return "";
}

std::string BuildManager::DragNDropBuilt(UnitTower& preview) {
  BuildManager* m = Instance();
  if (!m || m->availableTowers.empty()) return "Invalid BuildPoint";
  UnitTower* tmpl = m->availableTowers[0].get();
  for (const Ref<UnitTower>& t : m->availableTowers)
    if (t.get() && t->prefabID == preview.prefabID) {
      tmpl = t.get();
      break;
    }
  ClearSampleTower();
  if (!tmpl) return "Invalid BuildPoint";
  return BuildTowerPointNBuild(*tmpl);
}

void BuildManager::DragNDropCompleted() {
  if (BuildManager* m = Instance()) m->DnDInProgress = false;
}

void BuildManager::ShowSampleTower(int ID) {
  BuildManager* m = Instance();
  if (!m || !m->currentBuildInfo_) return;
  if (ID < 0 || ID >= static_cast<int>(m->sampleTower.size())) return;
  // The same preview asked for again stays as it is only on the same tile:
  // a tap that opens a menu elsewhere can land on the same tower's button
  // in the frame after it hovered it, and the preview must follow the tile.
  if (ID == m->currentSampleID) {
    const UnitTower* shown = m->sampleTower[static_cast<size_t>(ID)].get();
    // Tiles are a quarter unit apart at the least; the tolerance only
    // absorbs the parent's transform.
    if (!shown || (shown->object().activeSelf() &&
                   glm::distance(shown->transform().position(), m->currentBuildInfo_->position) < 1e-3f))
      return;
  }
  if (m->currentSampleID >= 0 && m->currentSampleID != ID &&
      m->currentSampleID < static_cast<int>(m->sampleTower.size()))
    if (UnitTower* shown = m->sampleTower[static_cast<size_t>(m->currentSampleID)].get())
      shown->object().SetActive(false);
  m->currentSampleID = ID;
  UnitTower* preview = m->sampleTower[static_cast<size_t>(ID)].get();
  if (!preview) return;
  const BuildableInfo& info = *m->currentBuildInfo_;
  if (!m->retainPrefabShaderForSamples) {
    bool enabled = false;
    for (const TowerAvailability& a : info.towerAvaiList)
      if (a.ID == preview->prefabID && a.enabledInLvl) enabled = true;
    Tint(preview->object(), enabled ? kValidTint : kInvalidTint);
  }
  preview->transform().SetPosition(info.position);
  m->Reveal(*preview);
  TowerLevelHooks::Current().ShowIndicator(*preview);
}

void BuildManager::ClearSampleTower() {
  BuildManager* m = Instance();
  if (!m) return;
  if (m->currentSampleID >= 0 && m->currentSampleID < static_cast<int>(m->sampleTower.size()))
    if (UnitTower* shown = m->sampleTower[static_cast<size_t>(m->currentSampleID)].get())
      shown->object().SetActive(false);
  TowerLevelHooks::Current().ClearIndicator();
  m->currentSampleID = -1;
}

int BuildManager::PrePlaceTower(UnitTower& tower) {
  BuildManager* m = Instance();
  if (!m) return 0;
  // A preview is no tower of the level: it takes no id and no cell.
  if (m->IsSample(tower)) return tower.towerID;

  const Camera* camera = m->object().engine()->MainCamera();
  if (!camera) {
    Log::Write("main camera not found");
  } else {
    const glm::vec3 screen = camera->WorldToScreenPoint(tower.transform().position());
    RaycastHit hit;
    if (!Physics::RaycastFromScreen(*camera, glm::vec2(screen), kInfinity, PlatformMask(), hit)) {
      Log::Write("nothing is detected, tower is not placed on a platform");
    } else {
      PlatformTD* platform = m->Registered(hit.object());
      if (!platform) {
        platform = hit.GetComponent<PlatformTD>();
        if (platform) Log::Write("collider detected is not a platform in BuildManager platform list");
        else Log::Write("collider detected is not even a platform object");
      }
      if (platform) {
        NodeTD* node = platform->Prebuild(tower.transform().position(), tower.footprint);
        if (node) tower.SetPlatform(platform, node);
      }
    }
  }
  return ++m->towerCount_;
}

UnitTower* BuildManager::LastBuiltTower() {
  BuildManager* m = Instance();
  return m ? m->lastBuilt_.get() : nullptr;
}

}  // namespace rd
