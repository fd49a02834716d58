/*
 * Sets up a banner advert through the scene's ad services and then only toggles its visibility.
 * The constructor copies the account values that later calls read; Start configures the services
 * and has RequestBanner create the view. ShowBanner, HideBanner and OnQuit all work on that one
 * view and do nothing while it is null.
 */
#include "ads/ad_controller.h"

#include <vector>

#include "platform/core/fields.h"

namespace hk::ads {

namespace {
constexpr float kInterstitialWaitSeconds = 1.0f;

/// A view in a snapshot: its kind while it exists, null once it is gone.
nlohmann::json ViewField(bool exists, const char* kind) {
    // Both arms are spelled out as json because a conditional needs one common type for the string
    // and the null.
    return exists ? nlohmann::json(kind) : nlohmann::json(nullptr);
}
}  // namespace

AdController::AdController(const AdAccount& account)
    : appId(account.appId), adUnitId(account.adUnitId), testDeviceId(account.testDeviceId) {
    Bind("ShowInterstial", [this] { ShowInterstial(); });
}

void AdController::Start() {
    AdServices& services = AdServicesOf(scene());
    const std::vector<std::string> testDeviceIds{testDeviceId};
    RequestConfiguration configuration;
    // Set before RequestBanner loads anything, since the banner's own AdRequest names no test
    // device.
    configuration.testDeviceIds = testDeviceIds;
    services.SetRequestConfiguration(configuration);
    services.Initialize([](const InitializationStatus& /*status*/) {});
    // The banner does not wait for the initialisation: the services queue its load.
    RequestBanner();
}

void AdController::RequestBanner() {
    bannerView =
        AdServicesOf(scene()).CreateBannerView(adUnitId, kStandardBanner, AdPosition::Bottom);
    // Both handlers are attached before LoadAd so that no load event can come too early for them.
    // They capture this, so the view must not raise events after the controller is gone.
    bannerView->AddLoadedHandler(
        [this](BannerView& sender, const AdEventArgs& args) { HandleOnAdLoaded(sender, args); });
    bannerView->AddFailedToLoadHandler(
        [this](BannerView& sender, const AdFailedToLoadEventArgs& args) {
            HandleOnAdFailedToLoad(sender, args);
        });
    bannerView->LoadAd(AdRequest{});
    // Loading and visibility are separate: the view stays hidden until ShowBanner. A ShowBanner
    // call made before Start finds no view and is not remembered.
    bannerView->Hide();
}

void AdController::ShowBanner() {
    // Whether it has loaded is the services' affair.
    if (bannerView) bannerView->Show();
}

void AdController::HideBanner() {
    if (bannerView) bannerView->Hide();
}

void AdController::ShowInterstial() {
    StartRoutine(WaitAndShowAd());
}

Routine AdController::WaitAndShowAd() {
    co_await WaitSeconds{kInterstitialWaitSeconds};
}

void AdController::InitializeAd() {
    AdServicesOf(scene()).Initialize(appId);
}

void AdController::RequestInterstitial() {
    // Assigning here releases any interstitial from an earlier call.
    interstitial = AdServicesOf(scene()).CreateInterstitial(adUnitId);
    AdRequest request;
    request.testDevices.push_back(testDeviceId);
    interstitial->LoadAd(request);
}

void AdController::HandleOnAdLoaded(BannerView& /*sender*/, const AdEventArgs& /*args*/) {}

void AdController::HandleOnAdFailedToLoad(BannerView& /*sender*/,
                                          const AdFailedToLoadEventArgs& /*args*/) {}

void AdController::OnQuit() {
    // The pointer stays set after Destroy, so Describe still names the view.
    if (bannerView) bannerView->Destroy();
}

void AdController::Describe(Fields& f) {
    // The entries follow the field order in the class; keep the two in step.
    f("interstitial", ViewField(interstitial != nullptr, "InterstitialAd"));
    f("appId", appId);
    f("adUnitId", adUnitId);
    f("bannerView", ViewField(bannerView != nullptr, "BannerView"));
    f("testDeviceId", testDeviceId);
}

}  // namespace hk::ads
