/*
 * Draws one frame of the registered scene with OpenGL. The constructor builds the shaders, the
 * three shape meshes and the particle and line layouts; Draw then clears, paints the sky where
 * asked, and sorts the visible meshes into an opaque and a transparent list. Opaque meshes go
 * first and fill the depth buffer; transparent meshes, lines and particles follow, blended and
 * tested against that depth without writing it. Pictures are loaded or generated the first time a
 * mesh in view needs them and are kept until the renderer is destroyed. The same GL context has to
 * be current throughout.
 */
#include "GlRenderer.h"

#include "PictureFile.h"
#include "PrimitiveGeometry.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/RenderRegistry.h"
#include "platform/render/RenderSettings.h"

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Transform.h"

#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <cmath>

namespace {

// One repetition of a surface picture per this many world units, so that grain keeps its size on small
// and large shapes alike.
constexpr float kSurfaceTileSize = 6;
// Surface pictures are about 0.8 bright; this brings the material's colour back to its own value.
constexpr float kSurfaceGain = 1.25f;
// The attribute strides in the constructor and the order in which DrawParticles and DrawLines
// append floats must both agree with these two counts.
constexpr size_t kFloatsPerParticle = 8;    // centre, size, colour
constexpr size_t kFloatsPerLineVertex = 7;  // position, colour

// vSurface is the unrotated position scaled to world lengths, so a surface picture sticks to the
// shape as it turns but doesn't stretch when the shape is enlarged.
const char* kMeshVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
uniform mat4 uModel;
uniform mat3 uNormalMatrix;
uniform mat4 uViewProjection;
uniform vec3 uExtent;
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUv;
out vec3 vSurface;
out vec3 vLocalNormal;
void main() {
    vec4 world = uModel * vec4(aPosition, 1.0);
    vWorld = world.xyz;
    vNormal = uNormalMatrix * aNormal;
    vUv = aUv;
    vSurface = aPosition * uExtent;
    vLocalNormal = aNormal;
    gl_Position = uViewProjection * world;
}
)";

const char* kMeshFragment = R"(#version 330 core
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUv;
in vec3 vSurface;
in vec3 vLocalNormal;
uniform vec4 uColor;
uniform vec3 uLightDirection;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform int uHasSurface;
uniform sampler2D uSurface;
uniform vec2 uSurfaceTiling;
uniform int uHasSkin;
uniform sampler2D uSkin;
uniform vec2 uSkinTiling;
uniform vec3 uCameraPosition;
uniform vec3 uFog;
uniform vec3 uFogColor;
out vec4 oColor;
void main() {
    vec3 base = uColor.rgb;
    if (uHasSurface != 0) {
        vec3 n = abs(vLocalNormal);
        vec2 st = n.x > n.y && n.x > n.z ? vSurface.zy : (n.y > n.z ? vSurface.xz : vSurface.xy);
        base *= texture(uSurface, st / SURFACE_TILE * uSurfaceTiling).rgb * SURFACE_GAIN;
    }
    if (uHasSkin != 0) {
        vec4 skin = texture(uSkin, vUv * uSkinTiling);
        base = mix(base, skin.rgb, skin.a);
    }
    vec3 normal = normalize(vNormal);
    float diffuse = max(dot(normal, -uLightDirection), 0.0);
    vec3 ambient = uAmbient * (0.8 + 0.2 * normal.y);
    vec3 lit = base * (ambient + uLightColor * diffuse);
    float fog = 0.0;
    if (uFog.z > 0.5) fog = clamp((length(vWorld - uCameraPosition) - uFog.x) / max(uFog.y - uFog.x, 0.001), 0.0, 1.0);
    oColor = vec4(mix(lit, uFogColor, fog), uColor.a);
}
)";

// The vertices come from gl_VertexID alone: (-1,-1), (3,-1) and (-1,3), one triangle large enough
// to cover the whole screen without a vertex buffer.
const char* kSkyVertex = R"(#version 330 core
out vec2 vNdc;
void main() {
    vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
    vNdc = p;
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

// With a camera, each pixel is taken back to a point on the far plane and the y of its viewing
// direction picks the colour; below the horizon the colour darkens to 0.8, reached at y = -1/3.
// Without a camera the gradient simply runs from the bottom of the screen to the top.
const char* kSkyFragment = R"(#version 330 core
in vec2 vNdc;
uniform mat4 uInverseViewProjection;
uniform vec3 uCameraPosition;
uniform int uHasCamera;
uniform vec3 uTop;
uniform vec3 uHorizon;
out vec4 oColor;
void main() {
    float height;
    if (uHasCamera != 0) {
        vec4 far = uInverseViewProjection * vec4(vNdc, 1.0, 1.0);
        height = normalize(far.xyz / far.w - uCameraPosition).y;
    } else {
        height = vNdc.y * 0.5 + 0.5;
    }
    vec3 colour = height >= 0.0 ? mix(uHorizon, uTop, pow(clamp(height, 0.0, 1.0), 0.6))
                                : uHorizon * mix(1.0, 0.8, clamp(-height * 3.0, 0.0, 1.0));
    oColor = vec4(colour, 1.0);
}
)";

// The corners are at -1 and 1, so halving the size makes it the full width of the quad: size 2
// reaches one unit from the centre along each camera axis.
const char* kParticleVertex = R"(#version 330 core
layout(location = 0) in vec2 aCorner;
layout(location = 1) in vec4 aCentreSize;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProjection;
uniform vec3 uCameraRight;
uniform vec3 uCameraUp;
out vec2 vCorner;
out vec4 vColor;
out vec3 vWorld;
void main() {
    vec3 world = aCentreSize.xyz + (uCameraRight * aCorner.x + uCameraUp * aCorner.y) * (aCentreSize.w * 0.5);
    vCorner = aCorner;
    vColor = aColor;
    vWorld = world;
    gl_Position = uViewProjection * vec4(world, 1.0);
}
)";

// Opacity falls off as (1 - r²)², so halfway out it is 0.5625. Additive particles are multiplied
// by their alpha here, because their blend mode ignores it, and fade to black in fog: adding the
// fog colour would brighten the picture instead of hiding them.
const char* kParticleFragment = R"(#version 330 core
in vec2 vCorner;
in vec4 vColor;
in vec3 vWorld;
uniform int uAdditive;
uniform vec3 uCameraPosition;
uniform vec3 uFog;
uniform vec3 uFogColor;
out vec4 oColor;
void main() {
    float r = length(vCorner);
    if (r >= 1.0) discard;
    float soft = 1.0 - r * r;
    soft *= soft;
    float alpha = vColor.a * soft;
    float fog = 0.0;
    if (uFog.z > 0.5) fog = clamp((length(vWorld - uCameraPosition) - uFog.x) / max(uFog.y - uFog.x, 0.001), 0.0, 1.0);
    if (uAdditive != 0)
        oColor = vec4(vColor.rgb * alpha * (1.0 - fog), 1.0);
    else
        oColor = vec4(mix(vColor.rgb, uFogColor, fog), alpha);
}
)";

// There is no model matrix, as DrawLines already builds its quads in world space.
const char* kLineVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec4 aColor;
uniform mat4 uViewProjection;
out vec4 vColor;
out vec3 vWorld;
void main() {
    vColor = aColor;
    vWorld = aPosition;
    gl_Position = uViewProjection * vec4(aPosition, 1.0);
}
)";

const char* kLineFragment = R"(#version 330 core
in vec4 vColor;
in vec3 vWorld;
uniform vec3 uCameraPosition;
uniform vec3 uFog;
uniform vec3 uFogColor;
out vec4 oColor;
void main() {
    float fog = 0.0;
    if (uFog.z > 0.5) fog = clamp((length(vWorld - uCameraPosition) - uFog.x) / max(uFog.y - uFog.x, 0.001), 0.0, 1.0);
    oColor = vec4(mix(vColor.rgb, uFogColor, fog), vColor.a);
}
)";

// Indexes both kMeshUniformNames and meshUniforms_, so a new uniform must take the same place in
// the enum and in the name table. kMeshUniformCount stays last, as it bounds the constructor's
// lookup loop.
enum MeshUniform {
    kModel,
    kNormalMatrix,
    kViewProjection,
    kExtent,
    kColor,
    kLightDirection,
    kLightColor,
    kAmbient,
    kHasSurface,
    kSurface,
    kSurfaceTiling,
    kHasSkin,
    kSkin,
    kSkinTiling,
    kCameraPosition,
    kFog,
    kFogColor,
    kMeshUniformCount
};
const char* const kMeshUniformNames[] = {
    "uModel",      "uNormalMatrix", "uViewProjection", "uExtent",  "uColor",         "uLightDirection",
    "uLightColor", "uAmbient",      "uHasSurface",     "uSurface", "uSurfaceTiling", "uHasSkin",
    "uSkin",       "uSkinTiling",   "uCameraPosition", "uFog",     "uFogColor"};

// Puts the shared constants into a mesh shader as macros. They go after the first line because
// GLSL wants #version ahead of everything else; only the header's length is used, so the source
// must begin with exactly that line. std::to_string writes 6 as "6.000000", which GLSL reads as a
// float.
std::string WithConstants(const char* source) {
    std::string s = source;
    const std::string header = "#version 330 core\n";
    s.insert(header.size(), "#define SURFACE_TILE " + std::to_string(kSurfaceTileSize) +
                                "\n#define SURFACE_GAIN " + std::to_string(kSurfaceGain) + "\n");
    return s;
}

glm::vec3 Rgb(Color c) { return {c.r, c.g, c.b}; }

// A name from a profile or the content may only pick a file inside its folder.
bool IsPlainFileName(const std::string& name) {
    // Without slashes in the allowed set and without a leading dot, neither "a/b" nor ".." passes.
    // A refused name still gets a picture: Texture generates one instead of looking for a file.
    if (name.empty() || name.size() > 64 || name.front() == '.') return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
               c == '-' || c == '.';
    });
}

// Tests a bounding sphere against planes that point inwards. A centre 3 units outside a plane is
// rejected with radius 2 and kept with radius 4. The distances are in world units only because
// Draw has normalised the planes. Near a corner of the view a sphere may pass although it is out
// of sight, which costs a draw but loses nothing.
bool Visible(const glm::vec4 (&planes)[6], glm::vec3 centre, float radius) {
    for (const glm::vec4& p : planes)
        if (glm::dot(glm::vec3(p), centre) + p.w < -radius) return false;
    return true;
}

// The range is checked before the shift, since shifting a 32-bit value by a negative amount or by
// 32 and more is undefined. A layer outside 0 to 31 is in no mask, so it isn't drawn.
bool InMask(uint32_t mask, const GameObject* go) {
    const int layer = go->layer();
    return layer >= 0 && layer < 32 && ((mask >> layer) & 1u);
}

// Grows a GL array buffer to hold `bytes` (with room to spare) and uploads the data.
void Upload(GLuint buffer, size_t& capacity, const void* data, size_t bytes) {
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    if (bytes > capacity) {
        // Doubling keeps reallocations rare as the data grows: from 1000 bytes, a need of 1200
        // gives 2000, while a need of 5000 gives 5000.
        capacity = std::max(bytes, capacity * 2);
        // This replaces the storage under the same buffer name, so the vertex arrays that refer to
        // the buffer stay valid.
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(capacity), nullptr, GL_STREAM_DRAW);
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), data);
}

}  // namespace

GlRenderer::GlRenderer(std::filesystem::path contentDir) : contentDir_(std::move(contentDir)) {
    meshShader_ = GlShader("mesh", WithConstants(kMeshVertex).c_str(), WithConstants(kMeshFragment).c_str());
    skyShader_ = GlShader("sky", kSkyVertex, kSkyFragment);
    particleShader_ = GlShader("particle", kParticleVertex, kParticleFragment);
    lineShader_ = GlShader("line", kLineVertex, kLineFragment);
    // Looked up once here, as DrawMeshes sets many of these for each mesh; the shader has to be
    // built first.
    for (int i = 0; i < kMeshUniformCount; ++i) meshUniforms_[i] = meshShader_.Uniform(kMeshUniformNames[i]);

    // Each mesh is stored at the index of its shape's enum value, which is how DrawMeshes finds
    // it. A new shape must be added to this list and have room in meshes_.
    for (PrimitiveShape shape : {PrimitiveShape::Box, PrimitiveShape::Cylinder, PrimitiveShape::Sphere}) {
        const MeshGeometry g = BuildPrimitive(shape);
        Mesh& m = meshes_[static_cast<int>(shape)];
        glGenVertexArrays(1, &m.vao);
        glGenBuffers(1, &m.vbo);
        glGenBuffers(1, &m.ebo);
        glBindVertexArray(m.vao);
        glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(g.vertices.size() * sizeof(MeshVertex)),
                     g.vertices.data(), GL_STATIC_DRAW);
        // The vertex array records the index buffer bound while it is bound itself, so this has to
        // come after glBindVertexArray; DrawMeshes then binds only the vertex array.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ebo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(g.indices.size() * sizeof(uint16_t)),
                     g.indices.data(), GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                              reinterpret_cast<void*>(offsetof(MeshVertex, position)));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                              reinterpret_cast<void*>(offsetof(MeshVertex, normal)));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                              reinterpret_cast<void*>(offsetof(MeshVertex, uv)));
        m.indexCount = static_cast<GLsizei>(g.indices.size());
    }

    // The core profile refuses to draw without a vertex array bound, even when the shader reads no
    // attributes, as with the sky.
    glGenVertexArrays(1, &emptyVao_);

    // Particles: one corner quad drawn once per particle, the particle's data per instance.
    const float corners[] = {-1, -1, 1, -1, -1, 1, 1, 1};
    glGenVertexArrays(1, &particleVao_);
    glGenBuffers(1, &quadVbo_);
    glGenBuffers(1, &instanceVbo_);
    glBindVertexArray(particleVao_);
    glBindBuffer(GL_ARRAY_BUFFER, quadVbo_);
    glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 2 * sizeof(float), nullptr);
    // The attribute pointers below record whichever buffer is bound at the call, so the switch
    // from the corners to the instance data must happen here. The buffer has no storage yet;
    // Upload provides it.
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, kFloatsPerParticle * sizeof(float), nullptr);
    // A divisor of 1 advances the attribute once per particle, while the corner above still
    // advances once per vertex.
    glVertexAttribDivisor(1, 1);
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, kFloatsPerParticle * sizeof(float),
                          reinterpret_cast<void*>(4 * sizeof(float)));
    glVertexAttribDivisor(2, 1);

    glGenVertexArrays(1, &lineVao_);
    glGenBuffers(1, &lineVbo_);
    glBindVertexArray(lineVao_);
    glBindBuffer(GL_ARRAY_BUFFER, lineVbo_);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, kFloatsPerLineVertex * sizeof(float), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, kFloatsPerLineVertex * sizeof(float),
                          reinterpret_cast<void*>(3 * sizeof(float)));
    glBindVertexArray(0);
}

// The context that made these objects must still be current. Each texture made by Texture is held
// in one of the two caches, so clearing both covers them.
GlRenderer::~GlRenderer() {
    for (Mesh& m : meshes_) {
        glDeleteVertexArrays(1, &m.vao);
        glDeleteBuffers(1, &m.vbo);
        glDeleteBuffers(1, &m.ebo);
    }
    glDeleteVertexArrays(1, &emptyVao_);
    glDeleteVertexArrays(1, &particleVao_);
    glDeleteBuffers(1, &quadVbo_);
    glDeleteBuffers(1, &instanceVbo_);
    glDeleteVertexArrays(1, &lineVao_);
    glDeleteBuffers(1, &lineVbo_);
    for (auto* cache : {&surfaceTextures_, &skinTextures_})
        for (auto& [name, texture] : *cache) glDeleteTextures(1, &texture);
}

bool GlRenderer::valid() const {
    return meshShader_.valid() && skyShader_.valid() && particleShader_.valid() && lineShader_.valid();
}

// A null camera gives a plain sky and nothing else. The statistics start from zero on each call,
// so they describe the last frame only.
void GlRenderer::Draw(const Camera* camera, int width, int height) {
    stats_ = {};
    glViewport(0, 0, width, height);
    // glClear obeys the depth mask, so with writes left off the old depths would survive the
    // clear.
    glDepthMask(GL_TRUE);
    if (camera && camera->clearFlags == CameraClearFlags::SolidColor) {
        const Color c = camera->backgroundColor;
        glClearColor(c.r, c.g, c.b, 1);
    } else {
        glClearColor(0, 0, 0, 1);
    }
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // Checked after the clear, so a failed shader leaves an empty frame and not the remains of an
    // earlier one.
    if (!valid()) return;

    if (!camera) {
        DrawSky(nullptr, nullptr);
        return;
    }
    View view;
    const Transform* t = camera->transform();
    view.viewProjection = camera->projectionMatrix() * camera->worldToCameraMatrix();
    view.position = t->position().glm();
    view.right = t->right().glm();
    view.up = t->up().glm();
    view.forward = t->forward().glm();
    view.mask = camera->cullingMask;
    // The planes of the view volume from the rows of the matrix, pointing inwards.
    const glm::mat4 m = glm::transpose(view.viewProjection);
    // A point is in view when -w <= x, y, z <= w in clip space. With rows of the matrix, x + w >=
    // 0 becomes rows[3] + rows[0] and w - x >= 0 becomes rows[3] - rows[0], and likewise for y and
    // z. GLM stores columns, hence the transpose above.
    const glm::vec4 rows[] = {m[0], m[1], m[2], m[3]};
    for (int i = 0; i < 3; ++i) {
        view.planes[2 * i] = rows[3] + rows[i];
        view.planes[2 * i + 1] = rows[3] - rows[i];
    }
    // Scaled by the length of the normal so that a plane's dot product is a distance in world
    // units, which Visible compares with a radius.
    for (glm::vec4& p : view.planes) p /= glm::length(glm::vec3(p));

    // The sky has no depth of its own, so it goes first and everything else paints over it.
    // DrawSky switches the depth test off, which is why the test is enabled only afterwards.
    if (camera->clearFlags == CameraClearFlags::Skybox) DrawSky(camera, &view);
    CollectMeshes(view);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    // The left-handed projection mirrors the picture, so triangles wound outwards arrive clockwise.
    glFrontFace(GL_CW);
    glDisable(GL_BLEND);
    DrawMeshes(view, opaque_, false);

    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Transparent things are still hidden by opaque ones but leave no depth behind, or a near pane
    // drawn first would blot out whatever is blended behind it later.
    glDepthMask(GL_FALSE);
    DrawMeshes(view, transparent_, true);
    // Line and particle quads are flat, so they are drawn whichever way they are wound.
    glDisable(GL_CULL_FACE);
    DrawLines(view);
    DrawParticles(view);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glBindVertexArray(0);
}

// The camera and the view go together: both are null or both are given, because the shader reads
// the matrix only when uHasCamera is set.
void GlRenderer::DrawSky(const Camera* camera, const View* view) {
    const RenderSettings& settings = RenderSettings::current();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glDepthMask(GL_FALSE);
    skyShader_.Use();
    glUniform1i(skyShader_.Uniform("uHasCamera"), camera ? 1 : 0);
    if (view) {
        const glm::mat4 inverse = glm::inverse(view->viewProjection);
        glUniformMatrix4fv(skyShader_.Uniform("uInverseViewProjection"), 1, GL_FALSE,
                           glm::value_ptr(inverse));
        glUniform3fv(skyShader_.Uniform("uCameraPosition"), 1, glm::value_ptr(view->position));
    }
    glUniform3fv(skyShader_.Uniform("uTop"), 1, glm::value_ptr(Rgb(settings.skyTop)));
    glUniform3fv(skyShader_.Uniform("uHorizon"), 1, glm::value_ptr(Rgb(settings.skyHorizon)));
    glBindVertexArray(emptyVao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    // Depth writes must be back on before the opaque meshes are drawn.
    glDepthMask(GL_TRUE);
}

// Refills both lists for this view. Meshes outside the camera's mask or its view volume count as
// culled; those scaled flat are dropped without being counted.
void GlRenderer::CollectMeshes(const View& view) {
    opaque_.clear();
    transparent_.clear();
    for (const MeshRenderer* r : RenderRegistry::current().meshes) {
        const GameObject* go = r->gameObject();
        if (!InMask(view.mask, go)) {
            ++stats_.culled;
            continue;
        }
        const glm::mat4 model =
            go->transform().localToWorldMatrix() * glm::scale(glm::mat4(1), r->size.glm());
        // The length of each matrix column is the world length of the shape's box along that axis,
        // with the parents' scale included. It serves both the culling radius and the tiling of
        // the surface picture.
        const glm::vec3 extent(glm::length(glm::vec3(model[0])), glm::length(glm::vec3(model[1])),
                               glm::length(glm::vec3(model[2])));
        const glm::vec3 centre(model[3]);
        // Half the box's diagonal holds a cylinder or a sphere of the same size too.
        if (!Visible(view.planes, centre, 0.5f * glm::length(extent))) {
            ++stats_.culled;
            continue;
        }
        // A shape scaled flat to nothing has no normals and nothing to show.
        if (std::abs(glm::determinant(glm::mat3(model))) < 1e-12f) continue;
        const Material& mat = r->material;
        // The inverse transpose keeps normals perpendicular to their faces under uneven scale. The
        // last value is the distance along the camera's forward axis, not the straight distance to
        // the eye.
        DrawItem item{r, model, glm::inverseTranspose(glm::mat3(model)),       extent,
                      0, 0,     glm::dot(centre - view.position, view.forward)};
        // A slot that is absent or has an empty name leaves the texture 0, which DrawMeshes takes
        // as "no picture". This may load or generate a picture, which is why it comes after the
        // culling.
        if (auto it = mat.textures.find(std::string_view("_MainTex")); it != mat.textures.end())
            item.mainTexture = Texture(it->second.texture, false);
        if (auto it = mat.textures.find(Material::kSkinSlot); it != mat.textures.end())
            item.skinTexture = Texture(it->second.texture, true);
        (mat.color.a < 0.999f ? transparent_ : opaque_).push_back(item);
    }
    // Fewer state changes: by shape, then pictures.
    std::sort(opaque_.begin(), opaque_.end(), [](const DrawItem& a, const DrawItem& b) {
        if (a.renderer->shape != b.renderer->shape) return a.renderer->shape < b.renderer->shape;
        if (a.mainTexture != b.mainTexture) return a.mainTexture < b.mainTexture;
        return a.skinTexture < b.skinTexture;
    });
    // Farthest first, because blending mixes each surface with what is already on the screen.
    std::sort(transparent_.begin(), transparent_.end(),
              [](const DrawItem& a, const DrawItem& b) { return a.depth > b.depth; });
}

// The shader must be in use already, as glUniform writes to the current program. The third
// component of uFog is the on/off switch, tested against 0.5.
void GlRenderer::SetFogUniforms(const GlShader& shader, const View& view) const {
    const RenderSettings& s = RenderSettings::current();
    glUniform3fv(shader.Uniform("uCameraPosition"), 1, glm::value_ptr(view.position));
    glUniform3f(shader.Uniform("uFog"), s.fogStartDistance, s.fogEndDistance, s.fog ? 1.0f : 0.0f);
    glUniform3fv(shader.Uniform("uFogColor"), 1, glm::value_ptr(Rgb(s.fogColor)));
}

// Serves both passes and keeps the order of the list it is given; the blending and depth state are
// the caller's to set.
void GlRenderer::DrawMeshes(const View& view, std::vector<DrawItem>& items, bool transparent) {
    if (items.empty()) return;
    const GLint* u = meshUniforms_;
    meshShader_.Use();
    glUniformMatrix4fv(u[kViewProjection], 1, GL_FALSE, glm::value_ptr(view.viewProjection));

    const RenderSettings& settings = RenderSettings::current();
    const auto& lights = RenderRegistry::current().lights;
    // The light used when none is registered. Otherwise only the first registered light counts.
    // The direction is the way the light travels, so the shader negates it.
    glm::vec3 direction = glm::normalize(glm::vec3(-0.35f, -0.8f, 0.45f));
    glm::vec3 colour(1, 0.96f, 0.88f);
    if (!lights.empty()) {
        const Light* light = lights.front();
        direction = light->transform()->forward().glm();
        colour = Rgb(light->color) * light->intensity;
    }
    glUniform3fv(u[kLightDirection], 1, glm::value_ptr(direction));
    glUniform3fv(u[kLightColor], 1, glm::value_ptr(colour));
    glUniform3fv(u[kAmbient], 1, glm::value_ptr(Rgb(settings.ambientLight)));
    glUniform3fv(u[kCameraPosition], 1, glm::value_ptr(view.position));
    glUniform3f(u[kFog], settings.fogStartDistance, settings.fogEndDistance, settings.fog ? 1.0f : 0.0f);
    glUniform3fv(u[kFogColor], 1, glm::value_ptr(Rgb(settings.fogColor)));
    // Samplers take texture unit numbers, not texture names: 0 and 1 match the glActiveTexture
    // calls below.
    glUniform1i(u[kSurface], 0);
    glUniform1i(u[kSkin], 1);

    // No shape has the value -1, so the first item binds its vertex array; after that it changes
    // only when the shape does.
    int shape = -1;
    for (const DrawItem& item : items) {
        const MeshRenderer& r = *item.renderer;
        const int s = static_cast<int>(r.shape);
        if (s != shape) {
            shape = s;
            glBindVertexArray(meshes_[s].vao);
        }
        glUniformMatrix4fv(u[kModel], 1, GL_FALSE, glm::value_ptr(item.model));
        glUniformMatrix3fv(u[kNormalMatrix], 1, GL_FALSE, glm::value_ptr(item.normalMatrix));
        glUniform3fv(u[kExtent], 1, glm::value_ptr(item.extent));
        const Color c = r.material.color;
        // Materials with alpha from 0.999 up are in the opaque list and get exactly 1.
        glUniform4f(u[kColor], c.r, c.g, c.b, transparent ? c.a : 1.0f);
        glUniform1i(u[kHasSurface], item.mainTexture ? 1 : 0);
        if (item.mainTexture) {
            // The lookup needs no check for a missing slot: the texture is nonzero only if
            // CollectMeshes found the slot earlier in the same Draw.
            const Vector2 tiling = r.material.textures.find(std::string_view("_MainTex"))->second.tiling;
            glActiveTexture(GL_TEXTURE0);
            glBindTexture(GL_TEXTURE_2D, item.mainTexture);
            glUniform2f(u[kSurfaceTiling], tiling.x, tiling.y);
        }
        glUniform1i(u[kHasSkin], item.skinTexture ? 1 : 0);
        if (item.skinTexture) {
            const Vector2 tiling = r.material.textures.find(Material::kSkinSlot)->second.tiling;
            glActiveTexture(GL_TEXTURE1);
            glBindTexture(GL_TEXTURE_2D, item.skinTexture);
            glUniform2f(u[kSkinTiling], tiling.x, tiling.y);
        }
        // The index type must stay in step with the uint16_t indices uploaded in the constructor.
        glDrawElements(GL_TRIANGLES, meshes_[s].indexCount, GL_UNSIGNED_SHORT, nullptr);
        ++stats_.meshes;
    }
    // Leaves unit 0 active, so that a later Texture call binds its new picture there.
    glActiveTexture(GL_TEXTURE0);
}

// Turns every visible segment into a camera-facing quad on the CPU and draws them all in one call.
// The segments keep the registry's order and aren't sorted by depth.
void GlRenderer::DrawLines(const View& view) {
    lineData_.clear();
    for (const LineRenderer* line : RenderRegistry::current().lines) {
        if (!InMask(view.mask, line->gameObject()) || line->positions.size() < 2 || line->width <= 0)
            continue;
        const Color c = line->color;
        for (size_t i = 0; i + 1 < line->positions.size(); ++i) {
            const glm::vec3 a = line->positions[i].glm(), b = line->positions[i + 1].glm();
            const glm::vec3 along = b - a;
            // Perpendicular to both the segment and the line from its middle to the eye, so the
            // quad shows its full width to the camera.
            glm::vec3 side = glm::cross(along, view.position - (a + b) * 0.5f);
            const float length = glm::length(side);
            if (length < 1e-6f) continue;  // seen end-on
            // Brings the side vector to half the line's width: for width 0.2 and length 4 the
            // factor is 0.025, giving 0.1 on each side.
            side *= line->width * 0.5f / length;
            const glm::vec3 quad[6] = {a - side, a + side, b + side, a - side, b + side, b - side};
            for (const glm::vec3& p : quad)
                lineData_.insert(lineData_.end(), {p.x, p.y, p.z, c.r, c.g, c.b, c.a});
            ++stats_.lineSegments;
        }
    }
    if (lineData_.empty()) return;
    lineShader_.Use();
    glUniformMatrix4fv(lineShader_.Uniform("uViewProjection"), 1, GL_FALSE,
                       glm::value_ptr(view.viewProjection));
    SetFogUniforms(lineShader_, view);
    glBindVertexArray(lineVao_);
    Upload(lineVbo_, lineCapacity_, lineData_.data(), lineData_.size() * sizeof(float));
    // Each segment adds 6 vertices of 7 floats, so 42 floats make 6 vertices.
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(lineData_.size() / kFloatsPerLineVertex));
}

// Emits the particles of all playing systems afresh for the current time, into one list per blend
// mode, and draws each list with a single instanced call.
void GlRenderer::DrawParticles(const View& view) {
    alphaParticles_.clear();
    additiveParticles_.clear();
    for (const ParticleSystem* ps : RenderRegistry::current().particles) {
        const GameObject* go = ps->gameObject();
        if (!ps->isPlaying() || !InMask(view.mask, go)) continue;
        if (!IsKnownEffect(ps->effect))
            Debug::LogWarningOnce(
                fmt::format("Particle effect \"{}\" is unknown; drawn as a puff", ps->effect));
        EffectInstance e;
        e.kind = ps->effect;
        e.position = go->transform().position();
        e.rotation = go->transform().rotation();
        // An effect on an object that also has a mesh gets half the mesh's world size as its area;
        // otherwise the area keeps its default.
        if (const MeshRenderer* surface = go->GetComponent<MeshRenderer>())
            e.area = Vector3::Scale(surface->size, go->transform().lossyScale()) * 0.5f;
        e.color = ps->color;
        e.time = ps->time();
        e.duration = ps->duration;
        e.loop = ps->loop;
        e.seed = ps->GetInstanceID();
        EmitParticles(e, IsAdditiveEffect(ps->effect) ? additiveParticles_ : alphaParticles_);
    }
    if (alphaParticles_.empty() && additiveParticles_.empty()) return;

    const glm::vec3 eye = view.position;
    // Alpha particles of all systems are sorted together, farthest first, so overlapping effects
    // blend correctly. Squared distances give the same order without a root. Additive ones need no
    // sorting, since a sum doesn't depend on its order.
    std::sort(alphaParticles_.begin(), alphaParticles_.end(), [eye](const Particle& a, const Particle& b) {
        const glm::vec3 da = a.position.glm() - eye, db = b.position.glm() - eye;
        return glm::dot(da, da) > glm::dot(db, db);
    });
    particleShader_.Use();
    glUniformMatrix4fv(particleShader_.Uniform("uViewProjection"), 1, GL_FALSE,
                       glm::value_ptr(view.viewProjection));
    glUniform3fv(particleShader_.Uniform("uCameraRight"), 1, glm::value_ptr(view.right));
    glUniform3fv(particleShader_.Uniform("uCameraUp"), 1, glm::value_ptr(view.up));
    SetFogUniforms(particleShader_, view);
    glBindVertexArray(particleVao_);
    const GLint additive = particleShader_.Uniform("uAdditive");
    for (const auto* list : {&alphaParticles_, &additiveParticles_}) {
        if (list->empty()) continue;
        instanceData_.clear();
        for (const Particle& p : *list)
            instanceData_.insert(instanceData_.end(), {p.position.x, p.position.y, p.position.z, p.size,
                                                       p.color.r, p.color.g, p.color.b, p.color.a});
        // Both lists share one buffer. GL carries out commands in order, so the first draw still
        // sees its own data.
        Upload(instanceVbo_, instanceCapacity_, instanceData_.data(), instanceData_.size() * sizeof(float));
        const bool add = list == &additiveParticles_;
        glUniform1i(additive, add ? 1 : 0);
        if (add)
            glBlendFunc(GL_ONE, GL_ONE);
        else
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, static_cast<GLsizei>(list->size()));
        stats_.particles += static_cast<int>(list->size());
    }
    // Back to ordinary alpha blending, as the additive list changes the blend function.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

// Returns the GL texture for a name, making it on first use: from a PNG in the content folder if
// there is one, else from the generated patterns. An empty name gives 0.
GLuint GlRenderer::Texture(const std::string& name, bool skin) {
    if (name.empty()) return 0;
    // Kept apart because the same name stands for different pictures as a surface and as a skin.
    auto& cache = skin ? skinTextures_ : surfaceTextures_;
    // A cached picture is never reloaded, so a file changed later has no effect on this renderer.
    if (auto it = cache.find(name); it != cache.end()) return it->second;

    Picture picture;
    if (!contentDir_.empty() && IsPlainFileName(name))
        picture = LoadPicture(contentDir_ / (skin ? "skins" : "textures") / (name + ".png"));
    // Covers an empty content folder, a refused name and a file that gave no picture.
    if (picture.empty()) picture = skin ? Pictures::Skin(name) : Pictures::Surface(name);

    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // The first row of the data lands at v = 0, so the top of the picture is there.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, picture.width, picture.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 picture.rgba.data());
    // The minifying filter below reads mipmaps; without them the texture would be incomplete and
    // not sample properly.
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    cache.emplace(name, texture);
    return texture;
}
