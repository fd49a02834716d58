/*
 * Builds GL programs from shader source and drains GL's error queue into the log. BuildProgram
 * sends both stages through Compile, links them and returns 0 after logging when a step fails,
 * with the shaders and program it made deleted. All of it needs a current GL context on the
 * calling thread.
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
        // At least one zeroed char is kept, so a missing log still reads as an empty string.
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
    // Both stages are compiled before this test, so one call can report errors in each; a stage
    // that did compile has to be deleted here.
    if (!vs || !fs) {
        if (vs) glDeleteShader(vs);
        if (fs) glDeleteShader(fs);
        return 0;
    }
    const GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    // Deleting an attached shader only marks it: GL frees it together with the program, so the
    // caller owns just the program.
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

// Reads until the queue is empty, or an old error would be blamed on a later call; only the first
// code is logged.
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

}  // namespace hk::gl
