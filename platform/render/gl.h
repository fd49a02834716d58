#pragma once
// OpenGL ES 3.0 for the renderer's files only (the game never includes this). Shaders are GLSL
// "#version 300 es" and use nothing beyond ES 3.0, so they also run on WebGL2.

#include <GLES3/gl3.h>

#include <cstddef>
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
/// Forgets every pending GL error without reporting it (what a lost context leaves behind).
void DrainErrors();

/// A 2D texture of `width` x `height` texels from `texels` (rows from the bottom; nullptr leaves
/// it undefined), filtered and wrapped alike on both axes; left bound to GL_TEXTURE_2D.
GLuint MakeTexture(GLint internalFormat, int width, int height, GLenum format, GLenum type,
                   const void* texels, GLint filter, GLint wrap);
/// Turns on vertex attribute `index` of the bound array: `size` floats at `offset` bytes into
/// each `stride` bytes of the bound GL_ARRAY_BUFFER, advancing per instance when `divisor` is 1.
void FloatAttribute(GLuint index, GLint size, GLsizei stride, std::size_t offset,
                    GLuint divisor = 0);

}  // namespace hk::gl
