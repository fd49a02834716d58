// The game's icons drawn offscreen with the real renderer: every icon the modes put among the
// overlay's sprites compiles and inks its box in its colour, each its own shape.

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "common/art/icons.h"
#include "platform/core/node.h"
#include "platform/core/scene.h"
#include "platform/host/window.h"
#include "platform/render/overlay_renderer.h"
#include "platform/render/renderer.h"
#include "platform/ui/input.h"
#include "platform/ui/overlay.h"
#include "siege/art/siege_art.h"

namespace hk {
namespace {

// Draws each sprite whose name starts with "icon_" alone on a small offscreen canvas, reads the
// pixels back and reduces them to a black-and-white mask. The masks show that an icon neither
// vanishes nor fills its box, and a set of them shows that no two are identical. One window and
// one renderer serve all icons, while each icon gets a new scene.
constexpr int kSize = 64;

TEST(GameIcons, EachCompilesAndInksItsBoxWithAShapeOfItsOwn) {
    siege::UseSiegeArt();
    common::UseGameIcons();
    std::vector<std::string> icons;
    for (std::string_view name : SpriteNames()) {
        if (name.starts_with("icon_")) icons.emplace_back(name);
    }
    // Without a minimum, an empty list would let the loop below pass with nothing drawn.
    ASSERT_GE(icons.size(), 16u);

    std::string error;
    WindowOptions wo;
    wo.offscreen = true;
    wo.width = kSize;
    wo.height = kSize;
    wo.vsync = false;
    // Declared before the renderer, so the window is destroyed after it.
    const std::unique_ptr<Window> window = Window::Open(wo, &error);
    ASSERT_NE(window, nullptr) << error;
    Renderer renderer;
    renderer.presentToWindow = false;
    ASSERT_TRUE(renderer.Initialize(&error)) << error;

    std::set<std::vector<unsigned char>> shapes;
    for (const std::string& icon : icons) {
        SCOPED_TRACE(icon);
        Scene scene;
        scene.Get<Input>().SetScreen(Screen{kSize, kSize, 1.0f});
        scene.Get<Overlay>();
        Node& canvas = *scene.CreateNode("Canvas");
        canvas.AddComponent<UiCanvas>();
        canvas.AddComponent<UiRect>()->Stretch();
        Node& image = *scene.CreateNode("Icon", canvas.handle());
        image.AddComponent<UiRect>()->Stretch();
        image.AddComponent<UiImage>()->sprite = icon;
        scene.Frame(1.0f / 60.0f);
        renderer.RenderFrame(scene, {kSize, kSize});
        glm::ivec2 size;
        const std::vector<unsigned char> rgba = renderer.ReadPixels(&size);
        ASSERT_EQ(size, glm::ivec2(kSize, kSize));
        int inked = 0, bare = 0;
        std::vector<unsigned char> mask;
        for (std::size_t i = 0; i < rgba.size(); i += 4) {
            // Alpha is ignored, and half-covered edge pixels that come out darker count as bare.
            const bool white = rgba[i] > 200 && rgba[i + 1] > 200 && rgba[i + 2] > 200;
            white ? ++inked : ++bare;
            mask.push_back(white ? 1 : 0);
        }
        // Of 4096 pixels, more than 204 must be inked and more than 409 bare.
        EXPECT_GT(inked, kSize * kSize / 20) << "the shape covers part of its box";
        EXPECT_GT(bare, kSize * kSize / 10) << "and leaves some of it clear";
        // insert reports false only for an identical mask, so a single differing pixel is enough
        // to pass.
        EXPECT_TRUE(shapes.insert(mask).second) << "no two icons look alike";
    }
}

}  // namespace
}  // namespace hk
