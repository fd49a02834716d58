#include "platform/services/preferences.h"

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>
#include <system_error>
#include <utility>

#include "platform/core/log.h"
#include "platform/core/text_format.h"
#include "platform/services/user_files.h"

namespace hk {

namespace fs = std::filesystem;
using Json = nlohmann::json;

namespace {

// Doubles below FLT_MAX plus half its last place round to a finite float; the tie rounds to inf.
constexpr double kFloatLimit = static_cast<double>(FLT_MAX) + 0x1p103;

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

// The store's values and their text, and how a save merges with what another game stored, the
// same on every platform. Where the text is kept is each platform's own: a file in the user's
// data folder (preferences_file.cpp), or the browser's storage (platform/web/preferences_web.cpp).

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
           Counted(bad, "value that is not a float number", "values that are not float numbers") +
           " (" + firstBad + ")";
}

void Preferences::KeepAsideLater(const std::string& what, const std::string& problem) {
    keepFileAside_ = true;
    asideName_ = AsideName(PlanAside(AsideNumbers(), kMaxKeptAside).next);
    const size_t kept = values_.size();
    LogError(what + " " + problem + "; " +
             (kept > 0 ? "using its " + Counted(kept, "good value", "good values")
                       : "reading it as empty") +
             ", and it will be kept as " + QuotedPath(fs::path(asideName_).filename()) +
             " at the next save");
}

// ---- Kept-aside copies ----

std::string AsideSuffix(uint64_t number) {
    return number <= 1 ? ".bad" : ".bad." + std::to_string(number);
}

std::optional<uint64_t> AsideNumber(std::string_view suffix) {
    constexpr std::string_view kBad = ".bad";
    if (suffix.substr(0, kBad.size()) != kBad) return std::nullopt;
    suffix.remove_prefix(kBad.size());
    if (suffix.empty()) return 1;
    // ".bad.N" with N from 2 up, written as AsideSuffix writes it.
    if (suffix.size() < 2 || suffix.size() > 19 || suffix[0] != '.' || suffix[1] == '0')
        return std::nullopt;
    uint64_t n = 0;
    for (const char c : suffix.substr(1)) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + static_cast<uint64_t>(c - '0');
    }
    return n >= 2 ? std::optional<uint64_t>(n) : std::nullopt;
}

AsidePlan PlanAside(const std::vector<uint64_t>& taken, size_t limit) {
    AsidePlan plan;
    if (taken.empty()) return plan;
    const auto [lowest, highest] = std::minmax_element(taken.begin(), taken.end());
    plan.next = *highest + 1;
    if (taken.size() >= limit) plan.removeOldest = *lowest;
    return plan;
}

// ---- Writing ----

bool Preferences::RefuseNonFinite(std::string_view key, float value) {
    if (std::isfinite(value)) return false;
    if (!nonFiniteReported_) {
        LogError("preferences: refused to store " + ShortestFloat(value) + " under " +
                 QuotedText(key) + "; only finite numbers can be saved");
        nonFiniteReported_ = true;
    }
    return true;
}

void Preferences::SetFloat(std::string_view key, float value) {
    if (RefuseNonFinite(key, value)) return;
    const auto it = values_.find(key);
    if (it != values_.end()) {
        it->second = value;
    } else {
        values_.emplace(std::string(key), value);
    }
    // A plain value from now on: it follows the last game to save it.
    if (const auto larger = larger_.find(key); larger != larger_.end()) larger_.erase(larger);
    unsaved_.emplace(key);
    Save();
}

void Preferences::StoreLarger(std::string_view key, float value) {
    if (RefuseNonFinite(key, value)) return;
    larger_.emplace(key);
    const auto it = values_.find(key);
    if (it != values_.end() && !(value > it->second)) return;
    if (it != values_.end()) {
        it->second = value;
    } else {
        values_.emplace(std::string(key), value);
    }
    Save();
}

std::map<std::string, float, std::less<>> Preferences::Merged(const Stored& stored) const {
    std::map<std::string, float, std::less<>> merged;
    switch (stored.state) {
        case Stored::State::Readable:
            merged = stored.values;
            break;
        case Stored::State::Missing:
            break;
        case Stored::State::Unreadable:
        case Stored::State::Refused:
            // What can be read of it is the other game's word; the rest is as this one loaded it.
            merged = values_;
            for (const auto& [key, value] : stored.values) merged[key] = value;
            break;
    }
    for (const std::string& key : unsaved_) {
        if (const auto mine = values_.find(key); mine != values_.end()) merged[key] = mine->second;
    }
    for (const std::string& key : larger_) {
        const auto mine = values_.find(key);
        if (mine == values_.end()) continue;
        const auto [at, added] = merged.try_emplace(mine->first, mine->second);
        if (!added && mine->second > at->second) at->second = mine->second;
    }
    return merged;
}

void Preferences::Adopt(std::map<std::string, float, std::less<>> merged) {
    // This store's own changes are in its values already: any difference came from elsewhere.
    if (merged != values_) ++changesFromElsewhere_;
    values_ = std::move(merged);
}

std::string Preferences::Serialise(const std::map<std::string, float, std::less<>>& values) const {
    std::string text = "{";
    const char* separator = "\n";
    for (const auto& [key, value] : values) {
        text += separator;
        text += "  " + Json(key).dump(-1, ' ', false, Json::error_handler_t::replace) + ": " +
                FloatJsonText(value);
        separator = ",\n";
    }
    text += "\n}\n";
    return text;
}

}  // namespace hk
