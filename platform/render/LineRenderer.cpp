/*
 * Enters the line in the current RenderRegistry on enable and removes it on disable.
 */
#include "LineRenderer.h"

#include "RenderRegistry.h"

void LineRenderer::OnEnable() { RenderRegistry::Add(RenderRegistry::current().lines, this); }

void LineRenderer::OnDisable() { RenderRegistry::Remove(RenderRegistry::current().lines, this); }
