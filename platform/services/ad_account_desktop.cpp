// The desktop's ad settings: the settings file in the user's config folder and the variables.

#include <cstdlib>
#include <string>
#include <system_error>
#include <utility>

#include "platform/services/ad_account.h"
#include "platform/services/user_files.h"

namespace hk {

namespace {
// Three identifiers take a few hundred bytes; a bigger file is not ad settings.
constexpr std::uintmax_t kMaxSettingsBytes = 64 * 1024;
}  // namespace

AdSettingsInput ReadAdSettingsInput() {
    AdSettingsInput input;
    const std::filesystem::path file = DefaultAdSettingsFile();
    input.origin = "file " + QuotedPath(file);
    std::error_code ec;
    const std::filesystem::file_type type = std::filesystem::status(file, ec).type();
    // No file (or no config folder): the defaults, without a word.
    if (type != std::filesystem::file_type::not_found && ec != std::errc::not_a_directory) {
        std::string text;
        input.problem = ReadSmallFile(file, kMaxSettingsBytes, "ad settings", text);
        if (input.problem.empty()) input.text = std::move(text);
    }
    for (const char* name : {kAdAppIdVariable, kAdUnitIdVariable, kAdTestDeviceVariable}) {
        // An empty variable counts as unset, as shells leave them.
        if (const char* value = std::getenv(name); value && *value) input.variables[name] = value;
    }
    return input;
}

}  // namespace hk
