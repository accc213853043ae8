#include "fuzz/fuzz_targets.h"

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
  if (doc.root) ToJson(WidgetToValue(*doc.root));
}

}  // namespace rd::fuzz
