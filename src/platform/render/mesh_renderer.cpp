/*
 * Submits one mesh per draw, with the material rebuilt from the fields each time and a content
 * mesh looked up only when the cached one no longer fits.
 */
#include "platform/render/mesh_renderer.h"

#include <glm/glm.hpp>

#include "platform/content/asset_fields.h"
#include "platform/core/engine.h"
#include "platform/core/field.h"
#include "platform/core/object.h"
#include "platform/render/mesh_asset.h"

namespace rd {

RD_REGISTER_COMPONENT(MeshRenderer)

void MeshRenderer::Describe(Fields<MeshRenderer>& f) {
  f.Add("mesh", &MeshRenderer::mesh);
  f.Add("color", &MeshRenderer::color);
  f.Add("texture", &MeshRenderer::texture);
  f.Add("textureOffset", &MeshRenderer::textureOffset);
  f.Add("textureScale", &MeshRenderer::textureScale);
  f.Add("blend", &MeshRenderer::blend);
  f.Add("meshAsset", &MeshRenderer::meshAsset);
}

void MeshRenderer::OnDraw(Renderer& r) const {
  MaterialParams m;
  m.color = color;
  m.texture = texture ? texture->id : kNoTexture;
  m.textureOffset = textureOffset;
  m.textureScale = textureScale;
  m.blend = blend;
  MeshRef ref(mesh);
  if (!meshAsset.empty()) {
    // Mesh ids belong to one renderer, so the serial is compared as well as the path; serials
    // start at 1, so the initial 0 forces a first lookup.
    if (resolvedFor_ != r.serial() || resolvedPath_ != meshAsset) {
      Engine* e = object().engine();
      // Returns with the cache untouched, so a later draw tries again.
      if (!e) return;
      resolved_ = ResolveMeshAsset(r, e->resources(), meshAsset);
      resolvedFor_ = r.serial();
      resolvedPath_ = meshAsset;
    }
    ref = resolved_;
  }
  r.DrawMesh(ref, transform().localToWorld(), m, object().layer());
}

}  // namespace rd
