#pragma once
// The house ad kit: the game's own adverts, for builds without a mobile advertising kit (desktop,
// headless). It draws on an overlay canvas of its own, "AdOverlay", over every other canvas:
//   AdBanner        a strip centred on the top or bottom edge, of its size in density-independent
//                   pixels (one is a 400th of the screen's height, as on a phone held sideways),
//                   drawn while it is shown and has an advert. An advert with a target is a
//                   button that takes taps only: a tap opens that scene of the game, keeping
//                   this one until the game returns to it (SceneSwitch::OpenKeeping, as a real
//                   advert opens its page over the app), unless the creative's takesTap keeps
//                   the tap for the game; a press that began elsewhere, or strays as far as a
//                   drag, is no tap. One without a target lets presses go through to the game.
//   AdGuard         round a drawn banner that takes taps, a band a few millimetres wide
//                   (kGuardMillimetres) on the side of the play area and at its ends, that takes
//                   presses and does nothing with them: a tap that just misses the game's play
//                   area for the advert, or the advert for the play area, lands on neither.
//                   While drawn the banner claims its strip of the screen and its band above it,
//                   the full width, through the overlay (Overlay::ClaimEdge), so the game's
//                   controls that keep to the safe area stay off both
//   AdInterstitial  covers the screen while shown, until its "AdCloseButton" is pressed
// Loads answer at the start of the next frame: loaded, unless the ad-unit identifier is empty
// (InvalidRequest) or `fill` is off (NoFill). The initialisation completes then too, with one
// ready adapter, "house". Test devices change nothing: a house advert is nobody's income. Its
// views are drawn in the scene, so a kept scene's adverts hide with it.

#include <cstdint>
#include <functional>
#include <glm/glm.hpp>
#include <string>
#include <vector>

#include "platform/core/handle.h"
#include "platform/services/ad_services.h"

namespace hk {

/// What the house adverts say and how they look. A game gives its own (SetHouseCreative); the
/// defaults are a plain dark panel without words.
struct HouseCreative {
    std::string headline;
    std::string tagline;
    glm::vec4 background{0.1f, 0.1f, 0.1f, 0.95f};
    glm::vec4 headlineColor{1.0f};
    glm::vec4 taglineColor{0.9f, 0.9f, 0.9f, 1.0f};
    glm::vec4 badgeColor{0.8f, 0.8f, 0.8f, 1.0f};  // the "Ad" mark
    std::string target;  // the scene a tap on the advert opens; "" opens nothing
    // Asked at a tap on the banner: true when the game takes the tap itself (a running match
    // pauses and asks the player first, then opens the target with OpenHouseTarget). Unset, or
    // false: the tap opens the target.
    std::function<bool()> takesTap;
};

/// Width of the band round a drawn banner that takes taps and does nothing with them.
inline constexpr float kGuardMillimetres = 3.0f;
/// Tap slop of the banner: a press that strays farther is a drag.
inline constexpr float kBannerTapSlopMillimetres = 2.5f;

/// The creative the scene's house adverts show (set it as the scene is built): words and colours
/// from the next advert made on, the target from the banner's next answer.
void SetHouseCreative(Scene& scene, HouseCreative creative);
/// Opens the creative's target as a tap on the banner does, keeping this scene; false (and
/// nothing happens) when it has none.
bool OpenHouseTarget(Scene& scene);

class HouseAdServices final : public AdServices {
public:
    explicit HouseAdServices(Scene& scene);
    ~HouseAdServices() override;
    HouseAdServices(const HouseAdServices&) = delete;
    HouseAdServices& operator=(const HouseAdServices&) = delete;

    bool fill = true;  // off: every load fails with NoFill, as when there is no advert to serve
    /// What the adverts show: the scene's creative (SetHouseCreative), else the plain default.
    const HouseCreative& creative() const;

    void Initialize(std::string_view appId) override;
    void Initialize(std::function<void(const InitializationStatus&)> onComplete) override;
    void SetRequestConfiguration(const RequestConfiguration& configuration) override;
    std::unique_ptr<BannerView> CreateBannerView(std::string_view adUnitId, AdSize size,
                                                 AdPosition position) override;
    std::unique_ptr<InterstitialAd> CreateInterstitial(std::string_view adUnitId) override;
    void DeliverEvents() override;

    // ---- What the kit has been told ----
    bool initialized() const { return initialized_; }
    const std::string& applicationId() const { return appId_; }
    const RequestConfiguration& requestConfiguration() const { return configuration_; }

    // ---- For its views ----
    /// A view that answers in DeliverEvents; views take themselves off when they go.
    struct View {
        virtual ~View() = default;
        virtual void Answer() = 0;
    };
    void Register(View* view);
    void Unregister(View* view);
    Scene& scene() const { return scene_; }
    /// The kit's canvas, made when first needed (again, should something have destroyed it).
    NodeHandle Canvas();
    /// Why a load for this unit fails now, or nothing.
    bool LoadFails(const std::string& adUnitId, AdError* error) const;

private:
    Scene& scene_;
    bool initialized_ = false;
    bool initPending_ = false;
    std::string appId_;
    std::vector<std::function<void(const InitializationStatus&)>> onInitialized_;
    RequestConfiguration configuration_;
    std::vector<View*> views_;
    NodeHandle canvas_;
};

}  // namespace hk
