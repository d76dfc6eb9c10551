#pragma once
// Clips the drawing and the hits of its object and everything under it to its rect (a scroll list's
// viewport).
#include "platform/core/Component.h"

class RectMask2D : public Component {};
