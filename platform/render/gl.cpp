/*
 * Wraps the OpenGL calls that create programs, textures and vertex attributes, and reads the error
 * state. BuildProgram sends both sources through Compile and links the results; failures are
 * logged and come back as 0. The functions act on the current context, and the caller owns the ids
 * they return.
 */
#include "platform/render/gl.h"

#include <string>
#include <vector>

#include "platform/core/log.h"

namespace hk::gl {

namespace {

GLuint Compile(std::string_view name, GLenum type, const char* source) {
    const GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        GLint length = 0;
        glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
        // At least one zeroed byte, so that log.data() is a terminated string even when the driver
        // has no log.
        std::vector<char> log(static_cast<std::size_t>(length > 0 ? length : 1));
        glGetShaderInfoLog(shader, length, nullptr, log.data());
        std::string text(log.data());
        for (char& c : text) {
            if (c == '\n') c = ' ';
        }
        LogError(std::string(name) + (type == GL_VERTEX_SHADER ? " vertex" : " fragment") +
                 " shader does not compile: " + text);
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

}  // namespace

GLuint BuildProgram(std::string_view name, const char* vertexSource, const char* fragmentSource) {
    const GLuint vs = Compile(name, GL_VERTEX_SHADER, vertexSource);
    const GLuint fs = Compile(name, GL_FRAGMENT_SHADER, fragmentSource);
    // Checked only after both compiles, so one run logs the errors of both stages.
    if (!vs || !fs) {
        if (vs) glDeleteShader(vs);
        if (fs) glDeleteShader(fs);
        return 0;
    }
    const GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    // Attached shaders are only marked here; GL frees them when the program is deleted.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        GLint length = 0;
        glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
        std::vector<char> log(static_cast<std::size_t>(length > 0 ? length : 1));
        glGetProgramInfoLog(program, length, nullptr, log.data());
        LogError(std::string(name) + " shader program does not link: " + log.data());
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

// Each glGetError call clears the flag it returns, so the loop empties them all, but only the
// first is logged.
bool CheckErrors(std::string_view where) {
    bool clean = true;
    for (GLenum e = glGetError(); e != GL_NO_ERROR; e = glGetError()) {
        if (clean) {
            char code[16];
            std::snprintf(code, sizeof code, "0x%04x", e);
            LogError(std::string("GL error ") + code + " in " + std::string(where));
        }
        clean = false;
    }
    return clean;
}

// Discards errors recorded earlier, so that a later CheckErrors does not blame them on its own
// caller.
void DrainErrors() {
    // Bounded: a lost context may answer with its loss for as long as it is lost.
    for (int i = 0; i < 64 && glGetError() != GL_NO_ERROR; ++i) {
    }
}

// Leaves the new texture bound on the active unit. Only level 0 is filled, so a mipmap filter
// would make the texture incomplete.
GLuint MakeTexture(GLint internalFormat, int width, int height, GLenum format, GLenum type,
                   const void* texels, GLint filter, GLint wrap) {
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, width, height, 0, format, type, texels);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    return id;
}

// The offset counts bytes into the buffer bound to GL_ARRAY_BUFFER at the time of the call, so
// bind that first.
void FloatAttribute(GLuint index, GLint size, GLsizei stride, std::size_t offset, GLuint divisor) {
    glEnableVertexAttribArray(index);
    glVertexAttribPointer(index, size, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offset));
    // A divisor of 0 leaves the attribute's current setting alone; 1 advances it once per
    // instance.
    if (divisor) glVertexAttribDivisor(index, divisor);
}

}  // namespace hk::gl
