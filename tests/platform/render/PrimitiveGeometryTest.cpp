/*
 * Checks two sources of render data that need no window: unit meshes built for a PrimitiveShape,
 * and pictures generated from a seed or a name. Meshes are tested by their geometry, through
 * bounds, normal lengths and winding, not against stored vertices. Pictures are tested for
 * repeatability, for mean brightness and for which recipe a name selects.
 */
#include "platform/render/gl/PictureFile.h"
#include "platform/render/gl/PrimitiveGeometry.h"

#include <glm/geometric.hpp>
#include <glm/vec3.hpp>

#include <gtest/gtest.h>

#include <cmath>

namespace {

glm::vec3 At(const MeshGeometry& g, uint16_t i) {
    const auto& p = g.vertices[i].position;
    return {p[0], p[1], p[2]};
}

TEST(PrimitiveGeometryTest, ShapesAreUnitSizedCentredAndWoundOutwards) {
    for (PrimitiveShape shape : {PrimitiveShape::Box, PrimitiveShape::Cylinder, PrimitiveShape::Sphere}) {
        SCOPED_TRACE(std::string(PrimitiveShapeName(shape)));
        const MeshGeometry g = BuildPrimitive(shape);
        ASSERT_FALSE(g.indices.empty());
        ASSERT_EQ(g.indices.size() % 3, 0u);
        // The bounds start inverted, so the first vertex replaces both of them.
        glm::vec3 lo(1e9f), hi(-1e9f);
        for (const MeshVertex& v : g.vertices) {
            const glm::vec3 p(v.position[0], v.position[1], v.position[2]);
            lo = glm::min(lo, p);
            hi = glm::max(hi, p);
            EXPECT_NEAR(glm::length(glm::vec3(v.normal[0], v.normal[1], v.normal[2])), 1, 1e-4f);
        }
        for (int axis = 0; axis < 3; ++axis) {
            EXPECT_NEAR(lo[axis], -0.5f, 1e-4f);
            EXPECT_NEAR(hi[axis], 0.5f, 1e-4f);
        }
        // Every shape is convex about the origin: each face's winding normal points away from it.
        for (size_t i = 0; i < g.indices.size(); i += 3) {
            const glm::vec3 a = At(g, g.indices[i]), b = At(g, g.indices[i + 1]), c = At(g, g.indices[i + 2]);
            const glm::vec3 face = glm::cross(b - a, c - a);
            // With corners a, b, c counter-clockwise as seen from outside, the cross product
            // points outwards and its dot product with the triangle's centre is positive; swapping
            // two indices flips the sign. A zero length means the corners coincide or lie on one
            // line, and then there is no direction to test.
            ASSERT_GT(glm::length(face), 0) << "triangle " << i / 3 << " is degenerate";
            ASSERT_GT(glm::dot(face, (a + b + c) / 3.0f), 0) << "triangle " << i / 3 << " faces inwards";
        }
    }
}

// Averages the three colour channels on a scale of 0 to 1 and leaves alpha out: a pixel of 204,
// 204, 204 gives 612 / 765 = 0.8. An empty picture would give 0 / 0, so callers rule that out
// first.
double MeanBrightness(const Picture& p) {
    double sum = 0;
    for (size_t i = 0; i < p.rgba.size(); i += 4)
        sum += (p.rgba[i] + p.rgba[i + 1] + p.rgba[i + 2]) / (3 * 255.0);
    return sum / static_cast<double>(p.rgba.size() / 4);
}

TEST(PicturesTest, MadePicturesAreRepeatableByNameAndSurfacesAreNearGrey) {
    const Picture a = Pictures::Skin("Skin_1");
    EXPECT_EQ(a.width, 256);
    EXPECT_EQ(a.rgba.size(), 256u * 256u * 4u);
    EXPECT_EQ(a.rgba, Pictures::Skin("Skin_1").rgba);
    EXPECT_NE(a.rgba, Pictures::Skin("Skin_2").rgba);

    const uint64_t seed = 12345;
    for (const Picture& p :
         {Pictures::Planks(seed), Pictures::Bark(seed), Pictures::Courses(seed, 4, 8, 0.5f, 0.03f),
          Pictures::Windows(seed), Pictures::Turf(seed), Pictures::Mottled(seed, 16),
          Pictures::Surface("t_unregistered")}) {
        ASSERT_FALSE(p.empty());
        EXPECT_NEAR(MeanBrightness(p), 0.8, 0.15);
    }
    // A file that cannot be read is reported through an empty picture, not an exception.
    EXPECT_TRUE(LoadPicture("/nonexistent/skin.png").empty());
}

// A surface name picks its recipe; a skin, the first registered word its name contains, in any case.
TEST(PicturesTest, RecipesArePickedBySurfaceNameAndBySkinWord) {
    Pictures::RegisterSurface("t_slabs",
                              [](uint64_t seed) { return Pictures::Courses(seed, 2, 2, 0, 0.05f); });
    EXPECT_NE(Pictures::Surface("t_slabs").rgba, Pictures::Surface("t_other").rgba);
    // Static storage lets the lambdas count without capturing, so they hold no reference to a
    // local of this test.
    static int checks = 0, dots = 0;
    Pictures::RegisterSkin("t_chk", [](uint64_t seed) {
        ++checks;
        return Pictures::Checker(seed);
    });
    Pictures::RegisterSkin("t_dot", [](uint64_t seed) {
        ++dots;
        return Pictures::Camouflage(seed);
    });
    // Red_T_DOT matches t_dot despite its case, so dots becomes 1. The next name contains both
    // words, and t_chk wins by its earlier registration although it stands later in the name, so
    // checks becomes 1.
    Pictures::Skin("Red_T_DOT");
    Pictures::Skin("t_dot_t_chk");
    EXPECT_EQ(checks, 1) << "the word registered first wins";
    EXPECT_EQ(dots, 1);
    Pictures::Skin("plain");
    EXPECT_EQ(checks + dots, 2) << "a name without a word gets a pattern by its hash";
}

}  // namespace
