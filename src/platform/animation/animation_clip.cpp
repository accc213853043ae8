#include "platform/animation/animation_clip.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "platform/content/resources.h"
#include "platform/core/engine.h"
#include "platform/core/field_document.h"
#include "platform/core/value.h"

RD_ENUM_NAMES(rd::AnimatedProperty, "position", "rotation", "scale")

namespace rd {
namespace {

constexpr DocumentFormat kClipFormat{"an animation clip", kMaxAnimationClipBytes};

// The file as written: the length is optional (the last key's time by
// default), and the name and resource path come from where it was found.
struct ClipFile {
  std::optional<float> length;
  std::vector<AnimationTrack> tracks;

  static void Describe(Fields<ClipFile>& f) {
    f.Named("an animation clip").Expect("a clip object {\"tracks\": [...]}").Ignore("comment");
    f.Add("length", &ClipFile::length).Check([](const std::optional<float>& l) { return !l || *l >= 0; },
                                              "a length of 0 or more seconds");
    f.Add("tracks", &ClipFile::tracks);
  }
};

}  // namespace

void AnimationKey::Describe(Fields<AnimationKey>& f) {
  f.Named("a key").Expect("a key {\"time\": seconds, \"value\": [x, y, z]}");
  f.Add("time", &AnimationKey::time).Required().Check([](float t) { return t >= 0; }, "a time of 0 or more");
  f.Add("value", &AnimationKey::value).Required("an array of 3 numbers");
}

void AnimationTrack::Describe(Fields<AnimationTrack>& f) {
  f.Named("a track").Expect("a track object");
  f.Add("path", &AnimationTrack::path);
  f.Add("property", &AnimationTrack::property).Required("one of position, rotation, scale");
  f.Add("relative", &AnimationTrack::relative);
  f.Add("keys", &AnimationTrack::keys).Required("an array of at least one key").Items(1, SIZE_MAX);
  // Times ascend so that sampling can search them; equal times make a step.
  f.Check([](AnimationTrack& t, ReadContext& ctx) {
    for (size_t i = 1; i < t.keys.size(); ++i)
      if (t.keys[i].time < t.keys[i - 1].time)
        return ctx.FailBelow("keys" + IndexPart(i) + ".time",
                             "a time no earlier than the key before (" + std::to_string(t.keys[i - 1].time) + ")");
    return true;
  });
}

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

namespace {

bool ReadClip(const Value& v, ReadContext& ctx, AnimationClip& out, std::string& error) {
  ClipFile file;
  if (!ReadDocument(v, RecordType<ClipFile>(), ctx, file, error)) return false;
  float last = 0;
  for (const AnimationTrack& t : file.tracks) last = std::max(last, t.keys.back().time);
  out.length = file.length.value_or(last);
  out.tracks = std::move(file.tracks);
  return true;
}

}  // namespace

bool ParseAnimationClip(const Value& v, AnimationClip& out, std::string& error) {
  DocumentContext ctx{std::string()};
  return ReadClip(v, ctx, out, error);
}

AnimationClipPtr LoadAnimationClip(const Resources& resources, std::string_view resourcePath, std::string* error) {
  std::string why;
  auto file = resources.Resolve(resourcePath, {".json"}, &why);
  std::string text;
  Value v;
  auto clip = std::make_shared<AnimationClip>();
  if (file && ReadDocumentText(*file, kClipFormat, text, why) &&
      ParseDocument(text, file->string(), kClipFormat, v, why)) {
    DocumentContext ctx(file->string());
    if (ReadClip(v, ctx, *clip, why)) {
      clip->resourcePath = std::string(resourcePath);
      const size_t slash = resourcePath.rfind('/');
      clip->name = std::string(slash == std::string_view::npos ? resourcePath : resourcePath.substr(slash + 1));
      return clip;
    }
  }
  if (error) *error = why;
  return nullptr;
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
  // A clip that cannot be found is the naming file's fault; a broken one is
  // its own, and its message leads.
  std::string error;
  auto file = engine->resources().Resolve(path, {".json"}, &error);
  if (!file) return ctx.Fail("an animation clip resource path (" + error + ")");
  AnimationClipPtr clip = LoadAnimationClip(engine->resources(), path, &error);
  if (!clip) return ctx.FailInside(std::move(error));
  out = std::move(clip);
  return true;
}

Value FieldTraits<AnimationClipPtr>::Write(const AnimationClipPtr& clip, const WriteContext&) {
  if (!clip) return Value();
  return Value(clip->resourcePath.empty() ? clip->name : clip->resourcePath);
}

}  // namespace rd
