#include "fuzz/fuzz_targets.h"

#include "platform/core/log.h"

namespace rd::fuzz {

namespace {

// The folder names under corpus/ and the program names (<name>_fuzz).
constexpr FuzzTarget kTargets[] = {
    {"json", &RunJson},
    {"scene", &RunScene},
    {"template", &RunTemplate},
    {"input_journal", &RunInputJournal},
    {"preferences", &RunPreferences},
    {"xml", &RunXml},
    {"resource_catalogue", &RunResourceCatalogue},
    {"perk_catalogue", &RunPerkCatalogue},
    {"widgets", &RunWidgets},
    {"gui_skin", &RunGuiSkin},
    {"sprite_set", &RunSpriteSet},
    {"animation_clip", &RunAnimationClip},
    {"mesh", &RunMesh},
    {"image_size", &RunImageSize},
    {"image_decode", &RunImageDecode},
    {"wav", &RunWav},
    {"http_answer", &RunHttpAnswer},
};

}  // namespace

std::span<const FuzzTarget> FuzzTargets() { return kTargets; }

const FuzzTarget* FindFuzzTarget(std::string_view name) {
  for (const FuzzTarget& t : kTargets)
    if (name == t.name) return &t;
  return nullptr;
}

void RunOne(const FuzzTarget& target, std::span<const uint8_t> input) {
  target.run(input);
  // The log keeps a run's lines in memory; a fuzzing run is millions of inputs.
  Log::Clear();
}

}  // namespace rd::fuzz
