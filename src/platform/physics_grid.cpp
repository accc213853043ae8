/*
 * Keeps each slot on the doubly linked list of the bucket its cell hashes to. Insert, Move and
 * Erase decide whether a slot changes lists, and Attach and Detach relink it. Detach must run
 * first, because Attach overwrites the old links.
 */
#include "platform/physics_grid.h"

namespace rd::physics_detail {

SpatialGrid::SpatialGrid(float cellSize)
    : cellSize_(cellSize > 0.0f && std::isfinite(cellSize) ? cellSize : 4.0f),
      invCellSize_(1.0f / cellSize_),
      heads_(size_t{kSide} * kSide, kEnd) {}

void SpatialGrid::Insert(uint32_t slot, float x, float z) {
  if (slot >= links_.size()) links_.resize(size_t{slot} + 1);
  if (links_[slot].inGrid) Detach(slot);
  Attach(slot, CellOf(x), CellOf(z));
}

void SpatialGrid::Move(uint32_t slot, float x, float z) {
  const int32_t cx = CellOf(x);
  const int32_t cz = CellOf(z);
  // Indexed unchecked, so Insert must already have grown links_ to cover this slot.
  const Link& link = links_[slot];
  if (link.inGrid && link.cx == cx && link.cz == cz) return;
  if (link.inGrid) Detach(slot);
  Attach(slot, cx, cz);
}

void SpatialGrid::Erase(uint32_t slot) {
  if (Has(slot)) Detach(slot);
}

void SpatialGrid::Attach(uint32_t slot, int32_t cx, int32_t cz) {
  Link& link = links_[slot];
  uint32_t& head = heads_[Bucket(cx, cz)];
  link.cx = cx;
  link.cz = cz;
  link.prev = kNone;
  link.next = head;
  link.inGrid = 1;
  if (head != kEnd) links_[head].prev = slot;
  head = slot;
}

void SpatialGrid::Detach(uint32_t slot) {
  Link& link = links_[slot];
  // No predecessor means the slot is its bucket's head, which is found again from the cell Attach
  // stored.
  if (link.prev != kNone) {
    links_[link.prev].next = link.next;
  } else {
    heads_[Bucket(link.cx, link.cz)] = link.next;
  }
  if (link.next != kEnd) links_[link.next].prev = link.prev;
  link.prev = kNone;
  link.next = kEnd;
  link.inGrid = 0;
}

}  // namespace rd::physics_detail
