/*
 * Turns the program's arguments into HostOptions or one error line, and builds the help text from
 * the same flag table, so the two cannot list different flags. ParseCommandLine walks the
 * arguments once, finds each flag's row in kFlags and calls that row's take function, which checks
 * the value and stores it through a shared Reading. The Settle functions run only after the last
 * argument, because they weigh flags against one another and these may come in any order. All
 * these steps report alike: an empty string means success, and the first other string ends the
 * parse.
 */
#include "platform/host/command_line.h"

#include <array>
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

// The separator goes in front of a name once there is text before it, so {"a", "b"} gives "a, b"
// and an empty list gives "".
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

// Digits only, the whole text: from_chars skips no spaces and takes no sign for an unsigned type,
// a number too big for 64 bits comes back as an error, and "12x" fails because reading stops
// before the end. `out` may already hold the 12 by then, so use it only when this returns true.
bool ParseWhole(std::string_view text, uint64_t& out) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end && !text.empty();
}

// The finite test matters to the callers' range checks: a NaN compares false with everything, so
// it would slip past tests such as `s < 0`.
bool ParseReal(std::string_view text, double& out) {
    return ParseDecimal(text, &out) && std::isfinite(out);
}

// Splits at the first x: "1920x1080" gives "1920" and "1080", while "1x2x3" leaves "2x3", which
// ParseWhole refuses. `w` and `h` are written only once both sides are good, so a failure leaves
// them as they were.
bool ParseScreen(std::string_view text, int& w, int& h) {
    const size_t x = text.find('x');
    if (x == std::string_view::npos) return false;
    uint64_t a = 0, b = 0;
    if (!ParseWhole(text.substr(0, x), a) || !ParseWhole(text.substr(x + 1), b)) return false;
    // Bounded while still 64 bits wide, so the casts to int below cannot lose anything.
    if (a == 0 || b == 0 || a > 16384 || b > 16384) return false;
    w = static_cast<int>(a);
    h = static_cast<int>(b);
    return true;
}

// ---- The flags ----

/// What reading the flags gathers besides the options themselves.
struct Reading {
    CommandLine& cl;
    // Kept apart from the name itself, so that `--scene=` with nothing after it is looked up as an
    // empty name instead of falling back to the default scene.
    bool sceneGiven = false;
    std::string_view secondsText = {};  // as given, for messages
    std::string_view dtText = {};
    HostOptions& options() { return cl.options; }
};

/// Takes a flag's value (a switch's is empty); the error line, or "" when it is taken.
using Take = std::string (*)(std::string_view flag, std::string_view value, Reading& r);

// One row serves both the parser and the help. The empty `value` is what marks a switch: a row
// whose flag takes a value must name it here, or the parser refuses the value.
struct Flag {
    std::string_view name;
    std::string_view value;  // what the value is called in the help; "" for a switch
    std::string_view help;   // "{scenes}" and "{modes}" stand for the catalog's lists
    Take take;
    std::string_view alias = {};  // another spelling, said alone
};

// `what` has to read on from "is not", as "a number" does.
std::string Refused(std::string_view flag, std::string_view value, std::string_view what) {
    return std::string(flag) + ": " + Quoted(value) + " is not " + std::string(what);
}

// The member to set is a template argument, so each instance is a plain function that fits Take
// and a table row needs no function of its own.
template <bool HostOptions::*Switch>
std::string SetSwitch(std::string_view, std::string_view, Reading& r) {
    r.options().*Switch = true;
    return {};
}

template <std::string HostOptions::*Path>
std::string TakeFile(std::string_view flag, std::string_view value, Reading& r) {
    // An empty path means "not asked for" wherever these options are read, so `--dump=` would
    // otherwise be dropped without a word.
    if (value.empty()) return std::string(flag) + " needs a file name";
    r.options().*Path = value;
    return {};
}

// Sets one side and leaves the other as it stands, so order counts beside --screen: `--screen
// 800x600 --width 1000` ends at 1000x600, the reverse order at 800x600.
template <int HostOptions::*Side>
std::string TakeSide(std::string_view flag, std::string_view value, Reading& r) {
    uint64_t pixels = 0;
    if (!ParseWhole(value, pixels) || pixels == 0 || pixels > 16384) {
        return Refused(flag, value, "a size in pixels, 1 to 16384");
    }
    r.options().*Side = static_cast<int>(pixels);
    r.options().screenGiven = true;
    return {};
}

std::string TakeScene(std::string_view, std::string_view value, Reading& r) {
    // Stored unchecked; SettleScene looks the name up in the catalog.
    r.options().scene = value;
    r.sceneGiven = true;
    return {};
}

std::string TakeSeed(std::string_view flag, std::string_view value, Reading& r) {
    if (!ParseWhole(value, r.options().seed))
        return Refused(flag, value, "a whole number 0 or more");
    return {};
}

std::string TakeSeconds(std::string_view flag, std::string_view value, Reading& r) {
    double s = 0;
    if (!ParseReal(value, s)) return Refused(flag, value, "a number");
    // Kept as typed because the frame count can be judged only in SettleLength, once --dt is
    // known, and its message quotes this text.
    r.secondsText = value;
    if (s < 0) return std::string(flag) + ": must not be negative (got " + EscapedText(value) + ")";
    r.options().seconds = s;
    return {};
}

std::string TakeFrames(std::string_view flag, std::string_view value, Reading& r) {
    uint64_t f = 0;
    if (!ParseWhole(value, f)) return Refused(flag, value, "a whole number 0 or more");
    // Zero is a length like any other: later checks ask whether `frames` is set, not whether it is
    // above 0.
    r.options().frames = f;
    return {};
}

std::string TakeDt(std::string_view flag, std::string_view value, Reading& r) {
    double dt = 0;
    r.dtText = value;
    if (!ParseReal(value, dt)) return Refused(flag, value, "a number");
    if (dt <= 0 || dt > static_cast<double>(Clock::kMaxFrameTime)) {
        return std::string(flag) +
               ": must be above 0 and at most 1/3 s, the longest frame the clock accounts for "
               "(got " +
               EscapedText(value) + ")";
    }
    // Only values above 0 get this far: 0.0000005 is refused here, 0 by the check above.
    if (dt < kMinFrameTime) {
        return std::string(flag) + ": must be at least 0.000001 s (got " + EscapedText(value) + ")";
    }
    r.options().dt = dt;
    r.options().dtGiven = true;
    return {};
}

std::string TakeAutoplay(std::string_view flag, std::string_view value, Reading& r) {
    // SettleScene takes an empty mode to mean no autoplay, so an empty value has to be refused
    // here.
    if (value.empty()) return std::string(flag) + " needs a mode";
    r.options().autoplay = value;
    return {};
}

std::string TakeScreen(std::string_view flag, std::string_view value, Reading& r) {
    if (!ParseScreen(value, r.options().screenWidth, r.options().screenHeight)) {
        return Refused(flag, value, "WIDTHxHEIGHT in pixels (for example 1920x1080)");
    }
    r.options().screenGiven = true;
    return {};
}

std::string TakeDpi(std::string_view flag, std::string_view value, Reading& r) {
    double dpi = 0;
    if (!ParseReal(value, dpi) || dpi < 50 || dpi > 1200) {
        return Refused(flag, value, "a density in pixels per inch, 50 to 1200");
    }
    r.options().screenDpi = static_cast<float>(dpi);
    return {};
}

// The help row for this flag spells its range out as text, while this check uses Clock::kMaxSpeed;
// change them together.
std::string TakeSpeed(std::string_view flag, std::string_view value, Reading& r) {
    uint64_t speed = 0;
    if (!ParseWhole(value, speed) || speed < 1 || speed > static_cast<uint64_t>(Clock::kMaxSpeed)) {
        return Refused(flag, value, "a game speed, 1 to " + std::to_string(Clock::kMaxSpeed));
    }
    r.options().speed = static_cast<int>(speed);
    return {};
}

// Only notes the request. Reading goes on, so a bad flag after --help still sets the error, with
// `help` left true.
std::string AskForHelp(std::string_view, std::string_view, Reading& r) {
    r.cl.help = true;
    return {};
}

// Every flag, in the order the help lists them.
const std::array kFlags = {
    Flag{"--headless", "", "run without a window (the default when there is no display)",
         SetSwitch<&HostOptions::headless>},
    Flag{"--scene", "NAME", "the scene to open ({scenes})", TakeScene},
    Flag{"--seed", "N", "seed of the scene's random draws (default 1)", TakeSeed},
    Flag{"--seconds", "S",
         "run S / dt frames: S seconds of real time at 1x (default 10 headless; a window runs "
         "until closed)",
         TakeSeconds},
    Flag{"--frames", "F", "or run F frames", TakeFrames},
    Flag{"--speed", "N",
         "the game's speed at the start, 1 to 4 (default 1; at 2 each real frame runs two of the "
         "game's)",
         TakeSpeed},
    Flag{"--dt", "S", "real seconds per frame (default 1/60, at most 1/3)", TakeDt},
    Flag{"--script", "FILE", "play the scripted input in FILE (see the README)",
         TakeFile<&HostOptions::scriptPath>},
    Flag{"--dump", "FILE", "write the scene's JSON snapshot at the end (- for stdout)",
         TakeFile<&HostOptions::dumpPath>},
    Flag{"--hash", "", "print the snapshot's hash at the end", SetSwitch<&HostOptions::hash>},
    Flag{"--autoplay", "MODE", "let the scene's bots play ({modes})", TakeAutoplay},
    Flag{"--screen", "WxH", "screen size in pixels (default 1920x1080; a window's own size)",
         TakeScreen},
    Flag{"--width", "W", "the screen's width alone", TakeSide<&HostOptions::screenWidth>},
    Flag{"--height", "H", "the screen's height alone", TakeSide<&HostOptions::screenHeight>},
    Flag{"--dpi", "D",
         "the screen's pixels per inch, as a phone's (default: the display's own, else 96)",
         TakeDpi},
    Flag{"--screenshot", "FILE",
         "draw the run (offscreen without a display) and write its last frame as a PNG "
         "(default 60 frames)",
         TakeFile<&HostOptions::screenshotPath>},
    Flag{"--record", "FILE",
         "write the run's touches, clicks and keys as a script that --script replays (the "
         "window then steps --dt)",
         TakeFile<&HostOptions::recordPath>},
    Flag{"--record-sound", "FILE",
         "write what the run's sound mixed (limited, as a speaker gets it) to a wave file",
         TakeFile<&HostOptions::recordSoundPath>},
    Flag{"--frame-stats", "",
         "print what the last frame drew (draw calls, instances, triangles) at the end",
         SetSwitch<&HostOptions::frameStats>},
    Flag{"--help", "", "this text", AskForHelp, "-h"},
};

const Flag* FindFlag(std::string_view name) {
    for (const Flag& f : kFlags) {
        // Without the test for an empty alias, an empty argument would match the first row that
        // has none.
        if (f.name == name || (!f.alias.empty() && f.alias == name)) return &f;
    }
    return nullptr;
}

// ---- After the flags: what they mean together ----

/// --seconds or --frames, countable; kDefaultRunSeconds when neither.
std::string SettleLength(HostOptions& o, const Reading& r) {
    if (o.seconds && o.frames) return "give --seconds or --frames, not both";
    // kMaxFrames rounds to 2^64 as a double, one more than 64 bits hold, hence >= and not >. For
    // example, 100000000000000 s at 0.000001 s is 1e20 frames, above about 1.8e19, and is refused.
    if (o.seconds && std::ceil(*o.seconds / o.dt) >= kMaxFrames) {
        return "--seconds: " + EscapedText(r.secondsText) + " s at --dt " +
               (r.dtText.empty() ? std::string("1/60") : EscapedText(r.dtText)) +
               " s is more frames than a run can count";
    }
    // Noted before the default is filled in; after it, a run nobody gave a length would look like
    // one that was given 10 s.
    o.lengthGiven = o.seconds || o.frames;
    if (!o.lengthGiven) o.seconds = kDefaultRunSeconds;
    return {};
}

/// What draws the run cannot be headless.
std::string SettleDrawing(const HostOptions& o) {
    if (!o.screenshotPath.empty() && o.headless) {
        return "--screenshot draws the run, so it cannot be --headless";
    }
    if (o.frameStats && o.headless) {
        return "--frame-stats counts what is drawn, so it cannot be --headless";
    }
    return {};
}

/// The scene (the catalog's default when none is given) and its autoplay mode.
std::string SettleScene(HostOptions& o, const Reading& r, const SceneCatalog& scenes) {
    // Must come first: the next line uses DefaultScene's result without a null check.
    if (scenes.empty()) return "this build has no scenes";
    if (!r.sceneGiven) o.scene = DefaultScene(scenes)->name;
    const SceneEntry* entry = FindScene(scenes, o.scene);
    if (!entry) {
        return "--scene: no scene named " + Quoted(o.scene) +
               " (scenes: " + JoinNames(NamesOf(scenes)) + ")";
    }
    if (o.autoplay.empty()) return {};
    const auto& modes = entry->autoplayModes;
    if (modes.empty()) return "--autoplay: the scene " + Quoted(o.scene) + " has no autoplay modes";
    for (const std::string& m : modes) {
        if (m == o.autoplay) return {};
    }
    return "--autoplay: the scene " + Quoted(o.scene) + " has no mode " + Quoted(o.autoplay) +
           " (modes: " + JoinNames(modes) + ")";
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string_view>& args,
                             const SceneCatalog& scenes) {
    CommandLine cl;
    Reading r{cl};
    std::set<std::string_view> seen;
    // Also the way out on success: an empty message leaves `error` empty, which is what ok()
    // tests.
    auto fail = [&](std::string message) {
        cl.error = std::move(message);
        return cl;
    };

    for (size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        std::string_view name = arg;
        std::optional<std::string_view> inlineValue;
        if (arg.rfind("--", 0) == 0) {
            // Split at the first =, so a value may hold more of them: `--dump=a=b` names the file
            // a=b.
            if (const size_t eq = arg.find('='); eq != std::string_view::npos) {
                name = arg.substr(0, eq);
                inlineValue = arg.substr(eq + 1);
            }
        } else if (!FindFlag(arg)) {
            // Arguments without the leading -- get by only if they match a row exactly, as the
            // alias -h does; `-h=1` ends here.
            return fail("unexpected argument " + Quoted(arg) +
                        " (flags start with --; see --help)");
        }
        const Flag* flag = FindFlag(name);
        if (!flag) return fail("unknown flag " + Quoted(name) + " (see --help)");
        const bool isSwitch = flag->value.empty();
        std::string_view value;
        if (isSwitch) {
            // A switch said twice is still one switch.
            if (inlineValue) return fail(std::string(name) + " takes no value");
        } else {
            // A value given twice is a contradiction.
            if (!seen.insert(flag->name).second)
                return fail(std::string(name) + " is given more than once");
            if (inlineValue) {
                value = *inlineValue;
            } else if (i + 1 < args.size()) {
                // Taken whatever it looks like, since a value may begin with a dash, as the lone -
                // for --dump does. Moving `i` on keeps the loop from reading it again as a flag.
                value = args[++i];
            } else {
                return fail(std::string(name) + " needs a value");
            }
        }
        // Passes the name as typed, so messages repeat the user's own spelling.
        if (std::string error = flag->take(name, value, r); !error.empty()) return fail(error);
    }
    // Leaves before the Settle checks, so help can be had even with an empty catalog or with flags
    // that clash.
    if (cl.help) return cl;

    HostOptions& o = cl.options;
    std::string error = SettleLength(o, r);
    if (error.empty()) error = SettleDrawing(o);
    if (error.empty()) error = SettleScene(o, r, scenes);
    return fail(std::move(error));
}

std::string HelpText(const SceneCatalog& scenes) {
    std::string sceneList = JoinNames(NamesOf(scenes));
    if (const SceneEntry* d = DefaultScene(scenes)) sceneList += "; default " + d->name;
    std::string modes;
    for (const SceneEntry& e : scenes) {
        if (e.autoplayModes.empty()) continue;
        // Scenes without modes are left out, and the rest read like "a: m1, m2; b: m3".
        if (!modes.empty()) modes += "; ";
        modes += e.name + ": " + JoinNames(e.autoplayModes);
    }
    if (modes.empty()) modes = "no scene has modes yet";

    std::string text = "usage: hexkeep [flags]\n\n";
    for (const Flag& f : kFlags) {
        std::string left = std::string(f.name);
        if (!f.value.empty()) left += " " + std::string(f.value);
        // Pads to 17 columns, the width of "--screenshot FILE". The max keeps resize from cutting
        // longer entries: "--record-sound FILE" has 19 characters and pushes its help two columns
        // right.
        left.resize(std::max<size_t>(left.size(), 17), ' ');
        std::string help(f.help);
        for (const auto& [key, list] : {std::pair{"{scenes}", &sceneList}, {"{modes}", &modes}}) {
            // Replaces only the first occurrence of each key, so a row's help should hold a
            // placeholder once at most.
            if (const size_t at = help.find(key); at != std::string::npos) {
                help.replace(at, std::string_view(key).size(), *list);
            }
        }
        text += "  " + left + "  " + help + "\n";
    }
    return text +
           "\nBad flags or values, or a bad script, print one line naming the problem and exit "
           "with code 2.\n";
}

}  // namespace hk
