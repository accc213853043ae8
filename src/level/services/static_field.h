// Process-wide values that belong in a manager's field list. The level state,
// the score and the carried resources are statics (they outlive the scene or
// are read without an instance), yet a `--dump` of the level and the state
// hash must show them. A StaticView<&X::value> member of the manager lists
// the static under the manager's fields: written from the static, read into
// it when a file sets it, never copied (an instantiated copy shares the one
// value).
//
// It holds no state of its own, so the member costs one byte and nothing else.
#pragma once

#include "platform/core/field.h"

namespace rd {

template <auto* Static>
struct StaticView {};

template <auto* Static>
struct FieldTraits<StaticView<Static>> {
  using T = std::remove_pointer_t<decltype(Static)>;
  static bool Read(const Value& v, StaticView<Static>&, ReadContext& ctx) { return FieldTraits<T>::Read(v, *Static, ctx); }
  static Value Write(const StaticView<Static>&, const WriteContext& ctx) { return FieldTraits<T>::Write(*Static, ctx); }
  static void Copy(StaticView<Static>&, const StaticView<Static>&, CopyContext&) {}
};

}  // namespace rd
