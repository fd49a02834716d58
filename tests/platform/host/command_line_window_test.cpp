// The flags of the windowed and picture-taking runs: --screenshot, --width, --height, and what
// they tell the run.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/host/command_line.h"
#include "platform/host/windowed_app.h"

namespace hk {
namespace {

// Parses argument lists against a one-scene catalog and compares the resulting options, or the
// exact error text, with a table of expectations. Both table tests go through ParseCommandLine
// with the same shared catalog and differ in which side of the result they read. The last test
// fills HostOptions by hand, so it judges the window decision apart from parsing.
const SceneCatalog& WindowCatalog() {
    static const SceneCatalog catalog = {{"siege", [](Scene&) {}, {}}};
    return catalog;
}

TEST(WindowFlags, ScreenshotSizeAndLength) {
    struct Case {
        std::vector<std::string_view> args;
        std::string shot;
        int width, height;
        bool screenGiven, lengthGiven;
    };
    // The first row pins the defaults, 1920 by 1080 with both given flags false. Naming one side
    // is enough to set screenGiven: --width 800 leaves the height at 1080.
    const Case cases[] = {
        {{}, "", 1920, 1080, false, false},
        {{"--screenshot", "a.png"}, "a.png", 1920, 1080, false, false},
        {{"--screenshot=b.png", "--frames", "5", "--width", "1280", "--height", "720"},
         "b.png",
         1280,
         720,
         true,
         true},
        {{"--width", "800"}, "", 800, 1080, true, false},
        {{"--screen", "640x480", "--seconds", "2"}, "", 640, 480, true, true},
    };
    for (const Case& c : cases) {
        const CommandLine cl = ParseCommandLine(c.args, WindowCatalog());
        ASSERT_TRUE(cl.ok()) << cl.error;
        EXPECT_EQ(cl.options.screenshotPath, c.shot);
        EXPECT_EQ(cl.options.screenWidth, c.width);
        EXPECT_EQ(cl.options.screenHeight, c.height);
        EXPECT_EQ(cl.options.screenGiven, c.screenGiven);
        EXPECT_EQ(cl.options.lengthGiven, c.lengthGiven);
    }
}

TEST(WindowFlags, BadValuesGiveOneLine) {
    struct Case {
        std::vector<std::string_view> args;
        std::string error;
    };
    const Case cases[] = {
        {{"--width", "0"}, "--width: \"0\" is not a size in pixels, 1 to 16384"},
        {{"--height", "tall"}, "--height: \"tall\" is not a size in pixels, 1 to 16384"},
        {{"--screenshot="}, "--screenshot needs a file name"},
        {{"--screenshot", "a.png", "--headless"},
         "--screenshot draws the run, so it cannot be --headless"},
        {{"--width", "800", "--width", "900"}, "--width is given more than once"},
    };
    for (const Case& c : cases) {
        const CommandLine cl = ParseCommandLine(c.args, WindowCatalog());
        // The whole message is compared, not a part of it, so rewording an error in the parser
        // means changing its row here.
        EXPECT_EQ(cl.error, c.error);
    }
}

TEST(WindowFlags, AWindowOnlyWithADisplayOrAPicture) {
    HostOptions o;
    o.headless = true;
    EXPECT_FALSE(WantsWindow(o));
    // Headless is turned off together with setting the picture path, because the parser refuses
    // the two in one run.
    o.headless = false;
    o.screenshotPath = "x.png";
    EXPECT_TRUE(WantsWindow(o)) << "a picture renders offscreen without a display";
}

}  // namespace
}  // namespace hk
