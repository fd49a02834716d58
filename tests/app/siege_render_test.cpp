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
#include "siege/scene/siege_scene.h"
#include "siege/scene/siege_stage.h"
#include "siege/spiders/spider.h"

namespace hk {
namespace {

using namespace siege;

// Renders scenes into an offscreen window, reads the pixels back and judges them mostly by
// comparing two frames that differ in one hidden thing, so no reference pictures are needed. The
// fixture opens the window, then the renderer on its context, then builds the scene and starts the
// match. Its tests draw, change something and draw again, stepping the scene only where they call
// Frame. The last two tests do without the fixture: one opens a window of its own for each screen
// shape, the other runs the game as a separate process.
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
        // The screen size is set before the scene is built, so whatever reads it while building
        // finds the size that Draw renders at.
        scene.Get<Input>().SetScreen(Screen{kWidth, kHeight, 1.0f});
        BuildSiegeScene(scene);
        StartSiegeMatch(scene);
    }

    // Gives four bytes per pixel with the top row first. It does not step the scene, so two calls
    // in a row show the same moment of the match.
    std::vector<unsigned char> Draw() {
        renderer->RenderFrame(scene, {kWidth, kHeight});
        glm::ivec2 size;
        std::vector<unsigned char> rgba = renderer->ReadPixels(&size);
        EXPECT_EQ(size, glm::ivec2(kWidth, kHeight));
        return rgba;
    }

    /// The colour at a screen point (pixels from the bottom-left).
    static glm::ivec3 At(const std::vector<unsigned char>& rgba, glm::vec2 p) {
        // Rows are stored from the top while p.y counts from the bottom: p.y = 0 reads row 719 and
        // p.y = 719 reads row 0. Nothing is clipped here, so callers must pass points inside the
        // picture.
        const int x = static_cast<int>(p.x), y = kHeight - 1 - static_cast<int>(p.y);
        const std::size_t i =
            (static_cast<std::size_t>(y) * kWidth + static_cast<std::size_t>(x)) * 4;
        return {rgba[i], rgba[i + 1], rgba[i + 2]};
    }

    // Sum of the three channel differences, from 0 (same colour) to 765 (black against white). The
    // signed vectors let a channel go negative before abs.
    static int Difference(glm::ivec3 a, glm::ivec3 b) {
        const glm::ivec3 d = glm::abs(a - b);
        return d.x + d.y + d.z;
    }

    // Members are destroyed in reverse order, so the renderer goes while the window and its
    // context still exist.
    Scene scene{5};
    std::unique_ptr<Window> window;
    std::unique_ptr<Renderer> renderer;
};

TEST_F(SiegeRenderTest, TheTowerStandsOutFromWhatIsBehindIt) {
    // The advert banner covers the bottom of the face in view and the first hint's card the
    // tower top; only the scene counts here.
    for (const char* overlay : {"AdOverlay", "Hints"}) {
        NodeHandle n = scene.Find(overlay);
        ASSERT_TRUE(n) << overlay;
        n->SetActive(false);
    }
    const std::vector<unsigned char> withTower = Draw();
    NodeHandle stone = scene.Find("StoneTower");
    ASSERT_TRUE(stone);
    // Only the stone's Renderable is switched off and no time passes between the two draws, so a
    // pixel that differs is one where the stone was seen.
    stone->GetComponent<Renderable>()->visible = false;
    const std::vector<unsigned char> without = Draw();

    Camera* camera = Camera::main(scene);
    ASSERT_NE(camera, nullptr);
    // Points on the face turned to the camera (off its middle line, where the arrow slits with
    // their spear traps are) and on the top floor.
    const glm::vec3 toCamera =
        Normalized(glm::vec3(camera->node().position().x, 0, camera->node().position().z));
    // Level and square to toCamera: for toCamera (0, 0, 1) the cross product is (1, 0, 0), giving
    // a step of 2.5 sideways along the face.
    const glm::vec3 along = glm::cross(glm::vec3(0, 1, 0), toCamera) * 2.5f;
    int differing = 0, tried = 0;
    // The wall is 8 out from the axis, so 8.01 puts a point just in front of the stone instead of
    // inside it.
    for (const glm::vec3 p :
         {toCamera * 8.01f + along + glm::vec3(0, 18, 0),
          toCamera * 8.01f - along + glm::vec3(0, 10, 0), toCamera * 6.01f + glm::vec3(0, 26, 0),
          glm::vec3(0, 27.6f, 0) + toCamera * 3.0f}) {
        const glm::vec3 s = camera->WorldToScreenPoint(p);
        // A depth of zero or less means the point is not in front of the camera. Points off the
        // picture are skipped too, as At would index outside the pixels; at least three of the
        // four must remain.
        if (s.z <= 0 || s.x < 0 || s.y < 0 || s.x >= kWidth || s.y >= kHeight) continue;
        ++tried;
        if (Difference(At(withTower, s), At(without, s)) > 30) ++differing;
    }
    ASSERT_GE(tried, 3) << "the camera sees the tower";
    EXPECT_EQ(differing, tried);

    // And the picture is not one flat colour.
    int distinct = 0;
    const glm::ivec3 first = At(withTower, {1, 1});
    // The steps of 17 and 23 pixels give 43 rows of 56 samples, 2408 in all, of which more than 50
    // must differ clearly from the pixel near the bottom-left corner.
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
    // Switching off the text component alone leaves everything behind the label in place, so the
    // pixels that change are those its glyphs covered.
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
    // The bound is on the growth: if the first frame took 40 calls, the second may take 46, while
    // one call per spider would add hundreds.
    EXPECT_LE(many - few, 6) << "a few more meshes appear, never one per spider";
    EXPECT_GT(renderer->stats().triangles, 0);
}

TEST_F(SiegeRenderTest, ANewContextGetsTheSamePicture) {
    // What a browser does when it gives a lost context back: everything on the GPU is gone.
    Draw();
    // This second frame is the reference. The scene is not stepped again, so any later difference
    // comes from the renderer's rebuilt state.
    const std::vector<unsigned char> before = Draw();
    ASSERT_TRUE(window->SimulateContextLoss());
    std::string error;
    ASSERT_TRUE(window->SimulateContextRestore(&error)) << error;
    // Must come before the second Initialize: the object names the renderer holds belong to the
    // lost context and mean nothing in the restored one.
    renderer->ForgetGpu();
    ASSERT_TRUE(renderer->Initialize(&error)) << error;
    // All 3,686,400 bytes must match, with no tolerance.
    EXPECT_TRUE(Draw() == before) << "the match, its HUD and its text drawn as before";
}

TEST_F(SiegeRenderTest, SavesTheFrameAsAPng) {
    Draw();
    const auto path = ScratchDir() / "siege.png";
    std::string error;
    ASSERT_TRUE(renderer->SavePng(path.string(), &error)) << error;
    int w = 0, h = 0, channels = 0;
    // The last argument asks for four channels in memory whatever the file has; the file's own
    // count goes to channels. The buffer belongs to the caller until stbi_image_free.
    unsigned char* pixels = stbi_load(path.string().c_str(), &w, &h, &channels, 4);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(w, kWidth);
    EXPECT_EQ(h, kHeight);
    stbi_image_free(pixels);
    // A missing folder has to be reported as a failure, with the path in the message.
    EXPECT_FALSE(renderer->SavePng((ScratchDir() / "no-such-dir" / "x.png").string(), &error));
    EXPECT_NE(error.find("x.png"), std::string::npos);
}

// Half a minute into a match left alone, the default view shows a spider climbing the face in
// view, on a desktop and on an upright phone: drawn, and not under the counters or the banner.
TEST(SiegeFaceInView, ShowsAClimbingSpiderHalfAMinuteIn) {
    struct Case {
        int width, height;
        float dpi;
    };
    for (const Case& c : {Case{1280, 720, 96.0f}, Case{1080, 2340, 403.0f}}) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        std::string error;
        WindowOptions wo;
        wo.offscreen = true;
        // The window is smaller than either case's picture; the size passed to RenderFrame decides
        // what is drawn and read back.
        wo.width = 320;
        wo.height = 180;
        wo.vsync = false;
        std::unique_ptr<Window> window = Window::Open(wo, &error);
        ASSERT_NE(window, nullptr) << error;
        Renderer renderer;
        renderer.presentToWindow = false;
        ASSERT_TRUE(renderer.Initialize(&error)) << error;

        Scene scene{1};  // the game's own default seed
        Screen screen(c.width, c.height);
        screen.dpi = c.dpi;
        scene.Get<Input>().SetScreen(screen);
        BuildSiegeScene(scene);
        StartSiegeMatch(scene);
        while (scene.clock().time < 30.0) scene.Frame(1.0f / 60.0f);

        Camera* camera = Camera::main(scene);
        ASSERT_NE(camera, nullptr);
        const glm::vec3 cam = camera->node().position();
        const glm::vec3 toCamera = Normalized(glm::vec3(cam.x, 0.0f, cam.z));
        auto draw = [&] {
            renderer.RenderFrame(scene, {c.width, c.height});
            glm::ivec2 size;
            return renderer.ReadPixels(&size);
        };
        auto at = [&](const std::vector<unsigned char>& rgba, int x, int y) {
            const std::size_t i = (static_cast<std::size_t>(c.height - 1 - y) * c.width + x) * 4;
            return glm::ivec3(rgba[i], rgba[i + 1], rgba[i + 2]);
        };
        // Drawn once and compared with every later frame, which works because the scene is not
        // stepped after this point.
        const std::vector<unsigned char> shown = draw();

        // The live spiders on their way up the face turned to the camera.
        int climbing = 0, seen = 0;
        NodeHandle spiders = scene.Find("Spiders");
        ASSERT_TRUE(spiders);
        for (int side = 0; side < 6; ++side) {
            Node* container = spiders->child(side).get();
            for (int i = 0; container && i < container->childCount(); ++i) {
                Node* n = container->child(i).get();
                const Spider* spider = n ? n->GetComponent<Spider>() : nullptr;
                const glm::vec3 p = n ? n->position() : glm::vec3(0.0f);
                // Distance from the tower's axis measured towards the camera. A spider 8 out in
                // that direction gives 8, but one 8 out in a direction 60 degrees round gives 4
                // and is dropped by the test below.
                const float out = glm::dot(glm::vec3(p.x, 0.0f, p.z), toCamera);
                // On the wall (8 out), between its foot and the platforms.
                if (!spider || !spider->isAlive || p.y < -50.0f || p.y > 24.5f ||
                    std::abs(out - 8.0f) > 1.0f) {
                    continue;
                }
                ++climbing;
                // Drawn where it stands: hiding it changes the picture there.
                std::vector<Renderable*> parts;
                // The lambda is handed itself as self because it cannot name itself. It gathers
                // the Renderables of the node and all its descendants, so that no part of the
                // spider stays drawn when it is hidden.
                auto collect = [&](auto& self, Node& node) -> void {
                    for (Renderable* r : node.GetComponents<Renderable>()) parts.push_back(r);
                    for (int k = 0; k < node.childCount(); ++k) {
                        if (Node* child = node.child(k).get()) self(self, *child);
                    }
                };
                collect(collect, *n);
                for (Renderable* r : parts) r->visible = false;
                const std::vector<unsigned char> hidden = draw();
                // Shown again before the next spider is tried; otherwise the next comparison would
                // also count this one's pixels.
                for (Renderable* r : parts) r->visible = true;
                const glm::vec3 s = camera->WorldToScreenPoint(p);
                int changed = 0;
                // The square searched scales with the picture: 1280 wide gives 64 pixels each way,
                // 1080 gives 54.
                const int reach = c.width / 20;
                for (int y = static_cast<int>(s.y) - reach; y <= static_cast<int>(s.y) + reach;
                     ++y) {
                    for (int x = static_cast<int>(s.x) - reach; x <= static_cast<int>(s.x) + reach;
                         ++x) {
                        if (x < 0 || y < 0 || x >= c.width || y >= c.height) continue;
                        const glm::ivec3 d = glm::abs(at(shown, x, y) - at(hidden, x, y));
                        if (d.x + d.y + d.z > 40) ++changed;
                    }
                }
                // A spider behind a counter or the banner changes no pixels there when hidden, so
                // it counts as climbing but not as seen.
                if (changed >= 40) ++seen;
            }
        }
        EXPECT_GT(climbing, 0) << "a spider climbs the face in view at 0:30";
        EXPECT_GT(seen, 0) << "and the player sees it";
    }
}

TEST(HexkeepScreenshot, TheBinaryWritesItsPicture) {
    const auto path = ScratchDir() / "shot.png";
    const std::string command = std::string(HEXKEEP_BINARY) + " --screenshot " + path.string() +
                                " --frames 3 --width 320 --height 180 > /dev/null 2>&1";
    // A status of 0 means the shell found the binary and it exited with success. Its output is
    // discarded, so the picture is the only other evidence.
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
