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

  // Inline: every activation change of every component and object comes
  // through here, a pooled spawn/unspawn pair included.
  void Insert(size_t slot) {
    size_t w = slot >> 6;
    if (w >= words_.size()) Grow(w);
    words_[w] |= uint64_t{1} << (slot & 63);
    summary_[w >> 6] |= uint64_t{1} << (w & 63);
  }
  void Erase(size_t slot) {
    size_t w = slot >> 6;
    if (w >= words_.size()) return;
    words_[w] &= ~(uint64_t{1} << (slot & 63));
    if (words_[w] == 0) summary_[w >> 6] &= ~(uint64_t{1} << (w & 63));
  }
  bool Contains(size_t slot) const;
  void Clear();
  // The smallest member >= `from`, or kNone.
  size_t Next(size_t from) const;

 private:
  void Grow(size_t word);

  std::vector<uint64_t> words_;    // bit b of word w: slot 64 w + b
  std::vector<uint64_t> summary_;  // bit b of word s: words_[64 s + b] != 0
};

}  // namespace rd
