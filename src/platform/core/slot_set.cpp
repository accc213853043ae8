#include "platform/core/slot_set.h"

namespace rd {

void SlotSet::Grow(size_t word) {
  words_.resize(word + 1, 0);
  summary_.resize((word >> 6) + 1, 0);
}

bool SlotSet::Contains(size_t slot) const {
  size_t w = slot >> 6;
  return w < words_.size() && (words_[w] >> (slot & 63) & 1);
}

void SlotSet::Clear() {
  words_.clear();
  summary_.clear();
}

size_t SlotSet::Next(size_t from) const {
  size_t w = from >> 6;
  if (w >= words_.size()) return kNone;
  if (uint64_t bits = words_[w] & (~uint64_t{0} << (from & 63)))
    return (w << 6) + static_cast<size_t>(__builtin_ctzll(bits));
  // The next non-empty word after w, through the summary.
  size_t next = w + 1;
  for (size_t s = next >> 6; s < summary_.size(); ++s) {
    uint64_t bits = summary_[s];
    if (s == next >> 6) bits &= ~uint64_t{0} << (next & 63);
    if (bits) {
      size_t word = (s << 6) + static_cast<size_t>(__builtin_ctzll(bits));
      return (word << 6) + static_cast<size_t>(__builtin_ctzll(words_[word]));
    }
  }
  return kNone;
}

}  // namespace rd
