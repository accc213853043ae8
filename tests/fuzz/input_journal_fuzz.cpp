/*
 * Parses the input as a journal, checks the order of its events, then writes it out and reads it
 * back to compare the events.
 */
#include "fuzz/fuzz_targets.h"

#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/input/input_journal.h"

namespace rd::fuzz {

void RunInputJournal(std::span<const uint8_t> input) {
  InputJournal journal;
  std::string error;
  if (!ParseInputJournal(AsText(input), "fuzz.json", journal, error))
    return ExpectReason("input_journal", error, "fuzz.json");
  // Equal neighbours pass, so events may share a frame: 3, 3, 5 holds, 3, 5, 4 does not.
  for (size_t i = 1; i < journal.events.size(); ++i)
    Expect(journal.events[i - 1].frame <= journal.events[i].frame, "input_journal", "frames go backwards");
  // A journal the game saves must replay as the same journal.
  InputJournal again;
  std::string againError;
  // The written Value goes straight to the reader, with no JSON text in between.
  Expect(ReadInputJournal(InputJournalToValue(journal), "again.json", again, againError), "input_journal",
         "a saved journal does not read back: " + againError);
  Expect(again.events == journal.events, "input_journal", "a saved journal reads back different");
}

}  // namespace rd::fuzz
