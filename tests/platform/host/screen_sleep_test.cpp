// Screen sleep: the follower tells its switch only the changes, SDL's switch turns SDL's screen
// saver, and a windowed run hands the clock's setting to the device after every frame, quitting
// included, and gives the screen back to the system when it closes.

#include "platform/host/screen_sleep.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/scene.h"
#include "platform/host/screen_sleep_sdl.h"
#include "platform/host/window.h"
#include "platform/host/windowed_app.h"
#include "scratch_dir.h"

namespace hk {
namespace {

constexpr ScreenSleep F = ScreenSleep::FollowSystem;
constexpr ScreenSleep K = ScreenSleep::KeepAwake;

/// Stands in for the device: remembers what it was told.
class RecordingSwitch : public ScreenSleepSwitch {
public:
    explicit RecordingSwitch(std::vector<ScreenSleep>* told) : told_(told) {}
    void Set(ScreenSleep setting) override { told_->push_back(setting); }

private:
    std::vector<ScreenSleep>* told_;
};

TEST(ScreenSleepFollower, TellsTheFirstSettingThenOnlyChangesAndHandsBackAtTheEnd) {
    struct Case {
        const char* name;
        std::vector<ScreenSleep> settings;
        std::vector<ScreenSleep> whileFollowing, atTheEnd;
    };
    const Case cases[] = {
        {"never followed", {}, {}, {}},
        // SDL keeps the screen awake until told, so the first setting is always told.
        {"following the system from the start", {F, F, F}, {F}, {F}},
        {"a match and a pause", {F, K, K, F, K}, {F, K, F, K}, {F, K, F, K, F}},
        {"kept awake throughout", {K, K}, {K}, {K, F}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<ScreenSleep> told;
        {
            ScreenSleepFollower follower(std::make_unique<RecordingSwitch>(&told));
            for (ScreenSleep s : c.settings) follower.Follow(s);
            EXPECT_EQ(told, c.whileFollowing);
        }
        EXPECT_EQ(told, c.atTheEnd);
    }
}

TEST(SdlScreenSleep, TurnsSdlsScreenSaverSwitch) {
    WindowOptions wo;
    wo.offscreen = true;
    wo.width = wo.height = 64;
    wo.vsync = false;
    std::string error;
    const std::unique_ptr<Window> window = Window::Open(wo, &error);
    ASSERT_NE(window, nullptr) << error;
    if (!std::getenv("SDL_VIDEO_ALLOW_SCREENSAVER")) {
        EXPECT_TRUE(SdlScreenSleep::KeepingAwake()) << "SDL's video starts by keeping it awake";
    }
    SdlScreenSleep device;
    device.Set(ScreenSleep::FollowSystem);
    EXPECT_FALSE(SdlScreenSleep::KeepingAwake());
    device.Set(ScreenSleep::KeepAwake);
    EXPECT_TRUE(SdlScreenSleep::KeepingAwake());
    device.Set(ScreenSleep::FollowSystem);
    EXPECT_FALSE(SdlScreenSleep::KeepingAwake());
}

// ---- Through a windowed run ----

/// Writes one setting a frame into the clock, and asks to quit after the last when told to.
class SleepPattern : public Component {
public:
    HK_COMPONENT(SleepPattern)
    SleepPattern(std::vector<ScreenSleep> pattern, bool quitAtEnd)
        : pattern_(std::move(pattern)), quitAtEnd_(quitAtEnd) {}
    void Update() override {
        Clock& clock = scene().clock();
        if (next_ < pattern_.size()) clock.screenSleep = pattern_[next_++];
        if (quitAtEnd_ && next_ == pattern_.size()) clock.quitRequested = true;
    }

private:
    std::vector<ScreenSleep> pattern_;
    bool quitAtEnd_;
    size_t next_ = 0;
};

TEST(WindowedScreenSleep, EachChangeReachesTheDeviceAfterItsFrame) {
    struct Case {
        const char* name;
        std::vector<ScreenSleep> pattern;
        bool quit;
        std::vector<ScreenSleep> whileRunning, afterClosing;
    };
    const Case cases[] = {
        {"menu, match, pause, match",
         {F, K, K, K, F, F, K, K},
         false,
         {F, K, F, K},
         {F, K, F, K, F}},
        // The game's quit sets the screen to follow the system in the frame that asks to quit.
        {"quit from a match", {K, K, F}, true, {K, F}, {K, F}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<ScreenSleep> pattern = c.pattern;
        const bool quit = c.quit;
        const SceneCatalog scenes = {{"sleepy",
                                      [pattern, quit](Scene& scene) {
                                          scene.CreateNode("Pattern")->AddComponent<SleepPattern>(
                                              pattern, quit);
                                      },
                                      {}}};
        HostOptions o;
        o.scene = "sleepy";
        // A picture run renders offscreen when there is no display, so it needs none.
        o.screenshotPath = (ScratchDir() / "sleepy.png").string();
        o.screenWidth = o.screenHeight = 64;
        o.screenGiven = true;
        o.frames = pattern.size() + 2;  // a quitting run ends before its budget
        o.lengthGiven = true;

        std::vector<ScreenSleep> told;
        std::string error;
        auto app = WindowedApp::Open(o, scenes, &error, std::make_unique<RecordingSwitch>(&told));
        ASSERT_NE(app, nullptr) << error;
        EXPECT_TRUE(told.empty()) << "nothing is told before the first frame";
        while (app->Frame()) {
        }
        EXPECT_EQ(told, c.whileRunning);
        app.reset();
        EXPECT_EQ(told, c.afterClosing);
    }
}

}  // namespace
}  // namespace hk
