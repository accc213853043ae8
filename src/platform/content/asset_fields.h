// Field traits for references to loaded assets (clips, textures, line
// materials): written in
// content files as resource paths, loaded through the resource cache when the
// file is read, and shared (never copied) by template instances.
#pragma once

#include "platform/audio/audio.h"
#include "platform/core/field.h"
#include "platform/render/line_material.h"
#include "platform/render/render.h"

namespace rd {

template <typename A>
struct AssetFieldTraits {
  static constexpr const char* Kind() {
    if constexpr (std::is_same_v<A, AudioClip>) return "clip";
    else if constexpr (std::is_same_v<A, LineMaterial>) return "material";
    else return "texture";
  }
  // Whole, not built from Kind(): GCC 12 warns, wrongly, about the string
  // concatenation once this is inlined into a field reader.
  static constexpr const char* Expected() {
    if constexpr (std::is_same_v<A, AudioClip>) return "a clip resource path";
    else if constexpr (std::is_same_v<A, LineMaterial>) return "a material resource path";
    else return "a texture resource path";
  }
  static bool Read(const Value& v, const A*& out, ReadContext& ctx) {
    if (v.IsNull()) {
      out = nullptr;
      return true;
    }
    if (!v.IsString()) return ctx.Fail(Expected());
    out = static_cast<const A*>(ctx.LoadAsset(Kind(), v.AsString()));
    return out != nullptr;
  }
  static Value Write(const A* a, const WriteContext& ctx) { return ctx.AssetName(a, Kind()); }
  static void Copy(const A*& dst, const A* const& src, CopyContext&) { dst = src; }
};

template <>
struct FieldTraits<const AudioClip*> : AssetFieldTraits<AudioClip> {};
template <>
struct FieldTraits<const Texture*> : AssetFieldTraits<Texture> {};
template <>
struct FieldTraits<const LineMaterial*> : AssetFieldTraits<LineMaterial> {};

}  // namespace rd
