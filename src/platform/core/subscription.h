// The handle of one handler on one event (event.h): removing the handler is
// its only job, on reset, reassignment or destruction. Apart from event.h so
// that holders of handles, every component among them, need not include
// <functional> and the event's dispatch; the handle reaches its event only
// through the ListenerList interface below.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>

namespace rd {

template <typename... Args>
class Event;

using SubscriptionId = uint64_t;

namespace event_detail {
// What a handle reaches back to, whatever the event's arguments.
class ListenerList {
 public:
  virtual ~ListenerList() = default;
  virtual void Remove(SubscriptionId id) = 0;
  virtual bool Contains(SubscriptionId id) const = 0;
};
}  // namespace event_detail

// One handler on one event. Move-only: exactly one handle removes it.
class [[nodiscard]] Subscription {
 public:
  Subscription() = default;
  Subscription(Subscription&& other) noexcept
      : list_(std::move(other.list_)), id_(std::exchange(other.id_, 0)) {}
  // Releases what this handle held before taking the other's.
  Subscription& operator=(Subscription&& other) noexcept {
    if (this != &other) {
      Reset();
      list_ = std::move(other.list_);
      id_ = std::exchange(other.id_, 0);
    }
    return *this;
  }
  Subscription(const Subscription&) = delete;
  Subscription& operator=(const Subscription&) = delete;
  ~Subscription() { Reset(); }

  // Removes the handler (during a dispatch too: it is not called again).
  void Reset() {
    if (auto list = list_.lock()) list->Remove(id_);
    list_.reset();
    id_ = 0;
  }
  // The handler is on a live event: false once reset, moved from, cleared
  // by the event, or when the event is gone.
  bool active() const {
    auto list = list_.lock();
    return list && list->Contains(id_);
  }

 private:
  template <typename... Args>
  friend class Event;
  Subscription(std::weak_ptr<event_detail::ListenerList> list, SubscriptionId id) : list_(std::move(list)), id_(id) {}

  std::weak_ptr<event_detail::ListenerList> list_;
  SubscriptionId id_ = 0;
};

}  // namespace rd
