#pragma once
// Where the scene is heard from, and how loud everything is. Put the component on the main camera's
// object: sources with a spatialBlend fade with their distance from it and pan left/right. Without
// one, every source is heard as if next to the player.
//
// The master volume (0..1, default 1) is per engine and applies to every source, music included; the
// sound controller sets it from the stored "volume".
#include "platform/core/Component.h"

class AudioListener : public Component {
public:
    static float volume();
    // Clamped to 0..1.
    static void SetVolume(float value);

    // The enabled listener the system hears through, or null.
    static AudioListener* current();

protected:
    void OnEnable() override;
    void OnDisable() override;
};
