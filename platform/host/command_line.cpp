#include "platform/host/command_line.h"

#include <charconv>
#include <cmath>
#include <set>

#include "platform/core/clock.h"
#include "platform/core/text_format.h"

namespace hk {

namespace {

std::string Quoted(std::string_view s) {
    return QuotedText(s);
}

// The smallest frame time: below it a run's frames could not be counted, nor its clock kept.
constexpr double kMinFrameTime = 1e-6;
// Frames are counted in 64 bits.
constexpr double kMaxFrames = 18446744073709551615.0;

std::string JoinNames(const std::vector<std::string>& names) {
    std::string out;
    for (const std::string& n : names) {
        if (!out.empty()) out += ", ";
        out += n;
    }
    return out;
}

std::vector<std::string> NamesOf(const SceneCatalog& scenes) {
    std::vector<std::string> names;
    for (const SceneEntry& e : scenes) names.push_back(e.name);
    return names;
}

bool ParseWhole(std::string_view text, uint64_t& out) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end && !text.empty();
}

bool ParseReal(std::string_view text, double& out) {
    return ParseDecimal(text, &out) && std::isfinite(out);
}

bool ParseScreen(std::string_view text, int& w, int& h) {
    const size_t x = text.find('x');
    if (x == std::string_view::npos) return false;
    uint64_t a = 0, b = 0;
    if (!ParseWhole(text.substr(0, x), a) || !ParseWhole(text.substr(x + 1), b)) return false;
    if (a == 0 || b == 0 || a > 16384 || b > 16384) return false;
    w = static_cast<int>(a);
    h = static_cast<int>(b);
    return true;
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string_view>& args,
                             const SceneCatalog& scenes) {
    CommandLine cl;
    HostOptions& o = cl.options;
    std::set<std::string, std::less<>> seen;
    bool sceneGiven = false;
    std::string_view secondsText, dtText;  // as given, for messages

    auto fail = [&](std::string message) {
        cl.error = std::move(message);
        return cl;
    };

    for (size_t i = 0; i < args.size(); ++i) {
        std::string_view arg = args[i];
        std::string_view flag = arg;
        std::optional<std::string_view> inlineValue;
        if (arg.rfind("--", 0) == 0) {
            if (const size_t eq = arg.find('='); eq != std::string_view::npos) {
                flag = arg.substr(0, eq);
                inlineValue = arg.substr(eq + 1);
            }
        } else if (arg != "-h") {
            return fail("unexpected argument " + Quoted(arg) +
                        " (flags start with --; see --help)");
        }

        const bool takesValue = flag == "--scene" || flag == "--seed" || flag == "--seconds" ||
                                flag == "--frames" || flag == "--dt" || flag == "--script" ||
                                flag == "--dump" || flag == "--autoplay" || flag == "--screen" ||
                                flag == "--screenshot" || flag == "--width" || flag == "--height" ||
                                flag == "--dpi" || flag == "--record" || flag == "--record-sound" ||
                                flag == "--speed";
        const bool isSwitch = flag == "--headless" || flag == "--hash" || flag == "--help" ||
                              flag == "-h" || flag == "--frame-stats";
        if (!takesValue && !isSwitch) return fail("unknown flag " + Quoted(flag) + " (see --help)");
        // A switch said twice is still one switch; a value given twice is a contradiction.
        if (takesValue && !seen.insert(std::string(flag)).second) {
            return fail(EscapedText(flag) + " is given more than once");
        }

        if (isSwitch) {
            if (inlineValue) return fail(std::string(flag) + " takes no value");
            if (flag == "--headless") o.headless = true;
            if (flag == "--hash") o.hash = true;
            if (flag == "--frame-stats") o.frameStats = true;
            if (flag == "--help" || flag == "-h") cl.help = true;
            continue;
        }

        std::string_view value;
        if (inlineValue) {
            value = *inlineValue;
        } else {
            if (i + 1 >= args.size()) return fail(std::string(flag) + " needs a value");
            value = args[++i];
        }
        const std::string name(flag);

        if (flag == "--scene") {
            o.scene = value;
            sceneGiven = true;
        } else if (flag == "--seed") {
            if (!ParseWhole(value, o.seed)) {
                return fail(name + ": " + Quoted(value) + " is not a whole number 0 or more");
            }
        } else if (flag == "--seconds") {
            double s = 0;
            if (!ParseReal(value, s)) return fail(name + ": " + Quoted(value) + " is not a number");
            secondsText = value;
            if (s < 0)
                return fail(name + ": must not be negative (got " + EscapedText(value) + ")");
            o.seconds = s;
        } else if (flag == "--frames") {
            uint64_t f = 0;
            if (!ParseWhole(value, f)) {
                return fail(name + ": " + Quoted(value) + " is not a whole number 0 or more");
            }
            o.frames = f;
        } else if (flag == "--dt") {
            double dt = 0;
            dtText = value;
            if (!ParseReal(value, dt))
                return fail(name + ": " + Quoted(value) + " is not a number");
            if (dt <= 0 || dt > static_cast<double>(Clock::kMaxFrameTime)) {
                return fail(name +
                            ": must be above 0 and at most 1/3 s, the longest frame the "
                            "clock accounts for (got " +
                            EscapedText(value) + ")");
            }
            if (dt < kMinFrameTime) {
                return fail(name + ": must be at least 0.000001 s (got " + EscapedText(value) +
                            ")");
            }
            o.dt = dt;
            o.dtGiven = true;
        } else if (flag == "--script" || flag == "--dump") {
            if (value.empty()) return fail(name + " needs a file name");
            (flag == "--script" ? o.scriptPath : o.dumpPath) = value;
        } else if (flag == "--autoplay") {
            if (value.empty()) return fail(name + " needs a mode");
            o.autoplay = value;
        } else if (flag == "--screen") {
            if (!ParseScreen(value, o.screenWidth, o.screenHeight)) {
                return fail(name + ": " + Quoted(value) +
                            " is not WIDTHxHEIGHT in pixels (for example 1920x1080)");
            }
            o.screenGiven = true;
        } else if (flag == "--width" || flag == "--height") {
            uint64_t pixels = 0;
            if (!ParseWhole(value, pixels) || pixels == 0 || pixels > 16384) {
                return fail(name + ": " + Quoted(value) + " is not a size in pixels, 1 to 16384");
            }
            (flag == "--width" ? o.screenWidth : o.screenHeight) = static_cast<int>(pixels);
            o.screenGiven = true;
        } else if (flag == "--dpi") {
            double dpi = 0;
            if (!ParseReal(value, dpi) || dpi < 50 || dpi > 1200) {
                return fail(name + ": " + Quoted(value) +
                            " is not a density in pixels per inch, 50 to 1200");
            }
            o.screenDpi = static_cast<float>(dpi);
        } else if (flag == "--speed") {
            uint64_t speed = 0;
            if (!ParseWhole(value, speed) || speed < 1 ||
                speed > static_cast<uint64_t>(Clock::kMaxSpeed)) {
                return fail(name + ": " + Quoted(value) + " is not a game speed, 1 to " +
                            std::to_string(Clock::kMaxSpeed));
            }
            o.speed = static_cast<int>(speed);
        } else if (flag == "--record") {
            if (value.empty()) return fail(name + " needs a file name");
            o.recordPath = value;
        } else if (flag == "--screenshot") {
            if (value.empty()) return fail(name + " needs a file name");
            o.screenshotPath = value;
        } else if (flag == "--record-sound") {
            if (value.empty()) return fail(name + " needs a file name");
            o.recordSoundPath = value;
        }
    }
    if (cl.help) return cl;

    if (o.seconds && o.frames) return fail("give --seconds or --frames, not both");
    if (o.seconds && std::ceil(*o.seconds / o.dt) >= kMaxFrames) {
        return fail("--seconds: " + EscapedText(secondsText) + " s at --dt " +
                    (dtText.empty() ? std::string("1/60") : EscapedText(dtText)) +
                    " s is more frames than a run can count");
    }
    o.lengthGiven = o.seconds || o.frames;
    if (!o.screenshotPath.empty() && o.headless) {
        return fail("--screenshot draws the run, so it cannot be --headless");
    }
    if (o.frameStats && o.headless) {
        return fail("--frame-stats counts what is drawn, so it cannot be --headless");
    }
    if (!o.seconds && !o.frames) o.seconds = kDefaultRunSeconds;

    if (scenes.empty()) return fail("this build has no scenes");
    if (!sceneGiven) o.scene = DefaultScene(scenes)->name;
    const SceneEntry* entry = FindScene(scenes, o.scene);
    if (!entry) {
        return fail("--scene: no scene named " + Quoted(o.scene) +
                    " (scenes: " + JoinNames(NamesOf(scenes)) + ")");
    }
    if (!o.autoplay.empty()) {
        const auto& modes = entry->autoplayModes;
        if (modes.empty()) {
            return fail("--autoplay: the scene " + Quoted(o.scene) + " has no autoplay modes");
        }
        bool known = false;
        for (const std::string& m : modes) known = known || m == o.autoplay;
        if (!known) {
            return fail("--autoplay: the scene " + Quoted(o.scene) + " has no mode " +
                        Quoted(o.autoplay) + " (modes: " + JoinNames(modes) + ")");
        }
    }
    return cl;
}

std::string HelpText(const SceneCatalog& scenes) {
    std::string sceneList = JoinNames(NamesOf(scenes));
    std::string modes;
    for (const SceneEntry& e : scenes) {
        if (e.autoplayModes.empty()) continue;
        if (!modes.empty()) modes += "; ";
        modes += e.name + ": " + JoinNames(e.autoplayModes);
    }
    return "usage: hexkeep [flags]\n"
           "\n"
           "  --headless         run without a window (the default when there is no display)\n"
           "  --scene NAME       the scene to open (" +
           sceneList +
           (DefaultScene(scenes) ? "; default " + DefaultScene(scenes)->name : std::string()) +
           ")\n"
           "  --seed N           seed of the scene's random draws (default 1)\n"
           "  --seconds S        run S seconds of frames, S / dt of them (default 10 headless; a "
           "window runs until closed)\n"
           "  --frames F         or run F frames\n"
           "  --speed N          the game's speed at the start, 1 to 4 (default 1; at 2 each real "
           "frame runs two of the game's)\n"
           "  --dt S             real seconds per frame (default 1/60, at most 1/3)\n"
           "  --script FILE      play the scripted input in FILE (see the README)\n"
           "  --dump FILE        write the scene's JSON snapshot at the end (- for stdout)\n"
           "  --hash             print the snapshot's hash at the end\n"
           "  --autoplay MODE    let the scene's bots play (" +
           (modes.empty() ? std::string("no scene has modes yet") : modes) +
           ")\n"
           "  --screen WxH       screen size in pixels (default 1920x1080; a window's own size)\n"
           "  --width W          the screen's width alone; --height H its height\n"
           "  --dpi D            the screen's pixels per inch, as a phone's (default: the "
           "display's own, else 96)\n"
           "  --screenshot FILE  draw the run (offscreen without a display) and write its last "
           "frame as a PNG (default 60 frames)\n"
           "  --record FILE      write the run's touches, clicks and keys as a script that "
           "--script replays (the window then steps --dt)\n"
           "  --record-sound FILE  write what the run's sound mixed (limited, as a speaker gets "
           "it) to a wave file\n"
           "  --frame-stats      print what the last frame drew (draw calls, instances, "
           "triangles) at the end\n"
           "  --help             this text\n"
           "\n"
           "Bad flags or values, or a bad script, print one line naming the problem and exit "
           "with code 2.\n";
}

}  // namespace hk
