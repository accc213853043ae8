// The animation player: a set of named clips on one object, each with its own
// play state (time, speed, weight, wrap mode), started, stopped and
// cross-faded by name. Units ask it "play the walk clip", "fade to the attack
// clip", "how long is the spawn clip" and wait on the answer.
//
// There are no skinned meshes yet, so nothing is posed: the clip states are
// the whole observable result, and they are designer fields so that content
// can list the clips and the dump and state hash show where each one is.
//
// All times are game seconds (Time::deltaTime, so scaled by the time scale
// and zero while paused); the player never reads the wall clock. Clips are
// grouped by layer: Play and CrossFade replace what plays on the clip's own
// layer and leave the other layers alone (a creep's hit clip on layer 3 does
// not stop its walk on layer 0).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/component.h"
#include "platform/field.h"

namespace rd {

// What a clip does when its time passes its length.
enum class WrapMode : uint8_t {
  Once,          // stops and rewinds to the start
  Loop,          // starts over from the start
  PingPong,      // runs backwards to the start, then forwards again
  ClampForever,  // holds the last frame and keeps playing (weight stays)
};

// One clip and where it is. The first five fields are what a designer sets;
// time, weight and playing are the live state (settable too, so content can
// start a clip part-way through).
struct AnimationState {
  std::string name;
  float length = 1;  // seconds at speed 1
  WrapMode wrapMode = WrapMode::Once;
  float speed = 1;   // multiplier on game time; negative runs backwards
  int layer = 0;

  float time = 0;    // seconds since the clip started, unwrapped
  float weight = 0;  // 0..1, blended linearly while fading
  bool playing = false;

  // Fade in progress: weight goes from fadeFrom to fadeTo over fadeDuration
  // seconds; a clip fading to 0 stops when it gets there.
  float fadeFrom = 0;
  float fadeTo = 0;
  float fadeElapsed = 0;
  float fadeDuration = 0;

  bool fading() const { return fadeDuration > 0; }
  // Where the clip is, as a fraction of its length after wrapping: 0 at the
  // first frame, 1 at the last. A clip of length 0 is always at 0.
  float normalizedTime() const;

  static void Describe(Fields<AnimationState>& f);
};

class Animation final : public Component {
  RD_COMPONENT(Animation)
 public:
  std::vector<AnimationState> clips;
  std::string clip;               // the default clip, played by Play() and on activation
  bool playAutomatically = true;  // play `clip` whenever the player becomes active

  static void Describe(Fields<Animation>& f);

  // Adds a clip, or replaces the set-up (not the play state) of the one with
  // that name.
  AnimationState& AddClip(std::string_view name, float length, WrapMode wrapMode = WrapMode::Once, int layer = 0);
  // Null when there is no clip of that name. The pointer lasts until the
  // next AddClip.
  AnimationState* GetState(std::string_view name);
  const AnimationState* GetState(std::string_view name) const;

  // Starts the clip at full weight and stops every other clip on its layer.
  // A clip that is already playing carries on from where it is. False (and
  // nothing changes) when there is no such clip.
  bool Play(std::string_view name);
  bool Play() { return Play(clip); }
  // Fades the clip in to weight 1 and every other playing clip on its layer
  // out to 0 over `fadeSeconds`, each linearly from the weight it has now;
  // those fading out stop on reaching 0. 0 seconds is Play.
  bool CrossFade(std::string_view name, float fadeSeconds = 0.3f);
  // Stops every clip, or one; a stopped clip rewinds to its start.
  void Stop();
  void Stop(std::string_view name);
  // Rewinds a clip to its start without stopping it.
  void Rewind(std::string_view name);

  bool IsPlaying(std::string_view name) const;
  bool isPlaying() const;  // some clip plays

 protected:
  void OnActivate() override;
  void OnFrame() override;

 private:
  static void Halt(AnimationState& s);
  // Advances one clip by `dt` game seconds.
  static void Advance(AnimationState& s, float dt);
};

}  // namespace rd

RD_ENUM_NAMES(rd::WrapMode, "Once", "Loop", "PingPong", "ClampForever")
