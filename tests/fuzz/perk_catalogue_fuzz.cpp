#include "fuzz/fuzz_targets.h"

#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "level/services/icon_list.h"
#include "perks/perk_catalogue.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/object.h"
#include "platform/render/render.h"

namespace rd::fuzz {

namespace {

// Three perk images, so icon indexes inside and outside the list are both
// reached without the renderer. Process lifetime, like the fuzz engine that
// holds the list's object.
const IconList* Icons() {
  static Texture images[3];
  static const IconList* list = [] {
    IconList* l = FuzzEngine().CreateObject("PerkIcons")->AddComponent<IconList>();
    l->perkIconList = {&images[0], &images[1], &images[2]};
    return l;
  }();
  return list;
}

}  // namespace

void RunPerkCatalogue(std::span<const uint8_t> input) {
  constexpr const char* kTarget = "perk_catalogue";
  std::string error;
  std::vector<Perk> perks = PerkCatalogue::Parse(AsText(input), Icons(), &error);
  if (!perks.empty()) Expect(error.empty(), kTarget, "perks read and a fault reported: " + error);
  const IconList* icons = Icons();
  for (const Perk& p : perks) {
    Expect(p.value.size() == static_cast<size_t>(p.valueCount), kTarget, "valueCount differs from the values read");
    for (const Texture* t : {p.icon, p.iconUnlocked, p.iconUnavailable}) {
      bool known = t == nullptr;
      for (const Texture* listed : icons->perkIconList) known = known || t == listed;
      Expect(known, kTarget, "an image that is not in the icon list");
    }
    // Whatever positions the prerequisites name, the answer is a code.
    const int code = p.IsAvailable();
    Expect(code >= 0 && code <= 3, kTarget, "availability code " + std::to_string(code));
    p.RequireResource();
  }
  const std::vector<Perk> settings = perks;
  PerkCatalogue::Assemble(perks, settings, 2);
  for (const Perk& p : perks) {
    Expect(p.costs.size() == 2, kTarget, "costs not sized to the resource kinds");
    Expect(p.icon == nullptr || (p.iconUnlocked && p.iconUnavailable), kTarget, "an image left without fallback");
  }

  // The same bytes through the content folder: either the same perks or
  // none, and a refusal is one line that names the file.
  WriteInput("content/" + std::string(PerkCatalogue::kResourcePath) + ".xml", input);
  LogCapture log;
  std::vector<Perk> read = PerkCatalogue::Read(FuzzEngine());
  Expect(read.empty() || read.size() == perks.size(), kTarget, "the file reads otherwise than its text");
  if (read.empty() && !perks.empty()) {
    Expect(log.lines().size() == 1, kTarget, "a refused file logged " + std::to_string(log.lines().size()) + " lines");
    if (!log.lines().empty()) ExpectReason(kTarget, log.lines()[0], "PrefabList/Perk.xml");
  }
  if (!error.empty()) {
    Expect(read.empty(), kTarget, "the file was read although its text was refused");
    Expect(log.lines().size() == 1, kTarget, "a refused file logged " + std::to_string(log.lines().size()) + " lines");
    if (!log.lines().empty()) ExpectReason(kTarget, log.lines()[0], "PrefabList/Perk.xml");
  }
}

}  // namespace rd::fuzz
