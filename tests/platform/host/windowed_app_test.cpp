// A windowed run through a lost GL context (the game goes on, the picture comes back the same),
// and its frames behind a stopped clock: drawn only when they show something new, and resting
// between them while nothing changes.

#include "platform/host/windowed_app.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "picture_scene.h"
#include "platform/core/component.h"
#include "platform/core/scene.h"
#include "platform/host/window.h"
#include "platform/ui/camera.h"
#include "platform/ui/input.h"
#include "platform/ui/overlay.h"
#include "scoped_env.h"
#include "scratch_dir.h"

namespace hk {
namespace {

/// Runs its scene's steps: at frame n (the scene's frameCount), what the table says.
class Director : public Component {
public:
    HK_COMPONENT(Director)
    explicit Director(std::map<uint64_t, std::function<void(Scene&)>> steps)
        : steps_(std::move(steps)) {}
    void Update() override {
        const auto it = steps_.find(scene().clock().frameCount);
        if (it != steps_.end()) it->second(scene());
    }

private:
    std::map<uint64_t, std::function<void(Scene&)>> steps_;
};

SceneCatalog PictureCatalog(std::map<uint64_t, std::function<void(Scene&)>> steps) {
    return {{"picture",
             [steps](Scene& scene) {
                 picture_scene::Build(scene);
                 scene.CreateNode("Director")->AddComponent<Director>(steps);
             },
             {}}};
}

HostOptions PictureRun(uint64_t frames) {
    HostOptions o;
    o.scene = "picture";
    o.screenWidth = 240;
    o.screenHeight = 160;
    o.screenGiven = true;
    o.frames = frames;
    o.lengthGiven = true;
    return o;
}

std::string FileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(WindowedContextLoss, TheGameGoesOnAndThePictureComesBackTheSame) {
    constexpr uint64_t kFrames = 40, kLost = 10, kRestored = 25;
    // The same run twice as a picture (fixed steps), once with its context lost for a while.
    std::string pictures[2];
    for (int lose = 0; lose < 2; ++lose) {
        SCOPED_TRACE(lose ? "context lost" : "uninterrupted");
        HostOptions o = PictureRun(kFrames);
        const auto path = ScratchDir() / (lose ? "lost.png" : "kept.png");
        o.screenshotPath = path.string();
        std::string error;
        auto app = WindowedApp::Open(o, PictureCatalog({}), &error);
        ASSERT_NE(app, nullptr) << error;
        for (uint64_t frame = 1; app->Frame(); ++frame) {
            if (!lose) continue;
            if (frame == kLost) {
                ASSERT_TRUE(app->window().SimulateContextLoss());
            }
            if (frame == kRestored) {
                ASSERT_TRUE(app->window().SimulateContextRestore(&error)) << error;
            }
        }
        EXPECT_EQ(app->host().framesRun(), kFrames) << "every frame of the game ran";
        EXPECT_EQ(app->framesDrawn(), lose ? kFrames - (kRestored - kLost) : kFrames);
        EXPECT_EQ(app->Finish(), 0);
        pictures[lose] = FileBytes(path);
    }
    ASSERT_FALSE(pictures[0].empty());
    EXPECT_TRUE(pictures[0] == pictures[1]) << "the last frames are the same picture";
}

// ---- Frames that show nothing new ----

void StopClock(Scene& s) {
    s.clock().timeScale = 0.0001f;
}

TEST(WindowedStillFrames, AFrameIsDrawnOnlyWhenItShowsSomethingNew) {
    ScopedEnv env;
    env.Set("SDL_VIDEODRIVER", "offscreen");  // a window of its own, shown nowhere
    std::vector<uint64_t> expected;
    auto drawn = [&](uint64_t from, uint64_t to) {
        for (uint64_t f = from; f <= to; ++f) expected.push_back(f);
    };
    // Events pushed in a frame's calls reach the game in the next frame.
    const SceneCatalog scenes = PictureCatalog({
        {6, StopClock},
        {11, [](Scene& s) { s.Find("Label")->GetComponent<UiText>()->text = "Paused"; }},
        {15,
         [](Scene& s) {
             s.Find("Main Camera")->SetLocalPosition({0.5f, 3, -16});
         }},
        {18,
         [](Scene& s) {
             Node& ripple = *s.CreateNode("Ripple", s.Find("Canvas"));
             ripple.AddComponent<UiRect>()->sizeDelta = glm::vec2(30.0f);
             ripple.AddComponent<UiImage>()->sprite = "touch";  // animates on the overlay's clock
         }},
        {21, [](Scene& s) { s.Find("Ripple")->SetActive(false); }},
        {24, [](Scene& s) { s.Get<Input>().PushKey(Key::A, true); }},
        {27, [](Scene& s) { s.Get<Input>().PushKey(Key::A, false); }},
        {32, [](Scene& s) { s.clock().timeScale = 1.0f; }},
    });
    drawn(1, 6);    // the clock runs; the frame that stops it still moved at full speed
    drawn(11, 11);  // a label's new text
    drawn(15, 15);  // the camera moved
    drawn(18, 21);  // a ripple animates, then goes
    drawn(25, 28);  // a key down, held, and up
    drawn(32, 36);  // the clock runs again
    std::string error;
    auto app = WindowedApp::Open(PictureRun(36), scenes, &error);
    ASSERT_NE(app, nullptr) << error;
    std::vector<uint64_t> seen;
    uint64_t before = 0;
    for (bool more = true; more;) {
        more = app->Frame();
        if (app->framesDrawn() != before) seen.push_back(app->host().framesRun());
        before = app->framesDrawn();
    }
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(app->host().framesRun(), 36u);
}

TEST(WindowedStillFrames, TheLoopRestsWhileThePictureHoldsAndTheStoppedClockCrawlsOn) {
    ScopedEnv env;
    env.Set("SDL_VIDEODRIVER", "offscreen");
    constexpr uint64_t kQuitAt = 8;
    HostOptions o = PictureRun(0);
    o.frames.reset();  // a player's run: no count of frames to keep to
    o.lengthGiven = false;
    const SceneCatalog scenes = PictureCatalog({
        {2, StopClock},
        {kQuitAt, [](Scene& s) { s.clock().quitRequested = true; }},
    });
    std::string error;
    auto app = WindowedApp::Open(o, scenes, &error);
    ASSERT_NE(app, nullptr) << error;
    struct FrameSeen {
        float real, game;
    };
    std::vector<FrameSeen> frames;
    uint64_t ran = 0;
    bool more = true;
    while (more) {
        more = app->Frame();
        if (app->host().framesRun() == ran) continue;  // not due yet
        ran = app->host().framesRun();
        const Clock& clock = app->host().scene().clock();
        frames.push_back({clock.unscaledDeltaTime, clock.deltaTime});
    }
    ASSERT_EQ(frames.size(), kQuitAt);
    EXPECT_EQ(app->framesDrawn(), 2u) << "nothing new after the frame that stopped the clock";
    // After the first frame that shows nothing new (frame 3), each frame waited a rest and took
    // all of that real time, so the stopped clock crawled on through it.
    for (uint64_t f = 4; f <= kQuitAt; ++f) {
        SCOPED_TRACE("frame " + std::to_string(f));
        EXPECT_GE(frames[f - 1].real, 0.2f);
        EXPECT_GE(frames[f - 1].game, 0.2f * 0.0001f);
    }
}

}  // namespace
}  // namespace hk
