// The siege scene drawn offscreen with the real renderer: the picture is not blank, the tower
// stands out from what is behind it, the HUD's gold counter is drawn, the 3D scene's draw calls
// stay low with many spiders, and the game binary writes its screenshot.

#include <gtest/gtest.h>

#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "content/siege/siege_scene.h"
#include "content/siege/siege_stage.h"
#include "platform/core/math.h"
#include "platform/core/node.h"
#include "platform/core/scene.h"
#include "platform/host/window.h"
#include "platform/render/renderable.h"
#include "platform/render/renderer.h"
#include "platform/ui/camera.h"
#include "platform/ui/input.h"
#include "platform/ui/overlay.h"
#include "scratch_dir.h"

namespace hk {
namespace {

constexpr int kWidth = 1280, kHeight = 720;

class SiegeRenderTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        WindowOptions wo;
        wo.offscreen = true;
        wo.width = kWidth;
        wo.height = kHeight;
        wo.vsync = false;
        window = Window::Open(wo, &error);
        ASSERT_NE(window, nullptr) << error;
        renderer = std::make_unique<Renderer>();
        renderer->presentToWindow = false;
        ASSERT_TRUE(renderer->Initialize(&error)) << error;
        scene.Get<Input>().SetScreen(Screen{kWidth, kHeight, 1.0f});
        BuildSiegeScene(scene);
        StartSiegeMatch(scene);
    }

    std::vector<unsigned char> Draw() {
        renderer->RenderFrame(scene, {kWidth, kHeight});
        glm::ivec2 size;
        std::vector<unsigned char> rgba = renderer->ReadPixels(&size);
        EXPECT_EQ(size, glm::ivec2(kWidth, kHeight));
        return rgba;
    }

    /// The colour at a screen point (pixels from the bottom-left).
    static glm::ivec3 At(const std::vector<unsigned char>& rgba, glm::vec2 p) {
        const int x = static_cast<int>(p.x), y = kHeight - 1 - static_cast<int>(p.y);
        const std::size_t i =
            (static_cast<std::size_t>(y) * kWidth + static_cast<std::size_t>(x)) * 4;
        return {rgba[i], rgba[i + 1], rgba[i + 2]};
    }

    static int Difference(glm::ivec3 a, glm::ivec3 b) {
        const glm::ivec3 d = glm::abs(a - b);
        return d.x + d.y + d.z;
    }

    Scene scene{5};
    std::unique_ptr<Window> window;
    std::unique_ptr<Renderer> renderer;
};

TEST_F(SiegeRenderTest, TheTowerStandsOutFromWhatIsBehindIt) {
    // The advert banner covers the bottom of the face in view; only the scene counts here.
    NodeHandle ads = scene.Find("AdOverlay");
    ASSERT_TRUE(ads);
    ads->SetActive(false);
    const std::vector<unsigned char> withTower = Draw();
    NodeHandle stone = scene.Find("StoneTower");
    ASSERT_TRUE(stone);
    stone->GetComponent<Renderable>()->visible = false;
    const std::vector<unsigned char> without = Draw();

    Camera* camera = Camera::main(scene);
    ASSERT_NE(camera, nullptr);
    // Points on the face turned to the camera and on the top floor.
    const glm::vec3 toCamera =
        Normalized(glm::vec3(camera->node().position().x, 0, camera->node().position().z));
    int differing = 0, tried = 0;
    for (const glm::vec3 p :
         {toCamera * 8.01f + glm::vec3(0, 15, 0), toCamera * 8.01f + glm::vec3(0, 5, 0),
          toCamera * 6.01f + glm::vec3(0, 26, 0), glm::vec3(0, 27.6f, 0) + toCamera * 3.0f}) {
        const glm::vec3 s = camera->WorldToScreenPoint(p);
        if (s.z <= 0 || s.x < 0 || s.y < 0 || s.x >= kWidth || s.y >= kHeight) continue;
        ++tried;
        if (Difference(At(withTower, s), At(without, s)) > 30) ++differing;
    }
    ASSERT_GE(tried, 3) << "the camera sees the tower";
    EXPECT_EQ(differing, tried);

    // And the picture is not one flat colour.
    int distinct = 0;
    const glm::ivec3 first = At(withTower, {1, 1});
    for (int y = 0; y < kHeight; y += 17) {
        for (int x = 0; x < kWidth; x += 23) {
            if (Difference(At(withTower, {x, y}), first) > 40) ++distinct;
        }
    }
    EXPECT_GT(distinct, 50);
}

TEST_F(SiegeRenderTest, TheGoldCounterIsDrawn) {
    NodeHandle gold = scene.Find("GoldText");
    ASSERT_TRUE(gold);
    auto* text = gold->GetComponent<UiText>();
    ASSERT_NE(text, nullptr);
    const Rect r = gold->GetComponent<UiRect>()->rect();
    const std::vector<unsigned char> shown = Draw();
    text->enabled = false;
    const std::vector<unsigned char> hidden = Draw();
    int inked = 0;
    for (int y = static_cast<int>(r.min.y); y < static_cast<int>(r.max().y); ++y) {
        for (int x = static_cast<int>(r.min.x); x < static_cast<int>(r.max().x); ++x) {
            if (x < 0 || y < 0 || x >= kWidth || y >= kHeight) continue;
            if (Difference(At(shown, {x, y}), At(hidden, {x, y})) > 60) ++inked;
        }
    }
    EXPECT_GT(inked, 40) << "the label's glyphs cover pixels of its box";
}

TEST_F(SiegeRenderTest, DrawCallsOfTheSceneDoNotGrowWithSpiders) {
    Draw();
    const int few = renderer->stats().sceneDrawCalls;
    AddClimbingSpiders(scene, 600);
    scene.Frame(1.0f / 60.0f);
    Draw();
    const int many = renderer->stats().sceneDrawCalls;
    EXPECT_LT(many, 60);
    EXPECT_LE(many - few, 6) << "a few more meshes appear, never one per spider";
    EXPECT_GT(renderer->stats().triangles, 0);
}

TEST_F(SiegeRenderTest, SavesTheFrameAsAPng) {
    Draw();
    const auto path = ScratchDir() / "siege.png";
    std::string error;
    ASSERT_TRUE(renderer->SavePng(path.string(), &error)) << error;
    int w = 0, h = 0, channels = 0;
    unsigned char* pixels = stbi_load(path.string().c_str(), &w, &h, &channels, 4);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(w, kWidth);
    EXPECT_EQ(h, kHeight);
    stbi_image_free(pixels);
    EXPECT_FALSE(renderer->SavePng((ScratchDir() / "no-such-dir" / "x.png").string(), &error));
    EXPECT_NE(error.find("x.png"), std::string::npos);
}

TEST(HexkeepScreenshot, TheBinaryWritesItsPicture) {
    const auto path = ScratchDir() / "shot.png";
    const std::string command = std::string(HEXKEEP_BINARY) + " --screenshot " + path.string() +
                                " --frames 3 --width 320 --height 180 > /dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    int w = 0, h = 0, channels = 0;
    unsigned char* pixels = stbi_load(path.string().c_str(), &w, &h, &channels, 4);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 180);
    stbi_image_free(pixels);
}

}  // namespace
}  // namespace hk
