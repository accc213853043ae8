// Turning a finished picture download into a texture: the step between the
// HTTP client (http.h) and the renderer (render.h) that cross promotion uses
// for its icons. It checks that the call succeeded and that the bytes are a
// picture, and names the URL in every error, since the address came from a
// server and is what a person would look up. It owns nothing: the texture
// belongs to the renderer, the call to whoever sent it.
#pragma once

#include <string>
#include <string_view>

namespace rd {

class HttpCall;
class Renderer;
struct Texture;

// The texture named `name` (replaced in place when the name is taken), or
// null with `error` filled when the call is not done, failed, answered with an
// empty body or with bytes that are not a PNG or JPEG picture.
const Texture* TextureFromDownload(Renderer& renderer, const HttpCall& call, std::string_view name,
                                   std::string* error);

}  // namespace rd
