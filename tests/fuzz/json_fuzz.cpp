#include "fuzz/fuzz_targets.h"

#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/core/value.h"

namespace rd::fuzz {

void RunJson(std::span<const uint8_t> input) {
  Value v;
  std::string error;
  if (!ParseJson(AsText(input), v, error)) return ExpectReason("json", error);
  // What the writer makes of any parsed value must read back as the same value:
  // dumps and state hashes rely on it.
  Value again;
  std::string againError;
  const std::string text = ToJson(v);
  Expect(ParseJson(text, again, againError), "json", "written text does not parse: " + againError);
  Expect(again == v, "json", "written text reads back as another value: " + text.substr(0, 200));
  Expect(HashValue(again) == HashValue(v), "json", "equal values hash apart");
}

}  // namespace rd::fuzz
