// The advert banner in the siege match, through the house ad kit: loaded hidden at the scene's
// start, shown by StartGame, hidden by BackToMenu, gone when the game quits; a banner that fails
// to load leaves the match as it would be without one.

#include <gtest/gtest.h>

#include "platform/services/house_ads.h"
#include "platform/ui/overlay.h"
#include "siege/siege_scene_fixture.h"

namespace hk {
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

}  // namespace
}  // namespace hk
