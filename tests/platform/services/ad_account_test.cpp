// The ad account from the publisher's settings: the defaults, a settings text's values, the
// variables over them; a bad text left out whole with one line, a bad variable left out alone;
// any bytes at all read without a crash; and the desktop's file in the user's config folder.

#include "platform/services/ad_account.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <string>

#include "scoped_env.h"
#include "scratch_dir.h"

namespace hk {

// Failures show the account's values.
void PrintTo(const AdAccount& a, std::ostream* os) {
    *os << "{" << a.appId << ", " << a.adUnitId << ", " << a.testDeviceId << "}";
}

namespace {

namespace fs = std::filesystem;

// These values appear in no settings text or variable below, so each field of a result shows
// whether it came from a default, the text or a variable.
const AdAccount kDefaults{"app~default", "unit/default", "00000000000000AA"};

// Counts newline characters, not pieces of text: a message that lacks its closing newline counts
// as 0, so a check for one line also checks that the line is ended.
size_t Lines(const std::string& text) {
    return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
}

/// Resolves with stderr captured into `err`.
AdAccount Resolve(const AdSettingsInput& input, std::string* err) {
    // The capture has to start before the call and be fetched after it, because googletest allows
    // one stderr capture at a time and fails the program on a second.
    testing::internal::CaptureStderr();
    AdAccount account = ResolveAdAccount(kDefaults, input);
    *err = testing::internal::GetCapturedStderr();
    return account;
}

// Each row gives one text and one set of variables, and the two follow different rules. A text is
// taken whole or not at all, so "good~app" is lost beside the bad "XYZ". Variables are judged one
// by one, so "two words" is dropped while "env/unit" still replaces the default.
TEST(AdAccount, SettingsReplaceTheDefaultsAndBadOnesAreLeftOutWithOneLine) {
    struct Case {
        const char* name;
        std::optional<std::string> text;
        std::map<std::string, std::string> variables;
        AdAccount expected;
        const char* line;  // what the one error line says; nullptr for none
    };
    // Some lines depend on exact counts. The text of "not JSON" is 10 bytes long, so its error is
    // at byte 11, just past the end. "several problems" has two unknown keys and an array for
    // "appId": one problem is described and the rest become "(and 2 more)".
    const Case cases[] = {
        {"nothing given", std::nullopt, {}, kDefaults, nullptr},
        {"every value",
         R"({"appId": "ca-app~1", "adUnitId": "ca-unit/2", "testDeviceId": "0123456789abcdef"})",
         {},
         {"ca-app~1", "ca-unit/2", "0123456789abcdef"},
         nullptr},
        {"some values",
         R"({"adUnitId": "mine/1"})",
         {},
         {"app~default", "mine/1", "00000000000000AA"},
         nullptr},
        {"an empty object", "{}", {}, kDefaults, nullptr},
        {"variables over the text",
         R"({"appId": "file~app", "adUnitId": "file/unit"})",
         {{"HEXKEEP_AD_UNIT_ID", "env/unit"}, {"HEXKEEP_AD_TEST_DEVICE_ID", "FEDCBA9876543210"}},
         {"file~app", "env/unit", "FEDCBA9876543210"},
         nullptr},
        {"not JSON", "{\"appId\": ", {}, kDefaults, "is not valid JSON (error at byte 11)"},
        {"empty", " \n", {}, kDefaults, "is empty"},
        {"not an object", R"(["appId"])", {}, kDefaults, "holds a JSON array, not an object"},
        {"partly wrong: one bad value spoils the others",
         R"({"appId": "good~app", "testDeviceId": "XYZ"})",
         {},
         kDefaults,
         "has \"testDeviceId\" \"XYZ\", which is not 16 hexadecimal digits"},
        {"a misspelt key",
         R"({"appID": "good~app"})",
         {},
         kDefaults,
         "has an unknown key \"appID\" (the keys are \"appId\", \"adUnitId\" and "
         "\"testDeviceId\")"},
        {"not text", R"({"appId": 12})", {}, kDefaults, "has \"appId\" as a number, not text"},
        {"a space",
         R"({"appId": "my app"})",
         {},
         kDefaults,
         "which holds a space or a character outside printable ASCII"},
        {"an empty value", R"({"adUnitId": ""})", {}, kDefaults, "which is empty"},
        {"several problems", R"({"a": 1, "b": 2, "appId": []})", {}, kDefaults, "(and 2 more)"},
        {"invalid UTF-8", "{\"appId\": \"\xff\xfe\"}", {}, kDefaults, "is not valid JSON"},
        {"a bad text still takes good variables",
         "nonsense",
         {{"HEXKEEP_AD_APP_ID", "env~app"}},
         {"env~app", "unit/default", "00000000000000AA"},
         "is not valid JSON"},
        {"a bad variable is left out alone",
         R"({"appId": "file~app"})",
         {{"HEXKEEP_AD_APP_ID", "two words"}, {"HEXKEEP_AD_UNIT_ID", "env/unit"}},
         {"file~app", "env/unit", "00000000000000AA"},
         "HEXKEEP_AD_APP_ID \"two words\" holds a space or a character outside printable ASCII; "
         "ignoring it"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AdSettingsInput input;
        input.text = c.text;
        input.origin = "file \"ads.json\"";
        input.variables = c.variables;
        std::string err;
        EXPECT_EQ(Resolve(input, &err), c.expected);
        // A row without a line demands complete silence, so a stray warning for good settings
        // fails the test as surely as a missing one for bad settings.
        if (c.line) {
            EXPECT_EQ(Lines(err), 1u) << err;
            EXPECT_NE(err.find(c.line), std::string::npos) << err;
            // Searching backwards from position 0 can match only at the very start, so this is a
            // test for the prefix.
            EXPECT_EQ(err.rfind("hexkeep: ", 0), 0u) << err;
        } else {
            EXPECT_EQ(err, "");
        }
    }
}

// The text stays unset and the problem says why. The message is the origin followed by the
// problem, "from the page" then "is not text", so both must read as parts of one sentence. The
// variable still applies, although the message speaks of the defaults.
TEST(AdAccount, ATextThatCouldNotBeHadIsReportedByItsOrigin) {
    AdSettingsInput input;
    input.origin = "from the page";
    input.problem = "is not text";
    input.variables = {{"HEXKEEP_AD_UNIT_ID", "env/unit"}};
    std::string err;
    EXPECT_EQ(Resolve(input, &err), (AdAccount{"app~default", "env/unit", "00000000000000AA"}));
    EXPECT_EQ(err,
              "hexkeep: ad settings from the page is not text; using the default ad settings "
              "instead\n");
}

TEST(AdAccount, AnyBytesAtAllGiveAGoodAccountAndAtMostOneLine) {
    // Mutations of a good file and plain noise: whatever comes out is a valid account.
    const std::string good =
        R"({"appId": "ca-app~1", "adUnitId": "ca-unit/2", "testDeviceId": "0123456789abcdef"})";
    // The fixed seed repeats the same inputs on each run with one standard library. The
    // distribution's algorithm is left to the library, so another one may give other inputs.
    std::mt19937 random(11);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int round = 0; round < 3000; ++round) {
        std::string text = good;
        // Every third round is pure noise of 0 to 63 bytes, so the empty text can come up too. The
        // other 2000 rounds damage the good text slightly, which gets past the first bytes of the
        // parser far more often.
        if (round % 3 == 0) {
            text.assign(static_cast<size_t>(byte(random) % 64), '\0');
            for (char& c : text) c = static_cast<char>(byte(random));
        } else {
            // Makes 1 to 4 edits: round 5, for example, gives 1 + 5 % 4 = 2.
            for (int edits = 1 + round % 4; edits > 0; --edits) {
                // The extra 1 lets the position equal the size, which is a valid place to insert:
                // at the end. Overwriting and erasing need an existing byte, so they check the
                // position first and do nothing there.
                const size_t at = static_cast<size_t>(byte(random)) % (text.size() + 1);
                switch (byte(random) % 3) {
                    case 0:
                        if (at < text.size()) text[at] = static_cast<char>(byte(random));
                        break;
                    case 1:
                        text.insert(at, 1, static_cast<char>(byte(random)));
                        break;
                    default:
                        if (at < text.size()) text.erase(at, 1);
                        break;
                }
            }
        }
        AdSettingsInput input;
        input.text = text;
        input.origin = "file \"ads.json\"";
        std::string err;
        const AdAccount a = Resolve(input, &err);
        ASSERT_LE(Lines(err), 1u) << err;
        // Silence means the text was accepted, and edited ids may then differ from the good ones.
        // A line means that the whole text was refused, and with no variables given the result
        // must equal the defaults exactly.
        const bool asGiven = err.empty();
        if (!asGiven) {
            ASSERT_EQ(a, kDefaults) << text;
        }
        // The range check also refuses bytes from 0x80 up, whether char is signed or not: as
        // negative values they fail the first comparison, as large ones the second.
        for (const std::string* id : {&a.appId, &a.adUnitId}) {
            ASSERT_FALSE(id->empty());
            ASSERT_TRUE(
                std::all_of(id->begin(), id->end(), [](char c) { return c > ' ' && c <= '~'; }));
        }
        // Only the length is checked here, not that the characters are hexadecimal digits.
        ASSERT_EQ(a.testDeviceId.size(), 16u);
    }
}

// ---- The desktop's file and variables ----

class DesktopAdSettings : public testing::Test {
protected:
    // Clears what the machine running the tests may have set, so that its own settings can't reach
    // a result. HOME stays unset until a test sets it.
    void SetUp() override {
        for (const char* name : {"XDG_CONFIG_HOME", "HOME", kAdAppIdVariable, kAdUnitIdVariable,
                                 kAdTestDeviceVariable}) {
            env.Unset(name);
        }
        env.Set("XDG_CONFIG_HOME", config().string());
    }

    static fs::path config() { return ScratchDir() / "config"; }
    static void Write(const fs::path& file, const std::string& text) {
        // Succeeds when the folders exist already, so a test may write more than once.
        fs::create_directories(file.parent_path());
        // The stream is a temporary, closed at the end of the statement, so the bytes are in the
        // file before the next Load.
        std::ofstream(file, std::ios::binary) << text;
    }
    static AdAccount Load(std::string* err) {
        testing::internal::CaptureStderr();
        AdAccount account = LoadAdAccount(kDefaults);
        *err = testing::internal::GetCapturedStderr();
        return account;
    }

    ScopedEnv env;
};

TEST_F(DesktopAdSettings, TheFileLivesInTheConfigFolderElseUnderHome) {
    EXPECT_EQ(DefaultAdSettingsFile(), config() / "hexkeep" / "ads.json");
    // A relative XDG_CONFIG_HOME is to be ignored, as is an empty one.
    for (const char* xdg : {"relative/config", ""}) {
        // SetUp removed HOME, so it is set here to give the fallback somewhere to point.
        env.Set("XDG_CONFIG_HOME", xdg);
        env.Set("HOME", ScratchDir().string());
        EXPECT_EQ(DefaultAdSettingsFile(), ScratchDir() / ".config" / "hexkeep" / "ads.json");
    }
}

TEST_F(DesktopAdSettings, NoFileGivesTheDefaultsWithoutAWord) {
    std::string err;
    EXPECT_EQ(Load(&err), kDefaults);
    EXPECT_EQ(err, "");
}

TEST_F(DesktopAdSettings, TheFileThenTheVariables) {
    Write(config() / "hexkeep" / "ads.json",
          R"({"appId": "pub~app", "adUnitId": "pub/unit", "testDeviceId": "1111222233334444"})");
    env.Set(kAdTestDeviceVariable, "AAAABBBBCCCCDDDD");
    env.Set(kAdAppIdVariable, "");  // empty: as good as unset
    std::string err;
    // Two ids come from the file and the device from its variable. The empty app id variable
    // neither replaces "pub~app" nor causes a complaint.
    EXPECT_EQ(Load(&err), (AdAccount{"pub~app", "pub/unit", "AAAABBBBCCCCDDDD"}));
    EXPECT_EQ(err, "");

    // Under HOME when there is no config folder setting.
    env.Unset("XDG_CONFIG_HOME");
    env.Set("HOME", (ScratchDir() / "home").string());
    Write(ScratchDir() / "home" / ".config" / "hexkeep" / "ads.json", R"({"appId": "home~app"})");
    // The first file still exists but is no longer looked at: the unit is the default, not
    // "pub/unit". The device variable set above still applies.
    EXPECT_EQ(Load(&err), (AdAccount{"home~app", "unit/default", "AAAABBBBCCCCDDDD"}));
}

TEST_F(DesktopAdSettings, AFileThatCannotBeReadGivesOneLineAndTheDefaults) {
    const fs::path file = config() / "hexkeep" / "ads.json";
    struct Case {
        const char* name;
        std::function<void()> make;
        std::string line;
    };
    // The large file holds only spaces, so without the size limit it would be reported as empty
    // instead.
    const Case cases[] = {
        {"a folder", [&] { fs::create_directories(file); }, "is not a regular file"},
        {"too large", [&] { Write(file, std::string(70000, ' ')); },
         "is too large to be ad settings (70000 bytes)"},
        {"broken", [&] { Write(file, "{\"appId\": \"x\""); }, "is not valid JSON"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The first row leaves a folder where the next one has to write its file.
        fs::remove_all(config());
        c.make();
        std::string err;
        EXPECT_EQ(Load(&err), kDefaults);
        // The start and the end are checked apart because a JSON error may put its position
        // between them.
        const std::string start = "hexkeep: ad settings file \"" + file.string() + "\" " + c.line;
        const std::string end = "; using the default ad settings instead\n";
        EXPECT_EQ(err.rfind(start, 0), 0u) << err;
        EXPECT_TRUE(err.ends_with(end)) << err;
        EXPECT_EQ(Lines(err), 1u) << err;
    }
}

}  // namespace
}  // namespace hk
