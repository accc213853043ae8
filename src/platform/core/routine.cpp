#include <algorithm>
#include <bit>
#include <cmath>
#include <unordered_map>

#include "platform/core/log.h"
#include "platform/core/object.h"
#include "platform/core/routine_scheduler.h"
#include "platform/core/routine_wait_until.h"

namespace rd {
namespace {

// The scheduler of the engine that is running; set for the engine's life.
RoutineScheduler* g_current = nullptr;

// Timers due within this margin of the step's time fire in that step, so
// six steps of 1/60 s complete a 0.1 s wait despite rounding.
constexpr double kTimeEpsilon = 1e-9;

// Chunks the wheel first makes, and adds as many again of whenever it runs
// out (so a level that settles at some count of waiting timers stops
// making chunks after a few rounds).
constexpr size_t kFirstChunks = 16;

// How far ahead Tick prefetches hot records and frames, in due timers. A
// random-wake resume takes about 30 ns, so 16 ahead is some 500 ns, a few
// memory latencies on a busy machine; at 16 and 8 the 100k random tick was
// about 10 % slower, and beyond 48 and 24 no faster.
constexpr size_t kPrefetchRecords = 32;
constexpr size_t kPrefetchFrames = 16;
// Entries (32 bytes) ahead of a slot's tail that AddTimer claims for writing.
constexpr uint32_t kTailAhead = 8;

// Due lists up to this long are sorted outright: buckets would cost more.
constexpr size_t kSmallSort = 64;

bool Later(const auto& a, const auto& b) {
  if (a.wake != b.wake) return a.wake > b.wake;
  return a.order > b.order;
}

}  // namespace

RoutineScheduler* CurrentScheduler() { return g_current; }
void SetCurrentScheduler(RoutineScheduler* s) { g_current = s; }

std::coroutine_handle<> Routine::promise_type::FinalAwaiter::await_suspend(std::coroutine_handle<promise_type> h) noexcept {
  promise_type& p = h.promise();
  if (p.parent) {
    if (p.scheduler) p.scheduler->SetLeaf(p.record, p.parent);
    return p.parent;
  }
  if (p.scheduler) p.scheduler->Finished(p.record);
  return std::noop_coroutine();
}

std::coroutine_handle<> Routine::NestedAwaiter::await_suspend(Handle parent) noexcept {
  promise_type& c = child.promise();
  promise_type& p = parent.promise();
  c.parent = parent;
  c.record = p.record;
  c.scheduler = p.scheduler;
  if (p.scheduler) p.scheduler->SetLeaf(p.record, child);
  return child;
}

void WaitSeconds::await_suspend(Routine::Handle h) const {
  auto& p = h.promise();
  if (p.scheduler) p.scheduler->WaitFor(p.record, seconds);
}

void NextFrame::await_suspend(Routine::Handle h) const {
  auto& p = h.promise();
  if (p.scheduler) p.scheduler->WaitNextStep(p.record);
}

void WaitUntil::await_suspend(Routine::Handle h) {
  auto& p = h.promise();
  if (p.scheduler) p.scheduler->WaitPoll(p.record, std::move(done));
}

RoutineScheduler::~RoutineScheduler() {
  StopAll();
  byHost_.clear();
  if (g_current == this) g_current = nullptr;
}

RoutineHandle RoutineScheduler::Start(Routine routine, Object* host, std::string_view name, const void* owner) {
  Routine::Handle h = routine.Release();
  if (!h) return {};
  uint32_t index;
  if (!free_.empty()) {
    index = free_.back();
    free_.pop_back();
  } else {
    index = static_cast<uint32_t>(records_.size());
    records_.emplace_back();
    hot_.emplace_back();
  }
  Record& r = records_[index];
  HotRecord& hr = hot_[index];
  r.root = h;
  r.host = host;
  r.owner = owner;
  // A record is reused by routines of every name: one made for a short
  // name, handed a longer one past the string's inline room, took a block
  // then, however long the level had run. Room for the longest name in use
  // is given when the record is made.
  if (r.name.capacity() < kNameRoom) r.name.reserve(kNameRoom);
  r.name.assign(name);
  r.poll = nullptr;
  hr.leaf = h;
  hr.wait = Wait::None;
  hr.live = true;
  hr.running = false;
  hr.stopRequested = false;
  hr.finished = false;
  h.promise().record = index;
  h.promise().scheduler = this;
  ++live_;
  if (host) {
    host->MarkRoutineHost();
    std::vector<uint32_t>& hosted = byHost_[host];
    // A new host's list starts with room for a few: a pooled shot hosts its
    // flight, a boost and its return at once, and growing one by one cost
    // every spare's first life two more allocations (the list keeps its
    // room across lives, see StopAllOf).
    if (hosted.capacity() == 0) hosted.reserve(kFirstHostRoom);
    hosted.push_back(index);
  }
  RoutineHandle handle{index, hr.generation};
  Resume(index);
  return handle;
}

bool RoutineScheduler::IsRunning(RoutineHandle h) const {
  return h.index < hot_.size() && hot_[h.index].live && hot_[h.index].generation == h.generation &&
         !hot_[h.index].stopRequested;
}

void RoutineScheduler::Stop(RoutineHandle h) {
  if (!IsRunning(h)) return;
  if (hot_[h.index].running) {
    hot_[h.index].stopRequested = true;
    return;
  }
  Destroy(h.index);
}

void RoutineScheduler::StopByName(const Object* host, std::string_view name) {
  auto it = byHost_.find(host);
  if (it == byHost_.end()) return;
  if (stopDepth_ == stopScratch_.size()) stopScratch_.emplace_back();
  std::vector<uint32_t>& ids = stopScratch_[stopDepth_++];
  ids.assign(it->second.begin(), it->second.end());
  for (uint32_t id : ids)
    if (hot_[id].live && records_[id].name == name) Stop({id, hot_[id].generation});
  --stopDepth_;
}

void RoutineScheduler::StopAllOf(const Object* host, bool forget) {
  auto it = byHost_.find(host);
  if (it == byHost_.end()) return;
  // The host's list keeps its room (a pooled shot or creep stops and starts
  // its routines every life; erasing the entry freed a node and a list each
  // time). The ids are worked from a scratch list per nesting depth, since a
  // routine's frame may stop another object's routines as it is destroyed.
  if (stopDepth_ == stopScratch_.size()) stopScratch_.emplace_back();
  std::vector<uint32_t>& ids = stopScratch_[stopDepth_++];
  ids.assign(it->second.begin(), it->second.end());
  it->second.clear();
  for (uint32_t id : ids) {
    Record& r = records_[id];
    HotRecord& hr = hot_[id];
    if (!hr.live || r.host != host) continue;
    if (hr.running) {
      hr.stopRequested = true;
      // Still tracked so that the record is released when it suspends.
      byHost_[host].push_back(id);
    } else {
      r.host = nullptr;  // already untracked
      Destroy(id);
    }
  }
  --stopDepth_;
  // A destroyed host's address may come back as another object's; only a
  // live host keeps its entry, so the map holds no more than the hosts alive.
  if (forget) {
    auto again = byHost_.find(host);
    if (again != byHost_.end() && again->second.empty()) byHost_.erase(again);
  }
}

void RoutineScheduler::StopOwnedBy(const Object* host, const void* owner) {
  if (!owner) return;
  auto it = byHost_.find(host);
  if (it == byHost_.end()) return;
  if (stopDepth_ == stopScratch_.size()) stopScratch_.emplace_back();
  std::vector<uint32_t>& ids = stopScratch_[stopDepth_++];
  ids.assign(it->second.begin(), it->second.end());
  for (uint32_t id : ids)
    if (hot_[id].live && records_[id].owner == owner) Stop({id, hot_[id].generation});
  --stopDepth_;
}

void RoutineScheduler::StopAll() {
  for (uint32_t i = 0; i < hot_.size(); ++i)
    if (hot_[i].live) Stop({i, hot_[i].generation});
}

void RoutineScheduler::Untrack(uint32_t index) {
  const Object* host = records_[index].host;
  if (!host) return;
  auto& map = byHost_;
  auto it = map.find(host);
  if (it == map.end()) return;
  std::erase(it->second, index);
}

void RoutineScheduler::Destroy(uint32_t index) {
  Untrack(index);
  Record& r = records_[index];
  HotRecord& hr = hot_[index];
  Routine::Handle root = r.root;
  r.root = {};
  r.poll = nullptr;
  r.host = nullptr;
  r.owner = nullptr;
  hr.leaf = {};
  hr.live = false;
  hr.wait = Wait::None;
  ++hr.generation;
  free_.push_back(index);
  --live_;
  // Destroying the root frame destroys nested frames through the awaiters
  // they live in. Done last: frame destructors may start or stop routines.
  if (root) root.destroy();
}

void RoutineScheduler::Resume(uint32_t index) {
  hot_[index].running = true;
  hot_[index].wait = Wait::None;
  Routine::Handle leaf = hot_[index].leaf;
  leaf.resume();
  // The records may have grown during the resume: index, never a reference.
  HotRecord& hr = hot_[index];
  hr.running = false;
  if (hr.finished) {
    const Record& r = records_[index];
    if (r.root && r.root.promise().error) {
      try {
        std::rethrow_exception(r.root.promise().error);
      } catch (const std::exception& e) {
        Log::Write("Routine " + r.name + " stopped by an error: " + e.what());
      } catch (...) {
        Log::Write("Routine " + r.name + " stopped by an error");
      }
    }
    Destroy(index);
    return;
  }
  if (hr.stopRequested) {
    Destroy(index);
    return;
  }
  // Suspended on a foreign awaiter: treat it as a one-step wait.
  if (hr.wait == Wait::None) WaitNextStep(index);
}

void RoutineScheduler::WaitFor(uint32_t record, double seconds) {
  // A wait within the timer margin would be due at once; it is a step wait.
  if (!(seconds > kTimeEpsilon)) {
    WaitNextStep(record);
    return;
  }
  HotRecord& r = hot_[record];
  r.wait = Wait::Timer;
  r.wake = now_ + seconds;
  r.waitOrder = nextOrder_++;
  AddTimer(r.wake, r.waitOrder, r.leaf.address(), record, r.generation);
}

void RoutineScheduler::AddTimer(double wake, uint64_t order, void* frame, uint32_t record, uint32_t generation) {
  // Slot numbers compare as doubles first: a wake of 1e300 or infinity has
  // no int64 slot, and belongs to the far heap anyway. The slot width is a
  // power of two, so the product is exact and the same as the quotient; a
  // divide here was a tenth of a random-wake resume.
  const double slot = wake * kSlotsPerSecond;
  if (!(slot < static_cast<double>(wheelStart_ + kWheelSlots))) {
    farTimers_.push_back({wake, order, frame, record, generation});
    std::push_heap(farTimers_.begin(), farTimers_.end(), [](const auto& a, const auto& b) { return Later(a, b); });
    return;
  }
  if (wheel_.empty()) wheel_.assign(kWheelSlots, WheelSlot{});
  // A wake inside the slot a tick left partly drained goes to that slot.
  const int64_t s = std::max(slot >= 0 ? static_cast<int64_t>(slot) : static_cast<int64_t>(std::floor(slot)), wheelStart_);
  WheelSlot& w = wheel_[static_cast<size_t>(s & (kWheelSlots - 1))];
  if (w.tail == kNoChunk || w.tailCount == kChunkEntries) {
    const uint32_t c = TakeChunk();
    if (w.tail == kNoChunk) w.head = c;
    else chunkNext_[w.tail] = c;
    w.tail = c;
    w.tailCount = 0;
  }
  TimerEntry* tail = chunks_[w.tail].entries;
  tail[w.tailCount++] = {wake, order, frame, record, generation};
  // Scattered wakes append to dozens of slots at once, more tails than the
  // hardware follows: claim the line a few entries ahead for writing.
  if (w.tailCount + kTailAhead < kChunkEntries) __builtin_prefetch(tail + w.tailCount + kTailAhead, 1);
  w.earliest = std::min(w.earliest, wake);
}

uint32_t RoutineScheduler::TakeChunk() {
  if (freeChunk_ == kNoChunk) {
    const size_t had = chunks_.size();
    chunks_.resize(had + std::max(had, kFirstChunks));
    chunkNext_.resize(chunks_.size(), kNoChunk);
    for (size_t c = chunks_.size(); c-- > had;) FreeChunk(static_cast<uint32_t>(c));
  }
  const uint32_t c = freeChunk_;
  freeChunk_ = chunkNext_[c];
  chunkNext_[c] = kNoChunk;
  return c;
}

void RoutineScheduler::FreeChunk(uint32_t c) {
  chunkNext_[c] = freeChunk_;
  freeChunk_ = c;
}

void RoutineScheduler::FreeChain(uint32_t c) {
  while (c != kNoChunk) {
    const uint32_t next = chunkNext_[c];
    FreeChunk(c);
    c = next;
  }
}

void RoutineScheduler::CollectDueTimers(double limit) {
  auto later = [](const TimerEntry& a, const TimerEntry& b) { return Later(a, b); };
  std::vector<TimerEntry>& due = dueTimers_;
  due.clear();
  const double last = std::floor(limit * kSlotsPerSecond);
  if (!wheel_.empty() && last >= static_cast<double>(wheelStart_)) {
    // Within the span every physical slot holds one logical slot, so the
    // slots before `last` are due whole; past the span (a jump in time) all
    // of the wheel is.
    const bool beyond = !(last < static_cast<double>(wheelStart_ + kWheelSlots));
    const int64_t end = beyond ? wheelStart_ + kWheelSlots - 1 : static_cast<int64_t>(last);
    for (int64_t s = wheelStart_; s <= end; ++s) {
      WheelSlot& w = wheel_[static_cast<size_t>(s & (kWheelSlots - 1))];
      if (w.earliest > limit) continue;
      const auto filled = [&](uint32_t c) { return c == w.tail ? w.tailCount : kChunkEntries; };
      if (beyond || s < end) {
        for (uint32_t c = w.head; c != kNoChunk; c = chunkNext_[c])
          due.insert(due.end(), chunks_[c].entries, chunks_[c].entries + filled(c));
        FreeChain(w.head);
        w = WheelSlot{};
        continue;
      }
      // The slot `limit` falls in: take the due entries, keep the rest in
      // order, packed into the front of the same chain. The write place
      // never passes the read place, so nothing unread is overwritten.
      uint32_t wc = w.head;
      uint32_t wi = 0;
      size_t keep = 0;
      double earliest = INFINITY;
      for (uint32_t c = w.head; c != kNoChunk; c = chunkNext_[c]) {
        const uint32_t n = filled(c);
        for (uint32_t i = 0; i < n; ++i) {
          const TimerEntry e = chunks_[c].entries[i];
          if (e.wake <= limit) {
            due.push_back(e);
            continue;
          }
          earliest = std::min(earliest, e.wake);
          if (wi == kChunkEntries) {
            wc = chunkNext_[wc];
            wi = 0;
          }
          chunks_[wc].entries[wi++] = e;
          ++keep;
        }
      }
      if (keep == 0) {
        FreeChain(w.head);
        w = WheelSlot{};
        continue;
      }
      FreeChain(chunkNext_[wc]);
      chunkNext_[wc] = kNoChunk;
      w.tail = wc;
      w.tailCount = wi;
      w.earliest = earliest;
    }
    // Past the span, no int64 slot may exist for `last`; the wheel is empty,
    // so any start at or before the due time will do.
    wheelStart_ = beyond ? (last < 4e18 ? static_cast<int64_t>(last) : wheelStart_ + kWheelSlots) : end;
  } else if (wheel_.empty() && last >= static_cast<double>(wheelStart_)) {
    wheelStart_ = last < 4e18 ? static_cast<int64_t>(last) : wheelStart_;
  }
  // Far timers: due ones join this tick, those the wheel now spans move on.
  while (!farTimers_.empty()) {
    const TimerEntry& top = farTimers_.front();
    const bool isDue = top.wake <= limit;
    if (!isDue && !(std::floor(top.wake * kSlotsPerSecond) < static_cast<double>(wheelStart_ + kWheelSlots))) break;
    std::pop_heap(farTimers_.begin(), farTimers_.end(), later);
    TimerEntry e = farTimers_.back();
    farTimers_.pop_back();
    if (isDue) due.push_back(e);
    else AddTimer(e.wake, e.order, e.frame, e.record, e.generation);
  }
  OrderDueTimers();
}

void RoutineScheduler::OrderDueTimers() {
  auto earlier = [](const TimerEntry& a, const TimerEntry& b) { return Later(b, a); };
  std::vector<TimerEntry>& due = dueTimers_;
  // Slots come out in time order and each in insertion order, which is
  // (wake, order) whenever a slot's waits were begun in wake order: one pass
  // and done.
  if (std::is_sorted(due.begin(), due.end(), earlier)) return;
  double lo = INFINITY, hi = -INFINITY;
  for (const TimerEntry& e : due) {
    lo = std::min(lo, e.wake);
    hi = std::max(hi, e.wake);
  }
  const size_t n = due.size();
  // A range with no finite width (equal wakes, or a jump to infinity) has
  // nothing to spread over: a plain sort, which for equal wakes sorts order.
  if (n <= kSmallSort || !(hi > lo) || !std::isfinite(hi - lo)) {
    std::sort(due.begin(), due.end(), earlier);
    return;
  }
  // Random wakes scatter over the whole of a slot, and a sort of all due
  // timers cost log(due) per resume (a third of a tick at 10,000 due). A
  // fine level under the drained slots, one bucket per due timer on average,
  // keeps it flat: bucket of (wake - lo) x scale is monotone in wake, a stable
  // scatter keeps each bucket in insertion order, and the few timers that
  // share a bucket are sorted there.
  const size_t buckets = std::bit_ceil(n);
  const double scale = static_cast<double>(buckets) / (hi - lo);
  std::vector<uint32_t>& start = bucketStart_;
  std::vector<uint32_t>& bucketOf = dueBucket_;
  start.assign(buckets + 1, 0);
  bucketOf.resize(n);
  for (size_t i = 0; i < n; ++i) {
    const auto b = static_cast<uint32_t>(std::min(buckets - 1, static_cast<size_t>((due[i].wake - lo) * scale)));
    bucketOf[i] = b;
    ++start[b + 1];
  }
  for (size_t b = 0; b < buckets; ++b) start[b + 1] += start[b];
  std::vector<TimerEntry>& out = dueScratch_;
  out.resize(n);
  for (size_t i = 0; i < n; ++i) out[start[bucketOf[i]]++] = due[i];
  // Buckets are in order, so the only timers out of order share a bucket:
  // one insertion pass over the lot moves just those, without walking the
  // (mostly empty or single) buckets one by one. Wakes bunched into a few
  // buckets (one outlier stretching the range) would make that quadratic,
  // so past a few moves per timer the rest is left to a sort.
  size_t moves = 0;
  const size_t maxMoves = 8 * n;
  for (size_t i = 1; i < n; ++i) {
    if (!earlier(out[i], out[i - 1])) continue;
    const TimerEntry e = out[i];
    size_t j = i;
    do {
      out[j] = out[j - 1];
      --j;
    } while (j > 0 && earlier(e, out[j - 1]));
    out[j] = e;
    moves += i - j;
    if (moves > maxMoves) {
      std::sort(out.begin(), out.end(), earlier);
      break;
    }
  }
  due.swap(out);
}

void RoutineScheduler::WaitNextStep(uint32_t record) {
  HotRecord& r = hot_[record];
  r.wait = Wait::Step;
  r.waitOrder = nextOrder_++;
  stepWaiters_.push_back({r.waitOrder, record, r.generation});
}

void RoutineScheduler::WaitPoll(uint32_t record, std::function<bool()> done) {
  HotRecord& r = hot_[record];
  r.wait = Wait::Poll;
  r.waitOrder = nextOrder_++;
  records_[record].poll = std::move(done);
  pollers_.push_back({r.waitOrder, record, r.generation});
}

void RoutineScheduler::SetLeaf(uint32_t record, Routine::Handle leaf) {
  if (record < hot_.size()) hot_[record].leaf = leaf;
}

void RoutineScheduler::Finished(uint32_t record) {
  if (record < hot_.size()) hot_[record].finished = true;
}

void RoutineScheduler::BeginStep(double now) {
  now_ = now;
  stepCutoff_ = nextOrder_;
  stepOpen_ = true;
}

void RoutineScheduler::Tick(double now) {
  if (!stepOpen_) BeginStep(now);
  stepOpen_ = false;
  now_ = now;
  const uint64_t cutoff = stepCutoff_;
  auto current = [this](const auto& e) {
    const HotRecord& r = hot_[e.record];
    return r.live && r.generation == e.generation && r.waitOrder == e.order && !r.running;
  };

  // Timers first, in (wake, order). A timer begun this step cannot be due
  // (its wake is past `now`).
  CollectDueTimers(now + kTimeEpsilon);
  // Resuming may start routines and begin waits; neither touches dueTimers_.
  // With many routines their records and frames are cache misses, so the
  // loop asks for those of a few routines ahead while it resumes this one.
  const std::vector<TimerEntry>& due = dueTimers_;
  for (size_t i = 0, n = due.size(); i < n; ++i) {
    if (i + kPrefetchRecords < n) __builtin_prefetch(&hot_[due[i + kPrefetchRecords].record]);
    if (i + kPrefetchFrames < n) {
      // A frame's resume pointer is in its first line and its locals run into
      // the second; in wake order frames are scattered, so fetch both.
      const auto* frame = static_cast<const char*>(due[i + kPrefetchFrames].frame);
      __builtin_prefetch(frame);
      __builtin_prefetch(frame + 64);
    }
    const TimerEntry& e = due[i];
    if (current(e) && hot_[e.record].wait == Wait::Timer) Resume(e.record);
  }

  // Next-step waiters and polls begun before the step opened, merged by wait
  // order; later ones (including those the timers above just began) carry
  // over to the next step unchecked.
  std::vector<StepEntry>& steps = stepScratch_;
  std::vector<StepEntry>& polls = pollScratch_;
  std::vector<StepEntry>& ready = readyScratch_;
  steps.clear();
  polls.clear();
  ready.clear();
  steps.swap(stepWaiters_);
  polls.swap(pollers_);
  size_t si = 0, pi = 0;
  while (si < steps.size() || pi < polls.size()) {
    bool takeStep = pi >= polls.size() || (si < steps.size() && steps[si].order < polls[pi].order);
    StepEntry e = takeStep ? steps[si++] : polls[pi++];
    if (!current(e)) continue;
    const HotRecord& r = hot_[e.record];
    if (takeStep) {
      if (r.wait != Wait::Step) continue;
      if (e.order >= cutoff) stepWaiters_.push_back(e);
      else ready.push_back(e);
    } else if (r.wait == Wait::Poll) {
      const std::function<bool()>& poll = records_[e.record].poll;
      if (e.order < cutoff && poll && poll()) {
        ready.push_back(e);
      } else {
        pollers_.push_back(e);
      }
    }
  }
  // A poll that started a routine appended out of order; the merge above
  // needs both lists sorted.
  auto byOrder = [](const StepEntry& a, const StepEntry& b) { return a.order < b.order; };
  if (!std::is_sorted(stepWaiters_.begin(), stepWaiters_.end(), byOrder))
    std::sort(stepWaiters_.begin(), stepWaiters_.end(), byOrder);
  if (!std::is_sorted(pollers_.begin(), pollers_.end(), byOrder)) std::sort(pollers_.begin(), pollers_.end(), byOrder);
  for (const StepEntry& e : ready) {
    if (!current(e)) continue;
    records_[e.record].poll = nullptr;
    Resume(e.record);
  }
}

size_t RoutineScheduler::SleepingCount() const {
  size_t n = 0;
  for (const HotRecord& r : hot_)
    if (r.live && r.wait == Wait::Timer) ++n;
  return n;
}

uint64_t RoutineScheduler::StateHash() const {
  uint64_t h = 1469598103934665603ull;
  auto mix = [&h](const void* data, size_t n) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < n; ++i) { h ^= p[i]; h *= 1099511628211ull; }
  };
  // Sorted by wait order: the order routines will resume in, independent of
  // record slot reuse.
  std::vector<uint32_t> live;
  for (uint32_t i = 0; i < hot_.size(); ++i)
    if (hot_[i].live) live.push_back(i);
  std::sort(live.begin(), live.end(), [this](uint32_t a, uint32_t b) { return hot_[a].waitOrder < hot_[b].waitOrder; });
  for (uint32_t i : live) {
    const Record& r = records_[i];
    const HotRecord& hr = hot_[i];
    mix(r.name.data(), r.name.size());
    if (r.host) mix(r.host->name().data(), r.host->name().size());
    auto w = static_cast<uint8_t>(hr.wait);
    mix(&w, 1);
    if (hr.wait == Wait::Timer) mix(&hr.wake, sizeof hr.wake);
  }
  return h;
}

}  // namespace rd
