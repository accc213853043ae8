/*
 * Plays named clips and poses the parts their tracks name. Each frame OnFrame advances the clip
 * states, notes the Once clips that just ended, and calls Pose, which blends the clips layer by
 * layer and writes the result to the transforms. Bindings tie a path and property to a part and
 * remember its rest value, which fills whatever weight the clips leave over. Clips without an
 * asset take part as timers only. Bindings are added on first use and referred to by index, since
 * their list can grow.
 */
#include "platform/animation/animation.h"

#include <algorithm>
#include <cmath>

#include "platform/core/field.h"
#include "platform/core/log.h"
#include "platform/core/object.h"
#include "platform/core/time.h"
#include "platform/core/transform.h"

namespace rd {

RD_REGISTER_COMPONENT(Animation)

void AnimationState::Describe(Fields<AnimationState>& f) {
  f.Add("name", &AnimationState::name);
  f.Add("asset", &AnimationState::asset);
  f.Add("length", &AnimationState::length);
  f.Add("wrapMode", &AnimationState::wrapMode);
  f.Add("speed", &AnimationState::speed);
  f.Add("layer", &AnimationState::layer);
  f.Add("time", &AnimationState::time);
  f.Add("weight", &AnimationState::weight);
  f.Add("playing", &AnimationState::playing);
  // The fade fields are not listed: a fade is always begun from code, and a
  // half-faded clip shows in its weight, which is.
}

float AnimationState::normalizedTime() const {
  if (!(length > 0)) return 0;
  switch (wrapMode) {
    case WrapMode::Once:
    case WrapMode::ClampForever:
      return std::clamp(time / length, 0.0f, 1.0f);
    case WrapMode::Loop: {
      float t = std::fmod(time, length);
      if (t < 0) t += length;
      return t / length;
    }
    case WrapMode::PingPong: {
      // With length 4, time 7 is on the way back: 2 - 7/4 = 0.25, a quarter from the start.
      float t = std::fmod(time, 2 * length);
      if (t < 0) t += 2 * length;
      return t <= length ? t / length : 2 - t / length;
    }
  }
  return 0;
}

void Animation::Describe(Fields<Animation>& f) {
  f.Add("clips", &Animation::clips);
  f.Add("clip", &Animation::clip);
  f.Add("playAutomatically", &Animation::playAutomatically);
}

// Adding a state may move the whole list, so references from earlier calls must not be kept. A
// state found by name keeps its asset and play state.
AnimationState& Animation::AddClip(std::string_view name, float length, WrapMode wrapMode, int layer) {
  AnimationState* s = GetState(name);
  if (!s) {
    s = &clips.emplace_back();
    s->name = std::string(name);
  }
  s->length = length;
  s->wrapMode = wrapMode;
  s->layer = layer;
  return *s;
}

// States are matched by the clip's own name, so a second clip of the same name takes over the
// first one's state. TracksOf notices the changed asset and binds again.
AnimationState* Animation::AddClip(const AnimationClipPtr& clip, WrapMode wrapMode, int layer) {
  if (!clip) return nullptr;
  AnimationState& s = AddClip(clip->name, clip->length, wrapMode, layer);
  s.asset = clip;
  return &s;
}

float Animation::GetClipLength(std::string_view name) const {
  const AnimationState* s = GetState(name);
  return s ? s->length : 0.0f;
}

AnimationState* Animation::GetState(std::string_view name) {
  for (AnimationState& s : clips)
    if (s.name == name) return &s;
  return nullptr;
}

const AnimationState* Animation::GetState(std::string_view name) const {
  return const_cast<Animation*>(this)->GetState(name);
}

void Animation::Halt(AnimationState& s) {
  s.playing = false;
  s.time = 0;
  s.weight = 0;
  s.fadeDuration = 0;
}

bool Animation::Play(std::string_view name) {
  AnimationState* s = GetState(name);
  if (!s) return false;
  for (AnimationState& other : clips)
    if (&other != s && other.layer == s->layer) Halt(other);
  if (!s->playing) {
    s->playing = true;
    s->time = 0;
  }
  s->weight = 1;
  s->fadeDuration = 0;
  return true;
}

bool Animation::CrossFade(std::string_view name, float fadeSeconds) {
  if (!(fadeSeconds > 0)) return Play(name);
  AnimationState* s = GetState(name);
  if (!s) return false;
  auto fade = [fadeSeconds](AnimationState& c, float to) {
    c.fadeFrom = c.weight;
    c.fadeTo = to;
    c.fadeElapsed = 0;
    c.fadeDuration = fadeSeconds;
  };
  for (AnimationState& other : clips)
    if (&other != s && other.layer == s->layer && other.playing) fade(other, 0);
  // A clip already playing keeps its time and weight, so reversing a fade halfway does not make
  // the pose jump.
  if (!s->playing) {
    s->playing = true;
    s->time = 0;
    s->weight = 0;
  }
  fade(*s, 1);
  return true;
}

void Animation::Stop() {
  for (AnimationState& s : clips) Halt(s);
}

void Animation::Stop(std::string_view name) {
  if (AnimationState* s = GetState(name)) Halt(*s);
}

void Animation::Rewind(std::string_view name) {
  if (AnimationState* s = GetState(name)) s->time = 0;
}

bool Animation::IsPlaying(std::string_view name) const {
  const AnimationState* s = GetState(name);
  return s && s->playing;
}

bool Animation::isPlaying() const {
  return std::any_of(clips.begin(), clips.end(), [](const AnimationState& s) { return s.playing; });
}

void Animation::OnCreate() {
  // Content gives a clip file; its curves decide how long the clip is.
  for (AnimationState& s : clips)
    if (s.asset) {
      // The asset's length replaces any length set by hand, while a name set by hand is kept; Play
      // looks clips up by that name.
      s.length = s.asset->length;
      if (s.name.empty()) s.name = s.asset->name;
    }
}

void Animation::OnActivate() {
  if (!playAutomatically || clip.empty()) return;
  if (!Play(clip)) Log::Write("Animation on " + object().DebugName() + " has no clip named \"" + clip + "\"");
}

// Puts moved parts back to rest and drops held end poses. Clip play states are left as they are.
void Animation::OnDeactivate() {
  for (Binding& b : bindings_) {
    ApplyRest(b);
    b.held = false;
  }
}

// True only when a Once clip ran out this step. A finished fade-out returns false: its weight has
// reached 0, so there is no end pose to show.
bool Animation::Advance(AnimationState& s, float dt) {
  if (!s.playing) return false;
  s.time += dt * s.speed;
  if (s.wrapMode == WrapMode::Once && (s.time < 0 || (s.speed >= 0 && s.time >= s.length))) {
    Halt(s);
    return true;
  }
  if (s.fading()) {
    s.fadeElapsed += dt;
    float f = std::min(1.0f, s.fadeElapsed / s.fadeDuration);
    s.weight = s.fadeFrom + (s.fadeTo - s.fadeFrom) * f;
    if (f >= 1) {
      s.fadeDuration = 0;
      if (s.fadeTo <= 0) Halt(s);
    }
  }
  return false;
}

void Animation::OnFrame() {
  const float dt = Time::deltaTime();
  ended_.clear();
  for (size_t i = 0; i < clips.size(); ++i) {
    AnimationState& s = clips[i];
    // Taken before Advance, because Halt clears the weight the end pose needs.
    const float weight = s.weight;
    // A clip of length 1 at time 0.95 with a step of 0.1 is already halted here, so its last
    // frame, at 1, is passed on separately. A backward clip ends at 0.
    if (Advance(s, dt) && s.asset) ended_.push_back({i, weight, s.speed >= 0 ? s.length : 0.0f});
  }
  Pose(ended_);
}

// Poses from the current clip times without advancing them, for use after setting a time or weight
// by hand.
void Animation::Sample() { Pose({}); }

// ---- posing ----------------------------------------------------------------

namespace {

// q or -q, whichever lies in the hemisphere of `reference`: the two are the
// same rotation, and summing quaternions from opposite hemispheres would
// cancel them out instead of averaging.
glm::quat Aligned(const glm::quat& q, const glm::quat& reference) {
  return glm::dot(q, reference) < 0 ? -q : q;
}

}  // namespace

// Finds or creates the binding for one path and property, so clips that move the same part share
// one rest value. That rest is whatever the transform holds at first binding, before this player
// has written that property.
int Animation::Bind(const std::string& path, AnimatedProperty property) {
  for (size_t i = 0; i < bindings_.size(); ++i)
    if (bindings_[i].property == property && bindings_[i].path == path) return static_cast<int>(i);
  Binding b;
  b.path = path;
  b.property = property;
  if (Transform* t = transform().Find(path)) {
    b.part = &t->object();
    b.rest = property == AnimatedProperty::Position ? t->localPosition() : t->localScale();
    b.restRotation = t->localRotation();
  } else {
    // Once per part and property for the player's life, not every step.
    Log::Write("Animation on " + object().DebugName() + ": no part \"" + path + "\" to animate");
  }
  // Stored even when the part was not found; later lookups then match this entry instead of
  // searching and logging again.
  bindings_.push_back(std::move(b));
  return static_cast<int>(bindings_.size() - 1);
}

// Gives the binding index for each of the clip's tracks, in track order. The list is rebuilt only
// when the state's asset differs from the one it was built for.
const std::vector<int>& Animation::TracksOf(size_t state) {
  if (stateBindings_.size() < clips.size()) stateBindings_.resize(clips.size());
  StateBindings& sb = stateBindings_[state];
  const AnimationClip* clip = clips[state].asset.get();
  if (sb.clip != clip) {
    sb.clip = clip;
    sb.tracks.clear();
    if (clip)
      for (const AnimationTrack& t : clip->tracks) sb.tracks.push_back(Bind(t.path, t.property));
  }
  return sb.tracks;
}

void Animation::ApplyRest(Binding& b) {
  // Rest is written once, not every frame, so other code can move the part while no clip does.
  if (b.atRest) return;
  b.atRest = true;
  Object* part = b.part.get();
  if (!part) return;
  Transform& t = part->transform();
  switch (b.property) {
    case AnimatedProperty::Position: t.SetLocalPosition(b.rest); break;
    case AnimatedProperty::Rotation: t.SetLocalRotation(b.restRotation); break;
    case AnimatedProperty::Scale: t.SetLocalScale(b.rest); break;
  }
}

void Animation::Pose(const std::vector<Ended>& ended) {
  std::vector<Contribution>& active = active_;
  active.clear();
  for (size_t i = 0; i < clips.size(); ++i) {
    const AnimationState& s = clips[i];
    // normalizedTime times length turns the running time into a time inside the clip: a loop of
    // length 2 at time 5 is sampled at 1.
    if (s.playing && s.asset && s.weight > 0) active.push_back({i, s.weight, s.normalizedTime() * s.length, false});
  }
  for (const Ended& e : ended)
    if (e.weight > 0) active.push_back({e.state, e.weight, e.time, true});
  // Nothing plays and nothing was ever moved: a player of pure timers costs
  // this one scan.
  if (active.empty() && bindings_.empty()) return;

  // Highest layer first; within a layer, clip order, so results do not
  // depend on the sort's handling of ties. An insertion sort keeps that order
  // for the handful of clips a player has, without the buffer std::stable_sort
  // allocates on every call.
  auto higherLayer = [this](const Contribution& a, const Contribution& b) {
    return clips[a.state].layer > clips[b.state].layer;
  };
  // Each entry moves up to just before the first one of a lower layer: layers 0, 3, 0 become 3, 0,
  // 0 with the two zeros in their old order.
  for (auto it = active.begin(); it != active.end(); ++it)
    std::rotate(std::upper_bound(active.begin(), it, *it, higherLayer), it, it + 1);
  // Binding later could grow bindings_ in the middle of the blend, leaving new entries without the
  // reset below and references to old ones invalid.
  for (size_t c = 0; c < active.size(); ++c) TracksOf(active[c].state);  // binds before the scratch is reset

  for (Binding& b : bindings_) {
    // The share of the pose not yet claimed; each layer takes from it, and rest gets what is left.
    b.remaining = 1;
    b.sum = glm::vec3(0.0f);
    // All zero, not identity, because weighted quaternions are added to it.
    b.rotation = glm::quat(0, 0, 0, 0);
    b.fromEnded = false;
  }
  // Folds one layer's average into what the layers above left over.
  auto closeLayer = [this] {
    for (Binding& b : bindings_) {
      if (!(b.layerWeight > 0)) continue;
      // Weights above 1 are scaled down, those below 1 leave room for lower layers. A layer
      // summing to 0.25 takes 0.25 and leaves 0.75; a full layer below it then takes 0.75. Clips
      // at 0.5 and 1.5 on one layer count as 0.25 and 0.75.
      const float take = std::min(1.0f, b.layerWeight) * b.remaining;
      const float scale = take / b.layerWeight;
      if (b.property == AnimatedProperty::Rotation) {
        const glm::quat q = Aligned(b.layerRotation, b.restRotation);
        b.rotation = glm::quat(b.rotation.w + q.w * scale, b.rotation.x + q.x * scale, b.rotation.y + q.y * scale,
                               b.rotation.z + q.z * scale);
      } else {
        b.sum += b.layerSum * scale;
      }
      b.remaining -= take;
      b.layerWeight = 0;
    }
  };
  for (Binding& b : bindings_) {
    b.layerWeight = 0;
    b.layerSum = glm::vec3(0.0f);
    b.layerRotation = glm::quat(0, 0, 0, 0);
  }
  for (size_t c = 0; c < active.size(); ++c) {
    const Contribution& k = active[c];
    const AnimationState& s = clips[k.state];
    const std::vector<int>& tracks = TracksOf(k.state);
    for (size_t t = 0; t < tracks.size(); ++t) {
      // Tracks are matched to bindings by position, so t indexes both this list and the asset's
      // tracks.
      if (tracks[t] < 0) continue;
      Binding& b = bindings_[static_cast<size_t>(tracks[t])];
      if (!b.part) continue;
      const AnimationTrack& track = s.asset->tracks[t];
      const glm::vec3 v = track.Sample(k.time);
      if (b.property == AnimatedProperty::Rotation) {
        glm::quat q = QuatFromEuler(v);
        // A relative rotation is applied in the part's rest frame; an absolute one replaces rest.
        if (track.relative) q = b.restRotation * q;
        // Brought to rest's hemisphere before weighting, so the terms of all clips can be summed.
        q = Aligned(q, b.restRotation) * k.weight;
        b.layerRotation = glm::quat(b.layerRotation.w + q.w, b.layerRotation.x + q.x, b.layerRotation.y + q.y,
                                    b.layerRotation.z + q.z);
      } else {
        glm::vec3 value = v;
        // Relative positions are offsets from rest, relative scales are factors on it.
        if (track.relative) value = b.property == AnimatedProperty::Position ? b.rest + v : b.rest * v;
        b.layerSum += value * k.weight;
      }
      b.layerWeight += k.weight;
      b.fromEnded = b.fromEnded || k.ended;
    }
    // Relies on the sort above: a layer's clips are adjacent, so a change of layer means its sum
    // is complete.
    const bool lastOfLayer = c + 1 == active.size() || clips[active[c + 1].state].layer != s.layer;
    if (lastOfLayer) {
      closeLayer();
      for (Binding& b : bindings_) {
        b.layerSum = glm::vec3(0.0f);
        b.layerRotation = glm::quat(0, 0, 0, 0);
      }
    }
  }

  for (Binding& b : bindings_) {
    Object* part = b.part.get();
    if (!part) continue;
    if (b.remaining >= 1) {
      // Moved by nothing this step.
      if (!b.held) ApplyRest(b);
      continue;
    }
    Transform& t = part->transform();
    switch (b.property) {
      // The unclaimed share comes from rest: a clip value of 8 at weight 0.25 over a rest of 4
      // gives 2 + 3 = 5.
      case AnimatedProperty::Position: t.SetLocalPosition(b.sum + b.rest * b.remaining); break;
      case AnimatedProperty::Scale: t.SetLocalScale(b.sum + b.rest * b.remaining); break;
      case AnimatedProperty::Rotation: {
        const glm::quat r = b.restRotation * b.remaining;
        // A weighted sum of quaternions is not of unit length, so it must be normalized to be a
        // rotation.
        t.SetLocalRotation(glm::normalize(glm::quat(b.rotation.w + r.w, b.rotation.x + r.x, b.rotation.y + r.y,
                                                    b.rotation.z + r.z)));
        break;
      }
    }
    b.atRest = false;
    // Decided afresh whenever a clip moves the part: an end pose is held until a clip that is
    // still playing moves it or the player is deactivated.
    b.held = b.fromEnded;
  }
}

}  // namespace rd
