/*
 * Builds the unit box, cylinder and sphere as indexed triangle lists. BuildPrimitive picks the
 * builder for a shape; each builder starts from an empty MeshGeometry, appends vertices through
 * AddVertex and joins them by index through AddTriangle. The vertices must be in place before the
 * triangles that use them, because AddTriangle reads their positions and normals to settle the
 * winding.
 */
#include "PrimitiveGeometry.h"

#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>
#include <glm/vec3.hpp>

#include <cmath>

namespace {

constexpr int kSegments = 32;  // around a cylinder or a sphere
constexpr int kStacks = 16;    // from pole to pole of a sphere

glm::vec3 Position(const MeshVertex& v) { return {v.position[0], v.position[1], v.position[2]}; }
glm::vec3 Normal(const MeshVertex& v) { return {v.normal[0], v.normal[1], v.normal[2]}; }

uint16_t AddVertex(MeshGeometry& g, glm::vec3 p, glm::vec3 n, float u, float v) {
    g.vertices.push_back({{p.x, p.y, p.z}, {n.x, n.y, n.z}, {u, v}});
    // Indices are 16 bits wide, so a mesh must stay within 65536 vertices. The largest here, the
    // sphere, has 17 rings of 33, which makes 561.
    return static_cast<uint16_t>(g.vertices.size() - 1);
}

// Winds the triangle outwards by its vertices' normals, whatever order it was given in.
void AddTriangle(MeshGeometry& g, uint16_t a, uint16_t b, uint16_t c) {
    const glm::vec3 pa = Position(g.vertices[a]);
    const glm::vec3 face = glm::cross(Position(g.vertices[b]) - pa, Position(g.vertices[c]) - pa);
    const glm::vec3 outward = Normal(g.vertices[a]) + Normal(g.vertices[b]) + Normal(g.vertices[c]);
    // A negative dot product means the face points inwards, and swapping two corners turns it
    // round. Only the sign counts, so the summed normals need no normalising.
    if (glm::dot(face, outward) < 0) std::swap(b, c);
    g.indices.insert(g.indices.end(), {a, b, c});
}

MeshGeometry Box() {
    MeshGeometry g;
    const glm::vec3 normals[] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    // Each face gets four corners of its own, 24 in all, because the three faces that meet at a
    // corner need different normals there.
    for (glm::vec3 n : normals) {
        // Side faces keep the picture upright; the top and bottom run it along Z.
        const glm::vec3 v = std::abs(n.y) > 0.5f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
        // Seen from outside a side face, u runs to the right: for n = +Z and v = +Y it is +X.
        const glm::vec3 u = glm::cross(v, n);
        const glm::vec3 c = n * 0.5f;
        const uint16_t i0 = AddVertex(g, c - u * 0.5f - v * 0.5f, n, 0, 0);
        const uint16_t i1 = AddVertex(g, c + u * 0.5f - v * 0.5f, n, 1, 0);
        const uint16_t i2 = AddVertex(g, c + u * 0.5f + v * 0.5f, n, 1, 1);
        const uint16_t i3 = AddVertex(g, c - u * 0.5f + v * 0.5f, n, 0, 1);
        AddTriangle(g, i0, i1, i2);
        AddTriangle(g, i0, i2, i3);
    }
    return g;
}

MeshGeometry Cylinder() {
    MeshGeometry g;
    // Runs to kSegments inclusive: the last column repeats the first one's position with u = 1
    // instead of 0. Sharing the first column would squeeze the whole picture backwards into the
    // last segment.
    for (int i = 0; i <= kSegments; ++i) {
        const float a = glm::two_pi<float>() * static_cast<float>(i) / kSegments;
        const glm::vec3 n(std::cos(a), 0, std::sin(a));
        const float u = static_cast<float>(i) / kSegments;
        AddVertex(g, n * 0.5f + glm::vec3(0, -0.5f, 0), n, u, 0);
        AddVertex(g, n * 0.5f + glm::vec3(0, 0.5f, 0), n, u, 1);
    }
    for (uint16_t i = 0; i < kSegments; ++i) {
        // Each column stored its bottom vertex, then its top one, so segment 3 joins vertices 6
        // and 7 to 8 and 9.
        const auto b0 = static_cast<uint16_t>(2 * i), t0 = static_cast<uint16_t>(b0 + 1);
        const auto b1 = static_cast<uint16_t>(b0 + 2), t1 = static_cast<uint16_t>(b0 + 3);
        AddTriangle(g, b0, b1, t1);
        AddTriangle(g, b0, t1, t0);
    }
    for (float side : {-1.0f, 1.0f}) {
        const glm::vec3 n(0, side, 0);
        // The caps can't share the side's rim vertices, whose normals point sideways.
        const uint16_t centre = AddVertex(g, n * 0.5f, n, 0.5f, 0.5f);
        const auto first = static_cast<uint16_t>(g.vertices.size());
        for (int i = 0; i <= kSegments; ++i) {
            const float a = glm::two_pi<float>() * static_cast<float>(i) / kSegments;
            const float x = std::cos(a) * 0.5f, z = std::sin(a) * 0.5f;
            AddVertex(g, {x, side * 0.5f, z}, n, x + 0.5f, z + 0.5f);
        }
        for (uint16_t i = 0; i < kSegments; ++i)
            AddTriangle(g, centre, static_cast<uint16_t>(first + i), static_cast<uint16_t>(first + i + 1));
    }
    return g;
}

MeshGeometry Sphere() {
    MeshGeometry g;
    for (int j = 0; j <= kStacks; ++j) {
        const float polar = glm::pi<float>() * static_cast<float>(j) / kStacks;
        for (int i = 0; i <= kSegments; ++i) {
            const float a = glm::two_pi<float>() * static_cast<float>(i) / kSegments;
            // Ring 0 is the bottom pole (y = -1), so the texture's v grows upwards as on the other
            // shapes.
            const glm::vec3 n(std::sin(polar) * std::cos(a), -std::cos(polar), std::sin(polar) * std::sin(a));
            AddVertex(g, n * 0.5f, n, static_cast<float>(i) / kSegments, static_cast<float>(j) / kStacks);
        }
    }
    const int row = kSegments + 1;
    for (int j = 0; j < kStacks; ++j) {
        for (int i = 0; i < kSegments; ++i) {
            // a and b lie on ring j, c and d above them on ring j + 1. For j = 1, i = 2 they are
            // 35, 36, 68 and 69.
            const auto a = static_cast<uint16_t>(j * row + i), b = static_cast<uint16_t>(a + 1);
            const auto c = static_cast<uint16_t>(a + row), d = static_cast<uint16_t>(c + 1);
            // The rings at the poles collapse to a point: one triangle per quad there.
            if (j != 0) AddTriangle(g, a, b, d);
            if (j != kStacks - 1) AddTriangle(g, a, d, c);
        }
    }
    return g;
}

}  // namespace

MeshGeometry BuildPrimitive(PrimitiveShape shape) {
    switch (shape) {
        case PrimitiveShape::Box:
            return Box();
        case PrimitiveShape::Cylinder:
            return Cylinder();
        case PrimitiveShape::Sphere:
            return Sphere();
    }
    // Reached only by a value that is none of the cases above; it is drawn as a box.
    return Box();
}
