#include "fuzz/fuzz_targets.h"

#include <cmath>
#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/animation/animation_clip.h"
#include "platform/core/value.h"

namespace rd::fuzz {

void RunAnimationClip(std::span<const uint8_t> input) {
  Value doc;
  std::string error;
  if (!ParseJson(AsText(input), doc, error)) return;
  AnimationClip clip;
  if (!ParseAnimationClip(doc, clip, error)) return ExpectReason("animation_clip", error);
  // A float holds what the file gave: no number became an infinity.
  Expect(std::isfinite(clip.length), "animation_clip", "a clip of infinite length was taken");
  // Players sample before, inside and past a clip's length.
  for (const AnimationTrack& track : clip.tracks) {
    Expect(!track.keys.empty(), "animation_clip", "a track without keys was taken");
    for (float t : {-1.0f, 0.0f, clip.length * 0.5f, clip.length, clip.length * 2 + 1}) track.Sample(t);
  }
}

}  // namespace rd::fuzz
