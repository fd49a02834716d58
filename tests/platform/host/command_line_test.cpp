// The game binary's flags: values into HostOptions, one-line errors for everything else.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/host/command_line.h"

namespace hk {
namespace {

const SceneCatalog& Catalog() {
    // The trailing true marks siege as the default scene. It stands second on purpose of the
    // checks below: opening the first scene instead would give demo and fail.
    static const SceneCatalog catalog = {
        {"demo", [](Scene&) {}, {}},
        {"siege", [](Scene&) {}, {"idle", "play"}, true},
    };
    return catalog;
}

// The arguments start at the first flag, without the program name.
CommandLine Parse(std::vector<std::string_view> args, const SceneCatalog& scenes = Catalog()) {
    return ParseCommandLine(args, scenes);
}

TEST(CommandLine, Defaults) {
    const CommandLine cl = Parse({});
    ASSERT_TRUE(cl.ok()) << cl.error;
    EXPECT_EQ(cl.options.scene, "siege");
    EXPECT_EQ(cl.options.seed, 1u);
    EXPECT_EQ(cl.options.seconds, kDefaultRunSeconds);
    // Empty means not given, which differs from a run of 0 frames.
    EXPECT_FALSE(cl.options.frames);
    EXPECT_EQ(cl.options.dt, 1.0 / 60.0);
    EXPECT_FALSE(cl.options.dtGiven);  // a window measures its frames
    EXPECT_FALSE(cl.options.hash);
    EXPECT_FALSE(cl.options.headless);

    // Without a default the first one opens.
    const SceneCatalog unmarked = {{"demo", [](Scene&) {}, {}}, {"maze", [](Scene&) {}, {}}};
    EXPECT_EQ(Parse({}, unmarked).options.scene, "demo");
}

TEST(CommandLine, EveryFlag) {
    const CommandLine cl =
        Parse({"--headless",      "--scene", "siege",      "--seed",   "42",
               "--frames=300",    "--dt",    "0.02",       "--script", "in.json",
               "--dump=out.json", "--hash",  "--autoplay", "play",     "--screen",
               "800x600",         "--dpi",   "403",        "--speed",  "2"});
    ASSERT_TRUE(cl.ok()) << cl.error;
    const HostOptions& o = cl.options;
    EXPECT_TRUE(o.headless);
    EXPECT_EQ(o.scene, "siege");
    EXPECT_EQ(o.seed, 42u);
    EXPECT_EQ(o.frames, 300u);
    EXPECT_FALSE(o.seconds);
    EXPECT_EQ(o.dt, 0.02);
    EXPECT_TRUE(o.dtGiven);
    EXPECT_FALSE(o.frameStats);
    EXPECT_TRUE(Parse({"--frame-stats"}).options.frameStats);
    EXPECT_EQ(o.scriptPath, "in.json");
    EXPECT_EQ(o.dumpPath, "out.json");
    EXPECT_TRUE(o.hash);
    EXPECT_EQ(o.autoplay, "play");
    EXPECT_EQ(o.screenWidth, 800);
    EXPECT_EQ(o.screenHeight, 600);
    EXPECT_EQ(o.screenDpi, 403.0f);
    EXPECT_EQ(Parse({}).options.screenDpi, 0.0f) << "the device's own density by default";
    EXPECT_EQ(o.speed, 2);
    EXPECT_EQ(Parse({}).options.speed, 1);

    EXPECT_EQ(Parse({"--seconds", "2.5"}).options.seconds, 2.5);
    EXPECT_TRUE(Parse({"--help"}).help);
    EXPECT_TRUE(Parse({"-h"}).help);
}

TEST(CommandLine, BadFlagsNameTheProblem) {
    struct Case {
        std::vector<std::string_view> args;
        const char* error;
    };
    const Case cases[] = {
        {{"--fast"}, "unknown flag \"--fast\""},
        {{"siege"}, "unexpected argument \"siege\""},
        {{"--seed"}, "--seed needs a value"},
        {{"--seed", "abc"}, "--seed: \"abc\" is not a whole number"},
        {{"--seed", "-4"}, "--seed: \"-4\" is not a whole number"},
        {{"--seed", "99999999999999999999999"}, "--seed: "},
        {{"--seconds", "ten"}, "--seconds: \"ten\" is not a number"},
        {{"--seconds", "-1"}, "--seconds: must not be negative"},
        {{"--seconds", "nan"}, "--seconds: \"nan\" is not a number"},
        {{"--frames", "1.5"}, "--frames: \"1.5\" is not a whole number"},
        {{"--frames", "-1"}, "--frames: \"-1\" is not a whole number"},
        {{"--seconds", "1", "--frames", "60"}, "give --seconds or --frames, not both"},
        {{"--dt", "0"}, "--dt: must be above 0"},
        {{"--frame-stats", "--headless"}, "--frame-stats counts what is drawn"},
        {{"--frame-stats=yes"}, "--frame-stats takes no value"},
        {{"--dt", "0.5"}, "at most 1/3 s"},
        {{"--dt", "x"}, "--dt: \"x\" is not a number"},
        {{"--scene", "castle"}, "--scene: no scene named \"castle\" (scenes: demo, siege)"},
        {{"--autoplay", "play", "--scene", "demo"}, "the scene \"demo\" has no autoplay modes"},
        {{"--autoplay", "win"}, "has no mode \"win\" (modes: idle, play)"},
        {{"--script", ""}, "--script needs a file name"},
        {{"--hash=yes"}, "--hash takes no value"},
        {{"--seed", "1", "--seed", "2"}, "--seed is given more than once"},
        {{"--screen", "big"}, "--screen: \"big\" is not WIDTHxHEIGHT"},
        {{"--screen", "0x100"}, "is not WIDTHxHEIGHT"},
        {{"--seconds", "1e300"}, "--seconds: 1e300 s at --dt 1/60 s is more frames"},
        {{"--seconds", "1e17", "--dt", "0.000001"}, "more frames than a run can count"},
        {{"--dt", "1e-7"}, "--dt: must be at least 0.000001 s (got 1e-7)"},
        {{"--dt", "4.9e-324"}, "--dt: must be at least"},
        {{"--dt", "1e-400"}, "--dt: \"1e-400\" is not a number"},
        {{"--dpi", "dense"}, "--dpi: \"dense\" is not a density in pixels per inch"},
        {{"--dpi", "3"}, "50 to 1200"},
        {{"--speed", "0"}, "--speed: \"0\" is not a game speed, 1 to 4"},
        {{"--speed", "5"}, "is not a game speed, 1 to 4"},
        {{"--speed", "1.5"}, "--speed: \"1.5\" is not a game speed"},
        {{"--speed"}, "--speed needs a value"},
    };
    for (const Case& c : cases) {
        std::string joined;
        for (auto a : c.args) joined += std::string(a) + " ";
        SCOPED_TRACE(joined);
        const CommandLine cl = Parse(c.args);
        ASSERT_FALSE(cl.ok());
        EXPECT_NE(cl.error.find(c.error), std::string::npos) << cl.error;
        EXPECT_EQ(cl.error.find('\n'), std::string::npos);
    }
}

TEST(CommandLine, LongestRunsThatCanBeCountedAreFine) {
    const CommandLine cl = Parse({"--seconds", "1e12", "--dt", "0.000001"});
    ASSERT_TRUE(cl.ok()) << cl.error;
    // 1e12 s divided by 1e-6 s is 1e18 frames, which still fits in 64 bits. Reading seconds
    // through the pointer syntax is valid because the flag was given and the parse succeeded.
    EXPECT_EQ(FramesForSeconds(*cl.options.seconds, cl.options.dt), 1'000'000'000'000'000'000u);
    // Callers past the command line get the longest run rather than an undefined cast.
    EXPECT_EQ(FramesForSeconds(1e300, 1e-6), UINT64_MAX);
    // No time needs no frames however small the step is, so this must not run into the upper
    // limit.
    EXPECT_EQ(FramesForSeconds(0.0, 1e-300), 0u);
}

TEST(CommandLine, OutsideTextInErrorsIsEscapedAndCut) {
    // The cases below hold views into this string, so it has to outlive them.
    const std::string huge(10'000'000, 'k');
    struct Case {
        std::vector<std::string_view> args;
        const char* error;
    };
    // The doubled backslashes expect a visible backslash and letter in the message, not the
    // control character itself. The carriage return after -1 makes the text no number at all, so
    // it gets that error rather than the one for negative values.
    const Case cases[] = {
        {{"--scene", "a\nb"}, "--scene: no scene named \"a\\nb\""},
        {{"--scene", huge}, "--scene: no scene named \"kkkk"},
        {{"--seed", "1\n2"}, "--seed: \"1\\n2\" is not a whole number"},
        {{"--\x1b[2J"}, "unknown flag \"--\\x1b[2J\""},
        {{"--seconds", "-1\r"}, "--seconds: \"-1\\r\" is not a number"},
        {{"--autoplay", huge}, "has no mode \"kkk"},
        {{huge}, "unexpected argument \"kkk"},
    };
    for (const Case& c : cases) {
        const CommandLine cl = Parse(c.args);
        ASSERT_FALSE(cl.ok());
        // The printed message is cut as well, so that a failed cut doesn't put ten million
        // characters in the log.
        EXPECT_NE(cl.error.find(c.error), std::string::npos) << cl.error.substr(0, 300);
        EXPECT_EQ(cl.error.find_first_of("\n\r\x1b"), std::string::npos) << cl.error.substr(0, 300);
        // Bounds the whole message, fixed wording and list of modes included, however long the
        // argument was.
        EXPECT_LT(cl.error.size(), 300u);
    }
}

TEST(CommandLine, HelpListsScenesAndModes) {
    const std::string help = HelpText(Catalog());
    EXPECT_NE(help.find("demo, siege"), std::string::npos);
    EXPECT_NE(help.find("siege: idle, play"), std::string::npos);
    EXPECT_NE(help.find("; default siege)"), std::string::npos);
    for (const char* flag :
         {"--headless", "--scene", "--seed", "--seconds", "--frames", "--dt", "--script", "--dump",
          "--hash", "--autoplay", "--dpi", "--speed", "--help"}) {
        EXPECT_NE(help.find(flag), std::string::npos) << flag;
    }
}

}  // namespace
}  // namespace hk
