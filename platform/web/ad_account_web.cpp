// The browser's ad settings: the publisher puts the same JSON object as the desktop's ads.json in
// the page, as <script type="application/json" id="hexkeep-ads">{"appId": "..."}</script>.
// A page without it gives nothing, and the game's own account stands. There are no variables.

#include <cstdlib>
#include <string>

#include "platform/services/ad_account.h"
#include "platform/web/web.h"

namespace hk {

namespace {
// Three identifiers take a few hundred bytes; more is not ad settings.
constexpr size_t kMaxSettingsBytes = 64 * 1024;
}  // namespace

AdSettingsInput ReadAdSettingsInput() {
    AdSettingsInput input;
    input.origin = "from the page";
    char* text = hk_page_ad_settings();
    if (!text) return input;
    std::string settings(text);
    std::free(text);
    if (settings.size() > kMaxSettingsBytes) {
        input.problem =
            "are too large to be ad settings (" + std::to_string(settings.size()) + " bytes)";
    } else {
        input.text = std::move(settings);
    }
    return input;
}

}  // namespace hk
