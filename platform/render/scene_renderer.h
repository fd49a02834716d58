#pragma once
// Draws a render list with OpenGL ES 3.0: a sky, the library meshes instanced (one draw call per
// mesh and emission texture), lit by a sun with a shadow map plus sky and ground ambient and the
// meshes' baked occlusion, distance haze, then trails and line strips, then particle billboards.
// Needs a current GL context from the first call to the last.

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <glm/glm.hpp>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/render/gl.h"
#include "platform/render/render_list.h"

namespace hk {

/// The light of the scene. The defaults are a clear mid-afternoon.
struct Lighting {
    glm::vec3 toSun = glm::normalize(glm::vec3(0.55f, 0.72f, -0.42f));
    glm::vec3 sunColor{1.02f, 0.94f, 0.82f};
    glm::vec3 skyAmbient{0.52f, 0.58f, 0.68f};
    glm::vec3 groundAmbient{0.36f, 0.33f, 0.27f};
    glm::vec3 horizon{0.78f, 0.85f, 0.93f};
    glm::vec3 zenith{0.32f, 0.55f, 0.88f};
    float fogDensity = 0.0022f;
    glm::vec3 shadowCenter{0.0f, -2.0f, 0.0f};  // the shadow map covers a ball round this point
    float shadowRadius = 46.0f;
    int shadowMapSize = 1024;  // 0 turns shadows off
};

struct SceneRenderStats {
    int drawCalls = 0;
    int instances = 0;
    int triangles = 0;
    int vertices = 0;  // shaded by the main pass
    // Milliseconds per stage, measured only when `profile` is on (it waits for each to finish).
    double shadowMs = 0.0, meshesMs = 0.0, skyMs = 0.0, effectsMs = 0.0;
};

class SceneRenderer {
public:
    SceneRenderer();
    ~SceneRenderer();
    SceneRenderer(const SceneRenderer&) = delete;
    SceneRenderer& operator=(const SceneRenderer&) = delete;

    /// Builds the shaders and uploads the mesh library; false (with one error line) on failure.
    /// Called again, it first lets go of what it made, so it also rebuilds a new context's share.
    bool Initialize();
    /// Deletes everything it made on the GPU (its context current and alive), keeping what it
    /// draws from: Initialize makes it all again.
    void ReleaseGpu();
    /// Forgets everything it made on the GPU without a GL call, for a context that is gone (a
    /// browser's lost one): its names died with it.
    void ForgetGpu();
    /// Draws the list into the bound framebuffer, `size` pixels, clearing it first.
    void Draw(const RenderList& list, glm::ivec2 size);

    Lighting lighting;
    /// Waits for the GPU after each stage to time it (slower; for the benchmark's breakdown).
    bool profile = false;
    /// Asks GL for errors at the end of each frame (see Renderer::checkErrors).
    bool checkErrors = true;
    const SceneRenderStats& stats() const { return stats_; }

private:
    struct MeshRange {
        GLsizei firstIndex = 0;
        GLsizei indexCount = 0;
    };
    // The steps of Initialize.
    bool BuildPrograms();
    void MakeMeshBuffers();
    void MakeShadowProxyBuffers();
    void MakeRibbonBuffers();
    void MakeParticleBuffers();
    void MakeMovedMeshBuffers();
    void MakeTextures();

    GLuint TextureFor(const TextureRef& texture);
    void UploadMeshes();
    void UploadInstances(const RenderList& list);
    void BindInstanceAttributes(std::size_t firstInstance, bool shadowLayout);
    void DrawShadowMap(const RenderList& list, glm::mat4& shadowMatrix);
    void DrawSky(const RenderList& list);
    void DrawBatches(const RenderList& list, const glm::mat4& shadowMatrix);
    /// The lit shader's variant for a surface pattern, emission map and highlights.
    GLuint LitProgram(int pattern, bool emission, bool shiny);
    static std::size_t LitKey(int pattern, bool emission, bool shiny) {
        return static_cast<std::size_t>(std::clamp(pattern, 0, 4) * 4 + (emission ? 2 : 0) +
                                        (shiny ? 1 : 0));
    }
    void DrawMoved(const RenderList& list, const std::function<void(GLuint, std::size_t)>& use);
    void DrawRibbons(const RenderList& list);
    void DrawParticles(const RenderList& list);

    bool ready_ = false;
    bool made_ = false;  // Initialize has made GL names since the last release
    GLuint meshVao_ = 0, meshVbo_ = 0, meshIbo_ = 0, instanceVbo_ = 0;
    GLuint shadowVao_ = 0, shadowInstanceVbo_ = 0;
    GLuint sphereVbo_ = 0, sphereIbo_ = 0;
    GLsizei sphereIndexCount_ = 0;
    GLuint ribbonVao_ = 0, ribbonVbo_ = 0;
    GLuint particleVao_ = 0, particleVbo_ = 0, quadVbo_ = 0;
    GLuint skyVao_ = 0;
    GLuint movedVao_ = 0, movedVbo_ = 0, movedIbo_ = 0;
    std::array<GLuint, 20> litPrograms_{};  // by LitKey
    std::array<bool, 20> litUniformsSet_{};
    GLuint depthProgram_ = 0, skyProgram_ = 0, ribbonProgram_ = 0, particleProgram_ = 0;
    GLuint shadowFbo_ = 0, shadowTexture_ = 0;
    int shadowSize_ = 0;
    GLuint blackTexture_ = 0, noiseTexture_ = 0;
    std::vector<MeshRange> ranges_;
    std::vector<int> meshTriangles_, meshVertices_;
    std::vector<float> instanceData_;
    std::vector<std::size_t> batchFirst_;
    std::unordered_map<const Texture*, std::pair<TextureRef, GLuint>> textures_;
    std::vector<ParticleSprite> sortedParticles_;
    SceneRenderStats stats_;
};

}  // namespace hk
