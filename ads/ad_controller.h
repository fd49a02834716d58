#pragma once
// The advertising banner at the bottom of the screen. It lives on the siege match controller's
// node: set up, it configures and starts the ad services and loads the banner hidden; the match
// shows it when a match is started from the menu and hides it back at the menu. The interstitial
// operations are there for a scene that binds "ShowInterstial" to a control; nothing in the game
// calls them. Loading failures are neither reported nor retried.

#include <memory>
#include <string>

#include "platform/core/component.h"
#include "platform/core/routine.h"
#include "platform/services/ad_account.h"
#include "platform/services/ad_services.h"

namespace hk::ads {

class AdController : public Component {
public:
    HK_COMPONENT(AdController)
    explicit AdController(const AdAccount& account);

private:
    // ---- Fields (in the order the game lists them) ----
    std::unique_ptr<InterstitialAd> interstitial;  // set only by RequestInterstitial
    std::string appId;
    std::string adUnitId;                    // the banner's and the interstitial's slot
    std::unique_ptr<BannerView> bannerView;  // made at set-up, destroyed when the game quits
    std::string testDeviceId;

public:
    /// Test devices for every request, the services started, the banner loading and hidden.
    void Start() override;
    /// Shows the banner (drawn once it has loaded).
    void ShowBanner();
    void HideBanner();
    /// Starts WaitAndShowAd; it shows nothing.
    void ShowInterstial();
    /// The banner's loaded event: nothing to do.
    void HandleOnAdLoaded(BannerView& sender, const AdEventArgs& args);
    /// The banner's failed-to-load event: nothing to do, the slot stays empty.
    void HandleOnAdFailedToLoad(BannerView& sender, const AdFailedToLoadEventArgs& args);
    /// Destroys the banner, shown or not.
    void OnQuit() override;

    void Describe(Fields& f) override;

private:
    void RequestBanner();
    Routine WaitAndShowAd();
    void InitializeAd();
    void RequestInterstitial();
};

}  // namespace hk::ads
