// Fuzz target: the command line. The bytes are split at NUL into arguments; a refusal must be
// one line, and accepted options must be ones a run can carry out.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "platform/core/clock.h"
#include "platform/host/command_line.h"

// Feeds one input through the command-line parser and checks the answer. A refusal is held to the
// one-line rule and ends the run, so the range checks below see accepted options only.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using hk::fuzz::Check;
    static const hk::SceneCatalog scenes = {
        {"demo", [](hk::Scene&) {}, {}},
        {"siege", [](hk::Scene&) {}, {"idle", "play"}},
        {"zombies", [](hk::Scene&) {}, {"play"}},
    };
    const std::string_view all(reinterpret_cast<const char*>(data), size);
    std::vector<std::string_view> args;
    size_t start = 0;
    for (size_t i = 0; i <= all.size(); ++i) {
        if (i == all.size() || all[i] == '\0') {
            // An empty argument between two NULs is kept, but a final NUL adds none: "a\0\0b"
            // gives "a", "", "b", while "a\0" gives just "a".
            if (i > start || i < all.size()) args.push_back(all.substr(start, i - start));
            start = i + 1;
        }
    }
    const hk::CommandLine cl = hk::ParseCommandLine(args, scenes);
    if (!cl.ok()) {
        hk::fuzz::CheckErrorLine(cl.error);
        return 0;
    }
    if (cl.help) return 0;
    const hk::HostOptions& o = cl.options;
    Check(o.dt >= 1e-6 && o.dt <= static_cast<double>(hk::Clock::kMaxFrameTime), "dt in range");
    // Exactly one of the two is set, so a run has a single end condition.
    Check(o.seconds.has_value() != o.frames.has_value(), "one length");
    if (o.seconds) {
        Check(std::isfinite(*o.seconds) && *o.seconds >= 0, "seconds finite");
        // As a double the limit rounds to 2^64, so the strict comparison means the frame count
        // fits in 64 bits.
        Check(std::ceil(*o.seconds / o.dt) < 18446744073709551615.0, "frames countable");
    }
    Check(o.screenWidth >= 1 && o.screenWidth <= 16384 && o.screenHeight >= 1 &&
              o.screenHeight <= 16384,
          "screen in range");
    Check(hk::FindScene(scenes, o.scene) != nullptr, "a known scene");
    return 0;
}
