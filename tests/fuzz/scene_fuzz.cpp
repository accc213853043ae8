/*
 * Writes the input as a scene under the engine's content root and loads it from there; a refusal
 * must name the full path, while an accepted scene has no further checks.
 */
#include "fuzz/fuzz_targets.h"

#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/content/content_loader.h"
#include "platform/core/object.h"

namespace rd::fuzz {

namespace fs = std::filesystem;

void RunScene(std::span<const uint8_t> input) {
  const fs::path file = WriteInput("content/scenes/fuzz.json", input);
  std::vector<ObjectTree> trees;
  std::string error;
  if (!ContentLoader::LoadScene(FuzzEngine(), file, trees, error))
    ExpectReason("scene", error, file.string());
}

}  // namespace rd::fuzz
