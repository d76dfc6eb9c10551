/*
 * Keeps the request count in the current engine's service; reading the count gives 0 when that
 * engine has no such service.
 */
#include "Vibration.h"

#include "platform/core/Engine.h"
#include "platform/core/Log.h"

Vibration::Vibration(Engine&) {}

void Vibration::Vibrate() {
    Vibration& v = Engine::current().Service<Vibration>();
    ++v.requests_;
    Debug::LogDebug("Vibration: request {}", v.requests_);
}

int Vibration::RequestCount() {
    const Vibration* v = Engine::current().FindService<Vibration>();
    return v ? v->requests_ : 0;
}
