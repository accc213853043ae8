// A bounded record of the most recent items, for the headless backends that
// record what the game asked of them: the last Capacity() items, oldest
// first, plus Total(), the count of everything ever pushed. A run of any
// length holds at most Capacity() items, so an endless level or a soak keeps
// flat memory; a test that needs "how many since then" compares totals
// instead of sizes. It owns its items and nothing else; it knows nothing of
// what they mean.
//
// A std::deque underneath rather than a fixed array with a head index: it
// gives in-order iteration and indexing for free, frees its blocks as the
// front is dropped, and costs nothing until items arrive (most backends of a
// run record nothing at all).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

namespace rd {

template <typename T>
class RecentWindow {
 public:
  using value_type = T;
  using const_iterator = typename std::deque<T>::const_iterator;
  using iterator = const_iterator;

  // Enough for a test to read a whole short scene (the demo's forty orbs
  // make far fewer sounds; its tests check none were dropped), small enough
  // that a full window stays well under a MB: an audio event is about 100
  // bytes with its clip name. A window of 16384 put a 320k-frame soak's peak
  // 10 % above a 20k-frame one's; at 4096 it is 3 % (bench/recording_bench).
  static constexpr size_t kDefaultCapacity = 4096;

  explicit RecentWindow(size_t capacity = kDefaultCapacity) : capacity_(capacity == 0 ? 1 : capacity) {}

  void Push(T item) {
    if (items_.size() == capacity_) items_.pop_front();
    items_.push_back(std::move(item));
    ++total_;
  }

  // At least one: a window of none would make Back() meaningless right after
  // a Push. Shrinking drops the oldest items at once.
  void SetCapacity(size_t capacity) {
    capacity_ = capacity == 0 ? 1 : capacity;
    while (items_.size() > capacity_) items_.pop_front();
  }
  size_t Capacity() const { return capacity_; }

  // Empties the window; the total keeps counting from where it was.
  void clear() { items_.clear(); }

  // Everything pushed over the window's life, dropped or not.
  uint64_t Total() const { return total_; }

  size_t size() const { return items_.size(); }
  bool empty() const { return items_.empty(); }
  const T& operator[](size_t i) const { return items_[i]; }
  const T& front() const { return items_.front(); }
  const T& back() const { return items_.back(); }
  const_iterator begin() const { return items_.begin(); }
  const_iterator end() const { return items_.end(); }

  std::vector<T> ToVector() const { return std::vector<T>(items_.begin(), items_.end()); }
  friend bool operator==(const RecentWindow& w, const std::vector<T>& v) {
    return w.items_.size() == v.size() && std::equal(w.items_.begin(), w.items_.end(), v.begin());
  }

 private:
  std::deque<T> items_;
  size_t capacity_;
  uint64_t total_ = 0;
};

}  // namespace rd
