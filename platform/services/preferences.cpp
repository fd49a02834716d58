#include "platform/services/preferences.h"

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

// The store's values and their text, the same on every platform. Where the text is kept is each
// platform's own: a file in the user's data folder (preferences_file.cpp), or the browser's
// storage (platform/web/preferences_web.cpp).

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
    asideFile_ = FreeAsideName();
    const size_t kept = values_.size();
    LogError(what + " " + problem + "; " +
             (kept > 0 ? "using its " + Counted(kept, "good value", "good values")
                       : "reading it as empty") +
             ", and it will be kept as " + QuotedPath(asideFile_.filename()) + " at the next save");
}

// ---- Writing ----

void Preferences::SetFloat(std::string_view key, float value) {
    if (!std::isfinite(value)) {
        if (!nonFiniteReported_) {
            LogError("preferences: refused to store " + ShortestFloat(value) + " under " +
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

}  // namespace hk
