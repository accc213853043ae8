/*
 * Parses the input as skin text; a refusal must give a reason that names fuzz.json, the name
 * passed in.
 */
#include "fuzz/fuzz_targets.h"

#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/gui/gui_skin_loader.h"

namespace rd::fuzz {

void RunGuiSkin(std::span<const uint8_t> input) {
  GuiSkin skin;
  std::string error;
  if (!ParseGuiSkin(AsText(input), "fuzz.json", skin, error)) ExpectReason("gui_skin", error, "fuzz.json");
}

}  // namespace rd::fuzz
