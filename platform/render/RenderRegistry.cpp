/*
 * Fetches the registry that belongs to whichever engine is current.
 */
#include "RenderRegistry.h"

#include "platform/core/Engine.h"

RenderRegistry& RenderRegistry::current() { return Engine::current().Service<RenderRegistry>(); }
