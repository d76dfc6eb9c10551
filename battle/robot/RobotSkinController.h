#pragma once
// Paints a robot made in battle (or its wreck) with a skin picture: the picture goes into the skin slot
// "_MainTex_2", tiled 5 x 5, of every part whose material has that slot.
#include "platform/core/Component.h"

#include <optional>
#include <string>

namespace GamePlay {

class RobotSkinController : public Component {
public:
    // Logs "Change skin - " and the object's name; no picture leaves the robot as it is.
    void ChangeSkin(const std::optional<std::string>& skinTexture);
};

}  // namespace GamePlay
