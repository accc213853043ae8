/*
 * Turns a finished download into a texture, or returns null with an error naming the URL and the
 * first check that failed.
 */
#include "platform/net/http_texture.h"

#include "platform/net/http.h"
#include "platform/render/render.h"

namespace rd {

const Texture* TextureFromDownload(Renderer& renderer, const HttpCall& call, std::string_view name,
                                   std::string* error) {
  auto fail = [&](std::string why) -> const Texture* {
    if (error) *error = std::move(why);
    return nullptr;
  };
  const std::string& url = call.request().url;
  // Must come first: an unfinished call has an empty error, so ok() would already be true.
  if (!call.IsDone()) return fail("picture from " + url + ": download not finished");
  const HttpResponse& r = call.response();
  if (!r.ok()) return fail("picture from " + url + ": " + r.error);
  // A 2xx answer may carry no bytes, and ok() accepts it.
  if (r.body.empty()) return fail("picture from " + url + ": empty answer");
  std::string why;
  const Texture* t = renderer.LoadTextureFromMemory(r.body, name, &why);
  if (!t) return fail("picture from " + url + ": " + why);
  return t;
}

}  // namespace rd
