#pragma once
// OpenGL ES 3.0 for the renderer's files only (the game never includes this). Shaders are GLSL
// "#version 300 es" and use nothing beyond ES 3.0, so they also run on WebGL2.

#include <GLES3/gl3.h>

#include <string>
#include <string_view>

namespace hk::gl {

/// Compiles and links a program; 0 with one error line naming `name` when it fails.
GLuint BuildProgram(std::string_view name, const char* vertexSource, const char* fragmentSource);
/// The uniform's location, or -1.
inline GLint Uniform(GLuint program, const char* name) {
    return glGetUniformLocation(program, name);
}
/// Reports (once per call site message) any pending GL error; true when there was none.
bool CheckErrors(std::string_view where);

}  // namespace hk::gl
