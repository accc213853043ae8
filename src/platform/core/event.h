// Multicast events: a class announces what happens through static Event
// members declared on itself; listeners subscribe when they become active and
// unsubscribe when they become inactive.
//
// Dispatch rules, relied on by game code:
//  - Raise with no listener does nothing, so "raised only when it has a
//    listener" holds by construction; HasListeners lets a caller skip building
//    arguments.
//  - Handlers run in subscription order. The list is fixed when a dispatch
//    starts: a handler added during dispatch runs from the next Raise on; a
//    handler removed during dispatch (itself or a later one) is not called
//    again, not even later in the same dispatch.
//  - Subscribing with an owner key lets the owner remove all its handlers at
//    once (Unsubscribe(owner)), the way a component detaches in its
//    became-inactive hook.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace rd {

using SubscriptionId = uint64_t;

template <typename... Args>
class Event {
 public:
  using Handler = std::function<void(Args...)>;

  SubscriptionId Subscribe(Handler handler, const void* owner = nullptr) {
    auto entry = std::make_unique<Entry>();
    entry->id = ++lastId_;
    entry->owner = owner;
    entry->handler = std::move(handler);
    entries_.push_back(std::move(entry));
    return lastId_;
  }

  // Subscribes a member function of `self`, keyed by `self`.
  template <typename T>
  SubscriptionId Subscribe(T* self, void (T::*method)(Args...)) {
    return Subscribe([self, method](Args... args) { (self->*method)(args...); }, self);
  }

  void Unsubscribe(SubscriptionId id) {
    for (auto& e : entries_)
      if (e && e->id == id) Remove(e);
    Compact();
  }

  void Unsubscribe(const void* owner) {
    if (!owner) return;
    for (auto& e : entries_)
      if (e && e->owner == owner) Remove(e);
    Compact();
  }

  void Clear() {
    for (auto& e : entries_)
      if (e) Remove(e);
    Compact();
  }

  bool HasListeners() const {
    for (const auto& e : entries_)
      if (e && e->alive) return true;
    return false;
  }

  size_t ListenerCount() const {
    size_t n = 0;
    for (const auto& e : entries_)
      if (e && e->alive) ++n;
    return n;
  }

  void Raise(Args... args) {
    if (entries_.empty()) return;
    ++depth_;
    // Entries live behind unique_ptr, so a Subscribe during dispatch that
    // grows the vector does not move the handler that is running.
    const size_t count = entries_.size();
    for (size_t i = 0; i < count; ++i) {
      Entry* e = entries_[i].get();
      if (e && e->alive) e->handler(args...);
    }
    --depth_;
    Compact();
  }

 private:
  struct Entry {
    SubscriptionId id = 0;
    const void* owner = nullptr;
    Handler handler;
    bool alive = true;
  };

  void Remove(std::unique_ptr<Entry>& e) {
    e->alive = false;
    if (depth_ == 0) e.reset();
  }

  void Compact() {
    if (depth_ != 0) return;
    std::erase_if(entries_, [](const std::unique_ptr<Entry>& e) { return !e || !e->alive; });
  }

  std::vector<std::unique_ptr<Entry>> entries_;
  SubscriptionId lastId_ = 0;
  int depth_ = 0;
};

}  // namespace rd
