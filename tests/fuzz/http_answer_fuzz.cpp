#include "fuzz/fuzz_targets.h"

#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/core/engine.h"
#include "platform/net/http.h"
#include "platform/net/http_texture.h"
#include "platform/render/image_file.h"
#include "platform/render/render_headless.h"

namespace rd::fuzz {

// The first line is an address as a server would send it, the rest the body
// of a picture download from it.
void RunHttpAnswer(std::span<const uint8_t> input) {
  const std::string_view text = AsText(input);
  const size_t newline = text.find('\n');
  const std::string_view url = text.substr(0, newline);
  HttpUrlParts parts;
  std::string error;
  if (ParseHttpUrl(url, &parts, &error)) {
    Expect(parts.scheme == "http" || parts.scheme == "https", "http_answer", "took scheme " + parts.scheme);
    Expect(!parts.authority.empty() && parts.path.starts_with('/'), "http_answer", "took an address without host or path");
  } else {
    ExpectReason("http_answer", error);
  }
  if (newline == std::string_view::npos) return;
  const std::span<const uint8_t> body = input.subspan(newline + 1);
  HttpCall call(HttpRequest::Get("https://example.org/icon.png"));
  call.Complete(MakeHttpResponse(call.request(), 200, {body.begin(), body.end()}));
  // One name, so each input replaces the last texture and memory stays flat.
  if (!TextureFromDownload(FuzzEngine().renderer(), call, "fuzz", &error))
    ExpectReason("http_answer", error, "https://example.org/icon.png");
  // The desktop renderer decodes what the headless one only measures: a
  // picture the desktop shows the headless must take too, at the same size.
  int w = 0, h = 0;
  const bool measured = ReadImageSize(body, &w, &h, nullptr);
  Image image;
  if (DecodeImage(body, image, nullptr))
    Expect(measured && w == image.width && h == image.height, "http_answer",
           "decoded a picture the headless reader refuses or sizes differently");
}

}  // namespace rd::fuzz
