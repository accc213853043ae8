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
  static bool Read(const Value& v, const A*& out, ReadContext& ctx) {
    if (v.IsNull()) {
      out = nullptr;
      return true;
    }
    if (!v.IsString()) return ctx.Fail(std::string("a ") + Kind() + " resource path");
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
