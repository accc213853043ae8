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

  void Insert(size_t slot);
  void Erase(size_t slot);
  bool Contains(size_t slot) const;
  void Clear();
  // The smallest member >= `from`, or kNone.
  size_t Next(size_t from) const;

 private:
  std::vector<uint64_t> words_;    // bit b of word w: slot 64 w + b
  std::vector<uint64_t> summary_;  // bit b of word s: words_[64 s + b] != 0
};

}  // namespace rd
