/*
 * Loads the input as a template file from the content folder, then copies the resulting tree to
 * exercise that path as well.
 */
#include "fuzz/fuzz_targets.h"

#include <filesystem>
#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/content/content_loader.h"
#include "platform/core/object.h"

namespace rd::fuzz {

namespace fs = std::filesystem;

void RunTemplate(std::span<const uint8_t> input) {
  const fs::path file = WriteInput("content/Fuzz/Template.json", input);
  ObjectTree tree;
  std::string error;
  if (!ContentLoader::LoadTemplate(FuzzEngine(), file, "Fuzz/Template", tree, error))
    return ExpectReason("template", error, file.string());
  Expect(tree.root != nullptr, "template", "loaded without a root object");
  // Expect returns when the installed handler does, as in the corpus test, so a null root can
  // reach this line.
  if (tree.root) ContentLoader::Copy(*tree.root);
}

}  // namespace rd::fuzz
