// Content names of the renderer's enumerations ("Sphere", "AlphaBlend"), for
// every component that has such a field. One header, so that every file
// reading a BlendMode or MeshKind field sees the same names.
#pragma once

#include "platform/core/field.h"
#include "platform/render/render.h"

RD_ENUM_NAMES(rd::MeshKind, "Cube", "Plane", "Sphere", "Cylinder", "Capsule", "Custom")
RD_ENUM_NAMES(rd::BlendMode, "Opaque", "AlphaBlend", "Additive")
