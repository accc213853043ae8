// The scheduler behind routines: one record per started top-level routine,
// a timer wheel for timed waits, a list for next-step waits and a list of
// polled conditions. Owned by the Engine; game code uses the Component and
// Engine start/stop calls instead.
//
// Resumption order within a step is deterministic: first the timers that are
// due, by (wake time, wait order); then next-step waiters and satisfied polls
// in wait order. A wait begun during a step (by a hook before the tick, or by
// a routine the tick resumed) is never due in that same step: "one step" is
// counted from the step the wait began in.
#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <deque>
#include <unordered_map>
#include <vector>

#include "platform/core/routine.h"

namespace rd {

class Object;

class RoutineScheduler {
 public:
  RoutineScheduler() = default;
  ~RoutineScheduler();
  RoutineScheduler(const RoutineScheduler&) = delete;
  RoutineScheduler& operator=(const RoutineScheduler&) = delete;

  // Runs the routine up to its first wait. `host` may be null for routines
  // that belong to nothing (tests, the runner).
  // `owner` (the starting component, or null) is only a key for StopOwnedBy.
  // The name is copied into the routine's record, which keeps the room of
  // the name it held before: a routine started per shot or per sound does
  // not allocate for its name.
  RoutineHandle Start(Routine routine, Object* host, std::string_view name = {}, const void* owner = nullptr);
  bool IsRunning(RoutineHandle h) const;
  void Stop(RoutineHandle h);
  void StopByName(const Object* host, std::string_view name);
  // `forget`: the host is being destroyed, so its entry goes too (a live
  // host keeps it, with its room, for the routines of its next activation).
  void StopAllOf(const Object* host, bool forget = false);
  void StopOwnedBy(const Object* host, const void* owner);
  void StopAll();

  // Opens the step at game time `now`: waits begun from here on count from
  // this step. The engine calls it before the step's hooks; Tick opens the
  // step itself when nobody did.
  void BeginStep(double now);
  // Resumes everything due at game time `now`.
  void Tick(double now);

  size_t LiveCount() const { return live_; }
  size_t SleepingCount() const;
  // Wake times and names of live routines in a stable order, for state hashes.
  uint64_t StateHash() const;

  // Called by the awaiters while a routine is suspending.
  void WaitFor(uint32_t record, double seconds);
  void WaitNextStep(uint32_t record);
  void WaitPoll(uint32_t record, std::function<bool()> done);
  void SetLeaf(uint32_t record, Routine::Handle leaf);
  void Finished(uint32_t record);

 private:
  enum class Wait : uint8_t { None, Timer, Step, Poll };
  // A routine's state in two parallel arrays indexed by record. What a tick
  // touches per resume (leaf frame, wait, wake, flags) is 32 bytes, two to a
  // line: with 100,000 routines the hot array is 3.2 MB where the single
  // 128-byte record (string and std::function inline) made 12.8 MB, which
  // beside the frames no longer fit the last-level cache. The rest is read
  // only on start, stop and errors.
  struct alignas(32) HotRecord {
    Routine::Handle leaf;
    uint64_t waitOrder = 0;
    double wake = 0;
    uint32_t generation = 1;
    Wait wait = Wait::None;
    bool live : 1 = false;
    bool running : 1 = false;
    bool stopRequested : 1 = false;
    bool finished : 1 = false;
  };
  static_assert(sizeof(HotRecord) == 32);
  struct Record {
    Routine::Handle root;
    const Object* host = nullptr;
    const void* owner = nullptr;
    std::string name;
    std::function<bool()> poll;
  };
  // 32 bytes. The frame to resume travels with the timer so that a tick can
  // ask for frames ahead straight from its due list; fetched through the hot
  // record, each frame prefetch waited on that record's miss first. Only a
  // hint: the resume itself takes the leaf from the hot record.
  struct TimerEntry {
    double wake;
    uint64_t order;
    void* frame;
    uint32_t record;
    uint32_t generation;
  };
  struct StepEntry {
    uint64_t order;
    uint32_t record;
    uint32_t generation;
  };

  void Resume(uint32_t index);
  void Destroy(uint32_t index);
  void Untrack(uint32_t index);
  // Fields one by one rather than an entry by reference: the caller's entry
  // was just written field by field, and the copy read it back whole, which
  // cannot be forwarded from the pending stores (about 10 ns a timer).
  void AddTimer(double wake, uint64_t order, void* frame, uint32_t record, uint32_t generation);
  // Fills dueTimers_ with the timers due by `limit`, in (wake, order).
  void CollectDueTimers(double limit);
  // Puts dueTimers_ in (wake, order) in time linear in its length.
  void OrderDueTimers();

  // Timed waits. The wheel holds those that wake within kWheelSlots slots of
  // 1/kSlotsPerSecond s from slot wheelStart_ on; later ones wait in
  // farTimers_ (a min-heap on wake, order) until the wheel reaches them. A tick looks only
  // at the slots its time has passed, so a sleeping routine costs nothing per
  // tick, and a due one costs O(1) rather than the log(n) sift of the single
  // heap this replaced (2 ms per tick for 10,000 due among 100,000; see
  // bench/routine_bench.cpp). The slots a tick drains are put in order by
  // spreading them over a fine level of buckets sized to the due count, so
  // random wake times cost O(1) per resume too, not a sort of the lot.
  static constexpr int64_t kWheelSlots = 4096;     // a power of two
  static constexpr double kSlotsPerSecond = 256.0;  // a power of two: 16 s span; ~4 slots per 1/60 s
  // A slot's timers live in a chain of chunks from one store shared by
  // every slot, so the wheel's memory follows the count of timers waiting,
  // not each slot's (or each reused list's) largest burst. Lists per slot,
  // handed round through a spare pile, each grew to its own burst the first
  // time it met one, and a battle, whose towers of one cooldown drop their
  // volley waits into the same slot, kept meeting a new one every few ticks.
  // 1 KB a chunk, line-aligned: with chunks of 8 a scattered tick missed
  // the cache on every few entries, and random wakes ran half as slow
  // again. The links live apart so the entries fill whole lines.
  static constexpr uint32_t kChunkEntries = 32;
  static constexpr uint32_t kNoChunk = UINT32_MAX;
  struct alignas(64) TimerChunk {
    TimerEntry entries[kChunkEntries];
  };
  struct WheelSlot {
    uint32_t head = kNoChunk;  // first chunk, entries in insertion order
    uint32_t tail = kNoChunk;  // last chunk, holding tailCount entries
    uint32_t tailCount = 0;
    double earliest = INFINITY;  // min wake of the entries; +inf when empty
  };
  uint32_t TakeChunk();
  void FreeChunk(uint32_t chunk);
  void FreeChain(uint32_t first);
  std::vector<WheelSlot> wheel_;  // kWheelSlots once the first timer arrives
  std::vector<TimerChunk> chunks_;
  std::vector<uint32_t> chunkNext_;  // per chunk: the slot's next chunk, or the next free one
  uint32_t freeChunk_ = kNoChunk;
  int64_t wheelStart_ = 0;        // slots before it are drained
  std::vector<TimerEntry> farTimers_;
  std::vector<TimerEntry> dueTimers_;  // scratch, reused per tick
  // Scratch of OrderDueTimers, reused per tick.
  std::vector<TimerEntry> dueScratch_;
  std::vector<uint32_t> bucketStart_;
  std::vector<uint32_t> dueBucket_;  // bucket of each due timer, worked out once

  std::vector<HotRecord> hot_;
  std::vector<Record> records_;  // same length and index as hot_
  std::vector<uint32_t> free_;
  std::vector<StepEntry> stepWaiters_;
  std::vector<StepEntry> pollers_;
  // Reused per tick so a tick allocates nothing once warmed up.
  std::vector<StepEntry> stepScratch_;
  std::vector<StepEntry> pollScratch_;
  std::vector<StepEntry> readyScratch_;
  // Records by host, so deactivating an object with no routines costs one
  // failed lookup.
  std::unordered_map<const Object*, std::vector<uint32_t>> byHost_;
  // Room for what a pooled shot hosts at once (its flight, a boost, its
  // return to the pool) with a margin: a list grows only past its most,
  // and a spare meets its most on some late life, mid-battle.
  static constexpr size_t kFirstHostRoom = 8;
  // Characters of a routine's name that a record holds without a block of
  // its own (the longest routine names are some 25).
  static constexpr size_t kNameRoom = 32;
  // Id lists the stop calls work from, one per nesting depth (stopping a
  // routine destroys its frame, which may stop others), kept for their room.
  std::deque<std::vector<uint32_t>> stopScratch_;  // a deque: growing it keeps the outer depths' lists in place
  size_t stopDepth_ = 0;
  double now_ = 0;
  uint64_t nextOrder_ = 0;
  uint64_t stepCutoff_ = 0;  // waits ordered before this are due this step
  bool stepOpen_ = false;
  size_t live_ = 0;
};

// The scheduler that awaiters report to: set by the engine while it exists.
RoutineScheduler* CurrentScheduler();
void SetCurrentScheduler(RoutineScheduler* s);

}  // namespace rd
