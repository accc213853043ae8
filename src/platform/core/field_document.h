// Content documents read through the field registry: a file format is a
// described record (its fields, which of them are required, the checks over
// the whole record) and this reads a file of it with the one error form of
// all content, "FILE: PATH: expected WHAT, found WHAT". Clips, meshes,
// journals, skins, widget trees and sprite sets are documents; scenes and
// templates use the same registry through the content loader, which adds
// object references.
//
// Every format states what one file may cost: a maximum size, checked before
// the file is read, so that no file can make the reader allocate without
// bound. (Element counts are bounded per field, FieldOptions::Items.)
//
// This owns no format and knows no service; it must not touch the engine.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/core/field.h"
#include "platform/core/value.h"

namespace rd {

// What a format calls itself in errors ("an input journal") and the largest
// file of it that will be read.
struct DocumentFormat {
  const char* what;
  size_t maxBytes;
};

// A ReadContext for files that name no scene objects: a reference or an
// asset is an error in them. Numbers must be finite (no "inf" text).
class DocumentContext : public ReadContext {
 public:
  explicit DocumentContext(std::string file);
  void ResolveObject(std::string_view text, std::function<void(Object*)> assign) override;
  const void* LoadAsset(std::string_view kind, std::string_view path) override;
};

// Reads a whole file whose size the format allows. The error names the file.
bool ReadDocumentText(const std::filesystem::path& file, const DocumentFormat& format, std::string& out,
                      std::string& error);
// Parses document text whose size the format allows; `file` labels errors.
bool ParseDocument(std::string_view text, std::string_view file, const DocumentFormat& format, Value& out,
                   std::string& error);

// Reads `doc` into a fresh T with `type`'s fields and moves it into `out` on
// success; on failure `out` is untouched and `error` is ctx's message.
template <typename T>
bool ReadDocument(const Value& doc, const TypeInfo& type, ReadContext& ctx, T& out, std::string& error) {
  T read{};
  if (!type.ReadAll(&read, doc, ctx)) {
    error = ctx.Message();
    return false;
  }
  out = std::move(read);
  return true;
}

// Text -> T, with a DocumentContext for `file`.
template <typename T>
bool ReadDocument(std::string_view text, std::string_view file, const DocumentFormat& format, const TypeInfo& type,
                  T& out, std::string& error) {
  Value doc;
  if (!ParseDocument(text, file, format, doc, error)) return false;
  DocumentContext ctx{std::string(file)};
  return ReadDocument(doc, type, ctx, out, error);
}

}  // namespace rd
