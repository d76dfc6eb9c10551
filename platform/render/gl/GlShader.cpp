/*
 * Builds a GL program from two source strings and owns its handle. Each stage compiles on its own,
 * then both are linked; a failed step is logged and leaves the handle at 0, which callers see as
 * invalid. Building and deleting need a current GL context.
 */
#include "GlShader.h"

#include "platform/core/Log.h"

#include <string>
#include <utility>

namespace {

GLuint Compile(std::string_view name, GLenum type, const char* source) {
    GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        GLint length = 0;
        glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
        // The reported length is 0 when there is no log, so at least one byte is kept for the
        // terminator.
        std::string log(static_cast<size_t>(std::max(length, 1)), '\0');
        glGetShaderInfoLog(shader, length, nullptr, log.data());
        Debug::LogError("Shader {} ({}) does not compile: {}", name,
                        type == GL_VERTEX_SHADER ? "vertex" : "fragment", log.c_str());
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

}  // namespace

GlShader::GlShader(std::string_view name, const char* vertexSource, const char* fragmentSource) {
    GLuint vs = Compile(name, GL_VERTEX_SHADER, vertexSource);
    GLuint fs = Compile(name, GL_FRAGMENT_SHADER, fragmentSource);
    // Both stages have compiled by now, so errors in both reach the log in one run.
    if (vs && fs) {
        program_ = glCreateProgram();
        glAttachShader(program_, vs);
        glAttachShader(program_, fs);
        glLinkProgram(program_);
        GLint ok = 0;
        glGetProgramiv(program_, GL_LINK_STATUS, &ok);
        if (!ok) {
            char log[1024] = {};
            glGetProgramInfoLog(program_, sizeof log, nullptr, log);
            Debug::LogError("Shader {} does not link: {}", name, log);
            glDeleteProgram(program_);
            program_ = 0;
        }
    }
    // A shader still attached is only marked here and goes with its program.
    if (vs) glDeleteShader(vs);
    if (fs) glDeleteShader(fs);
}

GlShader::~GlShader() {
    if (program_) glDeleteProgram(program_);
}

GlShader::GlShader(GlShader&& other) noexcept : program_(std::exchange(other.program_, 0)) {}

GlShader& GlShader::operator=(GlShader&& other) noexcept {
    // Without this test a self-move would keep a deleted handle.
    if (this != &other) {
        if (program_) glDeleteProgram(program_);
        program_ = std::exchange(other.program_, 0);
    }
    return *this;
}
