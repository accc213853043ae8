// The animation player: a set of named clips on one object, each with its own
// play state (time, speed, weight, wrap mode), started, stopped and
// cross-faded by name. Units ask it "play the walk clip", "fade to the attack
// clip", "how long is the spawn clip" and wait on the answer.
//
// A clip may carry curves (an AnimationClip, animation_clip.h, usually from a
// clip file): then every step, after moving the clip states on, the player
// poses the parts the curves name (children of its object, found by path) by
// setting their local position, rotation or scale. A clip without curves is a
// pure timer: it plays, fades and ends the same way and poses nothing.
//
// Blending, per part and property: layers are taken from the highest down;
// the clips of one layer are averaged by weight, and the layer takes its
// total weight (at most 1) of whatever the higher layers left over, so a
// layer at full weight hides those below it. What no layer takes goes to the
// part's rest pose, the local transform it had when a clip first moved it;
// that makes a cross-fade or a clip fading in start from, and return to,
// rest. A part that no playing clip moves is put back at rest once, with two
// exceptions: a Once clip that plays to its end leaves its parts at its last
// frame (a death clip must not spring back before the object is pooled), and
// what code does to a part's properties that no clip names is never touched.
// Deactivating the player puts every part it moved back at rest, so a pooled
// instance comes back clean.
//
// The clip states are designer fields, so content can list the clips and the
// dump and state hash show where each one is. The parts' poses follow from
// them and are hashed with the parts' transforms.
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

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "platform/animation/animation_clip.h"
#include "platform/core/component.h"
#include "platform/core/enum_names.h"
#include "platform/core/live_table.h"

namespace rd {

// What a clip does when its time passes its length.
enum class WrapMode : uint8_t {
  Once,          // stops and rewinds to the start
  Loop,          // starts over from the start
  PingPong,      // runs backwards to the start, then forwards again
  ClampForever,  // holds the last frame and keeps playing (weight stays)
};

// One clip and where it is. The first six fields are what a designer sets;
// time, weight and playing are the live state (settable too, so content can
// start a clip part-way through).
struct AnimationState {
  std::string name;
  // The curves, when the clip poses parts. With them, `length` is the
  // curves' length, set when the player is created or the clip added.
  AnimationClipPtr asset;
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
  // that name. The first form is a timer of `length` seconds (it keeps the
  // curves of a clip it replaces); the second registers curves under their
  // clip's name and length (null registers nothing and returns null).
  AnimationState& AddClip(std::string_view name, float length, WrapMode wrapMode = WrapMode::Once, int layer = 0);
  AnimationState* AddClip(const AnimationClipPtr& clip, WrapMode wrapMode = WrapMode::Once, int layer = 0);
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
  // The clip's length in seconds at speed 1; 0 when there is no such clip.
  float GetClipLength(std::string_view name) const;

  // Poses the parts from the clips where they are now, without moving time
  // on. Every step does this after advancing; call it to see a change made
  // between steps (Play, a time set by hand) at once.
  void Sample();

 protected:
  void OnCreate() override;
  void OnActivate() override;
  void OnDeactivate() override;
  void OnFrame() override;

 private:
  // One part's property that some clip has moved.
  struct Binding {
    std::string path;
    AnimatedProperty property = AnimatedProperty::Position;
    Ref<Object> part;  // null when the path names no part
    glm::vec3 rest{0.0f};
    glm::quat restRotation{1, 0, 0, 0};
    bool atRest = true;
    bool held = false;  // left at a played-out Once clip's last frame
    // Blend scratch, valid during one Pose.
    float remaining = 1;
    float layerWeight = 0;
    glm::vec3 layerSum{0.0f};
    glm::quat layerRotation{0, 0, 0, 0};
    glm::vec3 sum{0.0f};
    glm::quat rotation{0, 0, 0, 0};
    bool fromEnded = false;
  };
  // Which binding each of a clip's tracks moves; rebuilt when the clip's
  // curves change. -1 for a track whose part is missing.
  struct StateBindings {
    const AnimationClip* clip = nullptr;
    std::vector<int> tracks;
  };
  // A clip that played out this step: it is posed one last time at its end.
  struct Ended {
    size_t state;
    float weight;
    float time;
  };

  // A clip that poses parts this step, at `time` clip seconds.
  struct Contribution {
    size_t state;
    float weight;
    float time;
    bool ended;
  };
  static void Halt(AnimationState& s);
  // Advances one clip by `dt` game seconds; true when a Once clip played to
  // its end (and was halted) on this call.
  static bool Advance(AnimationState& s, float dt);
  void Pose(const std::vector<Ended>& ended);
  const std::vector<int>& TracksOf(size_t state);
  int Bind(const std::string& path, AnimatedProperty property);
  void ApplyRest(Binding& b);

  std::vector<Binding> bindings_;
  std::vector<StateBindings> stateBindings_;  // by index into `clips`
  std::vector<Ended> ended_;                  // per-step scratch
  std::vector<Contribution> active_;          // per-step scratch of Pose
};

}  // namespace rd

RD_ENUM_NAMES(rd::WrapMode, "Once", "Loop", "PingPong", "ClampForever")
