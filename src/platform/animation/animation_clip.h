// Animation clips as data: keyframed curves that move, turn and scale the
// parts of a model, read from clip files under content/animations/. A clip
// knows nothing of players or objects; the animation player (animation.h)
// keeps the play state, finds the parts by path and blends clips onto them.
//
// A clip file ("animations/creep_walk" is content/animations/creep_walk.json):
//
//   { "length": 0.6,                       optional; else the last key's time
//     "tracks": [
//       { "path": "Body",                  child part, relative to the animated
//                                          object; "" is that object itself
//         "property": "position",          position, rotation (Euler degrees,
//                                          as in scene files) or scale
//         "relative": true,                optional, default false: values are
//                                          offsets from the part's rest pose
//                                          (added for position and rotation,
//                                          multiplied for scale)
//         "keys": [ {"time": 0, "value": [0, 0, 0]}, ... ] } ] }
//
// Times are clip seconds, at speed 1, ascending (two keys at one time make a
// step). Between keys values are interpolated linearly, Euler angles
// component-wise (so a key of 360 turns a full circle); before the first key
// and after the last the nearest key holds. Relative tracks let one clip
// serve models whose parts are placed and sized differently.
//
// Clips are shared, immutable, by every player and template copy that uses
// them (AnimationClipPtr); a field of that type is written in content files as
// the clip's resource path.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>

#include "platform/core/field.h"

namespace rd {

class Resources;
class Value;

enum class AnimatedProperty : uint8_t { Position, Rotation, Scale };

struct AnimationKey {
  float time = 0;  // clip seconds
  glm::vec3 value{0.0f};

  static void Describe(Fields<AnimationKey>& f);
};

struct AnimationTrack {
  std::string path;
  AnimatedProperty property = AnimatedProperty::Position;
  bool relative = false;
  std::vector<AnimationKey> keys;  // at least one, times ascending

  // The curve's value at `time` clip seconds.
  glm::vec3 Sample(float time) const;

  static void Describe(Fields<AnimationTrack>& f);
};

struct AnimationClip {
  std::string name;          // what players register it under by default
  std::string resourcePath;  // empty for clips built in code
  float length = 0;          // seconds at speed 1
  std::vector<AnimationTrack> tracks;
};

using AnimationClipPtr = std::shared_ptr<const AnimationClip>;

// A clip file may be at most kMaxAnimationClipBytes long.
inline constexpr size_t kMaxAnimationClipBytes = size_t{4} << 20;

// Reads the clip format above from `v`. On failure `error` gives the place
// in the file and what was expected ("tracks[1].keys[0].time: expected a
// number"). Every number must fit a float. `out.name` and
// `out.resourcePath` are left to the caller.
bool ParseAnimationClip(const Value& v, AnimationClip& out, std::string& error);
// Loads ROOT/PATH.json; the clip is named after the path's last part. Null
// with `error` (naming the file) on failure.
AnimationClipPtr LoadAnimationClip(const Resources& resources, std::string_view resourcePath, std::string* error);

// Content files name a clip by resource path; the clip is loaded (through the
// running engine's resources) when the file is read, and copies share it.
template <>
struct FieldTraits<AnimationClipPtr> {
  static bool Read(const Value& v, AnimationClipPtr& out, ReadContext& ctx);
  // The resource path; a clip built in code writes its name.
  static Value Write(const AnimationClipPtr& clip, const WriteContext& ctx);
  static void Copy(AnimationClipPtr& dst, const AnimationClipPtr& src, CopyContext&) { dst = src; }
};

}  // namespace rd
