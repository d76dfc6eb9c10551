#pragma once
// The only part of the transit scene "LoadScene": on its first frame it asks for the main menu scene.
#include "platform/core/Component.h"

class LoadMainMenuScene : public Component {
protected:
    void Start() override;
};
