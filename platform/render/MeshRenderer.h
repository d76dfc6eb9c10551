#pragma once
// A primitive shape drawn at its object's transform. Data only: while enabled and active it is listed in
// the RenderRegistry, which the renderer reads each frame.
#include "Material.h"

#include "platform/core/Component.h"
#include "platform/math/Vector.h"

#include <optional>
#include <string_view>

enum class PrimitiveShape { Box, Cylinder, Sphere };

// "box", "cylinder", "sphere"; none for any other text.
std::optional<PrimitiveShape> ParsePrimitiveShape(std::string_view text);
std::string_view PrimitiveShapeName(PrimitiveShape shape);

class MeshRenderer : public Component {
public:
    PrimitiveShape shape = PrimitiveShape::Box;
    // Extents in the object's local frame, world units, before the transform's scale. A cylinder
    // stands along local Y with diameter size.x (and size.z); a sphere has diameter size.x.
    Vector3 size = Vector3::one();
    Material material;

protected:
    void OnEnable() override;
    void OnDisable() override;
};
