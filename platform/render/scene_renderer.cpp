/*
 * Turns a RenderList into GL draw calls: a shadow map seen from the sun, then the lit meshes, the
 * sky behind them, and last the blended ribbons and particles. Initialize must succeed first, or
 * Draw does nothing. Library meshes share one vertex and one index buffer, and ranges_ finds a
 * mesh in them by its library index. Per-frame data goes into stream buffers, and the instance
 * attributes are pointed at each batch's run before its draw. ReleaseGpu deletes what was made,
 * ForgetGpu just resets the names, and after either one Initialize can build everything again.
 */
#include "platform/render/scene_renderer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <string>

#include "platform/core/log.h"
#include "platform/render/model.h"

namespace hk {

namespace {

// ---- Shaders ----

// The lit shader comes in variants, one per surface pattern and emission map (set by #defines
// before compiling): llvmpipe runs both sides of a branch, so unused paths are compiled out.
const char* kLitVertex = R"(
precision highp float;
layout(location = 0) in vec3 aPos;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec3 aUvPattern;
layout(location = 4) in vec4 iM0;
layout(location = 5) in vec4 iM1;
layout(location = 6) in vec4 iM2;
layout(location = 7) in vec4 iM3;
layout(location = 8) in vec4 iColor;
layout(location = 9) in vec4 iEmission;
uniform mat4 uViewProj;
uniform mat4 uShadow;
uniform vec3 uEye;
uniform float uFogDensity;
out vec4 vColor;
out vec3 vWorld;
out vec2 vUv;
out vec3 vShadowPos;
out float vFog;
flat out vec4 vEmission;
void main() {
    vec4 w = mat4(iM0, iM1, iM2, iM3) * vec4(aPos, 1.0);
    vColor = vec4(aColor.rgb * iColor.rgb, aColor.a);
    vWorld = w.xyz;
    vUv = aUvPattern.xy;
    vShadowPos = (uShadow * w).xyz;
    vFog = 1.0 - exp(-length(w.xyz - uEye) * uFogDensity);
    vEmission = iEmission;
    gl_Position = uViewProj * w;
}
)";

// Shades from a vertex colour, occlusion in its alpha, sun, ambient and fog. Full occlusion (0)
// removes ambient light but leaves 55% of direct sun. In Blocks, `px` is how much uv one pixel
// spans: up to 0.05 the mortar and tones show fully, from 0.25 they are gone, and at 0.15 they are
// half faded. Each odd course is shifted by `stagger` of a block. The shadow map is sampled only
// inside its square, so points outside it are sunlit. Fog is mixed in last, over glowing and unlit
// surfaces too.
const char* kLitFragment = R"(
precision highp float;
precision mediump sampler2DShadow;
in vec4 vColor;
in vec3 vWorld;
in vec2 vUv;
in vec3 vShadowPos;
in float vFog;
flat in vec4 vEmission;
uniform vec3 uToSun;
uniform vec3 uSunColor;
uniform vec3 uSkyAmbient;
uniform vec3 uGroundAmbient;
uniform vec3 uFogColor;
uniform vec3 uEye;
uniform float uShadowTexel;
uniform sampler2D uEmitTex;
uniform sampler2DShadow uShadowMap;
uniform sampler2D uNoise;  // r: smooth tiling noise, g: a random value per texel
out vec4 outColor;

#if PATTERN == 1 || PATTERN == 2 || PATTERN == 3
// Blocks in courses with mortar, fading to their average where they would shimmer.
vec3 Blocks(vec3 base, vec2 uv, vec2 size, float stagger) {
    vec2 cell = uv / size;
    cell.x += stagger * mod(floor(cell.y), 2.0);
    vec2 id = floor(cell), f = fract(cell);
    vec2 h = texelFetch(uNoise, ivec2(id) & 255, 0).gr;
    float tone = (0.9 + 0.18 * h.x) * (h.y < 0.3 ? 0.9 : 1.0);
    vec2 e = min(f, 1.0 - f) * size;
    float edge = min(e.x, e.y);
    float px = max(fwidth(uv.x), fwidth(uv.y));
    float mortar = 1.0 - smoothstep(0.035, 0.035 + px * 1.5, edge);
    float fade = smoothstep(0.05, 0.25, px);
    vec3 stone = base * mix(tone, 1.0, fade);
    return mix(stone, base * 0.5, mortar * (1.0 - fade) * 0.85);
}
#endif

void main() {
    vec3 base = vColor.rgb;
#if PATTERN == 1
    base = Blocks(base, vUv, vec2(1.45, 0.95), 0.5);
#elif PATTERN == 2
    base = Blocks(base, vUv, vec2(1.3, 1.1), 0.35);
#elif PATTERN == 3
    base = Blocks(base, vUv.yx, vec2(3.0, 0.5), 0.33);
#elif PATTERN == 4
    base *= 0.82 + 0.36 * texture(uNoise, vUv * 0.006).r;
#endif
    // Faces are flat: their normal comes from the surface itself, turned to face the eye.
    vec3 n = normalize(cross(dFdx(vWorld), dFdy(vWorld)));
    if (dot(n, uEye - vWorld) < 0.0) n = -n;
    float ao = clamp(vColor.a, 0.0, 1.0);
    float sun = max(dot(n, uToSun), 0.0);
    vec3 p = vShadowPos;
    if (uShadowTexel > 0.0 && p.x > 0.0 && p.x < 1.0 && p.y > 0.0 && p.y < 1.0 && p.z < 1.0) {
        sun *= texture(uShadowMap, p);
    }
    vec3 ambient = mix(uGroundAmbient, uSkyAmbient, n.y * 0.5 + 0.5) * ao;
    // A soft fill from the side away from the sun, so faces in shade keep their shape.
    float fill = max(dot(n, normalize(vec3(-uToSun.x, 0.3, -uToSun.z))), 0.0) * 0.45 * ao;
    vec3 lit = base * (ambient + uSkyAmbient * fill + uSunColor * sun * (0.55 + 0.45 * ao));
#if SHINY
    // Highlights of metal: the sun mirrored towards the eye, tighter the shinier.
    vec3 toEye = normalize(uEye - vWorld);
    float shine = clamp(vEmission.a, 0.0, 1.0);
    float spec = pow(max(dot(reflect(-uToSun, n), toEye), 0.0), 8.0 + 56.0 * shine) * shine;
    lit += uSunColor * spec * (sun > 0.0 ? 0.9 : 0.0);
#endif
    // Self-lit vertices (occlusion above 1.5) and unlit instances keep their colour.
    float glow = max(step(1.5, vColor.a), step(1.5, vEmission.a));
    vec3 c = mix(lit, base, glow) + vEmission.rgb;
#if EMIT
    c += texture(uEmitTex, vUv).rgb;
#endif
    outColor = vec4(mix(c, uFogColor, vFog), 1.0);
}
)";

// Uses the lit shader's locations for position (0) and model matrix (4 to 7), so the depth pass
// can draw the library meshes through the same vertex array.
const char* kDepthVertex = R"(#version 300 es
precision highp float;
layout(location = 0) in vec3 aPos;
layout(location = 4) in vec4 iM0;
layout(location = 5) in vec4 iM1;
layout(location = 6) in vec4 iM2;
layout(location = 7) in vec4 iM3;
uniform mat4 uLightViewProj;
void main() {
    gl_Position = uLightViewProj * (mat4(iM0, iM1, iM2, iM3) * vec4(aPos, 1.0));
}
)";

// The shadow framebuffer has no colour buffer, so this output goes nowhere; depth is what the pass
// keeps.
const char* kDepthFragment = R"(#version 300 es
precision mediump float;
out vec4 outColor;
void main() { outColor = vec4(1.0); }
)";

// One triangle covers the screen: vertex numbers 0, 1 and 2 give (-1,-1), (3,-1) and (-1,3). Each
// corner is taken back to the world on the near and far planes, and the difference is the view
// direction there.
const char* kSkyVertex = R"(#version 300 es
precision highp float;
uniform mat4 uInverseViewProj;
out vec3 vDir;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
    vec4 far = uInverseViewProj * vec4(p, 1.0, 1.0);
    vec4 near = uInverseViewProj * vec4(p, -1.0, 1.0);
    vDir = far.xyz / far.w - near.xyz / near.w;
    gl_Position = vec4(p, 1.0, 1.0);  // on the far plane: drawn only where nothing else is
}
)";

// Directions below the horizon clamp to height 0 and take the plain horizon colour. The sun is a
// tight disc plus a wide glow: where the cosine to the sun is 0.99, the 400th power has dropped to
// about 0.02 while the 12th is still about 0.89.
const char* kSkyFragment = R"(#version 300 es
precision highp float;
in vec3 vDir;
uniform vec3 uHorizon;
uniform vec3 uZenith;
uniform vec3 uToSun;
uniform vec3 uSunColor;
out vec4 outColor;
void main() {
    vec3 d = normalize(vDir);
    float h = clamp(d.y, 0.0, 1.0);
    vec3 c = mix(uHorizon, uZenith, pow(h, 0.6));
    float s = max(dot(d, uToSun), 0.0);
    c += uSunColor * (pow(s, 400.0) * 1.5 + pow(s, 12.0) * 0.15);
    outColor = vec4(c, 1.0);
}
)";

// Ribbon corners arrive in world coordinates, so there is no model matrix.
const char* kRibbonVertex = R"(#version 300 es
precision highp float;
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec4 aColor;
uniform mat4 uViewProj;
out vec4 vColor;
void main() {
    vColor = aColor;
    gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

// Colour leaves multiplied by alpha, as the blend function in DrawRibbons expects: red 1 at alpha
// 0.5 is written as 0.5 and covers half of what is behind it.
const char* kRibbonFragment = R"(#version 300 es
precision mediump float;
in vec4 vColor;
out vec4 outColor;
void main() { outColor = vec4(vColor.rgb * vColor.a, vColor.a); }
)";

// Corners run from -0.5 to 0.5, so the size is the sprite's full width. Offsetting them along the
// camera's right and up turns the quad to face the view.
const char* kParticleVertex = R"(#version 300 es
precision highp float;
layout(location = 0) in vec2 aCorner;
layout(location = 1) in vec4 iPosSize;
layout(location = 2) in vec4 iColor;
uniform mat4 uViewProj;
uniform vec3 uRight;
uniform vec3 uUp;
out vec4 vColor;
out vec2 vCorner;
void main() {
    vColor = iColor;
    vCorner = aCorner;
    vec3 p = iPosSize.xyz + (uRight * aCorner.x + uUp * aCorner.y) * iPosSize.w;
    gl_Position = uViewProj * vec4(p, 1.0);
}
)";

// Makes a round, soft dot in the square: `r` is 1 at the middle of an edge and about 1.41 at a
// corner, and alpha falls to 0 between 0.55 and 1. Pixels that would add almost nothing are
// discarded, and the colour is multiplied by alpha for blending.
const char* kParticleFragment = R"(#version 300 es
precision mediump float;
in vec4 vColor;
in vec2 vCorner;
out vec4 outColor;
void main() {
    float r = length(vCorner) * 2.0;
    float a = vColor.a * (1.0 - smoothstep(0.55, 1.0, r));
    if (a <= 0.002) discard;
    vec3 c = vColor.rgb * (1.0 - 0.25 * r);
    outColor = vec4(c * a, a);
}
)";

// 16 + 4 + 4 floats, 96 bytes. UploadInstances writes this order and BindInstanceAttributes reads
// it, so a change to one needs the others.
constexpr int kInstanceFloats = 24;  // mat4, colour, emission
// 3 + 4 + 2 + 1 floats, 40 bytes. UploadMeshes writes them and MakeMeshBuffers describes them with
// colour at float 3 and uv at float 7.
constexpr int kVertexFloats = 10;    // position, colour with occlusion, uv, pattern

// The surface patterns' noise, n x n RGBA texels: r smooth tiling value noise, g white noise.
std::vector<unsigned char> NoiseTexels(int n) {
    // The texels follow from `n` alone, with no random state, so a new context gets the same
    // surface patterns.
    std::vector<unsigned char> texels(static_cast<std::size_t>(n * n * 4));
    // Hashes an integer to a value from 0 to 1 by its low 16 bits. An input of 0 would come out as
    // exactly 0; the callers add the period or 1, so they do not pass it.
    auto white = [](uint32_t x) {
        x ^= x >> 16;
        x *= 0x7feb352dU;
        x ^= x >> 15;
        x *= 0x846ca68bU;
        x ^= x >> 16;
        return static_cast<float>(x & 0xffffU) / 65535.0f;
    };
    // Lattice values repeat with the period, which makes the texture tile: with period 8, column 8
    // is column 0 again. The second modulo brings negative coordinates into range as well.
    auto lattice = [&](int x, int y, int period) {
        return white(static_cast<uint32_t>(((x % period + period) % period) * 7919 +
                                           ((y % period + period) % period) * 104729 + period));
    };
    // Blends the four lattice values around a point. The weights are eased so the slope is zero at
    // lattice points and no grid shows: a fraction of 0.25 becomes 0.0625 x 2.5, about 0.156.
    auto smooth = [&](float x, float y, int period) {
        const int ix = static_cast<int>(std::floor(x)), iy = static_cast<int>(std::floor(y));
        float fx = x - static_cast<float>(ix), fy = y - static_cast<float>(iy);
        fx = fx * fx * (3.0f - 2.0f * fx);
        fy = fy * fy * (3.0f - 2.0f * fy);
        const float a = lattice(ix, iy, period), b = lattice(ix + 1, iy, period);
        const float c = lattice(ix, iy + 1, period), d = lattice(ix + 1, iy + 1, period);
        return (a + (b - a) * fx) * (1.0f - fy) + (c + (d - c) * fx) * fy;
    };
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            const float u = static_cast<float>(x) / static_cast<float>(n),
                        v = static_cast<float>(y) / static_cast<float>(n);
            // Coarse and fine noise whose weights add up to 1, so the sum stays within 0 to 1. At
            // 256 texels the cells are 32 and 8 texels wide. Both periods equal the lattice cells
            // across the image, which keeps the edges matching.
            const float value =
                0.6f * smooth(u * 8.0f, v * 8.0f, 8) + 0.4f * smooth(u * 32.0f, v * 32.0f, 32);
            const std::size_t i = static_cast<std::size_t>((y * n + x) * 4);
            texels[i + 0] = static_cast<unsigned char>(std::clamp(value, 0.0f, 1.0f) * 255.0f);
            texels[i + 1] =
                static_cast<unsigned char>(white(static_cast<uint32_t>(y * n + x + 1)) * 255.0f);
            texels[i + 2] = 0;
            texels[i + 3] = 255;
        }
    }
    return texels;
}

}  // namespace

// ---- Set-up ----

SceneRenderer::SceneRenderer() = default;

SceneRenderer::~SceneRenderer() {
    // With nothing made, or after ForgetGpu, this returns before any GL call, so no context is
    // needed then. Otherwise the context must still be current.
    ReleaseGpu();
}

bool SceneRenderer::Initialize() {
    if (made_) ReleaseGpu();
    // Set before anything is built, so that if set-up stops halfway ReleaseGpu still deletes the
    // part that exists.
    made_ = true;
    // Without its programs the renderer stays not ready, and Draw returns early instead of using
    // program 0.
    if (!BuildPrograms()) return false;
    MakeMeshBuffers();
    MakeShadowProxyBuffers();
    MakeRibbonBuffers();
    MakeParticleBuffers();
    MakeMovedMeshBuffers();
    glGenVertexArrays(1, &skyVao_);  // the sky makes its corners from the vertex number
    // The moved meshes' vertex array is still bound here. Unbinding it keeps later element buffer
    // bindings from being recorded in it.
    glBindVertexArray(0);
    MakeTextures();
    ready_ = gl::CheckErrors("SceneRenderer::Initialize");
    return ready_;
}

void SceneRenderer::ReleaseGpu() {
    if (!made_) return;
    // Names never made are 0, which GL passes over.
    const GLuint buffers[] = {meshVbo_,   meshIbo_,   instanceVbo_, shadowInstanceVbo_,
                              sphereVbo_, sphereIbo_, ribbonVbo_,   particleVbo_,
                              quadVbo_,   movedVbo_,  movedIbo_};
    glDeleteBuffers(static_cast<GLsizei>(std::size(buffers)), buffers);
    const GLuint vaos[] = {meshVao_, shadowVao_, ribbonVao_, particleVao_, skyVao_, movedVao_};
    glDeleteVertexArrays(static_cast<GLsizei>(std::size(vaos)), vaos);
    for (GLuint p : litPrograms_) {
        if (p) glDeleteProgram(p);
    }
    for (GLuint p : {depthProgram_, skyProgram_, ribbonProgram_, particleProgram_}) {
        if (p) glDeleteProgram(p);
    }
    if (shadowFbo_) glDeleteFramebuffers(1, &shadowFbo_);
    std::vector<GLuint> textures = {shadowTexture_, blackTexture_, noiseTexture_};
    // Deletes the GL copies of emission textures; the shared texture objects are let go when
    // ForgetGpu clears the map.
    for (const auto& [key, entry] : textures_) textures.push_back(entry.second);
    glDeleteTextures(static_cast<GLsizei>(textures.size()), textures.data());
    // Resets every name, so a second release, such as the destructor's, finds nothing to delete.
    ForgetGpu();
}

void SceneRenderer::ForgetGpu() {
    meshVao_ = meshVbo_ = meshIbo_ = instanceVbo_ = 0;
    shadowVao_ = shadowInstanceVbo_ = sphereVbo_ = sphereIbo_ = 0;
    sphereIndexCount_ = 0;
    ribbonVao_ = ribbonVbo_ = particleVao_ = particleVbo_ = quadVbo_ = skyVao_ = 0;
    movedVao_ = movedVbo_ = movedIbo_ = 0;
    litPrograms_.fill(0);
    // A rebuilt program starts with default uniforms, so none may still be marked as set.
    litUniformsSet_.fill(false);
    depthProgram_ = skyProgram_ = ribbonProgram_ = particleProgram_ = 0;
    shadowFbo_ = shadowTexture_ = 0;
    // No real map has size 0, so the next shadow pass sees a different size and makes its texture
    // and framebuffer again.
    shadowSize_ = 0;
    blackTexture_ = noiseTexture_ = 0;
    textures_.clear();
    // Initialize uploads the meshes again from the library.
    ranges_.clear();
    meshTriangles_.clear();
    meshVertices_.clear();
    ready_ = made_ = false;
}

bool SceneRenderer::BuildPrograms() {
    // All these programs are attempted before the result is judged. The plain lit variant is built
    // with them, so an error in the shared lit source shows at set-up and not in the middle of a
    // frame.
    depthProgram_ = gl::BuildProgram("depth", kDepthVertex, kDepthFragment);
    skyProgram_ = gl::BuildProgram("sky", kSkyVertex, kSkyFragment);
    ribbonProgram_ = gl::BuildProgram("ribbon", kRibbonVertex, kRibbonFragment);
    particleProgram_ = gl::BuildProgram("particle", kParticleVertex, kParticleFragment);
    // The other lit variants are built when a batch first needs them.
    return LitProgram(0, false, false) && depthProgram_ && skyProgram_ && ribbonProgram_ &&
           particleProgram_;
}

void SceneRenderer::MakeMeshBuffers() {
    // The library's meshes: position, colour with occlusion, uv and pattern per vertex.
    glGenVertexArrays(1, &meshVao_);
    glBindVertexArray(meshVao_);
    glGenBuffers(1, &meshVbo_);
    glGenBuffers(1, &meshIbo_);
    UploadMeshes();  // binds both to the array
    // UploadMeshes left the vertex buffer bound, but the attributes below record whichever array
    // buffer is bound when they are set, so it is named again.
    glBindBuffer(GL_ARRAY_BUFFER, meshVbo_);
    const GLsizei stride = kVertexFloats * sizeof(float);
    gl::FloatAttribute(0, 3, stride, 0);
    gl::FloatAttribute(2, 4, stride, 3 * sizeof(float));
    gl::FloatAttribute(3, 3, stride, 7 * sizeof(float));
    // Per instance: the model matrix (4 to 7), colour (8) and emission (9), pointed at each batch's
    // run of the instance buffer as it is drawn.
    glGenBuffers(1, &instanceVbo_);
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
    // A divisor of 1 moves these attributes on once per instance. Enabling and divisor are kept in
    // the vertex array, so they are set once here, while BindInstanceAttributes sets the pointers
    // for each draw.
    for (GLuint a = 4; a <= 9; ++a) {
        glEnableVertexAttribArray(a);
        glVertexAttribDivisor(a, 1);
    }
}

void SceneRenderer::MakeShadowProxyBuffers() {
    // A unit ball, stretched by each proxy's matrix.
    MeshData ball;
    MeshBuilder b(ball);
    b.Sphere(glm::vec3(0.0f), glm::vec3(1.0f), 0);
    std::vector<float> v;
    // Only positions are copied, since the depth shader reads nothing else from the ball.
    for (const Vertex& x : ball.vertices)
        v.insert(v.end(), {x.position.x, x.position.y, x.position.z});
    glGenVertexArrays(1, &shadowVao_);
    glBindVertexArray(shadowVao_);
    glGenBuffers(1, &sphereVbo_);
    glBindBuffer(GL_ARRAY_BUFFER, sphereVbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(v.size() * sizeof(float)), v.data(),
                 GL_STATIC_DRAW);
    gl::FloatAttribute(0, 3, 3 * sizeof(float), 0);
    glGenBuffers(1, &sphereIbo_);
    // The element buffer binding belongs to the vertex array, so it must be made while shadowVao_
    // is bound.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, sphereIbo_);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(ball.indices.size() * sizeof(uint32_t)),
                 ball.indices.data(), GL_STATIC_DRAW);
    sphereIndexCount_ = static_cast<GLsizei>(ball.indices.size());
    glGenBuffers(1, &shadowInstanceVbo_);
    glBindBuffer(GL_ARRAY_BUFFER, shadowInstanceVbo_);
    // Just the four matrix columns: shadow instances carry no colour or emission, so 8 and 9 stay
    // off in this array.
    for (GLuint a = 4; a <= 7; ++a) {
        glEnableVertexAttribArray(a);
        glVertexAttribDivisor(a, 1);
    }
}

void SceneRenderer::MakeRibbonBuffers() {
    // Position and colour per vertex.
    glGenVertexArrays(1, &ribbonVao_);
    glBindVertexArray(ribbonVao_);
    glGenBuffers(1, &ribbonVbo_);
    glBindBuffer(GL_ARRAY_BUFFER, ribbonVbo_);
    // The buffer is a plain copy of the RibbonVertex array, so stride and offsets come from the
    // struct. Changing its fields changes what the shader reads.
    gl::FloatAttribute(0, 3, sizeof(RibbonVertex), 0);
    gl::FloatAttribute(1, 4, sizeof(RibbonVertex), offsetof(RibbonVertex, color));
}

void SceneRenderer::MakeParticleBuffers() {
    // One quad, instanced: each particle's position and size, and colour.
    glGenVertexArrays(1, &particleVao_);
    glBindVertexArray(particleVao_);
    // Two triangles over a unit square centred on 0, six corners without an index buffer.
    const float quad[] = {-0.5f, -0.5f, 0.5f, -0.5f, 0.5f,  0.5f,
                          -0.5f, -0.5f, 0.5f, 0.5f,  -0.5f, 0.5f};
    glGenBuffers(1, &quadVbo_);
    glBindBuffer(GL_ARRAY_BUFFER, quadVbo_);
    glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STATIC_DRAW);
    gl::FloatAttribute(0, 2, 2 * sizeof(float), 0);
    glGenBuffers(1, &particleVbo_);
    glBindBuffer(GL_ARRAY_BUFFER, particleVbo_);
    // Four floats starting at the position take in the size behind it, which becomes iPosSize.w.
    // This relies on `size` directly following `position` in ParticleSprite.
    gl::FloatAttribute(1, 4, sizeof(ParticleSprite), 0, 1);
    gl::FloatAttribute(2, 4, sizeof(ParticleSprite), offsetof(ParticleSprite, color), 1);
}

void SceneRenderer::MakeMovedMeshBuffers() {
    // Meshes moved on the CPU: per-vertex position, colour, uv and pattern, emission.
    glGenVertexArrays(1, &movedVao_);
    glBindVertexArray(movedVao_);
    glGenBuffers(1, &movedVbo_);
    glGenBuffers(1, &movedIbo_);
    glBindBuffer(GL_ARRAY_BUFFER, movedVbo_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, movedIbo_);
    const GLsizei stride = MovedMeshes::kFloats * sizeof(float);
    // Locations match the lit shader so its plain variant can draw these too: 3 + 4 + 3 + 4 floats
    // make kFloats. Emission (9) is read per vertex here, and 4 to 8 have no array, so DrawMoved
    // supplies them as constants.
    gl::FloatAttribute(0, 3, stride, 0);
    gl::FloatAttribute(2, 4, stride, 3 * sizeof(float));
    gl::FloatAttribute(3, 3, stride, 7 * sizeof(float));
    gl::FloatAttribute(9, 4, stride, 10 * sizeof(float));
}

void SceneRenderer::MakeTextures() {
    // Black stands in for a missing emission map.
    const unsigned char black[4] = {0, 0, 0, 255};
    blackTexture_ =
        gl::MakeTexture(GL_RGBA, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, black, GL_NEAREST, GL_REPEAT);
    // The lit shader wraps its block numbers with `& 255` when it fetches from this texture, so
    // the size there and here must agree.
    constexpr int kNoiseSize = 256;
    const std::vector<unsigned char> noise = NoiseTexels(kNoiseSize);
    noiseTexture_ = gl::MakeTexture(GL_RGBA, kNoiseSize, kNoiseSize, GL_RGBA, GL_UNSIGNED_BYTE,
                                    noise.data(), GL_LINEAR, GL_REPEAT);
}

GLuint SceneRenderer::TextureFor(const TextureRef& texture) {
    // Too few texels for the stated size would make GL read beyond the vector: a 2x2 image needs
    // 16 bytes. Such a texture draws as black, which adds no light.
    if (!texture ||
        texture->rgba.size() < static_cast<std::size_t>(texture->width * texture->height * 4)) {
        return blackTexture_;
    }
    // The address can serve as the key because a texture does not change once made, so one upload
    // lasts until the context is given up.
    auto it = textures_.find(texture.get());
    if (it != textures_.end()) return it->second.second;
    // Uploaded from the texels the texture keeps, so a new context gets it again the same way.
    const GLuint id =
        gl::MakeTexture(GL_RGBA, texture->width, texture->height, GL_RGBA, GL_UNSIGNED_BYTE,
                        texture->rgba.data(), GL_LINEAR, GL_CLAMP_TO_EDGE);
    textures_[texture.get()] = {texture, id};  // holding the texture keeps its address unique
    return id;
}

// ---- Frame ----

void SceneRenderer::UploadInstances(const RenderList& list) {
    // Packs the instances of all batches into one buffer and notes where each batch starts.
    // Batches of 3, 5 and 2 instances start at 0, 3 and 8. The shadow pass used the same scratch
    // vector, but its data is already in a GL buffer of its own.
    instanceData_.clear();
    batchFirst_.clear();
    std::size_t count = 0;
    for (const MeshBatch& b : list.batches) {
        batchFirst_.push_back(count);
        for (const MeshInstance& i : b.instances) {
            // glm stores matrices by column, so the 16 floats arrive in the shader as iM0 to iM3
            // in order.
            const float* m = glm::value_ptr(i.model);
            instanceData_.insert(instanceData_.end(), m, m + 16);
            instanceData_.insert(instanceData_.end(),
                                 {i.color.r, i.color.g, i.color.b, i.color.a, i.emission.r,
                                  i.emission.g, i.emission.b, i.emission.a});
        }
        count += b.instances.size();
    }
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
    // The whole store is replaced each frame, so the driver can give new memory while the GPU
    // still reads the previous frame's.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceData_.size() * sizeof(float)),
                 instanceData_.data(), GL_STREAM_DRAW);
}

// Stands in for a base instance, which ES 3.0 draw calls do not have: the pointers themselves move
// to the first instance. The right vertex array and instance buffer must be bound before the call,
// since the pointers are recorded against both.
void SceneRenderer::BindInstanceAttributes(std::size_t firstInstance, bool shadowLayout) {
    const GLsizei stride = (shadowLayout ? 16 : kInstanceFloats) * sizeof(float);
    // For instance 3 in the full layout this is 3 x 96 = 288 bytes, which puts its colour at 352
    // and its emission at 368. Shadow instances are 64 bytes apart.
    const std::size_t base = firstInstance * static_cast<std::size_t>(stride);
    for (GLuint k = 0; k < 4; ++k) {
        glVertexAttribPointer(4 + k, 4, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<const void*>(base + k * 4 * sizeof(float)));
    }
    if (!shadowLayout) {
        glVertexAttribPointer(8, 4, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<const void*>(base + 16 * sizeof(float)));
        glVertexAttribPointer(9, 4, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<const void*>(base + 20 * sizeof(float)));
    }
}

void SceneRenderer::UploadMeshes() {
    // All library meshes in one vertex and one index buffer, made again when content has added
    // models since (a scene built after the first frame).
    const std::vector<LibraryMesh>& meshes = LibraryMeshes();
    // Everything is rebuilt from the library, so the ranges and counts start empty and stay in
    // library order, the order batches index them by.
    ranges_.clear();
    meshTriangles_.clear();
    meshVertices_.clear();
    std::vector<float> vertices;
    std::vector<uint32_t> indices;
    for (const LibraryMesh& m : meshes) {
        // A mesh's indices count from its own first vertex, so they are shifted by the vertices
        // already packed: after a mesh of 24 vertices, index 0 of the next becomes 24.
        const auto base = static_cast<uint32_t>(vertices.size() / kVertexFloats);
        // The start is counted in indices; the draw calls multiply it by 4 to get bytes.
        ranges_.push_back(MeshRange{static_cast<GLsizei>(indices.size()),
                                    static_cast<GLsizei>(m.data.indices.size())});
        meshTriangles_.push_back(m.data.triangleCount());
        meshVertices_.push_back(static_cast<int>(m.data.vertices.size()));
        for (const Vertex& v : m.data.vertices) {
            vertices.insert(vertices.end(),
                            {v.position.x, v.position.y, v.position.z, v.color.r, v.color.g,
                             v.color.b, v.color.a, v.uv.x, v.uv.y, v.pattern});
        }
        for (uint32_t i : m.data.indices) indices.push_back(base + i);
    }
    // Bound first, because the element buffer below is recorded in the bound vertex array. The
    // buffer names stay the same, so attribute pointers set earlier still hold after a new upload.
    glBindVertexArray(meshVao_);
    glBindBuffer(GL_ARRAY_BUFFER, meshVbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(float)),
                 vertices.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, meshIbo_);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(indices.size() * sizeof(uint32_t)), indices.data(),
                 GL_STATIC_DRAW);
}

void SceneRenderer::Draw(const RenderList& list, glm::ivec2 size) {
    // Reset before the early return, so a renderer that is not ready reports zeros and not the
    // last frame's figures.
    stats_ = SceneRenderStats{};
    if (!ready_) return;
    // Must come before the shadow pass, which already looks up ranges_. A mesh added to the
    // library since the last upload would have no range there.
    if (LibraryMeshes().size() != ranges_.size()) UploadMeshes();
    // If the shadow pass does not fill this, shadow coordinates come out as 0, which the lit
    // shader treats as outside the map.
    glm::mat4 shadowMatrix(0.0f);
    auto clock = std::chrono::steady_clock::now();
    // Stores the time since the previous lap and restarts the clock, so the stages do not overlap.
    // glFinish makes the GPU complete the stage first, a stall that is paid only when profiling.
    auto lap = [&](double& ms) {
        if (!profile) return;
        glFinish();
        const auto now = std::chrono::steady_clock::now();
        ms = std::chrono::duration<double, std::milli>(now - clock).count();
        clock = now;
    };
    if (list.hasCamera) DrawShadowMap(list, shadowMatrix);
    lap(stats_.shadowMs);

    glViewport(0, 0, size.x, size.y);
    glClearColor(lighting.horizon.r, lighting.horizon.g, lighting.horizon.b, 1.0f);
    glClearDepthf(1.0f);
    // glClear leaves depth alone while depth writes are off, and the sky pass turns them off.
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (list.hasCamera) DrawBatches(list, shadowMatrix);
    lap(stats_.meshesMs);
    // The sky last, behind everything: only pixels nothing covers pay for it.
    DrawSky(list);
    lap(stats_.skyMs);
    // Without a camera the frame is just sky: ribbons and particles are passed over, as shadows
    // and meshes were above.
    if (!list.hasCamera) {
        glBindVertexArray(0);
        return;
    }
    // Blended effects must follow the sky. They write no depth, so a sky drawn afterwards would
    // still find the cleared depth behind them and paint them out.
    DrawRibbons(list);
    DrawParticles(list);
    lap(stats_.effectsMs);
    glBindVertexArray(0);
    if (checkErrors) gl::CheckErrors("SceneRenderer::Draw");
}

void SceneRenderer::DrawShadowMap(const RenderList& list, glm::mat4& shadowMatrix) {
    // Leaves shadowMatrix untouched; DrawBatches makes the same test and switches shadows off in
    // the shader.
    if (lighting.shadowMapSize <= 0) return;
    // The frame's own target, to return to (read before the first frame makes the map's).
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    // The map is made at first use and again when the setting changes. The framebuffer is kept and
    // gets the new texture attached.
    if (shadowSize_ != lighting.shadowMapSize) {
        if (shadowTexture_) glDeleteTextures(1, &shadowTexture_);
        shadowSize_ = lighting.shadowMapSize;
        shadowTexture_ =
            gl::MakeTexture(GL_DEPTH_COMPONENT24, shadowSize_, shadowSize_, GL_DEPTH_COMPONENT,
                            GL_UNSIGNED_INT, nullptr, GL_LINEAR, GL_CLAMP_TO_EDGE);
        // Comparison mode is what sampler2DShadow needs: a lookup returns whether the point is at
        // or nearer than the stored depth, so 1 means sunlit.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        if (!shadowFbo_) glGenFramebuffers(1, &shadowFbo_);
        glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTexture_,
                               0);
        // There is no colour attachment, so colour output is turned off. The setting belongs to
        // this framebuffer and does not affect the main one.
        const GLenum none = GL_NONE;
        glDrawBuffers(1, &none);
        glReadBuffer(GL_NONE);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
    glViewport(0, 0, shadowSize_, shadowSize_);
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    // Both sides of a surface cast, so open or single-sided meshes throw shadows from whichever
    // side the sun is on.
    glDisable(GL_CULL_FACE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    // Pushes stored depths slightly away from the sun, so a lit surface does not shadow itself in
    // stripes through rounding.
    glPolygonOffset(2.0f, 4.0f);

    const float r = lighting.shadowRadius;
    // With a radius of 20 the eye sits 40 from the centre, and the depth range below runs from 10
    // to 70, so casters up to 30 in front of or behind the centre are kept. This holds while toSun
    // has length 1.
    const glm::vec3 eye = lighting.shadowCenter + lighting.toSun * (r * 2.0f);
    // lookAt breaks down when its up vector is parallel to the view, so a sun almost straight
    // overhead uses z instead.
    const glm::vec3 up =
        std::abs(lighting.toSun.y) > 0.99f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
    const glm::mat4 lightView = glm::lookAt(eye, lighting.shadowCenter, up);
    const glm::mat4 lightProj = glm::ortho(-r, r, -r, r, r * 0.5f, r * 3.5f);
    const glm::mat4 lightViewProj = lightProj * lightView;
    // Takes clip coordinates from -1..1 to the 0..1 of texture and depth: -1 x 0.5 + 0.5 is 0. The
    // scale applies first, as the rightmost factor.
    const glm::mat4 bias = glm::translate(glm::mat4(1.0f), glm::vec3(0.5f)) *
                           glm::scale(glm::mat4(1.0f), glm::vec3(0.5f));
    shadowMatrix = bias * lightViewProj;

    glUseProgram(depthProgram_);
    glUniformMatrix4fv(gl::Uniform(depthProgram_, "uLightViewProj"), 1, GL_FALSE,
                       glm::value_ptr(lightViewProj));

    // Instance matrices: scenery meshes grouped by mesh, then the proxies.
    std::vector<std::pair<int, glm::mat4>> scenery = list.shadows.sceneryMeshes;
    // Sorting a copy puts equal meshes side by side, so each mesh takes one instanced draw however
    // its casters were listed.
    std::stable_sort(scenery.begin(), scenery.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    instanceData_.clear();
    for (const auto& [mesh, m] : scenery) {
        const float* p = glm::value_ptr(m);
        instanceData_.insert(instanceData_.end(), p, p + 16);
    }
    // Proxies go after all the scenery, so the first one is instance scenery.size(), the offset
    // the ball draw uses below.
    for (const glm::mat4& m : list.shadows.proxies) {
        const float* p = glm::value_ptr(m);
        instanceData_.insert(instanceData_.end(), p, p + 16);
    }
    glBindBuffer(GL_ARRAY_BUFFER, shadowInstanceVbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceData_.size() * sizeof(float)),
                 instanceData_.data(), GL_STREAM_DRAW);
    glBindVertexArray(meshVao_);
    // Colour and emission are not needed for depth; off, so nothing reads the main instance buffer.
    glDisableVertexAttribArray(8);
    glDisableVertexAttribArray(9);
    std::size_t i = 0;
    // Draws one run of equal meshes per pass, from `i` up to but not including `j`. Meshes 2, 2, 5
    // give the runs 0 to 2 and 2 to 3, two draw calls.
    while (i < scenery.size()) {
        std::size_t j = i;
        while (j < scenery.size() && scenery[j].first == scenery[i].first) ++j;
        const MeshRange& range = ranges_[static_cast<std::size_t>(scenery[i].first)];
        glBindBuffer(GL_ARRAY_BUFFER, shadowInstanceVbo_);
        BindInstanceAttributes(i, true);
        glDrawElementsInstanced(
            GL_TRIANGLES, range.indexCount, GL_UNSIGNED_INT,
            reinterpret_cast<const void*>(static_cast<std::size_t>(range.firstIndex) * 4),
            static_cast<GLsizei>(j - i));
        ++stats_.drawCalls;
        i = j;
    }
    glBindVertexArray(meshVao_);
    // The switch is stored in meshVao_, which DrawBatches uses next. Left off, its instances would
    // get constant colour and emission.
    glEnableVertexAttribArray(8);
    glEnableVertexAttribArray(9);
    if (!list.shadows.proxies.empty()) {
        glBindVertexArray(shadowVao_);
        glBindBuffer(GL_ARRAY_BUFFER, shadowInstanceVbo_);
        BindInstanceAttributes(scenery.size(), true);
        glDrawElementsInstanced(GL_TRIANGLES, sphereIndexCount_, GL_UNSIGNED_INT, nullptr,
                                static_cast<GLsizei>(list.shadows.proxies.size()));
        ++stats_.drawCalls;
    }
    // The offset applies to filled triangles in any framebuffer, so it must not carry over into
    // the visible scene.
    glDisable(GL_POLYGON_OFFSET_FILL);
    // Returns to the target the caller had bound; otherwise the meshes would be drawn into the
    // shadow framebuffer.
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
}

void SceneRenderer::DrawSky(const RenderList& list) {
    glEnable(GL_DEPTH_TEST);
    // The sky lies at depth 1, exactly the cleared value, so a strict less-than test would reject
    // it everywhere.
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glUseProgram(skyProgram_);
    // Undoes projection and view together, which lets the shader turn screen corners back into
    // world directions.
    const glm::mat4 inv = glm::inverse(list.projection * list.view);
    glUniformMatrix4fv(gl::Uniform(skyProgram_, "uInverseViewProj"), 1, GL_FALSE,
                       glm::value_ptr(inv));
    glUniform3fv(gl::Uniform(skyProgram_, "uHorizon"), 1, glm::value_ptr(lighting.horizon));
    glUniform3fv(gl::Uniform(skyProgram_, "uZenith"), 1, glm::value_ptr(lighting.zenith));
    glUniform3fv(gl::Uniform(skyProgram_, "uToSun"), 1, glm::value_ptr(lighting.toSun));
    glUniform3fv(gl::Uniform(skyProgram_, "uSunColor"), 1, glm::value_ptr(lighting.sunColor));
    // This array has no attributes, since the vertex shader works from gl_VertexID alone, but
    // binding it keeps the draw from reading another pass's arrays.
    glBindVertexArray(skyVao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++stats_.drawCalls;
}

GLuint SceneRenderer::LitProgram(int pattern, bool emission, bool shiny) {
    const std::size_t key = LitKey(pattern, emission, shiny);
    // Variants are compiled on first request and kept, so a combination that no batch uses costs
    // nothing.
    if (litPrograms_[key]) return litPrograms_[key];
    // GLSL wants #version before everything else, so it is prepended here together with the
    // defines, and the lit sources themselves carry none. Pattern numbers outside 0 to 4 are
    // clamped to that range.
    const std::string defines = "#version 300 es\n#define PATTERN " +
                                std::to_string(std::clamp(pattern, 0, 4)) + "\n#define EMIT " +
                                (emission ? "1" : "0") + "\n#define SHINY " + (shiny ? "1" : "0") +
                                "\n";
    const std::string vs = defines + kLitVertex, fs = defines + kLitFragment;
    litPrograms_[key] = gl::BuildProgram("lit", vs.c_str(), fs.c_str());
    litUniformsSet_[key] = false;
    return litPrograms_[key];
}

void SceneRenderer::DrawBatches(const RenderList& list, const glm::mat4& shadowMatrix) {
    UploadInstances(list);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    // Culling is safe to rely on only for meshes wound counter-clockwise as seen from outside;
    // triangles facing away are skipped.
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CCW);
    glDisable(GL_BLEND);
    const glm::mat4 viewProj = list.projection * list.view;
    const bool shadows = lighting.shadowMapSize > 0 && shadowTexture_;
    // Programs keep uniform values between frames, but camera and lighting may have changed, so
    // each program must be given them again this frame.
    litUniformsSet_.fill(false);
    // Switches to a program and fills its uniforms on its first use in the frame. Later batches
    // with the same variant just switch. DrawMoved receives this function so its meshes get the
    // same camera and light.
    std::function<void(GLuint, std::size_t)> use = [&](GLuint program, std::size_t key) {
        glUseProgram(program);
        if (litUniformsSet_[key]) return;
        litUniformsSet_[key] = true;
        glUniformMatrix4fv(gl::Uniform(program, "uViewProj"), 1, GL_FALSE,
                           glm::value_ptr(viewProj));
        glUniformMatrix4fv(gl::Uniform(program, "uShadow"), 1, GL_FALSE,
                           glm::value_ptr(shadowMatrix));
        glUniform3fv(gl::Uniform(program, "uToSun"), 1, glm::value_ptr(lighting.toSun));
        glUniform3fv(gl::Uniform(program, "uSunColor"), 1, glm::value_ptr(lighting.sunColor));
        glUniform3fv(gl::Uniform(program, "uSkyAmbient"), 1, glm::value_ptr(lighting.skyAmbient));
        glUniform3fv(gl::Uniform(program, "uGroundAmbient"), 1,
                     glm::value_ptr(lighting.groundAmbient));
        // Fog takes the horizon's colour, so distant meshes fade into the sky behind them.
        glUniform3fv(gl::Uniform(program, "uFogColor"), 1, glm::value_ptr(lighting.horizon));
        glUniform3fv(gl::Uniform(program, "uEye"), 1, glm::value_ptr(list.cameraPosition));
        glUniform1f(gl::Uniform(program, "uFogDensity"), lighting.fogDensity);
        // Zero tells the shader not to look up shadows at all.
        glUniform1f(gl::Uniform(program, "uShadowTexel"),
                    shadows ? 1.0f / static_cast<float>(shadowSize_) : 0.0f);
        glUniform1i(gl::Uniform(program, "uEmitTex"), 0);
        glUniform1i(gl::Uniform(program, "uShadowMap"), 1);
        glUniform1i(gl::Uniform(program, "uNoise"), 2);
    };
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, shadows ? shadowTexture_ : 0);
    glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_2D, noiseTexture_);
    // Unit 0 stays active for the loop, so its glBindTexture calls change the emission map and
    // leave the shadow map and noise on units 1 and 2.
    glActiveTexture(GL_TEXTURE0);

    glBindVertexArray(meshVao_);
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
    const auto& meshes = LibraryMeshes();
    for (std::size_t b = 0; b < list.batches.size(); ++b) {
        const MeshBatch& batch = list.batches[b];
        // One index serves the library, the ranges and the counts, so a batch's mesh must be a
        // valid library index.
        const auto mesh = static_cast<std::size_t>(batch.mesh);
        const int pattern = static_cast<int>(meshes[mesh].pattern);
        const bool emission = batch.emissionTexture != nullptr;
        const GLuint program = LitProgram(pattern, emission, batch.shiny);
        if (!program) continue;
        use(program, LitKey(pattern, emission, batch.shiny));
        glBindTexture(GL_TEXTURE_2D, TextureFor(batch.emissionTexture));
        const MeshRange& range = ranges_[mesh];
        // batchFirst_ has an entry for each batch in the list, so the offsets stay right even when
        // an earlier batch was passed over for lack of a program.
        BindInstanceAttributes(batchFirst_[b], false);
        glDrawElementsInstanced(
            GL_TRIANGLES, range.indexCount, GL_UNSIGNED_INT,
            reinterpret_cast<const void*>(static_cast<std::size_t>(range.firstIndex) * 4),
            static_cast<GLsizei>(batch.instances.size()));
        ++stats_.drawCalls;
        stats_.instances += static_cast<int>(batch.instances.size());
        // Counts what is submitted, not what is stored: a mesh of 12 triangles drawn 5 times adds
        // 60.
        stats_.triangles += meshTriangles_[mesh] * static_cast<int>(batch.instances.size());
        stats_.vertices += meshVertices_[mesh] * static_cast<int>(batch.instances.size());
    }
    DrawMoved(list, use);
}

void SceneRenderer::DrawMoved(const RenderList& list,
                              const std::function<void(GLuint, std::size_t)>& use) {
    if (list.moved.indices.empty()) return;
    // The vertices are already coloured and carry their own emission, so the variant without
    // pattern, emission map or highlights serves them all in one call.
    const GLuint program = LitProgram(0, false, false);
    if (!program) return;
    use(program, 0);
    glBindVertexArray(movedVao_);
    glBindBuffer(GL_ARRAY_BUFFER, movedVbo_);
    glBufferData(GL_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(list.moved.vertices.size() * sizeof(float)),
                 list.moved.vertices.data(), GL_STREAM_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, movedIbo_);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(list.moved.indices.size() * sizeof(uint32_t)),
                 list.moved.indices.data(), GL_STREAM_DRAW);
    // The instance attributes are constants here: no move, white, and the emission per vertex.
    const float identity[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    // Where an attribute has no enabled array, GL reads this current value for all vertices. The
    // identity columns leave the world positions as they are.
    for (GLuint k = 0; k < 4; ++k) glVertexAttrib4fv(4 + k, identity[k]);
    glVertexAttrib4f(8, 1.0f, 1.0f, 1.0f, 1.0f);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(list.moved.indices.size()), GL_UNSIGNED_INT,
                   nullptr);
    ++stats_.drawCalls;
    stats_.triangles += static_cast<int>(list.moved.indices.size() / 3);
    // Vertices are stored as loose floats, so 28 floats count as 2 vertices.
    stats_.vertices += static_cast<int>(list.moved.vertices.size() / MovedMeshes::kFloats);
    glBindVertexArray(meshVao_);
}

void SceneRenderer::DrawRibbons(const RenderList& list) {
    if (list.ribbons.empty()) return;
    glEnable(GL_BLEND);
    // The shader has already multiplied colour by alpha, so the source factor is 1; using alpha
    // here would apply it twice.
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // Ribbons are still tested against the scene's depth, so solid meshes hide them, but they
    // write none and so do not cut into each other or the particles.
    glDepthMask(GL_FALSE);
    // The winding of a ribbon depends on how it turns to the camera, so both sides are drawn.
    glDisable(GL_CULL_FACE);
    glUseProgram(ribbonProgram_);
    const glm::mat4 viewProj = list.projection * list.view;
    glUniformMatrix4fv(gl::Uniform(ribbonProgram_, "uViewProj"), 1, GL_FALSE,
                       glm::value_ptr(viewProj));
    glBindVertexArray(ribbonVao_);
    glBindBuffer(GL_ARRAY_BUFFER, ribbonVbo_);
    glBufferData(GL_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(list.ribbons.size() * sizeof(RibbonVertex)),
                 list.ribbons.data(), GL_STREAM_DRAW);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(list.ribbons.size()));
    ++stats_.drawCalls;
    glDepthMask(GL_TRUE);
}

void SceneRenderer::DrawParticles(const RenderList& list) {
    if (list.particles.empty()) return;
    // Far ones first, so blending stacks them right.
    sortedParticles_ = list.particles;
    const glm::vec3 eye = list.cameraPosition, fwd = list.cameraForward;
    // Orders by depth along the view direction, not by distance from the eye: a sprite 12 ahead is
    // drawn before one 3 ahead, however far either lies to the side. The copy is needed because
    // the list is const.
    std::sort(sortedParticles_.begin(), sortedParticles_.end(),
              [&](const ParticleSprite& a, const ParticleSprite& b) {
                  return glm::dot(a.position - eye, fwd) > glm::dot(b.position - eye, fwd);
              });
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glUseProgram(particleProgram_);
    const glm::mat4 viewProj = list.projection * list.view;
    glUniformMatrix4fv(gl::Uniform(particleProgram_, "uViewProj"), 1, GL_FALSE,
                       glm::value_ptr(viewProj));
    // The camera's right and up in the world: rows of the view matrix.
    const glm::vec3 right(list.view[0][0], list.view[1][0], list.view[2][0]);
    // glm indexes by column first, so a row is gathered across the three columns. The rotation's
    // inverse is its transpose, which is why these rows are world directions.
    const glm::vec3 up(list.view[0][1], list.view[1][1], list.view[2][1]);
    glUniform3fv(gl::Uniform(particleProgram_, "uRight"), 1, glm::value_ptr(right));
    glUniform3fv(gl::Uniform(particleProgram_, "uUp"), 1, glm::value_ptr(up));
    glBindVertexArray(particleVao_);
    glBindBuffer(GL_ARRAY_BUFFER, particleVbo_);
    glBufferData(GL_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(sortedParticles_.size() * sizeof(ParticleSprite)),
                 sortedParticles_.data(), GL_STREAM_DRAW);
    // Six corners for each sprite; position, size and colour advance once per instance, so all
    // particles take one draw call.
    glDrawArraysInstanced(GL_TRIANGLES, 0, 6, static_cast<GLsizei>(sortedParticles_.size()));
    ++stats_.drawCalls;
    // Turns depth writes back on for whatever draws next.
    glDepthMask(GL_TRUE);
}

}  // namespace hk
