/*
 * Loads JSON text under a per-format size limit and turns failures into messages that start with
 * the file's name. Reading and parsing are separate steps, and each checks the limit itself, so
 * text that was never read from disk is bounded too. The context serves the later field-reading
 * step, where it answers each object or asset lookup with a failure and null.
 */
#include "platform/core/field_document.h"

#include <system_error>

#include "platform/core/file_bytes.h"

namespace rd {
namespace {

// A unit is used just for exact multiples, so the stated limit is never rounded: 2048 gives "2
// KiB", 1536 stays "1536 bytes".
std::string SizeText(size_t bytes) {
  if (bytes >= (1u << 20) && bytes % (1u << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
  if (bytes >= (1u << 10) && bytes % (1u << 10) == 0) return std::to_string(bytes >> 10) + " KiB";
  return std::to_string(bytes) + " bytes";
}

std::string TooLarge(const DocumentFormat& format, size_t size) {
  return std::string("expected ") + format.what + " of at most " + SizeText(format.maxBytes) + ", found " +
         std::to_string(size) + " bytes";
}

}  // namespace

DocumentContext::DocumentContext(std::string file) {
  SetFile(std::move(file));
  SetAcceptsInfinityText(false);
}

void DocumentContext::ResolveObject(std::string_view, std::function<void(Object*)> assign) {
  Fail("no object reference (this file cannot name scene objects)");
  assign(nullptr);
}

const void* DocumentContext::LoadAsset(std::string_view kind, std::string_view) {
  Fail("no " + std::string(kind) + " (this file cannot load resources)");
  return nullptr;
}

bool ReadDocumentText(const std::filesystem::path& file, const DocumentFormat& format, std::string& out,
                      std::string& error) {
  // Asked before reading: a file too large is refused without holding it.
  std::error_code ec;
  const auto size = std::filesystem::file_size(file, ec);
  // On failure file_size returns the largest uintmax_t, so ec must be tested first, or a missing
  // file would be reported as too large. Such a file goes on to ReadFileText, which words the
  // error.
  if (!ec && size > format.maxBytes) {
    error = file.string() + ": " + TooLarge(format, static_cast<size_t>(size));
    return false;
  }
  if (!ReadFileText(file, out, &error)) return false;
  // The file may have grown between the two looks.
  if (out.size() > format.maxBytes) {
    error = file.string() + ": " + TooLarge(format, out.size());
    out.clear();
    return false;
  }
  return true;
}

bool ParseDocument(std::string_view text, std::string_view file, const DocumentFormat& format, Value& out,
                   std::string& error) {
  // The limit is inclusive: text of exactly maxBytes passes.
  if (text.size() > format.maxBytes) {
    error = std::string(file) + ": " + TooLarge(format, text.size());
    return false;
  }
  std::string why;
  if (!ParseJson(text, out, why)) {
    error = std::string(file) + ": " + why;
    return false;
  }
  return true;
}

}  // namespace rd
