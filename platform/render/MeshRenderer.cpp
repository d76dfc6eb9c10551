/*
 * Translates primitive shapes to and from their text names, and lists a mesh in the current
 * RenderRegistry while it is enabled.
 */
#include "MeshRenderer.h"

#include "RenderRegistry.h"

std::optional<PrimitiveShape> ParsePrimitiveShape(std::string_view text) {
    if (text == "box") return PrimitiveShape::Box;
    if (text == "cylinder") return PrimitiveShape::Cylinder;
    if (text == "sphere") return PrimitiveShape::Sphere;
    // Matching is exact and case-sensitive, so "Box" ends here too.
    return std::nullopt;
}

std::string_view PrimitiveShapeName(PrimitiveShape shape) {
    switch (shape) {
        case PrimitiveShape::Box:
            return "box";
        case PrimitiveShape::Cylinder:
            return "cylinder";
        case PrimitiveShape::Sphere:
            return "sphere";
    }
    // Reached only by a value outside the enumerators, such as a bad cast.
    return "box";
}

void MeshRenderer::OnEnable() { RenderRegistry::Add(RenderRegistry::current().meshes, this); }

void MeshRenderer::OnDisable() { RenderRegistry::Remove(RenderRegistry::current().meshes, this); }
