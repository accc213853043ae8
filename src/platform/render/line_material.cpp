/*
 * Turns line material JSON into a LineMaterial using the shared document reader. DescribeMaterial
 * declares the accepted fields and the range check, MaterialType keeps that description, and both
 * public functions end in ReadDocument with it, so text from memory and from a file meets the same
 * rules.
 */
#include "platform/render/line_material.h"

#include <charconv>

#include "platform/core/field.h"
#include "platform/core/field_document.h"
#include "platform/core/value.h"

namespace rd {
namespace {

// 64 << 10 is 65536 bytes.
constexpr DocumentFormat kMaterialFormat{"a line material file", size_t{64} << 10};

// Shortest round-trip text, so a fault reads "found 1.5", as it was written.
std::string Number(float f) {
  // The shortest form of any float fits well within 32 characters, so the result's error code
  // needs no look.
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, f);
  return std::string(buf, r.ptr);
}

void DescribeMaterial(Fields<LineMaterial>& f) {
  f.Named("a line material").Ignore("comment");
  f.Add("color", &LineMaterial::color).Required("a colour [r, g, b, a]");
  // Written as a negated range test so that NaN, which fails both comparisons, is refused too. The
  // first bad component is reported by index: a blue of 1.5 gives "color[2]".
  f.Check([](LineMaterial& m, ReadContext& ctx) {
    for (int i = 0; i < 4; ++i)
      if (!(m.color[i] >= 0 && m.color[i] <= 1))
        return ctx.FailBelow("color[" + std::to_string(i) + "]",
                             "a colour component from 0 to 1, found " + Number(m.color[i]));
    return true;
  });
}

const TypeInfo& MaterialType() {
  // Built on first use; lives for the process.
  static const TypeInfo type = DescribeType<LineMaterial>(DescribeMaterial);
  return type;
}

}  // namespace

bool ParseLineMaterial(std::string_view text, const std::string& where, LineMaterial& out, std::string* error) {
  std::string why;
  if (!ReadDocument(text, where, kMaterialFormat, MaterialType(), out, why)) {
    if (error) *error = std::move(why);
    return false;
  }
  return true;
}

bool ReadLineMaterialFile(const std::filesystem::path& file, LineMaterial& out, std::string* error) {
  std::string text, why;
  if (!ReadDocumentText(file, kMaterialFormat, text, why)) {
    if (error) *error = std::move(why);
    return false;
  }
  return ParseLineMaterial(text, file.string(), out, error);
}

}  // namespace rd
