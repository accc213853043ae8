#include "platform/core/slot_set.h"

#include <algorithm>

namespace rd {

void SlotSet::Grow(size_t word) {
  if (word < words_.size()) return;
  // Doubling, so a list growing one slot at a time reserves in amortised
  // constant time.
  size_t words = std::max(word + 1, words_.size() * 2);
  words_.resize(words, 0);
  summary_.resize(((words - 1) >> 6) + 1, 0);
  capacity_ = words_.size() << 6;
}

bool SlotSet::Contains(size_t slot) const {
  size_t w = slot >> 6;
  return w < words_.size() && (words_[w] >> (slot & 63) & 1);
}

void SlotSet::Clear() {
  std::fill(words_.begin(), words_.end(), 0);
  std::fill(summary_.begin(), summary_.end(), 0);
}

size_t SlotSet::Next(size_t from) const {
  size_t w = from >> 6;
  if (w >= words_.size()) return kNone;
  if (uint64_t bits = words_[w] & (~uint64_t{0} << (from & 63)))
    return (w << 6) + static_cast<size_t>(__builtin_ctzll(bits));
  // The next non-empty word after w, through the summary; a summary bit
  // whose word has emptied since is cleared on the way.
  size_t next = w + 1;
  for (size_t s = next >> 6; s < summary_.size(); ++s) {
    uint64_t bits = summary_[s];
    if (s == next >> 6) bits &= ~uint64_t{0} << (next & 63);
    while (bits) {
      size_t word = (s << 6) + static_cast<size_t>(__builtin_ctzll(bits));
      if (words_[word]) return (word << 6) + static_cast<size_t>(__builtin_ctzll(words_[word]));
      summary_[s] &= ~(uint64_t{1} << (word & 63));
      bits &= bits - 1;
    }
  }
  return kNone;
}

}  // namespace rd
