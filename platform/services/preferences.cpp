#include "platform/services/preferences.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>
#include <system_error>
#include <utility>

#include "platform/core/text_format.h"
#include "platform/services/user_files.h"

namespace hk {

namespace fs = std::filesystem;
using Json = nlohmann::json;

namespace {

// A store of a few floats is tiny; anything bigger is not ours and not worth reading.
constexpr std::uintmax_t kMaxFileBytes = 1 << 20;

// Doubles below FLT_MAX plus half its last place round to a finite float; the tie rounds to inf.
constexpr double kFloatLimit = static_cast<double>(FLT_MAX) + 0x1p103;

void ReportLine(const std::string& line) {
    std::fprintf(stderr, "hexkeep: %s\n", line.c_str());
}

std::string Count(size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string ErrnoText(int error) {
    return std::strerror(error);
}

// Text for a float that reads back as exactly that float through the JSON parser, which
// parses as double first; always written with a point or exponent so it stays a float.
std::string FloatJsonText(float value) {
    std::string text = ShortestFloat(value);
    if (static_cast<float>(std::strtod(text.c_str(), nullptr)) != value) {
        // Rare double-rounding case: write the float's exact double instead.
        text = Json(static_cast<double>(value)).dump();
    }
    if (text.find_first_of(".eE") == std::string::npos) text += ".0";
    return text;
}

}  // namespace

// ---- Location ----

fs::path Preferences::DefaultFile() {
    if (const char* dir = std::getenv("HEXKEEP_DATA_DIR"); dir && *dir)
        return fs::path(dir) / kFileName;
    return XdgFolder("XDG_DATA_HOME", fs::path(".local") / "share") / "hexkeep" / kFileName;
}

// ---- Reading ----

Preferences::Preferences(fs::path file) : file_(std::move(file)) {
    Load();
}

bool Preferences::HasKey(std::string_view key) const {
    return values_.find(key) != values_.end();
}

float Preferences::GetFloat(std::string_view key, float fallback) const {
    const auto it = values_.find(key);
    return it == values_.end() ? fallback : it->second;
}

std::string ParsePreferencesText(const std::string& text,
                                 std::map<std::string, float, std::less<>>& values) {
    Json doc;
    if (std::string problem = ParseJsonObject(text, doc); !problem.empty()) return problem;

    size_t bad = 0;
    std::string firstBad;
    for (const auto& [key, value] : doc.items()) {
        const double number = value.is_number() ? value.get<double>() : NAN;
        if (std::fabs(number) < kFloatLimit) {
            values[key] = static_cast<float>(number);
        } else if (bad++ == 0) {
            firstBad = QuotedText(key) + " is " +
                       (value.is_number() ? "out of range" : std::string("a ") + value.type_name());
        }
    }
    if (bad == 0) return {};
    return "has " +
           Count(bad, "value that is not a float number", "values that are not float numbers") +
           " (" + firstBad + ")";
}

void Preferences::Load() {
    values_.clear();
    std::error_code ec;
    // No file yet (or no data folder yet, or a folder in the path is a file, which the first
    // save reports): the store starts empty without a word.
    if (fs::status(file_, ec).type() == fs::file_type::not_found ||
        ec == std::errc::not_a_directory)
        return;

    std::string text;
    std::string problem = ReadSmallFile(file_, kMaxFileBytes, "preferences", text);
    if (problem.empty()) problem = ParsePreferencesText(text, values_);
    if (problem.empty()) return;

    keepFileAside_ = true;
    asideFile_ = FreeAsideName();
    const size_t kept = values_.size();
    ReportLine("preferences file " + QuotedPath(file_) + " " + problem + "; " +
               (kept > 0 ? "using its " + Count(kept, "good value", "good values")
                         : "reading it as empty") +
               ", and it will be kept as " + QuotedPath(asideFile_.filename()) +
               " at the next save");
}

// ---- Writing ----

void Preferences::SetFloat(std::string_view key, float value) {
    if (!std::isfinite(value)) {
        if (!nonFiniteReported_) {
            ReportLine("preferences: refused to store " + ShortestFloat(value) + " under " +
                       QuotedText(key) + "; only finite numbers can be saved");
            nonFiniteReported_ = true;
        }
        return;
    }
    const auto it = values_.find(key);
    if (it != values_.end()) {
        it->second = value;
    } else {
        values_.emplace(std::string(key), value);
    }
    Save();
}

std::string Preferences::Serialise() const {
    std::string text = "{";
    const char* separator = "\n";
    for (const auto& [key, value] : values_) {
        text += separator;
        text += "  " + Json(key).dump(-1, ' ', false, Json::error_handler_t::replace) + ": " +
                FloatJsonText(value);
        separator = ",\n";
    }
    text += "\n}\n";
    return text;
}

fs::path Preferences::FreeAsideName() const {
    // Never overwrite an older kept-aside file: it may be the only copy of something. It goes
    // beside the file itself, which is the link's target when the store's path is a link.
    const std::string base = FollowLinks(file_).string() + ".bad";
    fs::path candidate = base;
    std::error_code ec;
    for (int n = 2;
         fs::symlink_status(candidate, ec).type() != fs::file_type::not_found && n < 1000; ++n)
        candidate = base + "." + std::to_string(n);
    return candidate;
}

bool Preferences::MoveUnreadableFileAside(std::string& problem) {
    const fs::path target = FollowLinks(file_);
    std::error_code ec;
    if (fs::symlink_status(target, ec).type() == fs::file_type::not_found) return true;
    if (fs::symlink_status(asideFile_, ec).type() != fs::file_type::not_found)
        asideFile_ = FreeAsideName();
    // A hard link keeps the file in place until the rename replaces it, so there is no moment
    // without a file; where links are not possible (other filesystems, folders), move it.
    if (::link(target.c_str(), asideFile_.c_str()) == 0) return true;
    if (::rename(target.c_str(), asideFile_.c_str()) == 0) return true;
    problem = "cannot keep the unreadable file as " + QuotedPath(asideFile_) + " (" +
              ErrnoText(errno) + ")";
    return false;
}

void Preferences::Save() {
    std::string problem;
    if (keepFileAside_ && MoveUnreadableFileAside(problem)) keepFileAside_ = false;
    if (problem.empty()) problem = ReplaceFileAtomically(file_, Serialise());
    if (!problem.empty()) {
        if (!saveFailureReported_) {
            ReportLine("cannot save preferences to " + QuotedPath(file_) + ": " + problem +
                       "; the values are kept for this session only");
            saveFailureReported_ = true;
        }
        return;
    }
    saveFailureReported_ = false;
}

}  // namespace hk
