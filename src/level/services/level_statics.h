// The game's mutable statics, each declared once with its lifetime. A class
// keeps its static members under their usual names (GameControl::gameState,
// PerkManager::allTowerHPBuffValue...); only the definition in the .cpp goes
// through one of the macros below, which also records the static here under
// its qualified name, with a way to put it back to its declared value and a
// way to write it for dumps and the state hash.
//
// Lifetimes:
//  - Level: the value belongs to the scene being played. The engine resets
//    every one to its declared value when a scene loads, after the old
//    scene's objects are gone and before any of the new one's exist
//    (platform/core/global_state.h): that is the only place the game resets
//    a level static, so whatever a component of the new level sets while it
//    is created stays. The managers' instance pointers are level statics
//    too: the old manager cleared its own when it was destroyed, and the new
//    one publishes itself. (No object of the game is kept across loads; one
//    that ever is must publish itself again after the load.)
//  - Process: settings, content tables, what a level carries into the next,
//    and the static events. They live as long as the program and only their
//    owner changes them. Tests, which play many games in one process, put
//    them back with ResetAll; the game never does.
//
// Every level static, and every process static except the events and the
// sound settings, reaches the state hash of every scene (the engine lists
// them under "statics" in its dump and hash), whether or not their owners
// are in the scene.
//
// The registry holds no game rule and must not include anything above this
// floor; the macros are used only in .cpp files, as the static's definition.
// tests/level/services/level_statics_test.cpp reads the game's headers and
// fails on a static member that is not recorded here.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/event.h"
#include "platform/core/field.h"
#include "platform/core/transform.h"
#include "platform/core/value.h"

namespace rd {

enum class StaticLifetime { Process, Level };

// A static's value as the dump and the state hash show it. Types with field
// traits need nothing more; others overload WriteStatic in their own .cpp,
// before the macro that declares the static.
template <typename T>
Value WriteStatic(const T& value, const WriteContext& ctx) {
  return FieldTraits<T>::Write(value, ctx);
}
// A published raw pointer shows as the path of its object, like a Ref.
template <typename T>
  requires std::is_base_of_v<Component, T>
Value WriteStatic(T* const& component, const WriteContext& ctx) {
  return component ? WriteObjectRef(&component->object(), ctx) : Value();
}
inline Value WriteStatic(Transform* const& t, const WriteContext& ctx) {
  return t ? WriteObjectRef(&t->object(), ctx) : Value();
}

class LevelStatics {
 public:
  struct Entry {
    std::string name;  // qualified, as written in the code: "GameControl::gameState"
    StaticLifetime lifetime = StaticLifetime::Process;
    bool hashed = true;
    // Back to the declared value; null for events and constants.
    std::function<void()> reset;
    // Null for events.
    std::function<Value(const WriteContext&)> write;
    // Events only: the listeners subscribed now.
    std::function<size_t()> listeners;
  };

  // In declaration order within a file; files in link order (Write sorts).
  static const std::vector<Entry>& Entries();
  static const Entry* Find(std::string_view name);

  // Every Level static back to its declared value; the engine calls it on
  // every scene load.
  static void ResetLevel();
  // Every static with a declared value back to it, the process ones too, as
  // a fresh process has them: for tests, which play many games in one
  // process. Events keep their listeners (the handles own those).
  static void ResetAll();
  // name -> value of every static that has one; with `hashedOnly`, of those
  // the state hash takes.
  static Value Write(const WriteContext& ctx, bool hashedOnly);

  // Used by the macros: each records the static and returns its initial
  // value, so the registration is the static's own initializer (and, being
  // in the class's scope, may name private members).
  template <typename T>
  static T Declared(StaticLifetime lifetime, bool hashed, const char* name, T* value, T (*initial)()) {
    Entry e;
    e.name = name;
    e.lifetime = lifetime;
    e.hashed = hashed;
    e.reset = [value, initial] { *value = initial(); };
    e.write = [value](const WriteContext& ctx) { return WriteStatic(*value, ctx); };
    Add(std::move(e));
    return initial();
  }
  // A Level static whose way back to its start is more than an assignment.
  template <typename T>
  static T DeclaredWithReset(const char* name, T* value, void (*reset)()) {
    Entry e;
    e.name = name;
    e.lifetime = StaticLifetime::Level;
    e.reset = reset;
    e.write = [value](const WriteContext& ctx) { return WriteStatic(*value, ctx); };
    Add(std::move(e));
    return T{};
  }
  // A process static that must stay constant-initialised, and so cannot
  // have the registration as its initializer: one that another file's
  // static initializer writes (a dynamic initializer of its own could run
  // after that write and undo it).
  static bool DeclaredConstant(const char* name, std::function<Value(const WriteContext&)> write) {
    Entry e;
    e.name = name;
    e.write = std::move(write);
    return Add(std::move(e));
  }
  template <typename E>
  static E DeclaredEvent(const char* name, E* event) {
    Entry e;
    e.name = name;
    e.hashed = false;
    e.listeners = [event] { return event->ListenerCount(); };
    Add(std::move(e));
    return E{};
  }

 private:
  static bool Add(Entry e);
};

}  // namespace rd

// Defines `Name` (a qualified static member) with the value Type{init...}
// and records it. `Type` must not contain a comma: give such types an alias.
#define RD_STATIC_DEFINE_(lifetime, hashed, Type, Name, ...)                                                 \
  Type Name = ::rd::LevelStatics::Declared<Type>(::rd::StaticLifetime::lifetime, hashed, #Name, &Name, \
                                                 [] { return std::type_identity_t<Type>{__VA_ARGS__}; })

#define RD_LEVEL_STATIC(Type, Name, ...) RD_STATIC_DEFINE_(Level, true, Type, Name, __VA_ARGS__)
#define RD_PROCESS_STATIC(Type, Name, ...) RD_STATIC_DEFINE_(Process, true, Type, Name, __VA_ARGS__)
// Shown in dumps, kept out of the state hash: a setting that changes what is
// heard or seen, not what happens.
#define RD_PROCESS_STATIC_UNHASHED(Type, Name, ...) RD_STATIC_DEFINE_(Process, false, Type, Name, __VA_ARGS__)

// A Level static that starts empty and whose reset runs `ResetFn` (a
// captureless lambda; it may name the class's private members).
#define RD_LEVEL_STATIC_RESET(Type, Name, ResetFn) \
  Type Name = ::rd::LevelStatics::DeclaredWithReset<Type>(#Name, &Name, ResetFn)

// Records a constant-initialised process static (see DeclaredConstant), by
// a function that writes its value; the definition itself stays plain and
// `constinit`.
#define RD_STATIC_CAT2_(a, b) a##b
#define RD_STATIC_CAT_(a, b) RD_STATIC_CAT2_(a, b)
#define RD_PROCESS_STATIC_CONSTANT(Name, WriteFn) \
  [[maybe_unused]] static const bool RD_STATIC_CAT_(rdStaticDeclared_, __LINE__) = \
      ::rd::LevelStatics::DeclaredConstant(Name, WriteFn)

// A static event: process lifetime, never hashed; the registry can count its
// listeners, so a test can prove that none is left behind.
#define RD_STATIC_EVENT(Type, Name) Type Name = ::rd::LevelStatics::DeclaredEvent<Type>(#Name, &Name)
