// The player's resources: the level's array of Resource records (one per
// resource kind, index = kind id, kind 0 the default kind), the catalogue of
// kinds read from the text resource "PrefabList/Resource", the amounts
// carried from one level to the next, and the gain, spend and sufficiency
// rules with their diagnostics.
//
// Game code never calls this directly: every request goes through the
// GameControl facade, which also raises GameControl::onResourceE. The manager
// sits on the level controller's object and is initialised by the controller
// while it is created; it has no per-frame work.
//
// Records are shared, not copied, when they are carried: NewSceneNotification
// makes the carried array the level's own array, and a next level that takes
// them over without accumulating plays on those very records. ResourceArray
// is that shared handle. The icon is a texture owned by the engine's resource
// cache and is only compared, never drawn from here.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "level/services/static_field.h"
#include "platform/content/asset_fields.h"
#include "platform/core/component.h"
#include "platform/core/field.h"
#include "platform/core/live_table.h"

namespace rd {

class Engine;

struct Resource {
  int ID = 0;  // never assigned by the catalogue; the index in the array is the id
  std::string name = "Resource";
  const Texture* icon = nullptr;
  std::string iconName;  // name in the interface's sprite set
  int value = 0;

  // Same name (exact) and the same icon texture; false for null.
  bool CheckMatch(const Resource* target) const;

  static void Describe(Fields<Resource>& f);
};

// A shared array of resource records; copying the handle shares the records.
class ResourceArray {
 public:
  ResourceArray() : list_(std::make_shared<std::vector<Resource>>()) {}
  explicit ResourceArray(std::vector<Resource> records)
      : list_(std::make_shared<std::vector<Resource>>(std::move(records))) {}

  std::vector<Resource>& operator*() const { return *list_; }
  std::vector<Resource>* operator->() const { return list_.get(); }
  bool SharesRecordsWith(const ResourceArray& other) const { return list_ == other.list_; }

 private:
  std::shared_ptr<std::vector<Resource>> list_;  // never null
};

template <>
struct FieldTraits<ResourceArray> {
  static bool Read(const Value& v, ResourceArray& out, ReadContext& ctx) {
    std::vector<Resource> records;
    if (!FieldTraits<std::vector<Resource>>::Read(v, records, ctx)) return false;
    out = ResourceArray(std::move(records));
    return true;
  }
  static Value Write(const ResourceArray& a, const WriteContext& ctx) {
    return FieldTraits<std::vector<Resource>>::Write(*a, ctx);
  }
  // A copied manager (a template instance) gets records of its own.
  static void Copy(ResourceArray& dst, const ResourceArray& src, CopyContext& ctx) {
    std::vector<Resource> records;
    FieldTraits<std::vector<Resource>>::Copy(records, *src, ctx);
    dst = ResourceArray(std::move(records));
  }
};

// Reads the resource catalogue into fresh records (value 0), in file order.
// Its first node must be an element named "something"; every child node of
// it, of whatever kind, is one kind (so a comment between entries is a kind
// with the default name). Attributes: "name", "icon" (a decimal index into
// IconList::rscIconList; anything else, or an index outside the list, leaves
// the icon unset), "iconN" (iconName). A missing or unparsable file, or the
// wrong first node, gives an empty list and one log line naming the file.
std::vector<Resource> ReadResourceCatalogue(Engine& engine);

class ResourceManager final : public Component {
  RD_COMPONENT(ResourceManager)
 public:
  static constexpr const char* kCataloguePath = "PrefabList/Resource";

  // Before Init: the designer's kinds with this level's starting amounts.
  // After: the level's kinds, in catalogue order (or the carried records).
  ResourceArray resources;
  bool useValueFromPrevLevel = false;
  bool accumulateValueFromPrevLevel = false;

  static void Describe(Fields<ResourceManager>& f);

  // Publishes this manager and builds the level's records from the carried
  // ones, the designer list and the catalogue. Called by the level
  // controller while it is created.
  void Init();

  static void NewSceneNotification();

  static void GainResource(int val);
  static void GainResource(int id, int val);
  static void GainResource(const std::vector<int>& val);
  static void SpendResource(const std::vector<int>& cost);
  static bool HaveSufficientResource(const std::vector<int>& cost);
  static int GetResourceVal(int id);
  static int GetResourceCount();
  // The live records; an empty list when no manager is published.
  static std::vector<Resource>& GetResourceList();

  // The carried records. A process static (level_statics.h): kept across
  // scene loads, replaced by NewSceneNotification.
  static ResourceArray resourcesA;
  // The published manager; reads null once it is destroyed.
  static Ref<ResourceManager> resourceManager;

 private:
  StaticView<&resourcesA> carried_;  // lists resourcesA in dumps
};

}  // namespace rd
