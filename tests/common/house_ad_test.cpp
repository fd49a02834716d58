// The game's house advert: it points to the zombie defence, and its interstitial closes on an
// icon the overlay knows (the shared icons come with it).

#include "common/house_ad.h"

#include <gtest/gtest.h>

#include "platform/render/overlay_renderer.h"

namespace hk::common {
namespace {

TEST(GameHouseCreativeTest, OpensTheZombieDefenceAndClosesOnAKnownIcon) {
    const HouseCreative c = GameHouseCreative();
    EXPECT_EQ(c.target, "zombies");
    EXPECT_FALSE(c.headline.empty());
    EXPECT_EQ(c.closeIcon, "icon_close");
    EXPECT_TRUE(IsKnownSprite(c.closeIcon));
}

}  // namespace
}  // namespace hk::common
