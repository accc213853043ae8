// The field registry. Each component type (and each plain record type that
// components hold, such as a stats block) declares its designer fields once,
// by name, in a static Describe function:
//
//   void UnitCreep::Describe(Fields<UnitCreep>& f) {
//     f.Inherit<Unit>();
//     f.Add("moveSpeed", &UnitCreep::moveSpeed);
//   }
//
// From that one list the content loader sets fields from files, `--dump`
// prints them, the state hash covers them and template instantiation copies
// them (remapping references inside the copied tree). FieldTraits<T> says how
// one C++ type reads, writes and copies; a new field type needs only a new
// specialisation.
//
// Reading reports the first problem with its path inside the file
// ("objects[3].components.UnitCreep.moveSpeed") and what was expected; it
// never throws and never leaves a half-parsed value that a caller could
// mistake for content.
#pragma once

#include <array>
#include <charconv>
#include <cmath>
#include <concepts>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/core/component.h"
#include "platform/core/enum_names.h"
#include "platform/core/live_table.h"
#include "platform/core/value.h"

namespace rd {

class Component;
class Object;
class Transform;
glm::quat QuatFromEuler(glm::vec3 degrees);
glm::vec3 EulerFromQuat(const glm::quat& q);

// ---- contexts --------------------------------------------------------------

// What a field reader needs from the loader: error reporting with a path, and
// reference resolution deferred until every object of the file exists.
//
// Errors have one form everywhere in content: "FILE: PATH: expected WHAT,
// found WHAT" (Message()). The path is kept as a stack of its parts, pushed
// and popped as reading descends, and joined into text only when an error is
// recorded: a deep tree costs one part per level, not a copy of the whole
// path per level.
class ReadContext {
 public:
  virtual ~ReadContext() = default;

  // Records the first error only; always returns false so readers can
  // `return ctx.Fail(...)`.
  bool Fail(std::string_view expected);
  bool FailAt(std::string path, std::string_view expected);
  // Fails at a place below the current one ("keys[3].time"), for checks that
  // run over a whole record once its members are read.
  bool FailBelow(std::string_view relative, std::string_view expected);
  // Takes over an error that another file's reading formatted whole (a
  // template's own fault, named by that template's file): kept word for word.
  bool Adopt(std::string message);
  // A fault of another file that this one names (a broken template or
  // clip): that file's own message leads, followed by where this file named
  // it, "(named at FILE: PATH)".
  bool FailInside(std::string message);
  // Adds what the file held to an error that does not say it yet:
  // "expected a number, found the string \"fast\"". NoteMissing says that
  // nothing was there. Only an error recorded at the current place is
  // noted: an enclosing record must not describe its own value as what a
  // member deep inside it got wrong.
  void NoteFound(const Value& found);
  void NoteMissing();
  bool Failed() const { return !error_.empty(); }
  // "PATH: expected WHAT, found WHAT", without the file.
  const std::string& error() const { return error_; }
  // The whole message, led by the file when one was named.
  std::string Message() const;
  const std::string& file() const { return file_; }
  void SetFile(std::string file) { file_ = std::move(file); }
  std::string Path() const;

  void Push(std::string_view member);  // ".name" or "[3]" style, given whole
  void Pop();

  // JSON has no infinity; component fields accept the text "inf" for it.
  // Files that must hold only finite numbers (journals, clips, meshes) turn
  // that off.
  bool acceptsInfinityText() const { return acceptsInfinityText_; }
  void SetAcceptsInfinityText(bool accept) { acceptsInfinityText_ = accept; }

  // Nesting of recursive records (widgets inside widgets): Enter fails with
  // a clear error past `limit` levels, so a hostile file cannot run the
  // reader's recursion off the stack. Every successful Enter needs a Leave.
  bool Enter(size_t limit, std::string_view what);
  void Leave() { --nesting_; }

  // A reference to a scene object (path or name), or to a template when the
  // text starts with '@'. `assign` receives the object, or null with an
  // error already recorded.
  virtual void ResolveObject(std::string_view text, std::function<void(Object*)> assign) = 0;
  // A resource of another kind (clip, texture...), loaded now.
  virtual const void* LoadAsset(std::string_view kind, std::string_view path) = 0;

 protected:
  bool MayNote() const;
  std::vector<std::string> path_;
  std::string error_;
  std::string file_;
  bool adopted_ = false;
  // The path's depth when the error was recorded by Fail; SIZE_MAX for
  // errors given with their own path, which say what was found themselves.
  size_t errorDepth_ = SIZE_MAX;
  bool acceptsInfinityText_ = true;
  size_t nesting_ = 0;
};

// "[3]": an array element's part of a path.
inline std::string IndexPart(size_t i) {
  std::string part(1, '[');
  part += std::to_string(i);
  part += ']';
  return part;
}

class ScopedPath {
 public:
  ScopedPath(ReadContext& ctx, std::string_view part) : ctx_(ctx) { ctx_.Push(part); }
  ~ScopedPath() { ctx_.Pop(); }

 private:
  ReadContext& ctx_;
};

// Names references when writing dumps.
class WriteContext {
 public:
  virtual ~WriteContext() = default;
  virtual Value ObjectName(const Object* o) const;
  virtual Value AssetName(const void* asset, std::string_view kind) const;
};

// Maps originals to copies while a tree is instantiated; anything outside the
// copied tree maps to itself.
class CopyContext {
 public:
  void Map(const Tracked* from, Tracked* to) { map_[from] = to; }
  template <typename T>
  T* Remap(T* p) const {
    if (!p) return nullptr;
    auto it = map_.find(p);
    return it == map_.end() ? p : static_cast<T*>(it->second);
  }

 private:
  std::unordered_map<const Tracked*, Tracked*> map_;
};

// ---- type descriptions -----------------------------------------------------

struct FieldInfo {
  std::string name;
  std::function<bool(void* self, const Value& v, ReadContext& ctx)> read;
  // Null for fields that exist only in files (a document's "version"): they
  // are read, never written or copied.
  std::function<Value(const void* self, const WriteContext& ctx)> write;
  std::function<void(void* self, const void* from, CopyContext& ctx)> copy;
  // Fields that only describe presentation (icons, descriptions) can be kept
  // out of the state hash.
  bool hashed = true;
  // A required field absent from its record fails with `expected` (by default
  // 'a "name" member'), found nothing.
  bool required = false;
  std::string expected;
  // Element counts of a list field, checked before any element is read, so
  // an oversized list is refused before it costs anything more.
  size_t minItems = 0;
  size_t maxItems = SIZE_MAX;
};

struct TypeInfo {
  std::string name;
  // Lower runs OnFirstFrame earlier; equal orders keep creation order.
  int firstFrameOrder = 0;
  // The listed hooks (component.h) the type overrides, and the C++ type they
  // were read from: a component whose own class is another (a subclass that
  // kept its base's record) is listed for every hook, since its overrides
  // are unknown. Every hook for records and bases.
  uint8_t hooks = kAllListedHooks;
  const std::type_info* cppType = nullptr;
  std::function<std::unique_ptr<Component>()> create;  // null for records and abstract bases
  std::vector<FieldInfo> fields;
  // What a value of this type is, for the error when the file holds
  // something else; empty says "an object".
  std::string expected;
  // Keys read and dropped (a file's "comment").
  std::vector<std::string> ignored;
  // Checks over the whole record, run in order once its members are read
  // (keys in time order, one normal per position).
  std::vector<std::function<bool(void* self, ReadContext& ctx)>> checks;

  const FieldInfo* Find(std::string_view field) const;
  // Reads every member of `v` (an object) into `self`; unknown names fail.
  bool ReadAll(void* self, const Value& v, ReadContext& ctx) const;
  Value WriteAll(const void* self, const WriteContext& ctx, bool hashedOnly = false) const;
  void CopyAll(void* self, const void* from, CopyContext& ctx) const;
};

template <typename T>
class Fields;

template <typename T>
concept Described = requires(Fields<T>& f) { T::Describe(f); };

template <typename T>
const TypeInfo& RecordType();

template <typename T>
struct FieldTraits;

// Settings of the field just added: Fields<T>::Add and Custom return one.
class FieldOptions {
 public:
  FieldOptions(TypeInfo& info, size_t index) : info_(info), index_(index) {}
  // The field must be present; `expected` names it in the error.
  FieldOptions& Required(std::string expected = {}) {
    FieldInfo& f = field();
    f.required = true;
    f.expected = expected.empty() ? "a \"" + f.name + "\" member" : std::move(expected);
    return *this;
  }
  FieldOptions& Items(size_t min, size_t max) {
    field().minItems = min;
    field().maxItems = max;
    return *this;
  }

 protected:
  FieldInfo& field() { return info_.fields[index_]; }
  TypeInfo& info_;
  size_t index_;
};

template <typename T, typename M>
class MemberOptions : public FieldOptions {
 public:
  MemberOptions(TypeInfo& info, size_t index, std::function<M&(void*)> member)
      : FieldOptions(info, index), member_(std::move(member)) {}
  MemberOptions& Required(std::string expected = {}) {
    FieldOptions::Required(std::move(expected));
    return *this;
  }
  MemberOptions& Items(size_t min, size_t max) {
    FieldOptions::Items(min, max);
    return *this;
  }
  // A rule on the value once read ("a time of 0 or more"); `expected` is
  // the error when it does not hold.
  template <typename Pred>
  MemberOptions& Check(Pred pred, std::string expected) {
    FieldInfo& f = field();
    f.read = [read = std::move(f.read), member = member_, pred, expected](void* self, const Value& v,
                                                                          ReadContext& ctx) {
      if (!read(self, v, ctx)) return false;
      return pred(static_cast<const M&>(member(self))) || ctx.Fail(expected);
    };
    return *this;
  }

 private:
  std::function<M&(void*)> member_;
};

template <typename T>
class Fields {
 public:
  explicit Fields(TypeInfo& info) : info_(info) {}

  template <typename M, typename B>
    requires std::is_base_of_v<B, T> || std::is_same_v<B, T>
  MemberOptions<T, M> Add(std::string name, M B::*member, bool hashed = true) {
    FieldInfo f;
    f.name = std::move(name);
    f.hashed = hashed;
    f.read = [member](void* self, const Value& v, ReadContext& ctx) {
      return FieldTraits<M>::Read(v, static_cast<T*>(self)->*member, ctx);
    };
    f.write = [member](const void* self, const WriteContext& ctx) {
      return FieldTraits<M>::Write(static_cast<const T*>(self)->*member, ctx);
    };
    f.copy = [member](void* self, const void* from, CopyContext& ctx) {
      FieldTraits<M>::Copy(static_cast<T*>(self)->*member, static_cast<const T*>(from)->*member, ctx);
    };
    info_.fields.push_back(std::move(f));
    return MemberOptions<T, M>(info_, info_.fields.size() - 1,
                               [member](void* self) -> M& { return static_cast<T*>(self)->*member; });
  }

  // A field read by hand: `read(T& self, const Value& v, ReadContext& ctx)`
  // for values that no one C++ member holds as written (a colour given as
  // "#RRGGBB" or as numbers, a key by its name). Read only: never written,
  // copied or hashed.
  template <typename Read>
  FieldOptions Custom(std::string name, Read read) {
    FieldInfo f;
    f.name = std::move(name);
    f.hashed = false;
    f.read = [read](void* self, const Value& v, ReadContext& ctx) { return read(*static_cast<T*>(self), v, ctx); };
    info_.fields.push_back(std::move(f));
    return FieldOptions(info_, info_.fields.size() - 1);
  }

  // How errors call the record: "expected a field of NAME (...)".
  Fields& Named(std::string name) {
    info_.name = std::move(name);
    return *this;
  }
  // The error when the file holds something other than an object.
  Fields& Expect(std::string expected) {
    info_.expected = std::move(expected);
    return *this;
  }
  Fields& Ignore(std::string key) {
    info_.ignored.push_back(std::move(key));
    return *this;
  }
  // `check(T& self, ReadContext& ctx)`, run once every member is read.
  template <typename Fn>
  Fields& Check(Fn check) {
    info_.checks.push_back([check](void* self, ReadContext& ctx) { return check(*static_cast<T*>(self), ctx); });
    return *this;
  }

  // Takes over the fields of a described base class.
  template <typename Base>
    requires std::is_base_of_v<Base, T>
  Fields& Inherit() {
    const TypeInfo& base = TypeOf<Base>();
    auto up = [](void* self) -> void* { return static_cast<Base*>(static_cast<T*>(self)); };
    auto cup = [](const void* self) -> const void* { return static_cast<const Base*>(static_cast<const T*>(self)); };
    for (const FieldInfo& bf : base.fields) {
      FieldInfo f = bf;
      f.read = [r = bf.read, up](void* self, const Value& v, ReadContext& ctx) { return r(up(self), v, ctx); };
      if (bf.write)
        f.write = [w = bf.write, cup](const void* self, const WriteContext& ctx) { return w(cup(self), ctx); };
      if (bf.copy)
        f.copy = [c = bf.copy, up, cup](void* self, const void* from, CopyContext& ctx) { c(up(self), cup(from), ctx); };
      info_.fields.push_back(std::move(f));
    }
    for (const auto& check : base.checks)
      info_.checks.push_back([check, up](void* self, ReadContext& ctx) { return check(up(self), ctx); });
    return *this;
  }

 private:
  template <typename U>
  static const TypeInfo& TypeOf() {
    if constexpr (requires { U::StaticType(); })
      return U::StaticType();
    else
      return RecordType<U>();
  }
  TypeInfo& info_;
};

// A type described by a function rather than by its own Describe, for
// records whose header belongs to another service (a GUI style, a widget):
// the file format is declared beside its reader.
template <typename T>
TypeInfo DescribeType(void (*describe)(Fields<T>&)) {
  TypeInfo t;
  Fields<T> f(t);
  describe(f);
  return t;
}

template <typename T>
const TypeInfo& RecordType() {
  // Built on first use, after static initialisation, so a record can inherit
  // from one described in another file. Lives for the process.
  static const TypeInfo info = [] {
    TypeInfo t;
    Fields<T> f(t);
    T::Describe(f);
    return t;
  }();
  return info;
}

// ---- component type registry -----------------------------------------------

class TypeRegistry {
 public:
  using Accessor = const TypeInfo& (*)();
  static void Register(std::string_view name, Accessor accessor);
  static const TypeInfo* Find(std::string_view name);
  static std::vector<std::string> Names();
};

struct TypeRegistrar {
  TypeRegistrar(const char* name, TypeRegistry::Accessor a) { TypeRegistry::Register(name, a); }
};

template <typename T>
TypeInfo MakeComponentType(const char* name, int firstFrameOrder) {
  TypeInfo t;
  t.name = name;
  t.firstFrameOrder = firstFrameOrder;
  if constexpr (requires { T::OverriddenHooks(); }) t.hooks = T::OverriddenHooks();
  t.cppType = &typeid(T);
  if constexpr (!std::is_abstract_v<T>) t.create = [] { return std::unique_ptr<Component>(new T()); };
  if constexpr (Described<T>) {
    Fields<T> f(t);
    T::Describe(f);
  }
  return t;
}

// In the type's .cpp. Order: lower runs OnFirstFrame earlier.
#define RD_REGISTER_COMPONENT_ORDERED(Class, order)                                       \
  const ::rd::TypeInfo& Class::StaticType() {                                             \
    static const ::rd::TypeInfo info = ::rd::MakeComponentType<Class>(#Class, order);      \
    return info;                                                                         \
  }                                                                                      \
  namespace {                                                                            \
  const ::rd::TypeRegistrar rd_registrar_##Class(#Class, &Class::StaticType);               \
  }
#define RD_REGISTER_COMPONENT(Class) RD_REGISTER_COMPONENT_ORDERED(Class, 0)

// ---- field traits ----------------------------------------------------------

// Floats print as their shortest round-trip text, so dumps show 0.1, not
// 0.10000000149011612.
inline Value FloatValue(float f) {
  if (!std::isfinite(f)) return Value(static_cast<double>(f));
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, f);
  *r.ptr = 0;
  return Value(std::strtod(buf, nullptr));
}

template <typename T>
struct FieldTraitsBase {
  static void Copy(T& dst, const T& src, CopyContext&) { dst = src; }
};

template <>
struct FieldTraits<bool> : FieldTraitsBase<bool> {
  static bool Read(const Value& v, bool& out, ReadContext& ctx) {
    if (!v.IsBool()) return ctx.Fail("true or false");
    out = v.AsBool();
    return true;
  }
  static Value Write(const bool& b, const WriteContext&) { return Value(b); }
};

// Numbers are checked against the range of the type that stores them: a
// file's 1e39 must not become a float's infinity, nor 3e9 an int's wrap.
template <std::integral T>
  requires(!std::is_same_v<T, bool>)
struct FieldTraits<T> : FieldTraitsBase<T> {
  static const std::string& Expected() {
    // Built once per integer type; lives for the process.
    static const std::string text = "an integer from " + std::to_string(std::numeric_limits<T>::min()) + " to " +
                                    std::to_string(std::numeric_limits<T>::max());
    return text;
  }
  static bool Read(const Value& v, T& out, ReadContext& ctx) {
    if (v.IsInt()) {
      if (!std::in_range<T>(v.AsInt())) return ctx.Fail(Expected());
      out = static_cast<T>(v.AsInt());
      return true;
    }
    if (!v.IsNumber() || v.AsDouble() != std::floor(v.AsDouble())) return ctx.Fail("an integer");
    // Whole numbers written as floats (3.0, or past int64 as 1e19). The
    // upper bound is max + 1, which is exact as a double even where max is
    // not (2^63, 2^64).
    const double d = v.AsDouble();
    if (!(d >= static_cast<double>(std::numeric_limits<T>::min()) &&
          d < static_cast<double>(std::numeric_limits<T>::max()) + 1.0))
      return ctx.Fail(Expected());
    out = static_cast<T>(d);
    return true;
  }
  static Value Write(const T& i, const WriteContext&) { return Value(static_cast<int64_t>(i)); }
};

template <std::floating_point T>
struct FieldTraits<T> : FieldTraitsBase<T> {
  static const std::string& Expected() {
    // Built once per floating type; lives for the process.
    static const std::string text = [] {
      char buf[32];
      auto r = std::to_chars(buf, buf + sizeof buf, std::numeric_limits<T>::max(), std::chars_format::scientific, 3);
      const std::string max(buf, r.ptr);
      return "a number from -" + max + " to " + max;
    }();
    return text;
  }
  // A number within T's finite range: the double the file held must not
  // turn into an infinity when stored.
  static bool ReadNumber(const Value& v, T& out, ReadContext& ctx) {
    if (!v.IsNumber()) return ctx.Fail("a number");
    const double d = v.AsDouble();
    if (!(std::fabs(d) <= static_cast<double>(std::numeric_limits<T>::max()))) return ctx.Fail(Expected());
    out = static_cast<T>(d);
    return true;
  }
  static bool Read(const Value& v, T& out, ReadContext& ctx) {
    if (v.IsString() && ctx.acceptsInfinityText() && (v.AsString() == "inf" || v.AsString() == "-inf")) {
      out = v.AsString()[0] == '-' ? -INFINITY : INFINITY;
      return true;
    }
    return ReadNumber(v, out, ctx);
  }
  static Value Write(const T& f, const WriteContext&) {
    if constexpr (std::is_same_v<T, float>) return FloatValue(f);
    else return Value(static_cast<double>(f));
  }
};

template <>
struct FieldTraits<std::string> : FieldTraitsBase<std::string> {
  static bool Read(const Value& v, std::string& out, ReadContext& ctx) {
    if (!v.IsString()) return ctx.Fail("a string");
    out = v.AsString();
    return true;
  }
  static Value Write(const std::string& s, const WriteContext&) { return Value(s); }
};

template <int N>
struct FieldTraits<glm::vec<N, float, glm::defaultp>> : FieldTraitsBase<glm::vec<N, float, glm::defaultp>> {
  using V = glm::vec<N, float, glm::defaultp>;
  static bool Read(const Value& v, V& out, ReadContext& ctx) {
    // Built once per vector size; lives for the process.
    static const std::string expected = "an array of " + std::to_string(N) + " numbers";
    if (!v.IsArray() || v.size() != static_cast<size_t>(N)) return ctx.Fail(expected);
    V read;
    for (int i = 0; i < N; ++i) {
      if (!v[i].IsNumber()) return ctx.Fail(expected);
      ScopedPath p(ctx, IndexPart(static_cast<size_t>(i)));
      if (!FieldTraits<float>::ReadNumber(v[i], read[i], ctx)) {
        ctx.NoteFound(v[i]);
        return false;
      }
    }
    out = read;
    return true;
  }
  static Value Write(const V& p, const WriteContext&) {
    Value a = Value::MakeArray();
    for (int i = 0; i < N; ++i) a.Push(FloatValue(p[i]));
    return a;
  }
};

// A field that may be left out: null or absent is no value.
template <typename T>
struct FieldTraits<std::optional<T>> {
  static bool Read(const Value& v, std::optional<T>& out, ReadContext& ctx) {
    if (v.IsNull()) {
      out.reset();
      return true;
    }
    T read{};
    if (!FieldTraits<T>::Read(v, read, ctx)) return false;
    out = std::move(read);
    return true;
  }
  static Value Write(const std::optional<T>& o, const WriteContext& ctx) {
    return o ? FieldTraits<T>::Write(*o, ctx) : Value();
  }
  static void Copy(std::optional<T>& dst, const std::optional<T>& src, CopyContext& ctx) {
    if (!src) {
      dst.reset();
      return;
    }
    if (!dst) dst.emplace();
    FieldTraits<T>::Copy(*dst, *src, ctx);
  }
};

// Rotations are written as Euler angles in degrees.
template <>
struct FieldTraits<glm::quat> : FieldTraitsBase<glm::quat> {
  static bool Read(const Value& v, glm::quat& out, ReadContext& ctx) {
    glm::vec3 e;
    if (!FieldTraits<glm::vec3>::Read(v, e, ctx)) return false;
    out = QuatFromEuler(e);
    return true;
  }
  static Value Write(const glm::quat& q, const WriteContext& ctx) {
    return FieldTraits<glm::vec3>::Write(EulerFromQuat(q), ctx);
  }
};

// Enumerations read from their integer value or, when EnumNames<E> is
// specialised (enum_names.h), from their name; they are written by name when
// known.
template <typename E>
  requires std::is_enum_v<E>
struct FieldTraits<E> : FieldTraitsBase<E> {
  static bool Read(const Value& v, E& out, ReadContext& ctx) {
    const auto& names = EnumNames<E>::names;
    if (v.IsString()) {
      for (size_t i = 0; i < names.size(); ++i)
        if (v.AsString() == names[i]) {
          out = static_cast<E>(i);
          return true;
        }
    }
    // With names known, a number must be one of their values: a switch over
    // the enumeration has no case for anything else.
    if (v.IsNumber() && v.AsDouble() == std::floor(v.AsDouble()) &&
        (names.empty() || (v.AsDouble() >= 0 && v.AsDouble() < static_cast<double>(names.size())))) {
      out = static_cast<E>(v.AsInt());
      return true;
    }
    if (names.empty()) return ctx.Fail("an integer");
    std::string expected = "one of";
    for (size_t i = 0; i < names.size(); ++i) expected += std::string(i ? ", " : " ") + names[i];
    return ctx.Fail(expected);
  }
  static Value Write(const E& e, const WriteContext&) {
    const auto& names = EnumNames<E>::names;
    auto i = static_cast<int64_t>(e);
    if (i >= 0 && static_cast<size_t>(i) < names.size()) return Value(names[static_cast<size_t>(i)]);
    return Value(i);
  }
};

template <typename T>
struct FieldTraits<std::vector<T>> {
  static bool Read(const Value& v, std::vector<T>& out, ReadContext& ctx) {
    if (!v.IsArray()) return ctx.Fail("an array");
    // Elements fill in place; deferred references point into this storage,
    // so it is sized once and never grows afterwards.
    out.clear();
    out.resize(v.size());
    for (size_t i = 0; i < v.size(); ++i) {
      ScopedPath p(ctx, IndexPart(i));
      const bool failedBefore = ctx.Failed();
      if (!FieldTraits<T>::Read(v[i], out[i], ctx)) {
        if (!failedBefore) ctx.NoteFound(v[i]);
        return false;
      }
    }
    return true;
  }
  static Value Write(const std::vector<T>& list, const WriteContext& ctx) {
    Value a = Value::MakeArray();
    for (const T& item : list) a.Push(FieldTraits<T>::Write(item, ctx));
    return a;
  }
  static void Copy(std::vector<T>& dst, const std::vector<T>& src, CopyContext& ctx) {
    dst.resize(src.size());
    for (size_t i = 0; i < src.size(); ++i) FieldTraits<T>::Copy(dst[i], src[i], ctx);
  }
};

// vector<bool> has no element references; it is read as a list of flags.
template <>
struct FieldTraits<std::vector<bool>> : FieldTraitsBase<std::vector<bool>> {
  static bool Read(const Value& v, std::vector<bool>& out, ReadContext& ctx) {
    if (!v.IsArray()) return ctx.Fail("an array");
    out.assign(v.size(), false);
    for (size_t i = 0; i < v.size(); ++i) {
      ScopedPath p(ctx, IndexPart(i));
      if (!v[i].IsBool()) {
        ctx.Fail("true or false");
        ctx.NoteFound(v[i]);
        return false;
      }
      out[i] = v[i].AsBool();
    }
    return true;
  }
  static Value Write(const std::vector<bool>& list, const WriteContext&) {
    Value a = Value::MakeArray();
    for (bool b : list) a.Push(Value(b));
    return a;
  }
};

// Plain records with a Describe function read from a nested object.
template <Described T>
  requires(!requires { T::StaticType(); })
struct FieldTraits<T> {
  static bool Read(const Value& v, T& out, ReadContext& ctx) {
    if (!v.IsObject()) return ctx.Fail("an object");
    return RecordType<T>().ReadAll(&out, v, ctx);
  }
  static Value Write(const T& r, const WriteContext& ctx) { return RecordType<T>().WriteAll(&r, ctx); }
  static void Copy(T& dst, const T& src, CopyContext& ctx) {
    // Copies non-described state too, then remaps the described references.
    dst = src;
    RecordType<T>().CopyAll(&dst, &src, ctx);
  }
};

// References to objects and components.
Value WriteObjectRef(const Object* o, const WriteContext& ctx);

template <typename T>
  requires std::is_base_of_v<Tracked, T>
struct FieldTraits<Ref<T>> {
  static bool Read(const Value& v, Ref<T>& out, ReadContext& ctx) {
    if (v.IsNull()) {
      out = nullptr;
      return true;
    }
    if (!v.IsString()) return ctx.Fail("an object path, a name or '@' and a template path");
    std::string where = ctx.Path();
    // Generic so that the body is checked where Object is complete.
    ctx.ResolveObject(v.AsString(), [&out, &ctx, where](auto* o) {
      if (!o) return;
      if constexpr (std::is_same_v<T, Object>) {
        out = o;
      } else {
        T* c = o->template GetComponent<T>();
        if (!c) {
          ctx.FailAt(where, std::string("an object with a ") + T::StaticType().name + " component, found " +
                                o->DebugName());
          return;
        }
        out = c;
      }
    });
    return !ctx.Failed();
  }
  static Value Write(const Ref<T>& r, const WriteContext& ctx) {
    T* p = r.get();
    if (!p) return Value();
    if constexpr (std::is_same_v<T, Object>) return WriteObjectRef(p, ctx);
    else return WriteObjectRef(&p->object(), ctx);
  }
  static void Copy(Ref<T>& dst, const Ref<T>& src, CopyContext& ctx) { dst = ctx.Remap(src.get()); }
};

}  // namespace rd

#include "platform/core/object.h"
