/*
 * Draws a frame in two halves: Prepare gathers the scene and overlay, and DrawPrepared renders
 * them into an offscreen framebuffer, resolves multisampling and, when asked, copies the picture
 * to the window. The halves meet in list_ and preparedSize_, so a host can stop between them and
 * ask LooksLikeLastDrawn whether drawing is worth the work. The offscreen target stays after the
 * frame, which is what lets ReadPixels and SavePng fetch the picture later. Release functions
 * delete GL objects and need a live context, while Forget functions just zero the names.
 */
#include "platform/render/renderer.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "platform/core/log.h"
#include "platform/core/scene.h"
#include "platform/core/text_format.h"
#include "platform/render/gl.h"
#include "platform/render/overlay_renderer.h"
#include "platform/render/scene_renderer.h"

namespace hk {

// The header only forward-declares both renderers, so they are created, and in the destructor
// below destroyed, here where their full types are known.
Renderer::Renderer()
    : scene_(std::make_unique<SceneRenderer>()), overlay_(std::make_unique<OverlayRenderer>()) {}

Renderer::~Renderer() {
    // The target's names are plain integers that no member destructor deletes. After ForgetGpu
    // they are all 0 and this makes no GL call.
    ReleaseTarget();
}

bool Renderer::Initialize(std::string* error) {
    // A repeated set-up starts without a target, and the next EnsureTarget makes one. After
    // ForgetGpu the names are already 0, so no stale name is deleted in the new context.
    ReleaseTarget();
    // What is pending is not this set-up's: a lost context's last words, say.
    gl::DrainErrors();
    if (!scene_->Initialize() || !overlay_->Initialize()) {
        if (error) *error = "the renderer could not build its shaders (see the lines above)";
        return false;
    }
    return true;
}

void Renderer::ReleaseGpu() {
    ReleaseTarget();
    scene_->ReleaseGpu();
    overlay_->ReleaseGpu();
}

void Renderer::ForgetGpu() {
    ForgetTarget();
    scene_->ForgetGpu();
    overlay_->ForgetGpu();
}

void Renderer::ReleaseTarget() {
    if (fbo_) glDeleteFramebuffers(1, &fbo_);
    if (resolveFbo_) glDeleteFramebuffers(1, &resolveFbo_);
    const GLuint rbs[] = {color_, depth_, resolveColor_};
    for (GLuint rb : rbs) {
        if (rb) glDeleteRenderbuffers(1, &rb);
    }
    // Zeroing the names makes a second release do nothing instead of deleting names GL may have
    // handed out again.
    ForgetTarget();
}

void Renderer::ForgetTarget() {
    fbo_ = color_ = depth_ = resolveFbo_ = resolveColor_ = 0;
    // Requested sizes are at least 1x1, so a zero size matches none of them and the target is made
    // anew. ReadPixels returns an empty picture meanwhile.
    size_ = {0, 0};
    targetSamples_ = 0;
}

// Checks the limits before trying, so a size beyond them gets an error that names the largest one
// possible, then allocates for real, because a size within the limits can still run out of memory.
bool Renderer::PrepareTarget(glm::ivec2 size, std::string* error) {
    GLint maxRenderbuffer = 0;
    GLint maxViewport[2] = {0, 0};
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &maxRenderbuffer);
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, maxViewport);
    // Both limits apply: with renderbuffers up to 4096 and a viewport up to 8192, the widest frame
    // is 4096.
    const int maxW = std::min(maxRenderbuffer, maxViewport[0]);
    const int maxH = std::min(maxRenderbuffer, maxViewport[1]);
    const std::string asked = std::to_string(size.x) + "x" + std::to_string(size.y);
    if (size.x < 1 || size.y < 1 || size.x > maxW || size.y > maxH) {
        if (error) {
            *error = asked + " pixels is more than this GL can draw (at most " +
                     std::to_string(maxW) + "x" + std::to_string(maxH) + ")";
        }
        return false;
    }
    // EnsureTarget takes any pending GL error as its own failure, so errors left by earlier calls
    // are drained first.
    while (glGetError() != GL_NO_ERROR) {
    }
    if (!EnsureTarget(size)) {
        if (error) *error = "this GL cannot make a drawing target of " + asked + " pixels";
        size_ = {0, 0};  // made again, and checked again, by the next frame
        return false;
    }
    return true;
}

bool Renderer::EnsureTarget(glm::ivec2 size) {
    const int wanted = std::max(samples, 1);
    if (size == size_ && targetSamples_ == wanted && fbo_) return true;
    // Names are made once and kept. A resize gives the same renderbuffers new storage, so nothing
    // has to be deleted.
    if (!fbo_) glGenFramebuffers(1, &fbo_);
    if (!color_) glGenRenderbuffers(1, &color_);
    if (!depth_) glGenRenderbuffers(1, &depth_);
    GLint maxSamples = 1;
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    targetSamples_ = std::min(wanted, static_cast<int>(maxSamples));
    // Zero samples makes the multisample call below allocate ordinary storage, so one path serves
    // both cases: 4 wanted with a maximum of 8 gives 4, and 1 wanted gives 0.
    const GLsizei s = targetSamples_ > 1 ? targetSamples_ : 0;
    glBindRenderbuffer(GL_RENDERBUFFER, color_);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, s, GL_RGBA8, size.x, size.y);
    glBindRenderbuffer(GL_RENDERBUFFER, depth_);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, s, GL_DEPTH_COMPONENT24, size.x, size.y);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_);
    // glReadPixels cannot read a multisampled framebuffer, so a single-sampled colour copy is kept
    // beside it. It has no depth, since nothing reads depth after the frame.
    if (targetSamples_ > 1) {
        if (!resolveFbo_) glGenFramebuffers(1, &resolveFbo_);
        if (!resolveColor_) glGenRenderbuffers(1, &resolveColor_);
        glBindRenderbuffer(GL_RENDERBUFFER, resolveColor_);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, size.x, size.y);
        glBindFramebuffer(GL_FRAMEBUFFER, resolveFbo_);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                  resolveColor_);
    }
    size_ = size;
    // A GL that reports 0 as its maximum would leave 0 here, which could not match `wanted` on the
    // next call.
    targetSamples_ = std::max(targetSamples_, 1);
    // Storage that could not be had (too big, out of memory) leaves the target incomplete.
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    bool clean = true;
    while (glGetError() != GL_NO_ERROR) clean = false;
    // Both tests are needed: an allocation may raise an error, or may just leave the framebuffer
    // incomplete.
    return clean && complete;
}

void Renderer::ForgetScene() {
    // A fresh builder has no node positions, occluders or memory of reported problems, so the same
    // problem in the next scene can be reported again.
    builder_ = RenderListBuilder();
}

void Renderer::RenderFrame(Scene& scene, glm::ivec2 size) {
    Prepare(scene, size);
    DrawPrepared();
}

void Renderer::Prepare(Scene& scene, glm::ivec2 size) {
    using Steady = std::chrono::steady_clock;
    const auto t0 = Steady::now();
    // A window of no size, such as 0x0, is prepared as 1x1, so DrawPrepared has a target it can
    // allocate.
    preparedSize_ = glm::max(size, glm::ivec2(1));
    builder_.Build(scene, list_);
    overlay_->Prepare(scene);
    stats_.gatherMs = std::chrono::duration<double, std::milli>(Steady::now() - t0).count();
}

// Reduces a list to what LooksLikeLastDrawn compares. Batches of 3 and 5 instances give counts {3,
// 5}; one more instance changes that, while an instance that just moves does not.
Renderer::ListShape Renderer::ShapeOf(const RenderList& list, glm::ivec2 size) {
    ListShape shape;
    shape.size = size;
    shape.hasCamera = list.hasCamera;
    shape.view = list.view;
    shape.projection = list.projection;
    shape.background = list.background;
    shape.realTime = list.realTime;
    // Trails, particles and far creatures change with game time alone; which things are shown
    // the game may change at any time.
    for (const MeshBatch& b : list.batches) shape.counts.push_back(b.instances.size());
    return shape;
}

bool Renderer::LooksLikeLastDrawn() const {
    if (!framesDrawn_ || list_.realTime || !overlay_->LooksLikeLastDrawn()) return false;
    const ListShape now = ShapeOf(list_, preparedSize_);
    // The matrices are compared exactly, so the slightest camera movement counts as a new picture.
    return now.size == drawnShape_.size && now.hasCamera == drawnShape_.hasCamera &&
           now.view == drawnShape_.view && now.projection == drawnShape_.projection &&
           now.background == drawnShape_.background && now.counts == drawnShape_.counts;
}

void Renderer::DrawPrepared() {
    const glm::ivec2 size = preparedSize_;
    // On failure the frame is dropped before framesDrawn_ and drawnShape_ change, so it is not
    // taken for the last one drawn.
    if (!EnsureTarget(size)) {
        LogError("the renderer cannot make a drawing target of " + std::to_string(size.x) + "x" +
                 std::to_string(size.y) + " pixels; the frame is not drawn");
        size_ = {0, 0};
        return;
    }
    using Steady = std::chrono::steady_clock;
    // Must be bound before the scene draws: the shadow pass reads the current binding and returns
    // to it.
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    scene_->profile = profile;
    scene_->checkErrors = checkErrors;
    scene_->Draw(list_, size);
    const auto t2 = Steady::now();
    overlay_->Draw(size);
    // Waits for the GPU so overlayMs includes its work. Without profiling the figure covers just
    // the time spent issuing commands.
    if (profile) glFinish();
    stats_.overlayMs = std::chrono::duration<double, std::milli>(Steady::now() - t2).count();
    stats_.shadowMs = scene_->stats().shadowMs;
    stats_.meshesMs = scene_->stats().meshesMs;
    stats_.skyMs = scene_->stats().skyMs;
    stats_.effectsMs = scene_->stats().effectsMs;
    stats_.sceneDrawCalls = scene_->stats().drawCalls;
    stats_.instances = scene_->stats().instances;
    stats_.triangles = scene_->stats().triangles;
    stats_.vertices = scene_->stats().vertices;
    stats_.overlayDrawCalls = overlay_->drawCalls();

    GLuint readFrom = fbo_;
    // ES 3.0 resolves samples only between equal rectangles of the same format, so the picture
    // goes first into the RGBA8 resolve buffer and from there to the window, whose format may
    // differ.
    if (targetSamples_ > 1) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolveFbo_);
        glBlitFramebuffer(0, 0, size.x, size.y, 0, 0, size.x, size.y, GL_COLOR_BUFFER_BIT,
                          GL_NEAREST);
        readFrom = resolveFbo_;
    }
    if (presentToWindow) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, readFrom);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glBlitFramebuffer(0, 0, size.x, size.y, 0, 0, size.x, size.y, GL_COLOR_BUFFER_BIT,
                          GL_NEAREST);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (checkErrors) gl::CheckErrors("Renderer::RenderFrame");
    // Recorded from the list just drawn, for LooksLikeLastDrawn to compare with the next prepared
    // one.
    drawnShape_ = ShapeOf(list_, size);
    ++framesDrawn_;
}

std::string FrameStatsLine(const FrameStats& stats) {
    return "frame: scene draw calls " + std::to_string(stats.sceneDrawCalls) +
           ", overlay draw calls " + std::to_string(stats.overlayDrawCalls) + ", instances " +
           std::to_string(stats.instances) + ", triangles " + std::to_string(stats.triangles);
}

std::vector<unsigned char> Renderer::ReadPixels(glm::ivec2* size) const {
    if (size) *size = size_;
    // Widening the first factor keeps the product out of int: 32768 x 32768 x 4 is 2^32, too large
    // for 32 bits signed.
    std::vector<unsigned char> rgba(static_cast<std::size_t>(size_.x) * size_.y * 4);
    if (rgba.empty()) return rgba;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, targetSamples_ > 1 ? resolveFbo_ : fbo_);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, size_.x, size_.y, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    // GL reads bottom row first; pictures are stored top row first.
    const std::size_t row = static_cast<std::size_t>(size_.x) * 4;
    // Rows are copied in reverse: with a height of 3, output row 0 comes from GL row 2, and row 2
    // from GL row 0.
    std::vector<unsigned char> flipped(rgba.size());
    for (int y = 0; y < size_.y; ++y) {
        std::copy_n(
            rgba.begin() +
                static_cast<std::ptrdiff_t>(row * static_cast<std::size_t>(size_.y - 1 - y)),
            row, flipped.begin() + static_cast<std::ptrdiff_t>(row * static_cast<std::size_t>(y)));
    }
    return flipped;
}

bool Renderer::SavePng(const std::string& path, std::string* error) const {
    OutputFile file;
    // The file is opened before any pixels are read, so a path that cannot be opened fails without
    // a GPU readback.
    return file.Open(path, "screenshot", false, error) && SavePng(file, error);
}

bool Renderer::SavePng(OutputFile& file, std::string* error) const {
    glm::ivec2 size;
    const std::vector<unsigned char> rgba = ReadPixels(&size);
    return WritePng(file, rgba, size, error);
}

namespace {
// Callback for stb's encoder: `context` is the std::string that collects the bytes, so the PNG is
// whole in memory before the file is touched.
void AppendPngBytes(void* context, void* data, int size) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(data),
                                               static_cast<size_t>(size));
}
}  // namespace

bool WritePng(OutputFile& file, const std::vector<unsigned char>& rgba, glm::ivec2 size,
              std::string* error) {
    const std::string name = EscapedText(file.path(), kQuotedPathLimit);
    // Guards the encoder, which would read past the end of a short buffer. ReadPixels gives an
    // empty one when there is no target.
    if (size.x <= 0 || size.y <= 0 || rgba.size() < static_cast<std::size_t>(size.x) * size.y * 4) {
        if (error) *error = "no frame has been drawn to write to " + name;
        return false;
    }
    // Opaque pictures: the overlay's blending leaves alpha below 1 in places.
    std::vector<unsigned char> opaque = rgba;
    for (std::size_t i = 3; i < opaque.size(); i += 4) opaque[i] = 255;
    std::string png;
    // The steps run in order and stop at the first failure: encode, replace the contents, close. A
    // failing close counts too, since written data can still be lost there.
    if (!stbi_write_png_to_func(AppendPngBytes, &png, size.x, size.y, 4, opaque.data(),
                                size.x * 4) ||
        !file.Replace(png) || !file.Close()) {
        if (error) *error = "cannot write the screenshot " + name + " (" + file.why() + ")";
        return false;
    }
    return true;
}

}  // namespace hk
