/*
 * Tracks a play as a flag and a start time, with no update per frame: whether it has ended is
 * worked out when asked.
 */
#include "ParticleSystem.h"

#include "RenderRegistry.h"

#include "platform/core/GameObject.h"
#include "platform/core/Time.h"

void ParticleSystem::Play(bool withChildren) {
    if (!withChildren) return SetPlaying(true);
    for (ParticleSystem* p : gameObject()->GetComponentsInChildren<ParticleSystem>()) p->SetPlaying(true);
}

void ParticleSystem::Stop(bool withChildren) {
    if (!withChildren) return SetPlaying(false);
    for (ParticleSystem* p : gameObject()->GetComponentsInChildren<ParticleSystem>(true))
        p->SetPlaying(false);
}

// Started at 5 with duration 1, it plays at 5.9 and not at 6. playing_ stays true after such an
// end.
bool ParticleSystem::isPlaying() const { return playing_ && (loop || Time::time() - startTime_ < duration); }

float ParticleSystem::time() const { return isPlaying() ? Time::time() - startTime_ : 0.0f; }

void ParticleSystem::OnEnable() {
    RenderRegistry::Add(RenderRegistry::current().particles, this);
    if (playOnAwake) SetPlaying(true);
}

// A deactivated effect stops: a pooled spark or a hidden wreck does not keep burning.
void ParticleSystem::OnDisable() {
    RenderRegistry::Remove(RenderRegistry::current().particles, this);
    // Enabling again does not resume the play; only playOnAwake starts a new one.
    SetPlaying(false);
}

void ParticleSystem::SetPlaying(bool value) {
    playing_ = value;
    // Playing an effect that already plays restarts its clock.
    if (value) startTime_ = Time::time();
}
