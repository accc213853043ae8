/*
 * Keeps a list of clip states, finds them by a linear search on name, and moves them on once a
 * frame. Play and CrossFade only set flags, weights and fade values; OnFrame then passes each
 * state to Advance, which applies time, ending and fading. Stopping goes through Halt, so a clip
 * stopped here is left with zero time, zero weight and no fade.
 */
#include "platform/animation.h"

#include <algorithm>
#include <cmath>

#include "platform/log.h"
#include "platform/object.h"
#include "platform/time.h"

namespace rd {

RD_REGISTER_COMPONENT(Animation)

void AnimationState::Describe(Fields<AnimationState>& f) {
  f.Add("name", &AnimationState::name);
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
      // fmod keeps the sign of time, so a clip running backwards is shifted up by one period. With
      // length 2, time 5 gives 0.5 and time -0.5 gives 0.75.
      float t = std::fmod(time, length);
      if (t < 0) t += length;
      return t / length;
    }
    case WrapMode::PingPong: {
      // A period is two lengths, out and back: with length 2, time 3 is on the way back and gives
      // 2 - 3/2 = 0.5.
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
  // Time restarts only for a stopped clip, so calling Play every frame does not pin it to its
  // start.
  if (!s->playing) {
    s->playing = true;
    s->time = 0;
  }
  s->weight = 1;
  // Ends a fade under way, which would otherwise overwrite the full weight on the next frame.
  s->fadeDuration = 0;
  return true;
}

bool Animation::CrossFade(std::string_view name, float fadeSeconds) {
  // A duration of 0 means "no fade" to fading(), so the weights would never move.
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
  // A clip still fading out keeps its time and turns back from its present weight.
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

void Animation::OnActivate() {
  if (!playAutomatically || clip.empty()) return;
  if (!Play(clip)) Log::Write("Animation on " + object().DebugName() + " has no clip named \"" + clip + "\"");
}

void Animation::Advance(AnimationState& s, float dt) {
  if (!s.playing) return;
  s.time += dt * s.speed;
  // A backward clip ends only below 0. Play starts at 0, so such a Once clip needs its time set
  // after Play, or the first step that moves time ends it.
  if (s.wrapMode == WrapMode::Once && (s.time < 0 || (s.speed >= 0 && s.time >= s.length))) {
    Halt(s);
    return;
  }
  if (s.fading()) {
    // Fades run on dt alone; the clip's speed does not change how long they take.
    s.fadeElapsed += dt;
    float f = std::min(1.0f, s.fadeElapsed / s.fadeDuration);
    s.weight = s.fadeFrom + (s.fadeTo - s.fadeFrom) * f;
    if (f >= 1) {
      s.fadeDuration = 0;
      if (s.fadeTo <= 0) Halt(s);
    }
  }
}

void Animation::OnFrame() {
  const float dt = Time::deltaTime();
  for (AnimationState& s : clips) Advance(s, dt);
}

}  // namespace rd
