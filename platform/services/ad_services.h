#pragma once
// Ad services: the advertising kit as the game sees it. Initialisation, one request
// configuration (test devices) for every later request, banner views with loaded and
// failed-to-load events, interstitials, and ad requests.
//
// A kit answers later, never inside the call: loads and the initialisation complete at the start
// of a later frame (DeliverEvents, called by the scene before the set-up calls), on the main
// thread, so handlers may touch the scene. A view never calls a handler after it has been
// destroyed. Views live no longer than the scene whose services made them.
//
// Every build has the house kit (platform/house_ads.h), which serves the game's own adverts
// without a network; a mobile kit can be installed in its place with InstallAdServices.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace hk {

class Scene;

// ---- Requests and answers ----

enum class AdErrorCode { Internal, InvalidRequest, NetworkError, NoFill };

struct AdError {
    AdErrorCode code = AdErrorCode::Internal;
    std::string message;
};

struct AdEventArgs {};

/// What a failed load reports.
struct AdFailedToLoadEventArgs {
    AdError error;
};

/// One mediation adapter's state after the initialisation.
struct AdapterStatus {
    std::string name;
    bool ready = false;
    std::string description;
};

struct InitializationStatus {
    std::vector<AdapterStatus> adapters;
};

/// Settings applied to every request made after it is set.
struct RequestConfiguration {
    std::vector<std::string> testDeviceIds;  // devices that get test adverts only
};

/// One ad request; the default one asks for nothing special.
struct AdRequest {
    std::vector<std::string> testDevices;  // test devices named on this request alone
};

/// A banner's size in density-independent pixels.
struct AdSize {
    int width = 320;
    int height = 50;
};
/// The kits' standard banner.
inline constexpr AdSize kStandardBanner{320, 50};

enum class AdPosition { Top, Bottom };

// ---- Views ----

/// A banner slot at one edge of the screen, hidden or shown, with the advert it last loaded.
class BannerView {
public:
    using LoadedHandler = std::function<void(BannerView& sender, const AdEventArgs& args)>;
    using FailedToLoadHandler =
        std::function<void(BannerView& sender, const AdFailedToLoadEventArgs& args)>;

    virtual ~BannerView() = default;
    /// Handlers are called in the order they were added.
    virtual void AddLoadedHandler(LoadedHandler handler) = 0;
    virtual void AddFailedToLoadHandler(FailedToLoadHandler handler) = 0;
    /// Asks for an advert; one loaded or failed-to-load event answers it later.
    virtual void LoadAd(const AdRequest& request) = 0;
    /// Shows the slot; before an advert has loaded nothing is drawn until one has.
    virtual void Show() = 0;
    virtual void Hide() = 0;
    /// Removes the banner for good; later calls do nothing.
    virtual void Destroy() = 0;
};

/// A full-screen advert, shown once per load.
class InterstitialAd {
public:
    using LoadedHandler = std::function<void(InterstitialAd& sender, const AdEventArgs& args)>;
    using FailedToLoadHandler =
        std::function<void(InterstitialAd& sender, const AdFailedToLoadEventArgs& args)>;
    using ClosedHandler = std::function<void(InterstitialAd& sender, const AdEventArgs& args)>;

    virtual ~InterstitialAd() = default;
    virtual void AddLoadedHandler(LoadedHandler handler) = 0;
    virtual void AddFailedToLoadHandler(FailedToLoadHandler handler) = 0;
    virtual void AddClosedHandler(ClosedHandler handler) = 0;
    virtual void LoadAd(const AdRequest& request) = 0;
    /// An advert has loaded and has not been shown yet.
    virtual bool IsLoaded() const = 0;
    /// Covers the screen with the loaded advert until the player closes it; nothing if none.
    virtual void Show() = 0;
    virtual void Destroy() = 0;
};

// ---- The kit ----

class AdServices {
public:
    virtual ~AdServices() = default;
    /// Starts the kit for the application of that identifier.
    virtual void Initialize(std::string_view appId) = 0;
    /// Starts the kit for the application's own identifier; onComplete is called once it is up.
    virtual void Initialize(std::function<void(const InitializationStatus&)> onComplete) = 0;
    virtual void SetRequestConfiguration(const RequestConfiguration& configuration) = 0;
    virtual std::unique_ptr<BannerView> CreateBannerView(std::string_view adUnitId, AdSize size,
                                                         AdPosition position) = 0;
    virtual std::unique_ptr<InterstitialAd> CreateInterstitial(std::string_view adUnitId) = 0;
    /// Hands the answers that have come in to their handlers (the scene calls it every frame).
    virtual void DeliverEvents() = 0;
    /// The scene is kept while another runs (Scene::Suspend), and comes back: a kit whose views
    /// show outside the scene hides them meanwhile and shows them again. Answers wait anyway,
    /// since a kept scene calls DeliverEvents no more.
    virtual void Suspend() {}
    virtual void Resume() {}
};

/// The scene's ad services: the house kit unless another one was installed.
AdServices& AdServicesOf(Scene& scene);
/// Puts another kit (a mobile one, or a test's) in place for the scene; install it before
/// anything has asked for the services.
void InstallAdServices(Scene& scene, std::unique_ptr<AdServices> services);

}  // namespace hk
