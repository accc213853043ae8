/*
 * Parses the input as a widget tree, then writes each direct child of the root to a Value, reads
 * it back and writes it again.
 */
#include "fuzz/fuzz_targets.h"

#include <memory>
#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/core/value.h"
#include "platform/gui/widgets_loader.h"

namespace rd::fuzz {

void RunWidgets(std::span<const uint8_t> input) {
  WidgetDocument doc;
  std::string error;
  if (!ParseWidgetDocument(AsText(input), "fuzz.json", doc, error))
    return ExpectReason("widgets", error, "fuzz.json");
  Expect(doc.root != nullptr, "widgets", "read without a root widget");
  // Needed where the violation handler returns instead of aborting.
  if (!doc.root) return;
  // What the writer says of a widget must read back as the same widget.
  for (const auto& child : doc.root->children()) {
    const Value written = WidgetToValue(*child);
    std::unique_ptr<Widget> again;
    std::string againError;
    Expect(ReadWidget(written, "again.json", "widget", again, againError), "widgets",
           "a written widget does not read back: " + againError);
    // Compares the two written forms, not the widgets, so a difference shows only if the writer
    // puts it in the Value.
    if (again) Expect(WidgetToValue(*again) == written, "widgets", "a written widget reads back different");
  }
}

}  // namespace rd::fuzz
