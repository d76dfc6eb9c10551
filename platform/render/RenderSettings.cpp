/*
 * Looks up the scene's look settings on the current engine.
 */
#include "RenderSettings.h"

#include "platform/core/Engine.h"

RenderSettings& RenderSettings::current() { return Engine::current().Service<RenderSettings>(); }
