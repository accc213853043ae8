// A set of small indexes (slots of the engine's object and component lists)
// that can be walked in increasing order in time proportional to its members,
// not to the largest index: the engine marks what is active here, and the
// per-frame passes visit only those. It owns two bit layers and nothing else;
// it knows neither objects nor components.
//
// Membership may change while a walk is under way: Next reads the bits as
// they are at the moment, so a slot added ahead of the walk is reached and
// one removed ahead of it is not, as a plain index loop over the list would.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace rd {

class SlotSet {
 public:
  static constexpr size_t kNone = SIZE_MAX;

  // Inline, and a load, a compare and one or two stores each: every
  // activation change of every component and object comes through here, a
  // pooled spawn/unspawn pair a dozen times. The owner reserves a slot when
  // it hands it out, so the growth below stays off that path. Erase leaves
  // the summary bit set even when the word empties; the walk clears it when
  // it comes by, which costs it one look at an empty word per stale bit.
  void Insert(size_t slot) {
    if (slot >= capacity_) [[unlikely]] {
      if (slot == kNone) return;
      Grow(slot >> 6);
    }
    const size_t w = slot >> 6;
    words_[w] |= uint64_t{1} << (slot & 63);
    summary_[w >> 6] |= uint64_t{1} << (w & 63);
  }
  void Erase(size_t slot) {
    if (slot < capacity_) words_[slot >> 6] &= ~(uint64_t{1} << (slot & 63));
  }
  // Room for slots [0, slots) without growing on Insert.
  void Reserve(size_t slots) {
    if (slots > capacity_) Grow((slots - 1) >> 6);
  }
  bool Contains(size_t slot) const;
  // Empties the set and keeps its room.
  void Clear();
  // The smallest member >= `from`, or kNone.
  size_t Next(size_t from) const;

 private:
  void Grow(size_t word);

  std::vector<uint64_t> words_;  // bit b of word w: slot 64 w + b
  // Bit b of word s is clear only when words_[64 s + b] is zero; a set bit
  // may be stale (see Erase). Mutable: the walk drops the stale bits.
  mutable std::vector<uint64_t> summary_;
  size_t capacity_ = 0;  // 64 * words_.size(), read by Insert and Erase alone
};

}  // namespace rd
