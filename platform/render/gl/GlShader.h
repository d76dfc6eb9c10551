#pragma once
// OpenGL 3.3 core entry points (Mesa's libGL exports them) and a small shader program wrapper.
#include <GL/glcorearb.h>

#include <string_view>

class GlShader {
public:
    GlShader() = default;
    // Compiles and links; on failure logs the compiler's message with `name` and stays invalid.
    GlShader(std::string_view name, const char* vertexSource, const char* fragmentSource);
    ~GlShader();
    GlShader(GlShader&& other) noexcept;
    GlShader& operator=(GlShader&& other) noexcept;

    bool valid() const { return program_ != 0; }
    GLuint program() const { return program_; }
    // -1 for a uniform the program does not use (setting it is then a no-op).
    GLint Uniform(const char* name) const { return glGetUniformLocation(program_, name); }
    void Use() const { glUseProgram(program_); }

private:
    GLuint program_ = 0;
};
