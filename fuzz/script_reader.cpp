// Fuzz target: the script reader and playback. Any bytes are read as a script; a refusal must be
// one line, and a script that is read must play without a position or time going wrong.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "platform/host/script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using hk::fuzz::Check;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    hk::ScriptParse parse = hk::ParseScript(text, "fuzz.json");
    if (!parse.ok()) {
        hk::fuzz::CheckErrorLine(parse.error);
        Check(parse.error.rfind("fuzz.json: ", 0) == 0, "the error names the script", parse.error);
        return 0;
    }
    // Ten seconds of frames at most: times far off simply never fall due.
    hk::ScriptTimeline timeline(std::move(*parse.script), {1920, 1080});
    for (uint64_t frame = 1; frame <= 600 && !timeline.finished(); ++frame) {
        for (const hk::RawInputEvent& e :
             timeline.EventsForFrame(frame, static_cast<double>(frame) / 60.0)) {
            Check(std::isfinite(e.position.x) && std::isfinite(e.position.y),
                  "scripted positions are finite");
            Check(std::isfinite(e.position.x * e.position.x + e.position.y * e.position.y),
                  "the squares of scripted positions are finite");
            Check(e.finger >= 0, "finger numbers are not negative");
        }
    }
    return 0;
}
