#include "fuzz/fuzz_targets.h"

#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "level/services/resource_manager.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"

namespace rd::fuzz {

void RunResourceCatalogue(std::span<const uint8_t> input) {
  constexpr const char* kTarget = "resource_catalogue";
  WriteInput("content/" + std::string(ResourceManager::kCataloguePath) + ".xml", input);
  LogCapture log;
  std::vector<Resource> kinds = ReadResourceCatalogue(FuzzEngine());
  // Either kinds and silence, or none and one line that names the file; an
  // empty <something> is the one silent empty answer.
  if (!kinds.empty()) {
    if (!log.lines().empty()) Expect(false, kTarget, "kinds read and a fault logged: " + log.lines().front());
  } else if (!log.lines().empty()) {
    Expect(log.lines().size() == 1, kTarget, "a refused file logged " + std::to_string(log.lines().size()) + " lines");
    ExpectReason(kTarget, log.lines()[0], "PrefabList/Resource.xml");
  }
  // Amounts come from the level, never from the catalogue.
  for (const Resource& r : kinds) Expect(r.value == 0, kTarget, "a kind that starts with an amount");
}

}  // namespace rd::fuzz
