// The names an enumeration reads and writes by in content files and dumps.
// A header that declares an enum a field can hold specialises EnumNames with
// RD_ENUM_NAMES after its namespace; the field registry (field.h) reads the
// list. Kept apart from field.h so that such a header need not pull in the
// registry, glm and <functional> for one table of names.
#pragma once

#include <array>

namespace rd {

// No names: the enum reads and writes as its integer value.
template <typename E>
struct EnumNames {
  static constexpr std::array<const char*, 0> names{};
};

}  // namespace rd

// At global scope, after the enum's namespace closes.
#define RD_ENUM_NAMES(E, ...)                                                    \
  template <>                                                                    \
  struct rd::EnumNames<E> {                                                      \
    static constexpr auto names = std::to_array<const char*>({__VA_ARGS__});     \
  };
