// Where routine coroutine frames live: a free list per size class (64-byte
// steps up to 2 KB), so a routine started for every shot or every sound
// takes the frame a finished one left instead of going to the heap. It owns
// only the frames' memory; what runs in them is routine.h's business. A
// frame above the largest class goes to the heap as before.
//
// The lists grow to the most frames of a class ever alive at once and are
// never trimmed; a level in play reaches that within seconds. Routines run
// on the game thread only (the scheduler is not thread-safe either), so the
// lists take no lock. Under AddressSanitizer every frame goes to the heap,
// so a resumed dead routine is still caught.
#pragma once

#include <cstddef>

namespace rd::routine_frames {

void* Take(std::size_t size);
// `size` is the one given to Take for this frame.
void Give(void* frame, std::size_t size) noexcept;

}  // namespace rd::routine_frames
