/*
 * Names the component's fields for registration and, on each draw, copies them into a new
 * MaterialParams that goes to the renderer with the object's transform and layer.
 */
#include "platform/mesh_renderer.h"

#include "platform/object.h"

namespace rd {

RD_REGISTER_COMPONENT(MeshRenderer)

void MeshRenderer::Describe(Fields<MeshRenderer>& f) {
  f.Add("mesh", &MeshRenderer::mesh);
  f.Add("color", &MeshRenderer::color);
  f.Add("texture", &MeshRenderer::texture);
  f.Add("textureOffset", &MeshRenderer::textureOffset);
  f.Add("textureScale", &MeshRenderer::textureScale);
  f.Add("blend", &MeshRenderer::blend);
}

void MeshRenderer::OnDraw(Renderer& r) const {
  MaterialParams m;
  m.color = color;
  // The pointer may be null; kNoTexture then stands in for the id.
  m.texture = texture ? texture->id : kNoTexture;
  m.textureOffset = textureOffset;
  m.textureScale = textureScale;
  m.blend = blend;
  r.DrawMesh(MeshRef(mesh), transform().localToWorld(), m, object().layer());
}

}  // namespace rd
