/*
 * Works out which ad identifiers a run uses by layering three sources, later ones winning: the
 * defaults passed in, a JSON text and environment variables. LoadAdAccount gathers the input and
 * hands it to ResolveAdAccount, which has ReadText parse the text and then applies the variables.
 * The kSettings table ties each JSON key and variable to one AdAccount field, so both routes share
 * the same checks in ValueProblem. The defaults themselves are not checked.
 */
#include "platform/services/ad_account.h"

#include <array>
#include <cctype>
#include <nlohmann/json.hpp>
#include <vector>

#include "platform/core/log.h"
#include "platform/services/user_files.h"

namespace hk {

namespace {

using Json = nlohmann::json;

// Identifiers the kits issue are short; anything longer is not one.
constexpr size_t kMaxIdentifierLength = 200;
constexpr size_t kTestDeviceDigits = 16;

struct Setting {
    const char* key;       // in the settings text
    const char* variable;  // in the environment
    std::string AdAccount::*value;
    bool hexDigits;  // 16 hexadecimal digits, like a device identifier
};

// A new row also needs its key in ReadText's unknown-key message and its variable in the list
// ReadAdSettingsInput walks, as neither is built from this table.
constexpr std::array<Setting, 3> kSettings{{
    {"appId", kAdAppIdVariable, &AdAccount::appId, false},
    {"adUnitId", kAdUnitIdVariable, &AdAccount::adUnitId, false},
    {"testDeviceId", kAdTestDeviceVariable, &AdAccount::testDeviceId, true},
}};

// What is wrong with a value for this setting, or "".
std::string ValueProblem(const Setting& setting, const std::string& value) {
    if (setting.hexDigits) {
        // An empty value fails here too, so a setting can replace the default test device but not
        // blank it out.
        if (value.size() != kTestDeviceDigits) return "is not 16 hexadecimal digits";
        for (const char c : value) {
            if (!std::isxdigit(static_cast<unsigned char>(c)))
                return "is not 16 hexadecimal digits";
        }
        return {};
    }
    if (value.empty()) return "is empty";
    if (value.size() > kMaxIdentifierLength) {
        return "is longer than " + std::to_string(kMaxIdentifierLength) + " characters";
    }
    // A byte above 127 fails on either side of the test: where char is signed it is negative and
    // so below the space, where it is unsigned it is above '~'.
    for (const char c : value) {
        // Printable ASCII without spaces: what the kits' identifiers are made of.
        if (c <= ' ' || c > '~') return "holds a space or a character outside printable ASCII";
    }
    return {};
}

const Setting* FindSetting(const std::string& key) {
    for (const Setting& s : kSettings) {
        if (key == s.key) return &s;
    }
    return nullptr;
}

// Reads every setting of the text into account; returns what was wrong, or "" when all of it
// was good (then, and only then, account holds the text's values).
std::string ReadText(const std::string& text, AdAccount& account) {
    Json doc;
    if (std::string problem = ParseJsonObject(text, doc); !problem.empty()) return problem;

    // Good values go into a copy, so one bad key further on leaves account untouched.
    AdAccount read = account;
    std::vector<std::string> problems;
    for (const auto& [key, value] : doc.items()) {
        const Setting* setting = FindSetting(key);
        if (!setting) {
            problems.push_back("has an unknown key " + QuotedText(key) +
                               " (the keys are \"appId\", \"adUnitId\" and \"testDeviceId\")");
        } else if (!value.is_string()) {
            problems.push_back(std::string("has ") + QuotedText(key) + " as a " +
                               value.type_name() + ", not text");
        } else if (std::string problem = ValueProblem(*setting, value.get<std::string>());
                   !problem.empty()) {
            problems.push_back("has " + QuotedText(key) + " " +
                               QuotedText(value.get<std::string>()) + ", which " + problem);
        } else {
            read.*(setting->value) = value.get<std::string>();
        }
    }
    if (problems.empty()) {
        account = read;
        return {};
    }
    // Only the first problem is spelled out, to keep the report to one line: three problems give
    // the first one followed by " (and 2 more)".
    std::string line = problems.front();
    if (problems.size() > 1) line += " (and " + std::to_string(problems.size() - 1) + " more)";
    return line;
}

}  // namespace

AdAccount ResolveAdAccount(const AdAccount& defaults, const AdSettingsInput& input) {
    AdAccount account = defaults;
    std::string problem = input.problem;
    // With neither a problem nor a text, nothing was given, and the defaults stand without a
    // message.
    if (problem.empty() && input.text) problem = ReadText(*input.text, account);
    if (!problem.empty()) {
        LogError("ad settings " + input.origin + " " + problem +
                 "; using the default ad settings instead");
    }
    // Runs even after a bad text, so a good variable still replaces its default.
    for (const Setting& setting : kSettings) {
        const auto it = input.variables.find(setting.variable);
        if (it == input.variables.end()) continue;
        if (const std::string wrong = ValueProblem(setting, it->second); !wrong.empty()) {
            LogError(std::string(setting.variable) + " " + QuotedText(it->second) + " " + wrong +
                     "; ignoring it");
            continue;
        }
        account.*(setting.value) = it->second;
    }
    return account;
}

std::filesystem::path DefaultAdSettingsFile() {
    return XdgFolder("XDG_CONFIG_HOME", ".config") / "hexkeep" / "ads.json";
}

AdAccount LoadAdAccount(const AdAccount& defaults) {
    return ResolveAdAccount(defaults, ReadAdSettingsInput());
}

}  // namespace hk
