#pragma once
// Vertices of the primitive shapes at unit size: a box 1 x 1 x 1, a cylinder of diameter 1 and height 1
// standing along Y, a sphere of diameter 1, all centred on the origin. Triangles wind so that the cross
// product of their edges (b - a) x (c - a) points out of the shape. Built once; the renderer scales them
// by each MeshRenderer's size.
#include "platform/render/MeshRenderer.h"

#include <cstdint>
#include <vector>

struct MeshVertex {
    float position[3];
    float normal[3];
    float uv[2];
};

struct MeshGeometry {
    std::vector<MeshVertex> vertices;
    std::vector<uint16_t> indices;  // triangles
};

MeshGeometry BuildPrimitive(PrimitiveShape shape);
