#pragma once
// The publisher's account with the ad services: the application identifier, the advert slot and
// the one test device. A build carries the game's own values as defaults; whoever ships it sets
// their own without rebuilding, through settings the platform reads at start:
//
//   desktop   $XDG_CONFIG_HOME/hexkeep/ads.json (else ~/.config/hexkeep/ads.json), a JSON object
//             {"appId": "...", "adUnitId": "...", "testDeviceId": "0123456789ABCDEF"} whose keys
//             are all optional; then the variables HEXKEEP_AD_APP_ID, HEXKEEP_AD_UNIT_ID and
//             HEXKEEP_AD_TEST_DEVICE_ID, each replacing one value.
//   browser   the page hands over the same JSON object (see ReadAdSettingsInput).
//
// Settings come from outside: a text that is not such an object, or has a key or value that is
// wrong, is reported in one line and left out whole, so a half-read account never reaches the
// ad services; a bad variable is reported and left out on its own.

#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace hk {

struct AdAccount {
    std::string appId;         // the application identifier the ad services issued
    std::string adUnitId;      // the advert slot, for the banner and the interstitial alike
    std::string testDeviceId;  // a device that gets test adverts only: 16 hex digits

    bool operator==(const AdAccount&) const = default;
};

/// What one run was given to set the account with.
struct AdSettingsInput {
    std::optional<std::string> text;  // the settings as a JSON object; none: nothing given
    std::string origin;               // names the text in messages, e.g. a file's quoted path
    std::string problem;  // why the text could not be had, to follow origin ("" when fine)
    std::map<std::string, std::string> variables;  // the HEXKEEP_AD_* that are set, by name
};

/// The names of the variables, in the order of the account's fields.
inline constexpr const char* kAdAppIdVariable = "HEXKEEP_AD_APP_ID";
inline constexpr const char* kAdUnitIdVariable = "HEXKEEP_AD_UNIT_ID";
inline constexpr const char* kAdTestDeviceVariable = "HEXKEEP_AD_TEST_DEVICE_ID";

/// The defaults, then every value of a good text, then each good variable; one error line for
/// a bad or missing text (a problem) and one for each bad variable.
AdAccount ResolveAdAccount(const AdAccount& defaults, const AdSettingsInput& input);

/// The desktop's settings file: $XDG_CONFIG_HOME/hexkeep/ads.json, else
/// ~/.config/hexkeep/ads.json.
std::filesystem::path DefaultAdSettingsFile();

/// This platform's input. The desktop's (ad_account_desktop.cpp) reads the settings file, if
/// there is one, and the process's variables. A browser build puts its own version in place of
/// that file.
AdSettingsInput ReadAdSettingsInput();

/// The account this run uses: ResolveAdAccount(defaults, ReadAdSettingsInput()).
AdAccount LoadAdAccount(const AdAccount& defaults);

}  // namespace hk
