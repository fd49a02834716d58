/*
 * Draws a finished render list through OpenGL, keeping the GPU objects from one frame to the next.
 * Initialize must succeed first: it builds the shaders, packs the library meshes into shared
 * buffers and sets up the vertex arrays, and until then Draw does nothing. A frame fills the
 * shadow map, then paints the sky, the opaque batches, the ribbons and the particles, in that
 * order, because later passes rely on the depth and GL state left by earlier ones. The shadow pass
 * and the main pass share one CPU-side instance array, each refilling it before its own upload.
 */
#include "platform/scene_renderer.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "platform/log.h"
#include "platform/model.h"

namespace hk {

namespace {

// ---- Shaders ----

const char* kLitVertex = R"(#version 300 es
precision highp float;
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec2 aUv;
layout(location = 4) in vec4 iM0;
layout(location = 5) in vec4 iM1;
layout(location = 6) in vec4 iM2;
layout(location = 7) in vec4 iM3;
layout(location = 8) in vec4 iColor;
layout(location = 9) in vec4 iEmission;
uniform mat4 uViewProj;
uniform mat4 uShadow;
out vec3 vNormal;
out vec4 vColor;
out vec3 vWorld;
out vec2 vUv;
out vec4 vShadowPos;
out vec4 vEmission;
out float vAo;
void main() {
    mat4 m = mat4(iM0, iM1, iM2, iM3);
    vec4 w = m * vec4(aPos, 1.0);
    // Cofactor matrix: normals stay perpendicular under non-uniform scale.
    mat3 c = mat3(cross(m[1].xyz, m[2].xyz), cross(m[2].xyz, m[0].xyz), cross(m[0].xyz, m[1].xyz));
    vNormal = c * aNormal;
    vColor = vec4(aColor.rgb * iColor.rgb, iColor.a);
    vAo = aColor.a;
    vWorld = w.xyz;
    vUv = aUv;
    vShadowPos = uShadow * w;
    vEmission = iEmission;
    gl_Position = uViewProj * w;
}
)";

// Points outside the shadow map count as lit; inside it, four comparisons around the point are
// averaged to soften the edge. An emission alpha above 0.5 or a baked occlusion above 1.5 skips
// the lighting and keeps the plain colour. Emission is added before the haze, so glowing parts
// fade with distance too. With density 0.0022, a point 100 units away is 1 - exp(-0.22), about 20
// percent, haze.
const char* kLitFragment = R"(#version 300 es
precision highp float;
precision mediump sampler2DShadow;
in vec3 vNormal;
in vec4 vColor;
in vec3 vWorld;
in vec2 vUv;
in vec4 vShadowPos;
in vec4 vEmission;
in float vAo;
uniform vec3 uToSun;
uniform vec3 uSunColor;
uniform vec3 uSkyAmbient;
uniform vec3 uGroundAmbient;
uniform vec3 uFogColor;
uniform vec3 uEye;
uniform float uFogDensity;
uniform float uShadowTexel;
uniform float uShadowsOn;
uniform sampler2D uEmitTex;
uniform sampler2DShadow uShadowMap;
out vec4 outColor;
float Shadow() {
    vec3 p = vShadowPos.xyz / vShadowPos.w;
    if (uShadowsOn < 0.5 || p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
    float o = uShadowTexel * 0.75;
    float s = texture(uShadowMap, vec3(p.xy + vec2(-o, -o), p.z));
    s += texture(uShadowMap, vec3(p.xy + vec2(o, -o), p.z));
    s += texture(uShadowMap, vec3(p.xy + vec2(-o, o), p.z));
    s += texture(uShadowMap, vec3(p.xy + vec2(o, o), p.z));
    return s * 0.25;
}
void main() {
    vec3 base = vColor.rgb;
    vec3 c;
    if (vEmission.a > 0.5 || vAo > 1.5) {
        c = base;
    } else {
        vec3 n = normalize(vNormal);
        if (!gl_FrontFacing) n = -n;
        float ao = clamp(vAo, 0.0, 1.0);
        float ndl = max(dot(n, uToSun), 0.0);
        float sun = ndl * Shadow();
        vec3 ambient = mix(uGroundAmbient, uSkyAmbient, n.y * 0.5 + 0.5) * ao;
        vec3 toEye = normalize(uEye - vWorld);
        float rim = pow(1.0 - max(dot(n, toEye), 0.0), 3.0) * 0.12;
        c = base * (ambient + uSunColor * sun * (0.55 + 0.45 * ao)) + rim * uSkyAmbient * ao;
    }
    c += vEmission.rgb + texture(uEmitTex, vUv).rgb;
    float d = length(vWorld - uEye);
    float fog = 1.0 - exp(-d * uFogDensity);
    outColor = vec4(mix(c, uFogColor, fog), 1.0);
}
)";

// The matrix sits at the same locations as in the lit shader, so this program works with both the
// mesh vertex array and the proxy ball's.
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

// The shadow framebuffer has no colour target, so this output goes nowhere. Only the depth is
// kept.
const char* kDepthFragment = R"(#version 300 es
precision mediump float;
out vec4 outColor;
void main() { outColor = vec4(1.0); }
)";

// Builds one triangle that covers the screen from the vertex number alone: 0, 1 and 2 give
// (-1,-1), (3,-1) and (-1,3). The view ray is the far point minus the near point in world space,
// which leaves the camera's position out of it.
const char* kSkyVertex = R"(#version 300 es
precision highp float;
uniform mat4 uInverseViewProj;
out vec3 vDir;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
    vec4 far = uInverseViewProj * vec4(p, 1.0, 1.0);
    vec4 near = uInverseViewProj * vec4(p, -1.0, 1.0);
    vDir = far.xyz / far.w - near.xyz / near.w;
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

// Below the horizon the height clamps to 0, so the lower half has the plain horizon colour. The
// high power draws a tight sun disc and the low one a wide glow around it.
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

// The points are already in world space and already widened towards the camera, so only the view
// and projection remain.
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

// Colour is multiplied by alpha here because the blend function adds the source as it is. Leaving
// this out would make faint strips far too bright.
const char* kRibbonFragment = R"(#version 300 es
precision mediump float;
in vec4 vColor;
out vec4 outColor;
void main() { outColor = vec4(vColor.rgb * vColor.a, vColor.a); }
)";

// Corners run from -0.5 to 0.5, so the sprite's size is its full width in world units. The
// camera's right and up vectors keep it facing the view.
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

// Makes a round, soft sprite out of the square. The radius is 1 at the middle of each side; alpha
// is full up to 0.55, half at 0.775 and gone at 1, so the corners vanish. The output is
// premultiplied, as for ribbons.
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

// 16 + 4 + 4 floats. UploadInstances must write exactly this many per instance, in the order whose
// offsets BindInstanceAttributes uses.
constexpr int kInstanceFloats = 24;  // mat4, colour, emission

}  // namespace

// ---- Set-up ----

SceneRenderer::SceneRenderer() = default;

SceneRenderer::~SceneRenderer() {
    if (!ready_) return;
    const GLuint buffers[] = {meshVbo_,           meshIbo_,     instanceVbo_,
                              shadowInstanceVbo_, sphereVbo_,   sphereIbo_,
                              ribbonVbo_,         particleVbo_, quadVbo_};
    glDeleteBuffers(static_cast<GLsizei>(std::size(buffers)), buffers);
    const GLuint vaos[] = {meshVao_, shadowVao_, ribbonVao_, particleVao_, skyVao_};
    glDeleteVertexArrays(static_cast<GLsizei>(std::size(vaos)), vaos);
    for (GLuint p : {litProgram_, depthProgram_, skyProgram_, ribbonProgram_, particleProgram_})
        glDeleteProgram(p);
    // The shadow objects stay 0 until DrawShadowMap first runs with shadows on.
    if (shadowFbo_) glDeleteFramebuffers(1, &shadowFbo_);
    if (shadowTexture_) glDeleteTextures(1, &shadowTexture_);
    // The black texture is not in textures_, so it is deleted apart from the cached ones below.
    glDeleteTextures(1, &blackTexture_);
    for (auto& [key, entry] : textures_) glDeleteTextures(1, &entry.second);
}

bool SceneRenderer::Initialize() {
    litProgram_ = gl::BuildProgram("lit", kLitVertex, kLitFragment);
    depthProgram_ = gl::BuildProgram("depth", kDepthVertex, kDepthFragment);
    skyProgram_ = gl::BuildProgram("sky", kSkyVertex, kSkyFragment);
    ribbonProgram_ = gl::BuildProgram("ribbon", kRibbonVertex, kRibbonFragment);
    particleProgram_ = gl::BuildProgram("particle", kParticleVertex, kParticleFragment);
    // Leaves ready_ false, which turns later Draw calls into no-ops.
    if (!litProgram_ || !depthProgram_ || !skyProgram_ || !ribbonProgram_ || !particleProgram_)
        return false;

    // All library meshes in one vertex and one index buffer.
    std::vector<float> vertices;
    std::vector<uint32_t> indices;
    for (const LibraryMesh& m : LibraryMeshes()) {
        // OpenGL ES 3.0 cannot add a base vertex at draw time, so indices are shifted here. If the
        // first mesh has 24 vertices, or 288 floats, the second gets base 24 and its index 3 is
        // stored as 27.
        const auto base = static_cast<uint32_t>(vertices.size() / 12);
        // Ranges are stored in library order, because batches and shadow lists refer to a mesh by
        // its position in LibraryMeshes().
        ranges_.push_back(MeshRange{static_cast<GLsizei>(indices.size()),
                                    static_cast<GLsizei>(m.data.indices.size())});
        meshTriangles_.push_back(m.data.triangleCount());
        for (const Vertex& v : m.data.vertices) {
            vertices.insert(vertices.end(), {v.position.x, v.position.y, v.position.z, v.normal.x,
                                             v.normal.y, v.normal.z, v.color.r, v.color.g,
                                             v.color.b, v.color.a, v.uv.x, v.uv.y});
        }
        for (uint32_t i : m.data.indices) indices.push_back(base + i);
    }
    glGenVertexArrays(1, &meshVao_);
    glBindVertexArray(meshVao_);
    glGenBuffers(1, &meshVbo_);
    glBindBuffer(GL_ARRAY_BUFFER, meshVbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(float)),
                 vertices.data(), GL_STATIC_DRAW);
    glGenBuffers(1, &meshIbo_);
    // The index buffer binding belongs to the bound vertex array, so meshVao_ has to be bound at
    // this point and draws need not bind the buffer again.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, meshIbo_);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(indices.size() * sizeof(uint32_t)), indices.data(),
                 GL_STATIC_DRAW);
    const GLsizei stride = 12 * sizeof(float);
    // Turns an offset in floats into the byte offset that GL expects in pointer form. The offsets
    // follow the order in which the vertices were packed: position 0, normal 3, colour 6, texture
    // coordinates 10.
    auto at = [](std::size_t floats) {
        return reinterpret_cast<const void*>(floats * sizeof(float));
    };
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, at(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, at(3));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, at(6));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, stride, at(10));
    glGenBuffers(1, &instanceVbo_);
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
    // The divisor makes these attributes advance once per instance instead of once per vertex.
    // Their pointers are missing on purpose: BindInstanceAttributes sets them before each draw.
    for (GLuint a = 4; a <= 9; ++a) {
        glEnableVertexAttribArray(a);
        glVertexAttribDivisor(a, 1);
    }

    // Shadow proxies: a unit ball.
    {
        MeshData ball;
        MeshBuilder b(ball);
        b.Sphere(glm::vec3(0.0f), glm::vec3(1.0f), 1);
        std::vector<float> v;
        // Only positions are kept, since the depth shader reads nothing else from a vertex.
        for (const Vertex& x : ball.vertices)
            v.insert(v.end(), {x.position.x, x.position.y, x.position.z});
        glGenVertexArrays(1, &shadowVao_);
        glBindVertexArray(shadowVao_);
        glGenBuffers(1, &sphereVbo_);
        glBindBuffer(GL_ARRAY_BUFFER, sphereVbo_);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(v.size() * sizeof(float)), v.data(),
                     GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 3 * sizeof(float), nullptr);
        glGenBuffers(1, &sphereIbo_);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, sphereIbo_);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(ball.indices.size() * sizeof(uint32_t)),
                     ball.indices.data(), GL_STATIC_DRAW);
        sphereIndexCount_ = static_cast<GLsizei>(ball.indices.size());
        glGenBuffers(1, &shadowInstanceVbo_);
        glBindBuffer(GL_ARRAY_BUFFER, shadowInstanceVbo_);
        // Locations 4 to 7 hold the matrix. Proxies have no colour or emission, so 8 and 9 stay
        // off in this vertex array.
        for (GLuint a = 4; a <= 7; ++a) {
            glEnableVertexAttribArray(a);
            glVertexAttribDivisor(a, 1);
        }
    }

    // Ribbons: position and colour per vertex.
    glGenVertexArrays(1, &ribbonVao_);
    glBindVertexArray(ribbonVao_);
    glGenBuffers(1, &ribbonVbo_);
    glBindBuffer(GL_ARRAY_BUFFER, ribbonVbo_);
    glEnableVertexAttribArray(0);
    // The offset is zero, so the position has to remain the first member of RibbonVertex.
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(RibbonVertex), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(RibbonVertex),
                          reinterpret_cast<const void*>(offsetof(RibbonVertex, color)));

    // Particles: one quad, instanced.
    glGenVertexArrays(1, &particleVao_);
    glBindVertexArray(particleVao_);
    // Two triangles with half-unit extents; the vertex shader scales them by the particle's size.
    const float quad[] = {-0.5f, -0.5f, 0.5f, -0.5f, 0.5f,  0.5f,
                          -0.5f, -0.5f, 0.5f, 0.5f,  -0.5f, 0.5f};
    glGenBuffers(1, &quadVbo_);
    glBindBuffer(GL_ARRAY_BUFFER, quadVbo_);
    glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 2 * sizeof(float), nullptr);
    glGenBuffers(1, &particleVbo_);
    glBindBuffer(GL_ARRAY_BUFFER, particleVbo_);
    glEnableVertexAttribArray(1);
    // Reads four floats from the start of the sprite as position and size, so those two must stay
    // together at the front of ParticleSprite.
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(ParticleSprite), nullptr);
    glVertexAttribDivisor(1, 1);
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(ParticleSprite),
                          reinterpret_cast<const void*>(offsetof(ParticleSprite, color)));
    glVertexAttribDivisor(2, 1);

    // This vertex array has no attributes, because the sky shader works from the vertex number.
    glGenVertexArrays(1, &skyVao_);
    glBindVertexArray(0);

    // Stands in for a missing emission map: sampling it adds nothing, so the lit shader needs no
    // separate case.
    const unsigned char black[4] = {0, 0, 0, 255};
    glGenTextures(1, &blackTexture_);
    glBindTexture(GL_TEXTURE_2D, blackTexture_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, black);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    ready_ = gl::CheckErrors("SceneRenderer::Initialize");
    return ready_;
}

GLuint SceneRenderer::TextureFor(const TextureRef& texture) {
    // A null texture, or one with fewer bytes than its size calls for, gets the black texture.
    // Uploading a short array would read past its end.
    if (!texture ||
        texture->rgba.size() < static_cast<std::size_t>(texture->width * texture->height * 4)) {
        return blackTexture_;
    }
    // The cache goes by the texture's address and uploads it once, so later changes to the same
    // object's pixels do not reach the GPU.
    auto it = textures_.find(texture.get());
    if (it != textures_.end()) return it->second.second;
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, texture->width, texture->height, 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, texture->rgba.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Clamping keeps linear filtering from mixing in the opposite edge at the border.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    textures_[texture.get()] = {texture, id};  // holding the texture keeps its address unique
    return id;
}

// ---- Frame ----

void SceneRenderer::UploadInstances(const RenderList& list) {
    instanceData_.clear();
    batchFirst_.clear();
    std::size_t count = 0;
    for (const MeshBatch& b : list.batches) {
        // Remembers where each batch begins in the shared buffer. Batches of 3, 5 and 2 instances
        // begin at 0, 3 and 8.
        batchFirst_.push_back(count);
        for (const MeshInstance& i : b.instances) {
            // glm stores matrices by column, which is also how the shader puts iM0 to iM3 back
            // together.
            const float* m = glm::value_ptr(i.model);
            instanceData_.insert(instanceData_.end(), m, m + 16);
            instanceData_.insert(instanceData_.end(),
                                 {i.color.r, i.color.g, i.color.b, i.color.a, i.emission.r,
                                  i.emission.g, i.emission.b, i.emission.a});
        }
        count += b.instances.size();
    }
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
    // Giving the buffer new storage each frame lets the driver avoid waiting for draws that still
    // read the old contents.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceData_.size() * sizeof(float)),
                 instanceData_.data(), GL_STREAM_DRAW);
}

// OpenGL ES 3.0 has no first-instance argument for draws, so a batch is chosen by moving the
// attribute pointers to its first instance. The matching vertex array and instance buffer must be
// bound beforehand, since each pointer call records the buffer bound at that moment.
void SceneRenderer::BindInstanceAttributes(std::size_t firstInstance, bool shadowLayout) {
    const GLsizei stride = (shadowLayout ? 16 : kInstanceFloats) * sizeof(float);
    // In the main layout the stride is 96 bytes, so instance 3 begins at byte 288 and its colour
    // at 288 + 64 = 352. The shadow layout holds only the matrix, with a stride of 64.
    const std::size_t base = firstInstance * static_cast<std::size_t>(stride);
    // A mat4 attribute takes up four locations, one for each column.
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

void SceneRenderer::Draw(const RenderList& list, glm::ivec2 size) {
    // Cleared before the early return, so a frame that draws nothing reports zeros.
    stats_ = SceneRenderStats{};
    if (!ready_) return;
    glm::mat4 shadowMatrix(0.0f);
    if (list.hasCamera) DrawShadowMap(list, shadowMatrix);

    // The shadow pass sets the viewport to the size of its map, so it has to be set for the target
    // afterwards.
    glViewport(0, 0, size.x, size.y);
    glClearColor(lighting.horizon.r, lighting.horizon.g, lighting.horizon.b, 1.0f);
    glClearDepthf(1.0f);
    // glClear leaves depth alone while depth writes are off, so the mask must be on first.
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    DrawSky(list);
    if (!list.hasCamera) return;
    // Opaque meshes go first and fill the depth buffer, so that the blended ribbons and particles
    // after them are hidden where something stands in front.
    DrawBatches(list, shadowMatrix);
    DrawRibbons(list);
    DrawParticles(list);
    glBindVertexArray(0);
    gl::CheckErrors("SceneRenderer::Draw");
}

// Renders depth as seen from the sun and sets shadowMatrix to take world positions to map
// coordinates. With shadows off it returns at once and leaves the matrix as the caller set it.
void SceneRenderer::DrawShadowMap(const RenderList& list, glm::mat4& shadowMatrix) {
    if (lighting.shadowMapSize <= 0) return;
    // Storage is made on first use and again whenever the wanted size changes; otherwise the map
    // is reused from frame to frame.
    if (shadowSize_ != lighting.shadowMapSize) {
        if (!shadowTexture_) glGenTextures(1, &shadowTexture_);
        shadowSize_ = lighting.shadowMapSize;
        glBindTexture(GL_TEXTURE_2D, shadowTexture_);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, shadowSize_, shadowSize_, 0,
                     GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // A sampler2DShadow needs comparison mode. Each lookup then returns how far the point
        // passes the depth test, not the stored depth.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        if (!shadowFbo_) glGenFramebuffers(1, &shadowFbo_);
        glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTexture_,
                               0);
        const GLenum none = GL_NONE;
        // The framebuffer has depth only. These settings belong to the framebuffer object, so they
        // are needed only here.
        glDrawBuffers(1, &none);
        glReadBuffer(GL_NONE);
    }
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
    glViewport(0, 0, shadowSize_, shadowSize_);
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    // Open or one-sided scenery should cast a shadow whichever side faces the sun.
    glDisable(GL_CULL_FACE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    // Pushes the stored depth slightly away from the sun. Without it, surfaces would shade
    // themselves in stripes because of the map's limited precision.
    glPolygonOffset(2.0f, 4.0f);

    const float r = lighting.shadowRadius;
    // Assumes toSun has unit length. With radius 46 the eye is 92 from the centre and the ball
    // spans depths 46 to 138, well inside the near and far planes at 23 and 161, which leaves room
    // for casters outside the ball.
    const glm::vec3 eye = lighting.shadowCenter + lighting.toSun * (r * 2.0f);
    const glm::vec3 up =
        std::abs(lighting.toSun.y) > 0.99f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
    const glm::mat4 lightView = glm::lookAt(eye, lighting.shadowCenter, up);
    const glm::mat4 lightProj = glm::ortho(-r, r, -r, r, r * 0.5f, r * 3.5f);
    const glm::mat4 lightViewProj = lightProj * lightView;
    // Maps clip coordinates from -1..1 to 0..1, for texture lookup and depth comparison alike.
    const glm::mat4 bias = glm::translate(glm::mat4(1.0f), glm::vec3(0.5f)) *
                           glm::scale(glm::mat4(1.0f), glm::vec3(0.5f));
    shadowMatrix = bias * lightViewProj;

    glUseProgram(depthProgram_);
    glUniformMatrix4fv(gl::Uniform(depthProgram_, "uLightViewProj"), 1, GL_FALSE,
                       glm::value_ptr(lightViewProj));

    // Instance matrices: scenery meshes grouped by mesh, then the proxies.
    std::vector<std::pair<int, glm::mat4>> scenery = list.shadows.sceneryMeshes;
    // Puts copies of one mesh next to each other, so each run can be one draw: meshes 7, 2, 7
    // become 2, 7, 7 and take two draws.
    std::stable_sort(scenery.begin(), scenery.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    instanceData_.clear();
    for (const auto& [mesh, m] : scenery) {
        const float* p = glm::value_ptr(m);
        instanceData_.insert(instanceData_.end(), p, p + 16);
    }
    // Proxies follow the scenery in the same buffer, so the first one is at index scenery.size().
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
    while (i < scenery.size()) {
        std::size_t j = i;
        while (j < scenery.size() && scenery[j].first == scenery[i].first) ++j;
        // i and j enclose a run of equal meshes; i is also the run's first instance in the buffer.
        const MeshRange& range = ranges_[static_cast<std::size_t>(scenery[i].first)];
        glBindBuffer(GL_ARRAY_BUFFER, shadowInstanceVbo_);
        BindInstanceAttributes(i, true);
        // firstIndex counts indices, and each takes 4 bytes, hence the factor in the offset.
        glDrawElementsInstanced(
            GL_TRIANGLES, range.indexCount, GL_UNSIGNED_INT,
            reinterpret_cast<const void*>(static_cast<std::size_t>(range.firstIndex) * 4),
            static_cast<GLsizei>(j - i));
        ++stats_.drawCalls;
        i = j;
    }
    glBindVertexArray(meshVao_);
    // Enabled attributes are part of the vertex array's state. DrawBatches uses the same array and
    // would lose colour and emission if these stayed off.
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
    // Left on, the offset would also shift the depth of the meshes in the main pass.
    glDisable(GL_POLYGON_OFFSET_FILL);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
}

// Runs on a freshly cleared target and neither tests nor writes depth, so whatever is drawn
// afterwards covers it.
void SceneRenderer::DrawSky(const RenderList& list) {
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    // Ribbons and particles leave blending on at the end of a frame, so it is turned off here.
    glDisable(GL_BLEND);
    glUseProgram(skyProgram_);
    // The inverse takes screen corners back to world space, where the shader can compare
    // directions with the sun and the zenith.
    const glm::mat4 inv = glm::inverse(list.projection * list.view);
    glUniformMatrix4fv(gl::Uniform(skyProgram_, "uInverseViewProj"), 1, GL_FALSE,
                       glm::value_ptr(inv));
    glUniform3fv(gl::Uniform(skyProgram_, "uHorizon"), 1, glm::value_ptr(lighting.horizon));
    glUniform3fv(gl::Uniform(skyProgram_, "uZenith"), 1, glm::value_ptr(lighting.zenith));
    glUniform3fv(gl::Uniform(skyProgram_, "uToSun"), 1, glm::value_ptr(lighting.toSun));
    glUniform3fv(gl::Uniform(skyProgram_, "uSunColor"), 1, glm::value_ptr(lighting.sunColor));
    glBindVertexArray(skyVao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++stats_.drawCalls;
}

void SceneRenderer::DrawBatches(const RenderList& list, const glm::mat4& shadowMatrix) {
    // Must come before the loop, which reads the batchFirst_ entries filled in here.
    UploadInstances(list);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    // The shadow, ribbon and particle passes turn culling off, so it is set again for each frame.
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CCW);
    glDisable(GL_BLEND);
    glUseProgram(litProgram_);
    const glm::mat4 viewProj = list.projection * list.view;
    glUniformMatrix4fv(gl::Uniform(litProgram_, "uViewProj"), 1, GL_FALSE,
                       glm::value_ptr(viewProj));
    glUniformMatrix4fv(gl::Uniform(litProgram_, "uShadow"), 1, GL_FALSE,
                       glm::value_ptr(shadowMatrix));
    glUniform3fv(gl::Uniform(litProgram_, "uToSun"), 1, glm::value_ptr(lighting.toSun));
    glUniform3fv(gl::Uniform(litProgram_, "uSunColor"), 1, glm::value_ptr(lighting.sunColor));
    glUniform3fv(gl::Uniform(litProgram_, "uSkyAmbient"), 1, glm::value_ptr(lighting.skyAmbient));
    glUniform3fv(gl::Uniform(litProgram_, "uGroundAmbient"), 1,
                 glm::value_ptr(lighting.groundAmbient));
    // The haze uses the sky's horizon colour, so distant meshes melt into the background instead
    // of standing out against it.
    glUniform3fv(gl::Uniform(litProgram_, "uFogColor"), 1, glm::value_ptr(lighting.horizon));
    glUniform3fv(gl::Uniform(litProgram_, "uEye"), 1, glm::value_ptr(list.cameraPosition));
    glUniform1f(gl::Uniform(litProgram_, "uFogDensity"), lighting.fogDensity);
    const bool shadows = lighting.shadowMapSize > 0 && shadowTexture_;
    glUniform1f(gl::Uniform(litProgram_, "uShadowsOn"), shadows ? 1.0f : 0.0f);
    // The size of one map texel in texture coordinates, 1/1024 at the default size. The shader
    // spaces its four samples by it.
    glUniform1f(gl::Uniform(litProgram_, "uShadowTexel"),
                shadows ? 1.0f / static_cast<float>(shadowSize_) : 0.0f);
    // Emission maps are read from texture unit 0 and the shadow map from unit 1.
    glUniform1i(gl::Uniform(litProgram_, "uEmitTex"), 0);
    glUniform1i(gl::Uniform(litProgram_, "uShadowMap"), 1);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, shadows ? shadowTexture_ : 0);
    // Unit 0 must be active again, because TextureFor and the loop bind to the active unit and
    // would otherwise replace the shadow map.
    glActiveTexture(GL_TEXTURE0);

    glBindVertexArray(meshVao_);
    // BindInstanceAttributes records this binding. TextureFor does not touch it, so one bind
    // serves the whole loop.
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
    for (std::size_t b = 0; b < list.batches.size(); ++b) {
        const MeshBatch& batch = list.batches[b];
        const MeshRange& range = ranges_[static_cast<std::size_t>(batch.mesh)];
        glBindTexture(GL_TEXTURE_2D, TextureFor(batch.emissionTexture));
        BindInstanceAttributes(batchFirst_[b], false);
        glDrawElementsInstanced(
            GL_TRIANGLES, range.indexCount, GL_UNSIGNED_INT,
            reinterpret_cast<const void*>(static_cast<std::size_t>(range.firstIndex) * 4),
            static_cast<GLsizei>(batch.instances.size()));
        ++stats_.drawCalls;
        stats_.instances += static_cast<int>(batch.instances.size());
        // Counts meshes of the main pass only. Shadow draws add to drawCalls but not to instances
        // or triangles.
        stats_.triangles += meshTriangles_[static_cast<std::size_t>(batch.mesh)] *
                            static_cast<int>(batch.instances.size());
    }
}

// Does not turn on the depth test itself but relies on DrawBatches having done so, which is how
// strips vanish behind meshes.
void SceneRenderer::DrawRibbons(const RenderList& list) {
    if (list.ribbons.empty()) return;
    glEnable(GL_BLEND);
    // Blending for premultiplied colour: the source is added whole and the background is reduced
    // by the source's alpha.
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // Strips are tested against depth but do not write it, so overlapping ones blend instead of
    // cutting each other off.
    glDepthMask(GL_FALSE);
    // A strip's winding depends on its direction relative to the eye, so culling would remove
    // parts of it.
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
    // The list holds plain triangles without indices, so its size is the vertex count.
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(list.ribbons.size()));
    ++stats_.drawCalls;
    // Gives depth writes back to whatever is drawn next.
    glDepthMask(GL_TRUE);
}

void SceneRenderer::DrawParticles(const RenderList& list) {
    if (list.particles.empty()) return;
    // Far ones first, so blending stacks them right.
    sortedParticles_ = list.particles;
    const glm::vec3 eye = list.cameraPosition, fwd = list.cameraForward;
    // Sorts a copy, because the list is const. The copy is a member, so its memory is reused from
    // frame to frame.
    std::sort(sortedParticles_.begin(), sortedParticles_.end(),
              [&](const ParticleSprite& a, const ParticleSprite& b) {
                  // Compares depth along the view direction, not straight distance. A sprite 5
                  // ahead is drawn before one 3 ahead, however far to the side either lies.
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
    // The upper left 3x3 part of a view matrix is a pure rotation, so its rows are already unit
    // vectors and need no normalising.
    const glm::vec3 up(list.view[0][1], list.view[1][1], list.view[2][1]);
    glUniform3fv(gl::Uniform(particleProgram_, "uRight"), 1, glm::value_ptr(right));
    glUniform3fv(gl::Uniform(particleProgram_, "uUp"), 1, glm::value_ptr(up));
    glBindVertexArray(particleVao_);
    glBindBuffer(GL_ARRAY_BUFFER, particleVbo_);
    glBufferData(GL_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(sortedParticles_.size() * sizeof(ParticleSprite)),
                 sortedParticles_.data(), GL_STREAM_DRAW);
    // Six corner vertices per sprite, repeated once for each particle in the sorted order.
    glDrawArraysInstanced(GL_TRIANGLES, 0, 6, static_cast<GLsizei>(sortedParticles_.size()));
    ++stats_.drawCalls;
    glDepthMask(GL_TRUE);
}

}  // namespace hk
