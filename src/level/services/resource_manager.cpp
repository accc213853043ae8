/*
 * Builds the level's resource records in Init, then serves gain, spend and query requests on them
 * through static methods. Init publishes the instance in resourceManager, and the requests reach
 * the records through GetResourceList, so callers need no instance at hand. NewSceneNotification
 * stores the current handle in resourcesA, which the next Init may take over or add from, so it
 * has to run while the old manager is still published.
 */
#include "level/services/resource_manager.h"

#include <algorithm>
#include <charconv>
#include <optional>

#include "level/services/icon_list.h"
#include "level/services/level_statics.h"
#include "platform/content/resources.h"
#include "platform/content/xml.h"
#include "platform/core/engine.h"
#include "platform/core/field_document.h"
#include "platform/core/log.h"

namespace rd {

RD_REGISTER_COMPONENT(ResourceManager)

RD_PROCESS_STATIC(ResourceArray, ResourceManager::resourcesA);
RD_LEVEL_STATIC(Ref<ResourceManager>, ResourceManager::resourceManager);

// ID, iconName and value take no part, so records that differ only in their amounts still match.
// Two null icons count as the same icon.
bool Resource::CheckMatch(const Resource* target) const {
  return target && target->name == name && target->icon == icon;
}

void Resource::Describe(Fields<Resource>& f) {
  f.Add("ID", &Resource::ID);
  f.Add("name", &Resource::name);
  f.Add("icon", &Resource::icon, false);
  f.Add("iconName", &Resource::iconName, false);
  f.Add("value", &Resource::value);
}

void ResourceManager::Describe(Fields<ResourceManager>& f) {
  f.Add("resources", &ResourceManager::resources);
  f.Add("useValueFromPrevLevel", &ResourceManager::useValueFromPrevLevel);
  f.Add("accumulateValueFromPrevLevel", &ResourceManager::accumulateValueFromPrevLevel);
  // Shown here for the dump; the state hash takes it from the statics.
  f.Add("resourcesA", &ResourceManager::carried_, false);
}

// ---- catalogue -------------------------------------------------------------

namespace {

// Digits only: a sign, a space or a fraction is not an index.
std::optional<size_t> ParseIndex(std::string_view text) {
  if (text.empty()) return std::nullopt;
  for (char c : text)
    if (c < '0' || c > '9') return std::nullopt;
  size_t out = 0;
  auto r = std::from_chars(text.data(), text.data() + text.size(), out);
  // After the digit check the failure left is overflow: a number too large for size_t gives no
  // index instead of a wrapped one.
  if (r.ec != std::errc() || r.ptr != text.data() + text.size()) return std::nullopt;
  return out;
}

// The catalogue lists a handful of resource kinds; the bound is far above
// that and is checked before the file is read.
constexpr DocumentFormat kCatalogueFormat{"a resource catalogue", size_t{64} << 10};

}  // namespace

std::vector<Resource> ReadResourceCatalogue(Engine& engine) {
  std::string error;
  auto file = engine.resources().Resolve(ResourceManager::kCataloguePath, {".xml", ".txt"}, &error);
  if (!file) {
    Log::Write("Resource catalogue " + std::string(ResourceManager::kCataloguePath) +
               " could not be read, the level has no resource kinds: " + error);
    return {};
  }
  const std::string name = file->string();
  std::string text;
  if (!ReadDocumentText(*file, kCatalogueFormat, text, error)) {
    Log::Write(error + "; the level has no resource kinds");
    return {};
  }
  auto doc = XmlDocument::Parse(text, &error);
  if (!doc) {
    Log::Write(name + ": not valid XML at " + error + "; the level has no resource kinds");
    return {};
  }
  XmlNode top = doc->Root().FirstChild();
  if (top.Kind() != XmlNodeKind::Element || top.Name() != "something") {
    Log::Write(name + ": expected the element <something> first, found " + DescribeXmlNode(top) +
               "; the level has no resource kinds");
    return {};
  }

  // Only looked up when an entry names an icon.
  std::optional<const IconList*> icons;
  std::vector<Resource> out;
  for (XmlNode entry : top.Children()) {
    Resource r;
    if (auto name = entry.Attribute("name")) r.name = std::string(*name);
    if (auto icon = entry.Attribute("icon")) {
      // The outer optional records that the lookup was made, so even a null list is not asked for
      // again at the next entry.
      if (!icons) icons = IconList::Load(engine);
      auto index = ParseIndex(*icon);
      // Index 3 needs a list of at least four icons. An entry that fails here is kept with a null
      // icon, which then also decides what CheckMatch pairs it with.
      if (*icons && index && *index < (*icons)->rscIconList.size()) r.icon = (*icons)->rscIconList[*index];
    }
    if (auto iconName = entry.Attribute("iconN")) r.iconName = std::string(*iconName);
    out.push_back(std::move(r));
  }
  return out;
}

// ---- initialisation and carry-over -----------------------------------------

namespace {

// With duplicates the first in list order wins. The pointer leads into the vector itself, so it
// holds only until the list is resized or replaced.
Resource* FirstMatch(std::vector<Resource>& list, const Resource& target) {
  for (Resource& r : list)
    if (r.CheckMatch(&target)) return &r;
  return nullptr;
}

}  // namespace

// Publishing comes first because one path below returns early, and the static requests need the
// manager on that path too.
void ResourceManager::Init() {
  resourceManager = this;
  if (useValueFromPrevLevel) {
    if (!accumulateValueFromPrevLevel) {
      if (!resourcesA->empty()) {
        // Taking the carried records skips the catalogue, so the designer's list and amounts play
        // no part in this level.
        resources = resourcesA;
        return;
      }
      Log::Write("Cant use resource value from previous level. Load default resource instead");
    } else {
      // The carried amounts go into the designer records before the catalogue step, which reads
      // its starting values from them: 50 designed and 30 carried start the level at 80. A carried
      // kind without a match is dropped.
      for (const Resource& carried : *resourcesA)
        if (Resource* mine = FirstMatch(*resources, carried)) mine->value += carried.value;
    }
  }
  std::vector<Resource> catalogue;
  if (Engine* engine = object().engine()) catalogue = ReadResourceCatalogue(*engine);
  // The catalogue decides which kinds exist and their ids, while the designer list only supplies
  // amounts. A designer kind absent from the catalogue disappears, and a catalogue kind absent
  // from the designer list starts at 0. With no engine or no readable catalogue the level has no
  // kinds.
  for (Resource& kind : catalogue)
    if (Resource* designer = FirstMatch(*resources, kind)) kind.value = designer->value;
  resources = ResourceArray(std::move(catalogue));
}

void ResourceManager::NewSceneNotification() {
  // With no manager published the carried array stays as it was.
  if (ResourceManager* rm = resourceManager.get()) resourcesA = rm->resources;
}

// ---- requests --------------------------------------------------------------

std::vector<Resource>& ResourceManager::GetResourceList() {
  if (ResourceManager* rm = resourceManager.get()) return *rm->resources;
  // Process lifetime; emptied on every use so a caller that wrote into it
  // cannot leave kinds behind for the next.
  static std::vector<Resource> none;
  none.clear();
  return none;
}

int ResourceManager::GetResourceCount() { return static_cast<int>(GetResourceList().size()); }

void ResourceManager::GainResource(int val) { GainResource(0, val); }

void ResourceManager::GainResource(int id, int val) {
  std::vector<Resource>& list = GetResourceList();
  // A negative id is as unconfigured as one past the end.
  if (id < 0 || id >= static_cast<int>(list.size())) {
    Log::Write("resource type unconfigured");
    return;
  }
  Resource& r = list[static_cast<size_t>(id)];
  // A negative val takes away but stops at 0: 5 with -8 leaves 0, not -3.
  r.value = std::max(0, r.value + val);
}

void ResourceManager::GainResource(const std::vector<int>& val) {
  std::vector<Resource>& list = GetResourceList();
  for (size_t i = 0; i < val.size(); ++i) {
    // Entries before the first unknown kind have already been added when this stops: with two
    // kinds, a gain of three entries still applies its first two.
    if (i >= list.size()) {
      Log::Write("resource gain contain unconfigured resource type");
      return;
    }
    list[i].value += val[i];
  }
}

void ResourceManager::SpendResource(const std::vector<int>& cost) {
  std::vector<Resource>& list = GetResourceList();
  for (size_t i = 0; i < cost.size(); ++i) {
    if (i >= list.size()) {
      Log::Write("costs contain unconfigured resource type");
      return;
    }
    // Affordability is not tested here: a cost of 8 against 5 leaves 0. A caller that must refuse
    // such a purchase asks HaveSufficientResource first.
    list[i].value = std::max(0, list[i].value - cost[i]);
  }
}

// Changes no amounts. A cost equal to the amount is sufficient and an empty cost always is, but an
// entry for an unknown kind fails even when it costs 0.
bool ResourceManager::HaveSufficientResource(const std::vector<int>& cost) {
  std::vector<Resource>& list = GetResourceList();
  for (size_t i = 0; i < cost.size(); ++i) {
    if (i >= list.size()) {
      Log::Write("costs contain unconfigured resource type");
      return false;
    }
    if (list[i].value < cost[i]) {
      Log::Write("insufficient resource");
      return false;
    }
  }
  return true;
}

int ResourceManager::GetResourceVal(int id) {
  const std::vector<Resource>& list = GetResourceList();
  // An unknown id reads as 0 without a log line, unlike in GainResource.
  if (id < 0 || id >= static_cast<int>(list.size())) return 0;
  return list[static_cast<size_t>(id)].value;
}

}  // namespace rd
