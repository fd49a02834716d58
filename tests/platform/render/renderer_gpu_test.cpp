// What the renderer keeps on the GPU, it can make again from what it keeps on the CPU: torn down
// on a live context, or forgotten with a context that went (as a browser takes one back) and
// rebuilt on the new one, it draws the same pixels as before.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "picture_scene.h"
#include "platform/core/scene.h"
#include "platform/host/window.h"
#include "platform/render/renderer.h"
#include "platform/ui/input.h"

namespace hk {
namespace {

constexpr int kPictureWidth = 320, kPictureHeight = 200;

TEST(RendererGpu, IsBuiltAgainToTheSamePixels) {
    struct Case {
        const char* name;
        bool contextReplaced;  // else torn down on the live context
    };
    for (const Case& c : {Case{"torn down and built again", false},
                          Case{"built on a new context after a loss", true}}) {
        SCOPED_TRACE(c.name);
        WindowOptions wo;
        wo.offscreen = true;
        wo.width = kPictureWidth;
        wo.height = kPictureHeight;
        wo.vsync = false;
        std::string error;
        std::unique_ptr<Window> window = Window::Open(wo, &error);
        ASSERT_NE(window, nullptr) << error;
        Renderer renderer;
        renderer.presentToWindow = false;
        ASSERT_TRUE(renderer.Initialize(&error)) << error;

        Scene scene{3};
        scene.Get<Input>().SetScreen(Screen{kPictureWidth, kPictureHeight, 1.0f});
        picture_scene::Build(scene);
        for (int i = 0; i < 20; ++i) scene.Frame(1.0f / 60.0f);  // the trail gets its points
        auto draw = [&] {
            renderer.RenderFrame(scene, {kPictureWidth, kPictureHeight});
            glm::ivec2 size;
            return renderer.ReadPixels(&size);
        };
        draw();  // the first frame knows nothing of what hides what yet
        const std::vector<unsigned char> before = draw();
        const FrameStats drawnBefore = renderer.stats();
        ASSERT_GT(drawnBefore.overlayDrawCalls, 0);
        ASSERT_GT(drawnBefore.sceneDrawCalls, 0);

        // Twice, so that a second rebuild finds nothing left of the first.
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE("rebuild " + std::to_string(round + 1));
            if (c.contextReplaced) {
                ASSERT_TRUE(window->SimulateContextLoss());
                EXPECT_TRUE(window->contextLost());
                ASSERT_TRUE(window->SimulateContextRestore(&error)) << error;
                EXPECT_TRUE(window->TakeContextRestored());
                renderer.ForgetGpu();
            } else {
                renderer.ReleaseGpu();
            }
            ASSERT_TRUE(renderer.Initialize(&error)) << error;
            const std::vector<unsigned char> after = draw();
            EXPECT_EQ(renderer.stats().sceneDrawCalls, drawnBefore.sceneDrawCalls);
            EXPECT_EQ(renderer.stats().overlayDrawCalls, drawnBefore.overlayDrawCalls);
            ASSERT_EQ(after.size(), before.size());
            std::size_t differing = 0;
            for (std::size_t i = 0; i < after.size(); ++i) differing += after[i] != before[i];
            EXPECT_EQ(differing, 0u) << "of " << before.size() << " channel values";
        }
    }
}

}  // namespace
}  // namespace hk
