#pragma once
// A directional light: it shines along its transform's forward. The renderer lights the scene with
// the first enabled one, active in the hierarchy, and with a default sun when there is none.
#include "platform/core/Component.h"
#include "platform/math/Color.h"

class Light : public Component {
public:
    Color color = Color(1, 0.96f, 0.88f, 1);
    float intensity = 1;

protected:
    void OnEnable() override;
    void OnDisable() override;
};
