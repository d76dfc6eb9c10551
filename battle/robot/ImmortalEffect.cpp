/*
 * Blinks a robot by switching its collected renderers and effect objects together. Awake gathers
 * them, Blink flips the shared shown_ state through Show, and both switching off and deactivation
 * end with everything shown.
 */
#include "ImmortalEffect.h"

#include "platform/core/GameObject.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleSystem.h"

#include <algorithm>

namespace GamePlay {

void ImmortalEffect::Awake() {
    meshRenderers = gameObject()->GetComponentsInChildren<MeshRenderer>(true);
    particleObjects.clear();
    for (ParticleSystem* effect : gameObject()->GetComponentsInChildren<ParticleSystem>(true)) {
        GameObject* object = effect->gameObject();
        if (!object->activeInHierarchy()) continue;
        // An object with two particle systems on it would otherwise be listed twice.
        if (std::find(particleObjects.begin(), particleObjects.end(), object) == particleObjects.end())
            particleObjects.push_back(object);
    }
}

void ImmortalEffect::EnableImmortalEffect(bool value) {
    // Stopped in both cases, or a second enable would leave two routines toggling against each
    // other.
    StopCoroutine(blink_);
    // A routine needs an active object; a request on an inactive one leaves everything shown.
    if (value && isActiveAndEnabled()) {
        blink_ = StartCoroutine(Blink());
    } else {
        Show(true);
    }
}

// The robot's routines stop when it is deactivated (its death); it must not stay hidden.
void ImmortalEffect::OnDisable() { Show(true); }

Routine ImmortalEffect::Blink() {
    Show(false);
    while (true) {
        co_await WaitForSeconds{kBlinkPeriod};
        Show(!shown_);
    }
}

void ImmortalEffect::Show(bool value) {
    shown_ = value;
    for (MeshRenderer* mesh : meshRenderers)
        if (mesh) mesh->SetEnabled(value);
    for (GameObject* object : particleObjects)
        if (object) object->SetActive(value);
}

}  // namespace GamePlay
