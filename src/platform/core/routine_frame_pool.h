// Where routine frames live. Every coroutine frame of a Routine (top-level and
// nested) is allocated here through the promise's operator new, so frames
// made together sit together in memory, each starts on a cache line and a
// frame of two lines touches exactly two. Frames are carved from large
// chunks (huge pages where the system grants them, so a tick that visits
// frames in wake order rather than memory order does not also miss the TLB
// on each) and freed frames go on a free list of their size class for the
// next routine of that size. Knows nothing of the scheduler or of what a
// frame holds; sizes past kMaxPooledFrame go to the global allocator.
#pragma once

#include <cstddef>

namespace rd {

inline constexpr size_t kMaxPooledFrame = 1024;  // bytes; larger frames are rare and go to operator new

void* AllocateRoutineFrame(size_t bytes);
// `bytes` must be the size the frame was allocated with.
void FreeRoutineFrame(void* frame, size_t bytes) noexcept;
// False in sanitizer builds, where frames go to operator new so that a use
// of a freed frame is caught.
bool RoutineFramesPooled();

}  // namespace rd
