// One entry per file reader the game exposes to outside bytes: content
// scenes and templates, the JSON value reader, skins, widget trees, sprite
// sets, animation clips, meshes, input journals, preferences, the XML layer
// and the resource and perk catalogues read through it, pictures (header
// sizes and full decoding), sounds and picture downloads.
// Each entry feeds one input to its reader and checks what must hold for any
// input (no crash, a refusal that says why, what was written reads back). The
// fuzz programs (fuzz_main.cpp, `make fuzz`) and the corpus test share this
// table, so a reproducer kept under corpus/<name>/ runs in `make test`.
// Nothing here changes how a reader behaves; files the readers need go to a
// temporary folder, which the XDG variables point at too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace rd::fuzz {

struct FuzzTarget {
  const char* name;  // also the corpus folder, tests/fuzz/corpus/<name>
  void (*run)(std::span<const uint8_t> input);
};

std::span<const FuzzTarget> FuzzTargets();
const FuzzTarget* FindFuzzTarget(std::string_view name);

// The harnesses, one per reader, each in <name>_fuzz.cpp.
void RunJson(std::span<const uint8_t> input);
void RunScene(std::span<const uint8_t> input);
void RunTemplate(std::span<const uint8_t> input);
void RunInputJournal(std::span<const uint8_t> input);
void RunPreferences(std::span<const uint8_t> input);
void RunXml(std::span<const uint8_t> input);
void RunResourceCatalogue(std::span<const uint8_t> input);
void RunPerkCatalogue(std::span<const uint8_t> input);
void RunWidgets(std::span<const uint8_t> input);
void RunGuiSkin(std::span<const uint8_t> input);
void RunSpriteSet(std::span<const uint8_t> input);
void RunAnimationClip(std::span<const uint8_t> input);
void RunMesh(std::span<const uint8_t> input);
void RunImageSize(std::span<const uint8_t> input);
void RunImageDecode(std::span<const uint8_t> input);
void RunWav(std::span<const uint8_t> input);
void RunHttpAnswer(std::span<const uint8_t> input);

// Runs one input and drops the log lines it wrote, so a long run stays flat.
void RunOne(const FuzzTarget& target, std::span<const uint8_t> input);

// Called when an input breaks an invariant. The default prints the reason and
// aborts, which the fuzzer records as a crash with its input; tests install
// one that fails the test instead.
using ViolationHandler = void (*)(const std::string& what);
void SetViolationHandler(ViolationHandler handler);

}  // namespace rd::fuzz
