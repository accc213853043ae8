// A level's resource kinds for tests that build a scene in code: a
// ResourceManager on `host` holding the given kinds (name, starting value),
// published as the level's manager. It owns nothing beyond the component it
// adds.
#pragma once

#include <initializer_list>
#include <utility>
#include <vector>

#include "level/services/resource_manager.h"
#include "platform/core/object.h"

namespace rd::test {

inline ResourceManager* AddLevelResources(Object& host, std::initializer_list<std::pair<const char*, int>> kinds) {
  ResourceManager* m = host.AddComponent<ResourceManager>();
  std::vector<Resource> list;
  for (const auto& [name, value] : kinds) {
    Resource r;
    r.name = name;
    r.value = value;
    list.push_back(r);
  }
  *m->resources = std::move(list);
  ResourceManager::resourceManager = m;
  return m;
}

}  // namespace rd::test
