// The house ad kit: answers a frame later, the banner drawn only while shown with an advert, its
// place and size on the screen, the two failures, handlers that destroy their own view, the
// initialisation, the interstitial with its close button, and the one kit per scene.

#include "platform/services/house_ads.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/core/scene.h"
#include "platform/core/scene_switch.h"
#include "platform/ui/input.h"
#include "platform/ui/overlay.h"
#include "test_steps.h"

namespace hk {
namespace {

// Holds what the tests below share: one scene with its ad kit, and a log that the handlers of each
// view made by Banner() write to. A load is only queued by LoadAd; its answer comes out of the
// next scene.Frame, so the tests check once before that frame and once after it.
class HouseAdsTest : public ::testing::Test {
protected:
    // The numbers used through the tests follow from this screen: 1080 / 400 = 2.7 pixels per
    // density-independent pixel, so a 320 x 50 banner is 864 x 135 and spans x 528 to 1392. Change
    // the size and the tap points and insets below have to change with it.
    HouseAdsTest() { scene.Get<Input>().SetScreen(Screen{1920, 1080, 1.0f}); }

    // The cast is unchecked, so it holds only while the scene's ad services are the house kit. It
    // gives access to the kit's own extras, such as fill and creative().
    HouseAdServices& kit() { return static_cast<HouseAdServices&>(AdServicesOf(scene)); }
    // Makes a banner that already logs its answers, but neither loads nor shows it. The handlers
    // capture the fixture, so the banner must not outlive it; a local in a test body is destroyed
    // before the fixture is.
    std::unique_ptr<BannerView> Banner(std::string unit = "unit/banner",
                                       AdPosition at = AdPosition::Bottom) {
        std::unique_ptr<BannerView> b = kit().CreateBannerView(unit, kStandardBanner, at);
        b->AddLoadedHandler(
            [this](BannerView&, const AdEventArgs&) { events.push_back("loaded"); });
        b->AddFailedToLoadHandler([this](BannerView&, const AdFailedToLoadEventArgs& args) {
            events.push_back("failed: " + args.error.message);
            // The code is kept apart from the log because the event text carries only the message.
            lastError = args.error.code;
        });
        return b;
    }
    // Returns null when no active node has the name, so a hidden banner and a destroyed one look
    // the same here.
    Node* Drawn(const char* name) {
        NodeHandle n = scene.Find(name);  // active ones only
        return n.get();
    }
    // Looks the node up without a null check: call it only once the node is on screen, which for
    // an advert means after the frame that answered its load.
    Rect RectOf(const char* name) { return scene.Find(name)->GetComponent<UiRect>()->rect(); }
    // Queues move, press and release together, so the one frame that follows sees the whole tap.
    // Anything that must be seen halfway, such as a drag, needs a frame per step instead. Points
    // are in pixels with y growing upwards from the bottom edge.
    void Tap(glm::vec2 at) {
        Input& input = scene.Get<Input>();
        input.PushPointerMoved(at);
        input.PushMouseButton(true);
        input.PushMouseButton(false);
        scene.Frame(kFrame);
    }
    /// Gives the adverts a target; the banner picks it up when it next answers.
    void Target(const std::string& target) {
        // Works on a copy of the current creative so that only the target changes and the words,
        // colours and tap handler stay as they were.
        HouseCreative creative = kit().creative();
        creative.target = target;
        SetHouseCreative(scene, creative);
        scene.Frame(kFrame);
    }

    Scene scene;
    std::vector<std::string> events;
    // Starts as a code that no test expects, so a failure handler that never ran cannot pass for
    // one that did.
    AdErrorCode lastError = AdErrorCode::Internal;
};

// ---- Banner ----

TEST_F(HouseAdsTest, ABannerLoadsInTheNextFrameAndIsDrawnOnlyWhileShown) {
    // Show before the answer is remembered: the banner appears in the frame that brings the
    // advert, with no second call. After that, Hide and Show act at once, without a frame in
    // between, and showing again does not load again.
    auto banner = Banner();
    banner->LoadAd(AdRequest{});
    banner->Show();  // before the advert is in: nothing drawn yet
    EXPECT_TRUE(events.empty());
    EXPECT_FALSE(Drawn("AdBanner"));
    scene.Frame(kFrame);
    EXPECT_EQ(events, std::vector<std::string>{"loaded"});
    EXPECT_TRUE(Drawn("AdBanner"));
    banner->Hide();
    EXPECT_FALSE(Drawn("AdBanner"));
    banner->Show();
    banner->Show();
    EXPECT_TRUE(Drawn("AdBanner"));
    scene.Frame(kFrame);
    EXPECT_EQ(events.size(), 1u);  // one answer per load
}

TEST_F(HouseAdsTest, TheBannerSitsCentredOnItsEdgeAtItsStandardSize) {
    // The rectangles are worked out by hand. At 1920 x 1080 the scale is 2.7, the left edge is
    // (1920 - 864) / 2 = 528 and a top banner starts at 1080 - 135 = 945. At 800 x 400 the scale
    // is 1, which leaves the banner at its nominal 320 x 50.
    struct Case {
        AdPosition at;
        Screen screen;
        Rect rect;
    };
    // One density-independent pixel is a 400th of the screen's shorter side.
    const Case cases[] = {
        {AdPosition::Bottom, {1920, 1080, 1.0f}, {{528.0f, 0.0f}, {864.0f, 135.0f}}},
        {AdPosition::Top, {1920, 1080, 1.0f}, {{528.0f, 945.0f}, {864.0f, 135.0f}}},
        {AdPosition::Bottom, {800, 400, 1.0f}, {{240.0f, 0.0f}, {320.0f, 50.0f}}},
        // Upright, the shorter side is the width.
        {AdPosition::Bottom, {1080, 2340, 1.0f}, {{108.0f, 0.0f}, {864.0f, 135.0f}}},
    };
    for (const Case& c : cases) {
        // A scene of its own for each case keeps the last case's banner out of the lookups by
        // name, which would otherwise have two to choose from.
        Scene fresh;
        fresh.Get<Input>().SetScreen(c.screen);
        auto banner = AdServicesOf(fresh).CreateBannerView("unit", kStandardBanner, c.at);
        banner->LoadAd(AdRequest{});
        banner->Show();
        fresh.Frame(kFrame);
        const Rect r = fresh.Find("AdBanner")->GetComponent<UiRect>()->rect();
        EXPECT_NEAR(r.min.x, c.rect.min.x, 1e-3f);
        EXPECT_NEAR(r.min.y, c.rect.min.y, 1e-3f);
        EXPECT_NEAR(r.size.x, c.rect.size.x, 1e-3f);
        EXPECT_NEAR(r.size.y, c.rect.size.y, 1e-3f);
        // Over every canvas of the game, and presses go through it.
        EXPECT_GT(fresh.Find("AdOverlay")->GetComponent<UiCanvas>()->sortingOrder, 0);
        // Presses pass through because this scene's creative has no target; with one, the banner
        // takes the press, as the next test shows.
        EXPECT_FALSE(fresh.Get<Overlay>().IsPointOverOverlay(r.center()));
    }
}

TEST_F(HouseAdsTest, ATapOnABannerWithATargetOpensThatSceneKeepingThisOne) {
    auto banner = Banner();
    banner->LoadAd(AdRequest{});
    banner->Show();
    scene.Frame(kFrame);
    // Read once while the banner is drawn and reused later, since RectOf cannot be called after
    // the banner is hidden.
    const glm::vec2 middle = RectOf("AdBanner").center();
    Tap(middle);
    EXPECT_EQ(scene.Get<SceneSwitch>().requested(), "") << "no target: it opens nothing";
    EXPECT_FALSE(scene.Get<Overlay>().IsPointOverOverlay(middle));
    EXPECT_FALSE(Drawn("AdGuard")) << "nor does it need a band round it";
    EXPECT_FALSE(OpenHouseTarget(scene));

    Target("zombies");
    EXPECT_TRUE(scene.Get<Overlay>().IsPointOverOverlay(middle)) << "it takes the press now";
    // The middle is at y 67.5, so this tap lands at 267.5, clear of the banner's top at 135 and
    // also of the guard band above it.
    Tap(middle + glm::vec2(0.0f, 200.0f));  // above it: not the advert's
    EXPECT_EQ(scene.Get<SceneSwitch>().requested(), "");
    Tap(middle);
    EXPECT_EQ(scene.Get<SceneSwitch>().requested(), "zombies");
    EXPECT_EQ(scene.Get<SceneSwitch>().kind(), SceneSwitch::Kind::OpenKeeping);

    // Hidden, it opens nothing.
    scene.Get<SceneSwitch>().Clear();
    banner->Hide();
    Tap(middle);
    EXPECT_EQ(scene.Get<SceneSwitch>().requested(), "");
}

TEST_F(HouseAdsTest, TheGameMayTakeTheTapAndOpenTheTargetItself) {
    auto banner = Banner();
    banner->LoadAd(AdRequest{});
    banner->Show();
    bool takes = true;
    int asked = 0;
    HouseCreative creative = kit().creative();
    // Asked at each tap on the advert: true means the game deals with the tap and the kit opens
    // nothing, false leaves the opening to the kit. Calling OpenHouseTarget directly does not need
    // the tap, so a game can ask the player first and open the scene afterwards.
    creative.takesTap = [&] {
        ++asked;
        return takes;
    };
    creative.target = "zombies";
    SetHouseCreative(scene, creative);
    scene.Frame(kFrame);
    const glm::vec2 middle = RectOf("AdBanner").center();
    Tap(middle);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(scene.Get<SceneSwitch>().requested(), "") << "the game took it";
    EXPECT_TRUE(OpenHouseTarget(scene));  // as the game does once the player says so
    EXPECT_EQ(scene.Get<SceneSwitch>().requested(), "zombies");
    EXPECT_EQ(scene.Get<SceneSwitch>().kind(), SceneSwitch::Kind::OpenKeeping);
    scene.Get<SceneSwitch>().Clear();
    takes = false;
    Tap(middle);
    EXPECT_EQ(scene.Get<SceneSwitch>().requested(), "zombies") << "left to the advert";
}

TEST_F(HouseAdsTest, OnlyATapOnTheBannerItselfOpensItAndABandRoundItTakesNearMisses) {
    // 96 dpi: the 3 mm band is 11.3 pixels. The banner is 864 x 135 from x 528.
    const float band = kGuardMillimetres * 96.0f / 25.4f;
    struct Case {
        const char* name;
        std::vector<glm::vec2> path;  // down at the first point, moved through, up at the last
        bool opens;
    };
    // A tap counts only if it starts on the banner and hardly moves. The wobble goes 3 pixels
    // across and 2 up, about 3.6 pixels or just under a millimetre, and still opens. The drags
    // fail although they are released over the banner, and so does the touch that begins at x 400,
    // left of the banner's edge at 528.
    const Case cases[] = {
        {"a tap 2 px inside its top edge", {{960, 133}}, true},
        {"a tap that wobbles a millimetre", {{960, 60}, {963, 62}}, true},
        {"a drag along it", {{700, 60}, {800, 60}, {900, 60}}, false},
        {"a drag onto it from the play area", {{960, 400}, {960, 200}, {960, 60}}, false},
        {"a touch from beside it into it", {{400, 60}, {600, 60}}, false},
    };
    auto banner = Banner();
    banner->LoadAd(AdRequest{});
    banner->Show();
    Target("zombies");
    Input& input = scene.Get<Input>();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scene.Get<SceneSwitch>().Clear();
        input.PushPointerMoved(c.path.front());
        input.PushMouseButton(true);
        // A frame after each step lets the overlay see the press, the moves and the release apart.
        // A path of one point skips the loop and is released in the frame after its press.
        scene.Frame(kFrame);
        for (size_t i = 1; i < c.path.size(); ++i) {
            input.PushPointerMoved(c.path[i]);
            scene.Frame(kFrame);
        }
        input.PushMouseButton(false);
        scene.Frame(kFrame);
        EXPECT_EQ(scene.Get<SceneSwitch>().requested(), c.opens ? "zombies" : "");
    }

    // The band: over its top and past both ends, a press there reaches nothing.
    Overlay& overlay = scene.Get<Overlay>();
    const Rect guard = RectOf("AdGuard");
    // The guard's rectangle includes the banner: it starts at the same bottom edge and adds one
    // band on top, but two in width, one for each end.
    EXPECT_NEAR(guard.size.y, 135.0f + band, 1e-3f);
    EXPECT_NEAR(guard.min.x, 528.0f - band, 1e-3f);
    EXPECT_NEAR(guard.size.x, 864.0f + 2.0f * band, 1e-3f);
    for (const glm::vec2 p : {glm::vec2(960, 135.0f + 0.5f * band), glm::vec2(528.0f - 4.0f, 60),
                              glm::vec2(1392.0f + 4.0f, 60)}) {
        EXPECT_TRUE(overlay.IsPointOverOverlay(p)) << p.x << ", " << p.y;
        EXPECT_EQ(overlay.ButtonAt(p), nullptr) << "the band's taps do nothing";
    }
    // One pixel beyond the band, at about y 147.3, presses must reach the game again; a guard that
    // is too generous would take away part of the play area.
    EXPECT_FALSE(overlay.IsPointOverOverlay({960, 135.0f + band + 1.0f})) << "the play area";
    EXPECT_NEAR(overlay.claimedInsets().bottom, 135.0f + band, 1e-3f) << "the HUD keeps off both";

    // Millimetres on the glass: a phone's 403 dpi makes it 47.6 pixels.
    input.SetScreen(Screen{1080, 2340, 2.6f, {}});
    Screen phone = input.screen();
    phone.dpi = 403.0f;
    input.SetScreen(phone);
    scene.Frame(kFrame);
    // Subtracting the banner's height leaves the band alone, so this checks that the band follows
    // the dots per inch while the banner follows the screen's shorter side.
    EXPECT_NEAR(RectOf("AdGuard").size.y - RectOf("AdBanner").size.y, 3.0f * 403.0f / 25.4f, 1e-2f);

    banner->Hide();
    EXPECT_FALSE(Drawn("AdGuard"));
}

TEST_F(HouseAdsTest, ADrawnBannerClaimsItsStripOfTheScreen) {
    Overlay& overlay = scene.Get<Overlay>();
    auto banner = Banner();
    banner->LoadAd(AdRequest{});
    banner->Show();
    EXPECT_EQ(overlay.claimedInsets().bottom, 0.0f) << "nothing drawn before the advert is in";
    scene.Frame(kFrame);
    // The claim is the banner's height alone, 135, because without a target there is no guard band
    // to add to it.
    EXPECT_EQ(overlay.claimedInsets().bottom, 135.0f);
    EXPECT_EQ(SafeAreaOf(scene).min.y, 135.0f);
    // The shorter side is now 800, so the scale is 2 and the banner is 50 x 2 = 100 pixels tall.
    // The claim changes in the next frame, when the banner is laid out again.
    scene.Get<Input>().SetScreen(Screen{1600, 800, 1.0f});
    scene.Frame(kFrame);
    EXPECT_EQ(overlay.claimedInsets().bottom, 100.0f) << "it follows the banner's size";
    // Hide, Show and Destroy change the claim at once, with no frame between them, so a layout
    // that reads the insets straight afterwards gets the right strip.
    banner->Hide();
    EXPECT_EQ(overlay.claimedInsets().bottom, 0.0f);
    banner->Show();
    EXPECT_EQ(overlay.claimedInsets().bottom, 100.0f);
    banner->Destroy();
    EXPECT_EQ(overlay.claimedInsets().bottom, 0.0f);

    // The bottom banner is already destroyed, so a bottom inset here could only come from the top
    // banner claiming the wrong edge.
    auto top = Banner("unit/top", AdPosition::Top);
    top->LoadAd(AdRequest{});
    top->Show();
    scene.Frame(kFrame);
    EXPECT_EQ(overlay.claimedInsets().top, 100.0f);
    EXPECT_EQ(overlay.claimedInsets().bottom, 0.0f);
}

TEST_F(HouseAdsTest, TheBannerFollowsTheScreensSize) {
    auto banner = Banner();
    banner->LoadAd(AdRequest{});
    banner->Show();
    scene.Frame(kFrame);
    scene.Get<Input>().SetScreen(Screen{1600, 800, 1.0f});
    scene.Frame(kFrame);
    // At 1600 x 800 the banner is 640 x 100, so its left edge lies half its width, 320, to the
    // left of the centre at 800.
    EXPECT_NEAR(RectOf("AdBanner").size.y, 100.0f, 1e-3f);
    EXPECT_NEAR(RectOf("AdBanner").min.x, 800.0f - 320.0f, 1e-3f);
}

TEST_F(HouseAdsTest, LoadsFailWithoutAUnitOrWithoutAnAdvertToServe) {
    struct Case {
        const char* unit;
        bool fill;
        AdErrorCode code;
    };
    // Each case has a single cause: the first has an advert to serve but no unit, the second has a
    // unit but nothing to serve. The fill flag is set again in each round because the kit is
    // shared between them.
    for (const Case& c : {Case{"", true, AdErrorCode::InvalidRequest},
                          Case{"unit/banner", false, AdErrorCode::NoFill}}) {
        SCOPED_TRACE(c.unit);
        events.clear();
        kit().fill = c.fill;
        auto banner = Banner(c.unit);
        banner->LoadAd(AdRequest{});
        banner->Show();
        scene.Frame(kFrame);
        ASSERT_EQ(events.size(), 1u);
        // With a start position of 0, rfind can match only at the very beginning, so this tests
        // for the prefix.
        EXPECT_EQ(events[0].rfind("failed: ", 0), 0u);
        EXPECT_EQ(lastError, c.code);
        EXPECT_FALSE(Drawn("AdBanner"));  // shown, but with nothing to draw
        scene.Frame(kFrame);
        EXPECT_EQ(events.size(), 1u);  // not retried
    }
}

TEST_F(HouseAdsTest, AFailedReloadKeepsTheAdvertOnScreen) {
    auto banner = Banner();
    banner->LoadAd(AdRequest{});
    banner->Show();
    scene.Frame(kFrame);
    kit().fill = false;
    // The second load fails, but the advert from the first stays in place, so a gap in supply does
    // not blank a banner that is already showing.
    banner->LoadAd(AdRequest{});
    scene.Frame(kFrame);
    EXPECT_EQ(events.back(), "failed: no house advert to serve");
    EXPECT_TRUE(Drawn("AdBanner"));
}

TEST_F(HouseAdsTest, ADestroyedBannerIsGoneAndHearsNothingMore) {
    auto banner = Banner();
    banner->LoadAd(AdRequest{});
    banner->Show();
    // Destroyed while its answer is still pending: the next frame must drop that answer instead of
    // calling the handlers.
    banner->Destroy();
    scene.Frame(kFrame);
    EXPECT_TRUE(events.empty());
    EXPECT_FALSE(scene.Find("AdBanner"));
    banner->Show();  // harmless
    banner->Destroy();
    scene.Frame(kFrame);
    EXPECT_FALSE(scene.Find("AdBanner"));
}

TEST_F(HouseAdsTest, AHandlerMayDestroyItsOwnBannerOrAnother) {
    std::unique_ptr<BannerView> first = Banner();
    std::unique_ptr<BannerView> second = Banner();
    int later = 0;
    // The first handler resets the view it was called from, then still reads its captures to reset
    // the second one. The kit must therefore keep a running handler alive after its view is gone,
    // stop before that view's remaining handlers, and skip the second view's pending answer.
    first->AddLoadedHandler([&](BannerView&, const AdEventArgs&) {
        first.reset();
        second.reset();
    });
    first->AddLoadedHandler([&](BannerView&, const AdEventArgs&) { ++later; });
    first->LoadAd(AdRequest{});
    second->LoadAd(AdRequest{});
    scene.Frame(kFrame);
    EXPECT_EQ(events, std::vector<std::string>{"loaded"});  // the first's first handler only
    EXPECT_EQ(later, 0);
    EXPECT_FALSE(first);
    scene.Frame(kFrame);
    EXPECT_FALSE(scene.Find("AdBanner"));
}

// ---- The kit ----

TEST_F(HouseAdsTest, TheInitialisationCompletesInTheNextFrame) {
    std::vector<AdapterStatus> adapters;
    int calls = 0;
    kit().Initialize([&](const InitializationStatus& status) {
        // Copied out because the status is only a reference passed to the callback, while the
        // checks come after the frame.
        adapters = status.adapters;
        ++calls;
    });
    EXPECT_FALSE(kit().initialized());
    EXPECT_EQ(calls, 0);
    scene.Frame(kFrame);
    EXPECT_TRUE(kit().initialized());
    ASSERT_EQ(adapters.size(), 1u);
    EXPECT_EQ(adapters[0].name, "house");
    EXPECT_TRUE(adapters[0].ready);
    scene.Frame(kFrame);
    EXPECT_EQ(calls, 1);

    // The overload that takes an application id makes the id readable at once, without waiting for
    // a frame.
    kit().Initialize(std::string_view("app~house"));
    EXPECT_EQ(kit().applicationId(), "app~house");
}

TEST_F(HouseAdsTest, TheRequestConfigurationIsKept) {
    kit().SetRequestConfiguration(RequestConfiguration{{"0123456789ABCDEF"}});
    EXPECT_EQ(kit().requestConfiguration().testDeviceIds,
              std::vector<std::string>{"0123456789ABCDEF"});
    kit().SetRequestConfiguration(RequestConfiguration{});
    EXPECT_TRUE(kit().requestConfiguration().testDeviceIds.empty());
}

TEST_F(HouseAdsTest, OneKitPerSceneOnceInUse) {
    // This first call is what puts a kit in use; the one installed below comes too late, so the
    // scene keeps the first and reports the refusal in exactly one line on stderr.
    HouseAdServices& inUse = kit();
    testing::internal::CaptureStderr();
    InstallAdServices(scene, std::make_unique<HouseAdServices>(scene));
    const std::string out = testing::internal::GetCapturedStderr();
    EXPECT_EQ(&AdServicesOf(scene), &inUse);
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
    EXPECT_NE(out.find("ad services"), std::string::npos) << out;
}

// ---- Interstitial ----

// ---- Creative ----

TEST_F(HouseAdsTest, AdvertsShowTheScenesCreativeFromTheNextOneOn) {
    // The last-made view of that name (shown or not) and its child.
    const auto part = [&](const char* view, const char* child) {
        Node* found = nullptr;
        scene.ForEachNode([&](Node& n) {
            if (n.name == view) found = &n;
        });
        return found ? found->FindChild(child) : NodeHandle{};
    };
    const auto textOf = [&](const char* view, const char* child) {
        NodeHandle n = part(view, child);
        return n ? n->GetComponent<UiText>()->text : std::string("(none)");
    };
    auto plain = Banner();
    EXPECT_EQ(textOf("AdBanner", "Headline"), "") << "no game's words by default";

    HouseCreative mine;
    mine.headline = "Moles";
    mine.tagline = "Dig deeper";
    mine.background = glm::vec4(0.2f, 0.0f, 0.0f, 1.0f);
    mine.taglineColor = glm::vec4(0.0f, 1.0f, 0.0f, 1.0f);
    SetHouseCreative(scene, mine);
    EXPECT_EQ(kit().creative().headline, "Moles");
    plain.reset();
    // The words are read back with no load and no frame after this, so a view has to take them
    // from the creative when it is made.
    auto banner = Banner();
    EXPECT_EQ(textOf("AdBanner", "Headline"), "Moles");
    EXPECT_EQ(textOf("AdBanner", "Tagline"), "Dig deeper");
    EXPECT_EQ(part("AdBanner", "Tagline")->GetComponent<UiText>()->color, mine.taglineColor);

    std::unique_ptr<InterstitialAd> ad = kit().CreateInterstitial("unit/full");
    ad->LoadAd(AdRequest{});
    scene.Frame(kFrame);
    ad->Show();
    EXPECT_EQ(textOf("AdInterstitial", "Tagline"), "Dig deeper");
    EXPECT_EQ(scene.Find("AdInterstitial")->GetComponent<UiImage>()->color, mine.background);
}

TEST_F(HouseAdsTest, AnInterstitialShowsOncePerLoadUntilClosed) {
    std::unique_ptr<InterstitialAd> ad = kit().CreateInterstitial("unit/full");
    int closed = 0;
    ad->AddClosedHandler([&](InterstitialAd&, const AdEventArgs&) { ++closed; });
    // Unlike a banner, an interstitial does not remember an early Show: the load further down
    // makes it ready but does not bring it up by itself.
    ad->Show();  // nothing loaded: nothing shown
    scene.Frame(kFrame);
    EXPECT_FALSE(scene.Find("AdInterstitial"));

    ad->LoadAd(AdRequest{{"0123456789ABCDEF"}});
    EXPECT_FALSE(ad->IsLoaded());
    scene.Frame(kFrame);
    ASSERT_TRUE(ad->IsLoaded());
    ad->Show();
    // Showing uses the advert up straight away, not when it is closed, so each further showing
    // needs a new load.
    EXPECT_FALSE(ad->IsLoaded());
    ASSERT_TRUE(scene.Find("AdInterstitial"));
    const glm::vec2 middle(960.0f, 540.0f);
    EXPECT_TRUE(scene.Get<Overlay>().IsPointOverOverlay(middle));  // it covers the game

    ASSERT_TRUE(scene.Get<Overlay>().PressButtonByName("AdCloseButton"));
    // More frames than closing needs, so that a close reported twice would show in the count.
    for (int i = 0; i < 3; ++i) scene.Frame(kFrame);
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(scene.Find("AdInterstitial"));
    ad->Show();  // used up
    scene.Frame(kFrame);
    EXPECT_FALSE(scene.Find("AdInterstitial"));
}

TEST_F(HouseAdsTest, DestroyingAShownInterstitialTakesItOffTheScreen) {
    std::unique_ptr<InterstitialAd> ad = kit().CreateInterstitial("unit/full");
    ad->LoadAd(AdRequest{});
    scene.Frame(kFrame);
    ad->Show();
    // Destroyed while on screen and without its close button being pressed; the view must take its
    // nodes with it, or the game would stay covered with nothing left to close it.
    ad.reset();
    scene.Frame(kFrame);
    EXPECT_FALSE(scene.Find("AdInterstitial"));
}

}  // namespace
}  // namespace hk
