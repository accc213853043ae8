// Multicast events: a class announces what happens through static Event
// members declared on itself, and a listener holds a Subscription for each
// handler it adds. The handle is the only way to remove a handler: it removes
// it when reset, reassigned or destroyed, so a listener that dies takes its
// handlers with it and none can stay behind on an event that outlives it.
// Components keep theirs through Component::ListenWhileActive, which the
// engine releases when the component deactivates or is destroyed.
//
// Dispatch rules, relied on by game code:
//  - Raise with no listener does nothing, so "raised only when it has a
//    listener" holds by construction; HasListeners lets a caller skip building
//    arguments.
//  - Handlers run in subscription order. The list is fixed when a dispatch
//    starts: a handler added during dispatch runs from the next Raise on; a
//    handler removed during dispatch (itself or a later one) is not called
//    again, not even later in the same dispatch.
//  - A handle may outlive its event: it then holds nothing and releases
//    nothing (the list is shared with the handles weakly, so no handle keeps
//    an event's storage alive and none reaches into a freed one).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "platform/core/subscription.h"

namespace rd {

template <typename... Args>
class Event {
 public:
  using Handler = std::function<void(Args...)>;

  Event() = default;
  // Handles point at this event's list; a copy would share it or strand them.
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  Subscription Subscribe(Handler handler) { return Subscription(list_, list_->Add(std::move(handler))); }

  // Subscribes a member function of `self`, which must outlive the handle.
  template <typename T>
  Subscription Subscribe(T* self, void (T::*method)(Args...)) {
    return Subscribe([self, method](Args... args) { (self->*method)(args...); });
  }

  // Removes every handler; their handles then hold nothing.
  void Clear() { list_->RemoveAll(); }

  bool HasListeners() const { return list_->Any(); }
  size_t ListenerCount() const { return list_->Count(); }

  void Raise(Args... args) { list_->Raise(args...); }

 private:
  class List final : public event_detail::ListenerList {
   public:
    SubscriptionId Add(Handler handler) {
      auto entry = std::make_unique<Entry>();
      entry->id = ++lastId_;
      entry->handler = std::move(handler);
      entries_.push_back(std::move(entry));
      return lastId_;
    }

    void Remove(SubscriptionId id) override {
      for (auto& e : entries_)
        if (e && e->alive && e->id == id) Kill(e);
      Compact();
    }

    bool Contains(SubscriptionId id) const override {
      for (const auto& e : entries_)
        if (e && e->alive && e->id == id) return true;
      return false;
    }

    void RemoveAll() {
      for (auto& e : entries_)
        if (e) Kill(e);
      Compact();
    }

    bool Any() const {
      for (const auto& e : entries_)
        if (e && e->alive) return true;
      return false;
    }

    size_t Count() const {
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
      Handler handler;
      bool alive = true;
    };

    // During a dispatch the entry stays, marked, so the running loop's
    // indices hold; it is freed once the outermost dispatch ends.
    void Kill(std::unique_ptr<Entry>& e) {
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

  // Shared with the handles weakly: a handle that outlives the event finds
  // the list gone rather than freed memory.
  std::shared_ptr<List> list_ = std::make_shared<List>();
};

}  // namespace rd
