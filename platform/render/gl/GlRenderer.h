#pragma once
// The OpenGL 3.3 side of the scene: the primitive meshes lit by one directional light with ambient and
// distance fog, surface and skin textures, line tracers, billboard particles and the sky. It lives on
// the window's GL context; RenderSystem owns it. Buffers are kept between frames, so a frame allocates
// nothing once the scene's counts have been seen.
#include "GlShader.h"
#include "ParticleEffects.h"

#include <glm/mat3x3.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include <filesystem>
#include <string>
#include <unordered_map>
#include <vector>

class Camera;
class MeshRenderer;

class GlRenderer {
public:
    // Looks for skin pictures in <contentDir>/skins/<name>.png and surface pictures in
    // <contentDir>/textures/<name>.png; without a file (or a content directory) the picture is made.
    explicit GlRenderer(std::filesystem::path contentDir);
    ~GlRenderer();
    GlRenderer(const GlRenderer&) = delete;
    GlRenderer& operator=(const GlRenderer&) = delete;

    // False when a shader did not build (the log says which).
    bool valid() const;

    // Draws the loaded scenes through `camera` (only the sky when null) into the bound framebuffer of
    // `width` x `height` pixels.
    void Draw(const Camera* camera, int width, int height);

    struct Stats {
        int meshes = 0;  // drawn
        int culled = 0;  // outside the view or masked out
        int particles = 0;
        int lineSegments = 0;
    };
    const Stats& stats() const { return stats_; }

private:
    struct Mesh {
        GLuint vao = 0, vbo = 0, ebo = 0;
        GLsizei indexCount = 0;
    };
    struct DrawItem {
        const MeshRenderer* renderer;
        glm::mat4 model;
        glm::mat3 normalMatrix;
        glm::vec3 extent;  // world size along each local axis
        GLuint mainTexture, skinTexture;
        float depth;  // along the camera's forward, for sorting
    };
    struct View {
        glm::mat4 viewProjection;
        glm::vec3 position, right, up, forward;
        glm::vec4 planes[6];
        uint32_t mask;
    };

    void DrawSky(const Camera* camera, const View* view);
    void CollectMeshes(const View& view);
    void DrawMeshes(const View& view, std::vector<DrawItem>& items, bool transparent);
    void DrawLines(const View& view);
    void DrawParticles(const View& view);
    GLuint Texture(const std::string& name, bool skin);
    void SetFogUniforms(const GlShader& shader, const View& view) const;

    std::filesystem::path contentDir_;
    GlShader meshShader_, skyShader_, particleShader_, lineShader_;
    // Uniform locations of the mesh shader, looked up once; indices are named in the source file.
    GLint meshUniforms_[20] = {};
    Mesh meshes_[3];
    GLuint emptyVao_ = 0;
    GLuint particleVao_ = 0, quadVbo_ = 0, instanceVbo_ = 0;
    GLuint lineVao_ = 0, lineVbo_ = 0;
    size_t instanceCapacity_ = 0, lineCapacity_ = 0;  // bytes allocated in the GL buffers
    std::unordered_map<std::string, GLuint> surfaceTextures_, skinTextures_;

    std::vector<DrawItem> opaque_, transparent_;
    std::vector<Particle> alphaParticles_, additiveParticles_;
    std::vector<float> instanceData_, lineData_;
    Stats stats_;
};
