#pragma once
// A particle effect as data: the name of its kind (a look registered with EffectLooks) and whether it
// plays. The renderer draws the playing ones as billboards; nothing here runs per frame.
#include "platform/core/Component.h"
#include "platform/math/Color.h"

#include <string>

class ParticleSystem : public Component {
public:
    std::string effect;  // the kind of effect the renderer draws (EffectLooks)
    Color color = Color::white();
    float duration = 1;  // seconds one play lasts, unless it loops
    bool loop = false;
    bool playOnAwake = false;  // starts playing each time it is enabled

    // Plays from the start, and with `withChildren` also every active effect below this object.
    void Play(bool withChildren = true);
    void Stop(bool withChildren = true);
    // Playing, and if it does not loop, less than `duration` seconds since it started.
    bool isPlaying() const;
    // Seconds since the last Play (0 when not playing).
    float time() const;

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    void SetPlaying(bool value);
    bool playing_ = false;
    float startTime_ = 0;
};
