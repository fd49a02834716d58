#pragma once
// The whole picture of a frame: the 3D scene through its main camera, then the 2D overlay on top,
// drawn into an offscreen target of the screen's size (so screenshots read exactly what was
// drawn, whatever the window), then copied to the window. Needs a current ES 3.0 context.
//
//     Renderer renderer;
//     if (!renderer.Initialize(&error)) ...
//     each frame: renderer.RenderFrame(scene, window.drawableSize()); window.Present();
//     renderer.SavePng("shot.png", &error);
//     a lost context back (a browser's, empty): renderer.ForgetGpu(); renderer.Initialize(&error);

#include <cstdint>
#include <glm/glm.hpp>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/outside_files.h"
#include "platform/render/render_list.h"

namespace hk {

class Scene;
class SceneRenderer;
class OverlayRenderer;

struct FrameStats {
    int sceneDrawCalls = 0;    // the 3D scene: sky, shadows, meshes, ribbons, particles
    int overlayDrawCalls = 0;  // the HUD
    int instances = 0;
    int triangles = 0;
    int vertices = 0;
    // Milliseconds per stage when Renderer::profile is on.
    double gatherMs = 0.0, shadowMs = 0.0, meshesMs = 0.0, skyMs = 0.0, effectsMs = 0.0,
           overlayMs = 0.0;
};

class Renderer {
public:
    Renderer();
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    /// Multisampling of the offscreen target (1 = none). Set before the first frame.
    int samples = 1;
    /// Copy each frame to the default framebuffer (off for offscreen-only runs).
    bool presentToWindow = true;
    /// Times each stage (waiting for the GPU in between); see FrameStats.
    bool profile = false;
    /// Asks GL for errors after every frame. A browser can only answer once the GPU has done all
    /// the frame's work, so asking there stalls every frame; the browser build checks at set-up.
    bool checkErrors = true;

    /// Builds shaders and uploads the mesh library and font; false with `*error` set on failure.
    /// Called again after ReleaseGpu or ForgetGpu, it builds everything again from what it keeps
    /// on the CPU (the library's meshes, the textures' texels, the baked font), so a new context
    /// draws the same pixels.
    bool Initialize(std::string* error);
    /// Deletes everything it made on the GPU; the context must be current and alive.
    void ReleaseGpu();
    /// Forgets everything it made on the GPU without a GL call: for a context that is gone (a
    /// browser takes it back under memory pressure), whose names went with it.
    void ForgetGpu();
    /// Makes the drawing target for frames of `size` pixels now; false with `*error` set to one
    /// line when this GL cannot draw that big (beyond its limits, or out of memory).
    bool PrepareTarget(glm::ivec2 size, std::string* error);
    /// Draws the scene and its overlay at `size` pixels: Prepare, then DrawPrepared.
    void RenderFrame(Scene& scene, glm::ivec2 size);
    /// Gathers what a frame of `size` pixels shows (the scene's render list, the overlay's
    /// shapes) without drawing it, so a host can first ask whether it shows anything new.
    void Prepare(Scene& scene, glm::ivec2 size);
    /// The prepared frame would look like the last one drawn: the same size, camera, overlay and
    /// things in view, nothing in it moving on real time (a model posed on unscaled time, an
    /// overlay shape that animates itself). Motion on the game clock is not compared: the host
    /// knows how far that clock has gone since.
    bool LooksLikeLastDrawn() const;
    /// Draws the prepared frame.
    void DrawPrepared();
    /// Frames drawn so far.
    uint64_t framesDrawn() const { return framesDrawn_; }
    /// Drops what it remembers of the scene it drew (where things were, what hid what), for a
    /// different scene from the next frame on.
    void ForgetScene();

    /// The last frame's pixels, RGBA, rows from the top; `size` receives its size.
    std::vector<unsigned char> ReadPixels(glm::ivec2* size) const;
    /// Writes the last frame as a PNG; false with `*error` set to one line.
    bool SavePng(const std::string& path, std::string* error) const;
    /// ... to an output opened before the run (see OutputFile).
    bool SavePng(OutputFile& file, std::string* error) const;

    const FrameStats& stats() const { return stats_; }
    const RenderList& lastList() const { return list_; }
    SceneRenderer& sceneRenderer() { return *scene_; }

private:
    // What of a frame's list tells it apart from the next while the game clock stands.
    struct ListShape {
        glm::ivec2 size{0, 0};
        bool hasCamera = false, realTime = false;
        glm::mat4 view{1.0f}, projection{1.0f};
        glm::vec4 background{0.0f};
        std::vector<std::size_t> counts;  // instances per batch
    };
    static ListShape ShapeOf(const RenderList& list, glm::ivec2 size);
    bool EnsureTarget(glm::ivec2 size);
    void ReleaseTarget();
    void ForgetTarget();

    std::unique_ptr<SceneRenderer> scene_;
    std::unique_ptr<OverlayRenderer> overlay_;
    RenderListBuilder builder_;
    RenderList list_;
    FrameStats stats_;
    glm::ivec2 preparedSize_{1, 1};
    ListShape drawnShape_;
    uint64_t framesDrawn_ = 0;
    glm::ivec2 size_{0, 0};
    unsigned fbo_ = 0, color_ = 0, depth_ = 0;    // where the frame is drawn
    unsigned resolveFbo_ = 0, resolveColor_ = 0;  // single-sampled copy when multisampling
    int targetSamples_ = 0;
};

/// "frame: scene draw calls 16, overlay draw calls 16, instances 68, triangles 11318".
std::string FrameStatsLine(const FrameStats& stats);

/// Writes RGBA pixels (rows from the top) as a PNG; false with `*error` set to one line.
bool WritePng(OutputFile& file, const std::vector<unsigned char>& rgba, glm::ivec2 size,
              std::string* error);

}  // namespace hk
