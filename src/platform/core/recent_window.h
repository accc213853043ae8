// A bounded record of the most recent items, for the headless backends that
// record what the game asked of them: the last Capacity() items, oldest
// first, plus Total(), the count of everything ever pushed. A run of any
// length holds at most Capacity() items, so an endless level or a soak keeps
// flat memory; a test that needs "how many since then" compares totals
// instead of sizes. It owns its items and nothing else; it knows nothing of
// what they mean.
//
// A ring of slots underneath, not a std::deque: once the window is full a
// push overwrites the oldest slot in place, so a recorder running for hours
// touches the heap no more (a deque allocates a block and frees one every
// few dozen pushes). Slots are made as items arrive, so a backend that
// records nothing costs nothing, and an emptied window keeps its slots for
// the next pushes. PushReused() hands out the slot itself: a slot keeps the
// room of the strings it held, so a recorder that assigns into it records
// without allocating.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <compare>
#include <iterator>
#include <vector>

namespace rd {

template <typename T>
class RecentWindow {
 public:
  using value_type = T;

  // Oldest first, by position in the window.
  class const_iterator {
   public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    using pointer = const T*;
    using reference = const T&;

    const_iterator() = default;
    const_iterator(const RecentWindow* w, size_t i) : w_(w), i_(i) {}
    reference operator*() const { return (*w_)[i_]; }
    pointer operator->() const { return &(*w_)[i_]; }
    reference operator[](difference_type n) const { return (*w_)[i_ + n]; }
    const_iterator& operator++() { return ++i_, *this; }
    const_iterator operator++(int) { return const_iterator(w_, i_++); }
    const_iterator& operator--() { return --i_, *this; }
    const_iterator operator--(int) { return const_iterator(w_, i_--); }
    const_iterator& operator+=(difference_type n) { return i_ += n, *this; }
    const_iterator& operator-=(difference_type n) { return i_ -= n, *this; }
    friend const_iterator operator+(const_iterator it, difference_type n) { return it += n; }
    friend const_iterator operator+(difference_type n, const_iterator it) { return it += n; }
    friend const_iterator operator-(const_iterator it, difference_type n) { return it -= n; }
    friend difference_type operator-(const const_iterator& l, const const_iterator& r) {
      return static_cast<difference_type>(l.i_) - static_cast<difference_type>(r.i_);
    }
    friend bool operator==(const const_iterator& l, const const_iterator& r) { return l.i_ == r.i_; }
    friend auto operator<=>(const const_iterator& l, const const_iterator& r) { return l.i_ <=> r.i_; }

   private:
    const RecentWindow* w_ = nullptr;
    size_t i_ = 0;
  };
  using iterator = const_iterator;

  // Enough for a test to read a whole short scene (the demo's forty orbs
  // make far fewer sounds; its tests check none were dropped), small enough
  // that a full window stays well under a MB: an audio event is about 100
  // bytes with its clip name. A window of 16384 put a 320k-frame soak's peak
  // 10 % above a 20k-frame one's; at 4096 it is 3 % (bench/recording_bench).
  static constexpr size_t kDefaultCapacity = 4096;

  explicit RecentWindow(size_t capacity = kDefaultCapacity) : capacity_(capacity == 0 ? 1 : capacity) {}

  void Push(T item) { PushReused() = std::move(item); }

  // The slot of a new newest item, counted in the total: when the window is
  // full, the oldest item's slot with its old contents, which the caller
  // must overwrite entirely; else a slot as an emptied window left it, or a
  // new default one.
  T& PushReused() {
    ++total_;
    if (count_ == capacity_) {
      T& slot = slots_[head_].item;
      head_ = Next(head_);
      return slot;
    }
    // Below the capacity no item was ever dropped since the last reshape,
    // so head_ is 0 unless every slot exists.
    const size_t i = Wrap(head_ + count_);
    if (i == slots_.size()) slots_.emplace_back();
    ++count_;
    return slots_[i].item;
  }

  // At least one: a window of none would make Back() meaningless right after
  // a Push. Shrinking drops the oldest items at once.
  void SetCapacity(size_t capacity) {
    capacity = capacity == 0 ? 1 : capacity;
    const size_t keep = std::min(count_, capacity);
    std::vector<Slot> slots;
    slots.reserve(keep);
    for (size_t i = count_ - keep; i < count_; ++i) slots.push_back(std::move(slots_[Wrap(head_ + i)]));
    slots_ = std::move(slots);
    head_ = 0;
    count_ = keep;
    capacity_ = capacity;
  }
  size_t Capacity() const { return capacity_; }

  // Empties the window; the total keeps counting from where it was, and the
  // slots stay for reuse.
  void clear() {
    head_ = 0;
    count_ = 0;
  }

  // Everything pushed over the window's life, dropped or not.
  uint64_t Total() const { return total_; }

  size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  const T& operator[](size_t i) const { return slots_[Wrap(head_ + i)].item; }
  const T& front() const { return (*this)[0]; }
  const T& back() const { return (*this)[count_ - 1]; }
  const_iterator begin() const { return const_iterator(this, 0); }
  const_iterator end() const { return const_iterator(this, count_); }

  std::vector<T> ToVector() const { return std::vector<T>(begin(), end()); }
  friend bool operator==(const RecentWindow& w, const std::vector<T>& v) {
    return w.size() == v.size() && std::equal(w.begin(), w.end(), v.begin());
  }

 private:
  // Positions below 2 * capacity_: a compare, not a division.
  size_t Wrap(size_t i) const { return i >= capacity_ ? i - capacity_ : i; }
  size_t Next(size_t i) const { return Wrap(i + 1); }

  // Wrapped so that a window of bool holds real bools (std::vector<bool>
  // hands out no references).
  struct Slot {
    T item{};
  };
  std::vector<Slot> slots_;  // at most capacity_; the live ones run count_ from head_, wrapping
  size_t head_ = 0;       // slot of the oldest live item
  size_t count_ = 0;
  size_t capacity_;
  uint64_t total_ = 0;
};

}  // namespace rd
