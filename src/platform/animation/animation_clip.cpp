#include "platform/animation/animation_clip.h"

#include <algorithm>
#include <cmath>

#include "platform/content/resources.h"
#include "platform/core/engine.h"
#include "platform/core/value.h"

namespace rd {
namespace {

// Collects the place inside the file as parsing descends, so errors read
// "tracks[2].keys[0].value: expected ...".
class Parser {
 public:
  explicit Parser(std::string& error) : error_(error) {}

  bool Fail(const std::string& where, const std::string& expected, const Value* found = nullptr) {
    error_ = (where.empty() ? std::string() : where + ": ") + "expected " + expected;
    if (found) error_ += std::string(", found ") + found->Describe();
    return false;
  }

  bool Number(const Value& v, const std::string& where, float& out) {
    if (!v.IsNumber() || !std::isfinite(v.AsDouble())) return Fail(where, "a number", &v);
    out = static_cast<float>(v.AsDouble());
    return true;
  }

  bool Vec3(const Value& v, const std::string& where, glm::vec3& out) {
    if (!v.IsArray() || v.size() != 3) return Fail(where, "an array of 3 numbers", &v);
    for (size_t i = 0; i < 3; ++i)
      if (!Number(v[i], where + IndexPart(i), out[static_cast<int>(i)])) return false;
    return true;
  }

  // Unknown keys are errors, as everywhere in content: a typo such as
  // "propery" must not silently fall back to a default.
  bool OnlyKeys(const Value& v, const std::string& where, std::initializer_list<std::string_view> keys) {
    for (const Value::Member& m : v.members()) {
      if (std::find(keys.begin(), keys.end(), m.first) != keys.end()) continue;
      std::string list;
      for (std::string_view k : keys) list += (list.empty() ? "" : ", ") + std::string(k);
      return Fail(where.empty() ? m.first : where + "." + m.first, "one of the keys " + list);
    }
    return true;
  }

  bool Track(const Value& v, const std::string& where, AnimationTrack& out) {
    if (!v.IsObject()) return Fail(where, "a track object", &v);
    if (!OnlyKeys(v, where, {"path", "property", "relative", "keys"})) return false;
    if (const Value* path = v.Find("path")) {
      if (!path->IsString()) return Fail(where + ".path", "a string", path);
      out.path = path->AsString();
    }
    const Value* property = v.Find("property");
    if (!property) return Fail(where + ".property", "position, rotation or scale");
    const std::string& p = property->IsString() ? property->AsString() : std::string();
    if (p == "position") out.property = AnimatedProperty::Position;
    else if (p == "rotation") out.property = AnimatedProperty::Rotation;
    else if (p == "scale") out.property = AnimatedProperty::Scale;
    else return Fail(where + ".property", "position, rotation or scale", property);
    if (const Value* relative = v.Find("relative")) {
      if (!relative->IsBool()) return Fail(where + ".relative", "true or false", relative);
      out.relative = relative->AsBool();
    }
    const Value* keys = v.Find("keys");
    if (!keys || !keys->IsArray() || keys->size() == 0) return Fail(where + ".keys", "an array of at least one key", keys);
    for (size_t i = 0; i < keys->size(); ++i) {
      const Value& k = (*keys)[i];
      const std::string at = where + ".keys" + IndexPart(i);
      if (!k.IsObject()) return Fail(at, "a key {\"time\": seconds, \"value\": [x, y, z]}", &k);
      if (!OnlyKeys(k, at, {"time", "value"})) return false;
      AnimationKey key;
      const Value* time = k.Find("time");
      const Value* value = k.Find("value");
      if (!time) return Fail(at + ".time", "a number");
      if (!value) return Fail(at + ".value", "an array of 3 numbers");
      if (!Number(*time, at + ".time", key.time) || !Vec3(*value, at + ".value", key.value)) return false;
      if (key.time < 0) return Fail(at + ".time", "a time of 0 or more");
      if (!out.keys.empty() && key.time < out.keys.back().time)
        return Fail(at + ".time", "a time no earlier than the key before (" + std::to_string(out.keys.back().time) + ")");
      out.keys.push_back(key);
    }
    return true;
  }

 private:
  std::string& error_;
};

}  // namespace

glm::vec3 AnimationTrack::Sample(float time) const {
  if (keys.empty()) return glm::vec3(0.0f);
  if (!(time > keys.front().time)) return keys.front().value;
  if (time >= keys.back().time) return keys.back().value;
  // The first key after `time`; the one before it exists, since time is past
  // the first key. Of equal-time keys (a step) the later one wins.
  auto next = std::upper_bound(keys.begin(), keys.end(), time,
                               [](float t, const AnimationKey& k) { return t < k.time; });
  const AnimationKey& b = *next;
  const AnimationKey& a = *(next - 1);
  const float span = b.time - a.time;
  const float f = span > 0 ? (time - a.time) / span : 1.0f;
  return a.value + (b.value - a.value) * f;
}

bool ParseAnimationClip(const Value& v, AnimationClip& out, std::string& error) {
  Parser p(error);
  if (!v.IsObject()) return p.Fail("", "a clip object {\"tracks\": [...]}", &v);
  if (!p.OnlyKeys(v, "", {"comment", "length", "tracks"})) return false;
  AnimationClip clip;
  const Value* tracks = v.Find("tracks");
  if (tracks && !tracks->IsArray()) return p.Fail("tracks", "an array of tracks", tracks);
  float last = 0;
  if (tracks) {
    for (size_t i = 0; i < tracks->size(); ++i) {
      AnimationTrack t;
      if (!p.Track((*tracks)[i], "tracks" + IndexPart(i), t)) return false;
      last = std::max(last, t.keys.back().time);
      clip.tracks.push_back(std::move(t));
    }
  }
  clip.length = last;
  if (const Value* length = v.Find("length")) {
    if (!p.Number(*length, "length", clip.length)) return false;
    if (clip.length < 0) return p.Fail("length", "a length of 0 or more seconds");
  }
  clip.name = std::move(out.name);
  clip.resourcePath = std::move(out.resourcePath);
  out = std::move(clip);
  return true;
}

AnimationClipPtr LoadAnimationClip(const Resources& resources, std::string_view resourcePath, std::string* error) {
  auto file = resources.Resolve(resourcePath, {".json"}, error);
  if (!file) return nullptr;
  std::string text;
  if (!resources.ReadText(*file, text, error)) return nullptr;
  Value v;
  std::string why;
  if (!ParseJson(text, v, why)) {
    if (error) *error = file->string() + ": " + why;
    return nullptr;
  }
  auto clip = std::make_shared<AnimationClip>();
  if (!ParseAnimationClip(v, *clip, why)) {
    if (error) *error = file->string() + ": " + why;
    return nullptr;
  }
  clip->resourcePath = std::string(resourcePath);
  const size_t slash = resourcePath.rfind('/');
  clip->name = std::string(slash == std::string_view::npos ? resourcePath : resourcePath.substr(slash + 1));
  return clip;
}

bool FieldTraits<AnimationClipPtr>::Read(const Value& v, AnimationClipPtr& out, ReadContext& ctx) {
  if (v.IsNull()) {
    out = nullptr;
    return true;
  }
  if (!v.IsString()) return ctx.Fail("an animation clip resource path");
  Engine* engine = Engine::CurrentOrNull();
  if (!engine) return ctx.Fail("an animation clip resource path (no engine is running to load it)");
  std::string path = v.AsString();
  if (!path.empty() && path[0] == '@') path.erase(0, 1);  // the template-reference spelling, accepted as for clips
  std::string error;
  AnimationClipPtr clip = LoadAnimationClip(engine->resources(), path, &error);
  if (!clip) return ctx.Fail("an animation clip resource path (" + error + ")");
  out = std::move(clip);
  return true;
}

Value FieldTraits<AnimationClipPtr>::Write(const AnimationClipPtr& clip, const WriteContext&) {
  if (!clip) return Value();
  return Value(clip->resourcePath.empty() ? clip->name : clip->resourcePath);
}

}  // namespace rd
