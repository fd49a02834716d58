#pragma once
// What every fuzz target checks of the engine's answer to bad input, besides not crashing,
// hanging or upsetting a sanitizer: a refusal is one printable line of a sane length.

#include <cstdio>
#include <cstdlib>
#include <string>

namespace hk::fuzz {

/// Aborts (which the fuzzer reports, with the input) when `ok` is false.
inline void Check(bool ok, const char* what, const std::string& detail = {}) {
    if (ok) return;
    std::fprintf(stderr, "fuzz check failed: %s: %.300s\n", what, detail.c_str());
    std::abort();
}

/// An error line: not empty, printable ASCII only (escapes for the rest), at most `max` bytes.
inline void CheckErrorLine(const std::string& line, size_t max = 1000) {
    Check(!line.empty(), "an error has a message");
    Check(line.size() <= max, "an error line has a sane length", line);
    for (const char c : line) {
        Check(c >= 0x20 && c < 0x7f, "an error line is printable ASCII on one line", line);
    }
}

}  // namespace hk::fuzz
