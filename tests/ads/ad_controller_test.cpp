// The ad controller against a scripted kit: what it tells the services at set-up and in which
// order, that the banner calls pass straight through, the quit, the interstitial's empty wait,
// and the failed-to-load event that changes nothing.

#include "ads/ad_controller.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>

#include "fields_of.h"
#include "platform/core/routine_scheduler.h"
#include "platform/core/scene.h"

namespace hk::ads {
namespace {

using ::testing::_;
using ::testing::An;
using ::testing::ByMove;
using ::testing::Field;
using ::testing::InSequence;
using ::testing::IsEmpty;
using ::testing::Return;
using ::testing::SaveArg;
using ::testing::StrictMock;

// The set-up test below expects these three values as the app id, the banner's unit id and the one
// test device id.
const AdAccount kAccount{"app~test", "unit/test/banner", "0123456789ABCDEF"};

class MockBanner : public BannerView {
public:
    MOCK_METHOD(void, AddLoadedHandler, (LoadedHandler handler), (override));
    MOCK_METHOD(void, AddFailedToLoadHandler, (FailedToLoadHandler handler), (override));
    MOCK_METHOD(void, LoadAd, (const AdRequest& request), (override));
    MOCK_METHOD(void, Show, (), (override));
    MOCK_METHOD(void, Hide, (), (override));
    MOCK_METHOD(void, Destroy, (), (override));
};

class MockKit : public AdServices {
public:
    // No test expects this overload, so the strict mock fails any test in which the controller
    // starts the kit by app id. Having two overloads is also why the expectations on Initialize
    // must name the argument type with An.
    MOCK_METHOD(void, Initialize, (std::string_view appId), (override));
    MOCK_METHOD(void, Initialize, (std::function<void(const InitializationStatus&)> onComplete),
                (override));
    MOCK_METHOD(void, SetRequestConfiguration, (const RequestConfiguration& configuration),
                (override));
    MOCK_METHOD(std::unique_ptr<BannerView>, CreateBannerView,
                (std::string_view adUnitId, AdSize size, AdPosition position), (override));
    MOCK_METHOD(std::unique_ptr<InterstitialAd>, CreateInterstitial, (std::string_view adUnitId),
                (override));
    MOCK_METHOD(void, DeliverEvents, (), (override));
};

MATCHER(IsStandardBanner, "") {
    return arg.width == 320 && arg.height == 50;
}

class AdControllerTest : public ::testing::Test {
protected:
    AdControllerTest() {
        // Strict, so a call that no test announced is a failure. The raw pointer is kept because
        // ownership moves to the scene on installation, while expectations must still be set
        // afterwards.
        auto owned = std::make_unique<StrictMock<MockKit>>();
        kit = owned.get();
        InstallAdServices(scene, std::move(owned));
        // Allowed any number of times, so that tests can run as many frames as they like without
        // counting these calls.
        EXPECT_CALL(*kit, DeliverEvents()).Times(::testing::AnyNumber());
        controller = scene.CreateNode("GameController")->AddComponent<AdController>(kAccount);
    }
    /// The set-up call with the banner it makes, its handlers kept for the test to raise.
    void SetUp() override {
        // Everything is expected before the frame below, since the controller does its set-up in
        // its first frame and not when it is added. The order is left open here; AdControllerSetUp
        // checks it.
        EXPECT_CALL(*kit, SetRequestConfiguration(_));
        EXPECT_CALL(*kit, Initialize(An<std::function<void(const InitializationStatus&)>>()));
        // ByMove hands over a move-only pointer, which works for one call only; a second banner
        // would fail the test.
        EXPECT_CALL(*kit, CreateBannerView(_, _, _))
            .WillOnce(Return(ByMove(std::unique_ptr<BannerView>(banner))));
        EXPECT_CALL(*banner, AddLoadedHandler(_)).WillOnce(SaveArg<0>(&loaded));
        EXPECT_CALL(*banner, AddFailedToLoadHandler(_)).WillOnce(SaveArg<0>(&failed));
        EXPECT_CALL(*banner, LoadAd(_));
        EXPECT_CALL(*banner, Hide());
        // Clearing the banner's expectations after this frame keeps the set-up's Hide from mixing
        // with those of the tests. From then on each test must announce every banner call it
        // causes.
        scene.Frame(1.0f / 60.0f);
        ::testing::Mock::VerifyAndClearExpectations(banner);
    }
    nlohmann::json Fields() { return FieldsOf(*controller); }

    Scene scene;
    StrictMock<MockKit>* kit = nullptr;
    StrictMock<MockBanner>* banner = new StrictMock<MockBanner>();  // the controller owns it
    AdController* controller = nullptr;
    BannerView::LoadedHandler loaded;
    BannerView::FailedToLoadHandler failed;
};

TEST_F(AdControllerTest, BannerCallsPassStraightThroughEveryTime) {
    {
        // The sequence is needed for more than the order: gMock tries the newest matching
        // expectation first, so without it the last Show would take the first call and fail on the
        // second. The counts of 2 prove that repeated calls are not merged.
        InSequence order;
        EXPECT_CALL(*banner, Show()).Times(2);
        EXPECT_CALL(*banner, Hide()).Times(2);
        EXPECT_CALL(*banner, Show());
    }
    controller->ShowBanner();  // before the banner has loaded: the kit's affair
    controller->ShowBanner();
    controller->HideBanner();
    controller->HideBanner();  // already hidden
    controller->ShowBanner();
}

TEST_F(AdControllerTest, TheBannersEventsChangeNothing) {
    const nlohmann::json before = Fields();
    // Raises the event through the handler that the controller registered at set-up, as the kit
    // would.
    failed(*banner, AdFailedToLoadEventArgs{{AdErrorCode::NoFill, "nothing to serve"}});
    EXPECT_EQ(Fields(), before);
    loaded(*banner, AdEventArgs{});
    EXPECT_EQ(Fields(), before);
    // Nor is a failed banner retried: the scripted kit takes no further call.
    for (int i = 0; i < 10; ++i) scene.Frame(0.25f);
    // Announced only after the ten frames, so a Show, a reload or a new banner during those 2.5
    // seconds would have failed the strict mocks.
    EXPECT_CALL(*banner, Show());
    controller->ShowBanner();  // shown though it never loaded
}

TEST_F(AdControllerTest, QuittingDestroysTheBannerEvenWhileHidden) {
    // The banner is hidden because set-up ended with Hide and nothing has shown it since.
    EXPECT_CALL(*banner, Destroy());
    scene.Quit();
}

TEST_F(AdControllerTest, ShowInterstialOnlyWaitsOneScaledSecond) {
    // Counted first, so the checks below look only at the routine that this test adds, whatever
    // else is running.
    const std::size_t idle = scene.routines().liveCount();
    controller->ShowInterstial();
    EXPECT_EQ(scene.routines().liveCount(), idle + 1);
    // Three frames make 0.75 s, short of the second. The two after them reach 1.25 s, past it, and
    // the count must be back where it began.
    for (int i = 0; i < 3; ++i) scene.Frame(0.25f);
    EXPECT_EQ(scene.routines().liveCount(), idle + 1);
    for (int i = 0; i < 2; ++i) scene.Frame(0.25f);
    EXPECT_EQ(scene.routines().liveCount(), idle);
    EXPECT_TRUE(Fields()["interstitial"].is_null());  // nothing asked of the kit

    // Behind a stopped clock the second lasts 10,000 real ones.
    scene.clock().timeScale = 0.0001f;
    EXPECT_TRUE(controller->Invoke("ShowInterstial"));  // a control may be bound to it
    // Thirty frames are about 10 real seconds but only 0.001 scaled ones, so the new wait must
    // still be running.
    for (int i = 0; i < 30; ++i) scene.Frame(0.3333f);
    EXPECT_EQ(scene.routines().liveCount(), idle + 1);
}

// Stands outside the fixture, whose SetUp would already have run the first frame, while this test
// has to see the controller before it.
TEST(AdControllerSetUp, ConfiguresTheKitThenStartsItThenLoadsTheBannerHidden) {
    Scene scene;
    auto owned = std::make_unique<StrictMock<MockKit>>();
    // Taken before the move below empties `owned`.
    StrictMock<MockKit>& kit = *owned;
    InstallAdServices(scene, std::move(owned));
    auto* banner = new StrictMock<MockBanner>();
    EXPECT_CALL(kit, DeliverEvents()).Times(::testing::AnyNumber());

    AdController* controller =
        scene.CreateNode("GameController")->AddComponent<AdController>(kAccount);
    // Read before any frame: the account's ids are there from construction, while the banner is
    // still missing.
    const nlohmann::json made = FieldsOf(*controller);
    EXPECT_EQ(made["appId"], "app~test");
    EXPECT_EQ(made["adUnitId"], "unit/test/banner");
    EXPECT_TRUE(made["bannerView"].is_null());
    EXPECT_TRUE(made["interstitial"].is_null());

    {
        // One sequence spans both mocks, so it also fixes the order between calls on the kit and
        // calls on its banner.
        InSequence order;
        EXPECT_CALL(kit,
                    SetRequestConfiguration(Field(&RequestConfiguration::testDeviceIds,
                                                  ::testing::ElementsAre("0123456789ABCDEF"))));
        EXPECT_CALL(kit, Initialize(An<std::function<void(const InitializationStatus&)>>()))
            .WillOnce([](const std::function<void(const InitializationStatus&)>& done) {
                // Reports completion from inside Initialize, with an adapter that is not ready.
                // The banner expected next must be created all the same.
                done(InitializationStatus{{{"any", false, "status ignored"}}});
            });
        EXPECT_CALL(kit, CreateBannerView(::testing::Eq("unit/test/banner"), IsStandardBanner(),
                                          AdPosition::Bottom))
            .WillOnce(Return(ByMove(std::unique_ptr<BannerView>(banner))));
        EXPECT_CALL(*banner, AddLoadedHandler(_));
        EXPECT_CALL(*banner, AddFailedToLoadHandler(_));
        // The request itself carries no test devices; they reach the kit through the configuration
        // alone.
        EXPECT_CALL(*banner, LoadAd(Field(&AdRequest::testDevices, IsEmpty())));
        EXPECT_CALL(*banner, Hide());
    }
    scene.Frame(1.0f / 60.0f);
    // A banner that exists is listed by its type name, where the earlier reading gave null.
    EXPECT_EQ(FieldsOf(*controller)["bannerView"], "BannerView");
}

}  // namespace
}  // namespace hk::ads
