// The advert banner in the siege match, through the house ad kit: loaded hidden at the scene's
// start, shown by StartGame, hidden by BackToMenu, gone when the game quits; a banner that fails
// to load leaves the match as it would be without one; the account is the game's own unless the
// publisher's ad settings say otherwise.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "ads/ad_controller.h"
#include "common/ad_account.h"
#include "fields_of.h"
#include "platform/services/house_ads.h"
#include "platform/ui/overlay.h"
#include "scoped_env.h"
#include "scratch_dir.h"
#include "siege/siege_scene_fixture.h"

namespace hk::siege {
namespace {

bool BannerDrawn(SiegeScene& s) {
    Node* banner = s.Find("AdBanner");
    return banner && banner->activeInHierarchy();
}

TEST(SiegeBanner, LoadsHiddenShowsForAMatchAndHidesAtTheMenu) {
    SiegeScene s;
    s.Frames(2);  // the load has been answered
    ASSERT_TRUE(s.Find("AdBanner"));
    EXPECT_FALSE(BannerDrawn(s));
    const auto& configuration =
        static_cast<HouseAdServices&>(AdServicesOf(s.scene)).requestConfiguration();
    EXPECT_EQ(configuration.testDeviceIds.size(), 1u);

    s.controller->StartGame();
    EXPECT_TRUE(BannerDrawn(s));
    s.hud->HideInstructions();
    s.Frames(10);
    EXPECT_TRUE(BannerDrawn(s));
    s.controller->Restart();  // "Play again" keeps it up
    EXPECT_TRUE(BannerDrawn(s));
    s.controller->BackToMenu();
    EXPECT_FALSE(BannerDrawn(s));
    s.controller->StartGame();
    EXPECT_TRUE(BannerDrawn(s));

    s.scene.Quit();
    s.Frames(1);
    EXPECT_FALSE(s.Find("AdBanner"));
}

TEST(SiegeBanner, PointsToTheZombieDefence) {
    SiegeScene s;
    Node* banner = s.Find("AdBanner");
    ASSERT_TRUE(banner);
    EXPECT_EQ(banner->FindChild("Tagline")->GetComponent<UiText>()->text,
              "Now try the zombie defence");
    EXPECT_EQ(banner->FindChild("Headline")->GetComponent<UiText>()->text, "Hexkeep");
}

TEST(SiegeBanner, AStartBeforeTheBannerHasLoadedShowsItOnceItHas) {
    SiegeScene s;  // one frame: the set-up calls, the load asked for
    s.controller->StartGame();
    EXPECT_FALSE(BannerDrawn(s));
    s.Frames(1);
    EXPECT_TRUE(BannerDrawn(s));
}

TEST(SiegeBanner, ABannerThatFailsToLoadChangesNothingInTheMatch) {
    SiegeScene s;
    // The scene's first frame asked for the banner; the kit has nothing to serve it.
    static_cast<HouseAdServices&>(AdServicesOf(s.scene)).fill = false;
    s.Frames(2);
    s.BeginMatch();
    EXPECT_FALSE(BannerDrawn(s));
    EXPECT_FLOAT_EQ(s.scene.clock().timeScale, 1.0f);
    s.Run(3.0f);
    EXPECT_GT(s.SpiderCount(), 0);
    s.controller->BackToMenu();
    EXPECT_FALSE(BannerDrawn(s));
}

TEST(SiegeBanner, TheAccountIsTheGamesOwnUnlessThePublishersSettingsSayOtherwise) {
    struct Case {
        const char* name;
        const char* file;  // ads.json in the config folder; nullptr for none
        const char* unitVariable;
        AdAccount expected;
        bool reported = false;  // one line on stderr
    };
    const AdAccount game = common::GameAdDefaults();
    const Case cases[] = {
        {"no settings", nullptr, nullptr, game},
        {"the publisher's file",
         R"({"appId": "pub~app", "adUnitId": "pub/banner", "testDeviceId": "0123456789ABCDEF"})",
         nullptr,
         {"pub~app", "pub/banner", "0123456789ABCDEF"}},
        {"a variable over the file",
         R"({"appId": "pub~app"})",
         "env/banner",
         {"pub~app", "env/banner", game.testDeviceId}},
        {"a broken file", "{appId", nullptr, game, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedEnv env;
        const std::filesystem::path config = ScratchDir() / c.name;
        env.Set("XDG_CONFIG_HOME", config.string());
        env.Unset(kAdAppIdVariable);
        env.Unset(kAdTestDeviceVariable);
        if (c.unitVariable) {
            env.Set(kAdUnitIdVariable, c.unitVariable);
        } else {
            env.Unset(kAdUnitIdVariable);
        }
        if (c.file) {
            std::filesystem::create_directories(config / "hexkeep");
            std::ofstream(config / "hexkeep" / "ads.json") << c.file;
        }
        testing::internal::CaptureStderr();
        SiegeScene s;
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(!err.empty(), c.reported) << err;

        const nlohmann::json fields =
            FieldsOf(*s.Find("GameController")->GetComponent<ads::AdController>());
        EXPECT_EQ(fields["appId"], c.expected.appId);
        EXPECT_EQ(fields["adUnitId"], c.expected.adUnitId);
        EXPECT_EQ(fields["testDeviceId"], c.expected.testDeviceId);
        const auto& configuration =
            static_cast<HouseAdServices&>(AdServicesOf(s.scene)).requestConfiguration();
        EXPECT_EQ(configuration.testDeviceIds, std::vector<std::string>{c.expected.testDeviceId});
    }
}

}  // namespace
}  // namespace hk::siege
