#pragma once
// A polyline drawn in world space, such as a shot's tracer from the muzzle to the hit point, as a
// camera-facing strip `width` wide. Data only; the renderer draws every enabled one.
#include "platform/core/Component.h"
#include "platform/math/Color.h"
#include "platform/math/Vector.h"

#include <vector>

class LineRenderer : public Component {
public:
    std::vector<Vector3> positions = {Vector3::zero(), Vector3::zero()};  // world points
    float width = 0.2f;                                                   // world units
    Color color = Color::white();

    int positionCount() const { return static_cast<int>(positions.size()); }
    // Ignores an index outside the list.
    void SetPosition(int index, Vector3 position) {
        if (index >= 0 && index < positionCount()) positions[static_cast<size_t>(index)] = position;
    }

protected:
    void OnEnable() override;
    void OnDisable() override;
};
