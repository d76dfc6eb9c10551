/*
 * Lists the light in the current RenderRegistry while it is enabled.
 */
#include "Light.h"

#include "RenderRegistry.h"

void Light::OnEnable() { RenderRegistry::Add(RenderRegistry::current().lights, this); }

void Light::OnDisable() { RenderRegistry::Remove(RenderRegistry::current().lights, this); }
