/*
 * Hands out slots from one growing array: Acquire takes the most recently freed index or appends
 * an entry, and Alive compares the slot's generation with the entry's.
 */
#include "platform/core/live_table.h"

namespace rd {
namespace {

struct Entry {
  void* ptr = nullptr;
  // Starts at 1 so a default Slot, whose generation is 0, does not match a fresh entry.
  uint32_t generation = 1;
};

// Process-lifetime table; single-threaded like the rest of the engine.
struct Table {
  std::vector<Entry> entries;
  std::vector<uint32_t> freeList;
  size_t live = 0;
};

Table& T() {
  static Table table;
  return table;
}

}  // namespace

LiveTable::Slot LiveTable::Acquire(void* ptr) {
  Table& t = T();
  uint32_t index;
  if (!t.freeList.empty()) {
    index = t.freeList.back();
    t.freeList.pop_back();
  } else {
    index = static_cast<uint32_t>(t.entries.size());
    t.entries.emplace_back();
  }
  t.entries[index].ptr = ptr;
  ++t.live;
  return Slot{index, t.entries[index].generation};
}

void LiveTable::Release(Slot s) {
  Table& t = T();
  if (s.index >= t.entries.size() || t.entries[s.index].generation != s.generation) return;
  t.entries[s.index].ptr = nullptr;
  // Releasing {0, 1} leaves 2 here: the next Acquire returns {0, 2}, while a second Release of {0,
  // 1} returns early.
  ++t.entries[s.index].generation;
  t.freeList.push_back(s.index);
  --t.live;
}

bool LiveTable::Alive(Slot s) {
  const Table& t = T();
  return s.index < t.entries.size() && t.entries[s.index].generation == s.generation && t.entries[s.index].ptr;
}

void LiveTable::Prefetch(Slot s) {
  const Table& t = T();
  // A default Slot has index 0 even while the table is empty.
  if (s.index < t.entries.size()) __builtin_prefetch(&t.entries[s.index]);
}

size_t LiveTable::LiveCount() { return T().live; }

}  // namespace rd
