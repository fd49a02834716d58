/*
 * Serves the game's own adverts as banners and full-screen panels built from UI nodes, without a
 * network. LoadAd only sets a flag; DeliverEvents later reports the initialisation first and then
 * calls Answer on the registered views, which settle their loads and raise the handlers. Views
 * join the kit when made and leave it in Destroy; they hold it by reference, so it must outlive
 * them. A shared alive flag tells event loops and button callbacks that a view has gone. Look and
 * tap target come from a creative held by the scene.
 */
#include "platform/services/house_ads.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "platform/core/scene.h"
#include "platform/core/scene_switch.h"
#include "platform/ui/input.h"
#include "platform/ui/overlay.h"

namespace hk {

namespace {

constexpr int kCanvasOrder = 1000;           // over every canvas of the game
constexpr float kScreenHeightInDp = 400.0f;  // a phone's shorter side

/// Holds the scene's creative; it takes no part in the frame.
struct HouseCreativeSetting final : SceneSystem {
    HouseCreative creative;
};

/// Calls each handler with (sender, args) until one of them destroys the sender.
template <class Handlers, class Sender, class Args>
void Raise(const Handlers& handlers, const std::shared_ptr<bool>& alive, Sender& sender,
           const Args& args) {
    const Handlers calls = handlers;  // a handler may add handlers or destroy the sender
    // The reference passed in is the sender's own member and dies with it; this copy keeps the
    // flag readable after a handler has deleted the sender.
    const std::shared_ptr<bool> token = alive;
    for (const auto& call : calls) {
        if (!*token) return;
        if (call) call(sender, args);
    }
}

// Makes a label stretched between two anchors, given as fractions of the parent with y running
// upwards. The font size is left to the caller.
UiText* Text(Scene& scene, NodeHandle parent, const char* name, const std::string& text,
             glm::vec4 color, glm::vec2 anchorMin, glm::vec2 anchorMax) {
    NodeHandle n = scene.CreateNode(name, parent);
    UiRect* rect = n->AddComponent<UiRect>();
    rect->anchorMin = anchorMin;
    rect->anchorMax = anchorMax;
    rect->sizeDelta = glm::vec2(0.0f);
    UiText* label = n->AddComponent<UiText>();
    label->text = text;
    label->color = color;
    return label;
}

// ---- Banner ----

class HouseBanner final : public BannerView, public HouseAdServices::View {
public:
    // Builds the nodes at once but hidden: they are drawn when Show has been called and a load has
    // succeeded, in either order.
    HouseBanner(HouseAdServices& kit, std::string adUnitId, AdSize size, AdPosition position)
        : kit_(kit), adUnitId_(std::move(adUnitId)), size_(size), position_(position) {
        Scene& scene = kit_.scene();
        const float edge = position_ == AdPosition::Bottom ? 0.0f : 1.0f;
        // Under the banner, so that the banner takes the presses on itself.
        guard_ = scene.CreateNode("AdGuard", kit_.Canvas());
        UiRect* band = guard_->AddComponent<UiRect>();
        band->anchorMin = band->anchorMax = band->pivot = glm::vec2(0.5f, edge);
        UiImage* still = guard_->AddComponent<UiImage>();
        still->color = glm::vec4(0.0f);  // unseen; a plain target swallows what lands on it
        guard_->SetActive(false);
        node_ = scene.CreateNode("AdBanner", kit_.Canvas());
        UiRect* rect = node_->AddComponent<UiRect>();
        rect->anchorMin = rect->anchorMax = rect->pivot = glm::vec2(0.5f, edge);
        UiImage* image = node_->AddComponent<UiImage>();
        // Texts and colours are read once, here. A later SetHouseCreative reaches this banner only
        // through its target and takesTap, which are read afresh on use.
        const HouseCreative& look = kit_.creative();
        image->color = look.background;
        image->sprite = "rounded";
        image->raycastTarget = false;
        // A tap opens the advert's target; without one the button is off and presses go through.
        UiButton* button = node_->AddComponent<UiButton>();
        button->enabled = false;
        button->tapSlopMillimetres = kBannerTapSlopMillimetres;
        // The callback carries its own copy of the flag and reads it before using this, in case
        // the button still holds it when the view is gone.
        button->AddOnClick([this, alive = alive_] {
            if (!*alive) return;
            const HouseCreative& creative = kit_.creative();
            if (creative.takesTap && creative.takesTap()) return;
            OpenHouseTarget(kit_.scene());
        });
        button_ = Ref<UiButton>(button);
        headline_ = Text(scene, node_, "Headline", look.headline, look.headlineColor, {0.0f, 0.45f},
                         {1.0f, 1.0f});
        tagline_ = Text(scene, node_, "Tagline", look.tagline, look.taglineColor, {0.0f, 0.0f},
                        {1.0f, 0.5f});
        badge_ = Text(scene, node_, "AdBadge", "Ad", look.badgeColor, {0.0f, 0.6f}, {0.12f, 1.0f});
        Layout();
        node_->SetActive(false);
        kit_.Register(this);
    }
    ~HouseBanner() override { Destroy(); }

    void AddLoadedHandler(LoadedHandler handler) override {
        if (!*alive_) return;
        onLoaded_.push_back(std::move(handler));
    }
    void AddFailedToLoadHandler(FailedToLoadHandler handler) override {
        if (!*alive_) return;
        onFailed_.push_back(std::move(handler));
    }
    void LoadAd(const AdRequest& /*request*/) override {
        // Several calls before the next Answer merge into one load, and so into one event.
        if (*alive_) loadPending_ = true;
    }
    void Show() override {
        shown_ = true;
        Refresh();
    }
    void Hide() override {
        shown_ = false;
        Refresh();
    }
    void Destroy() override {
        // The destructor calls this again after an explicit Destroy, so the second run must stop
        // here.
        if (!*alive_) return;
        *alive_ = false;
        kit_.Unregister(this);
        // The claim is given back by hand, or the game's controls would stay off a strip with no
        // banner on it.
        Claim(0.0f);
        kit_.scene().Destroy(node_);
        kit_.scene().Destroy(guard_);
        onLoaded_.clear();
        onFailed_.clear();
    }

    void Answer() override {
        // Runs with or without a pending load, so a changed screen size or tap target takes effect
        // at the next delivery.
        Layout();
        if (!loadPending_) return;
        // Cleared before the handlers run, so a LoadAd made inside one of them is kept for the
        // next Answer.
        loadPending_ = false;
        AdError error;
        if (kit_.LoadFails(adUnitId_, &error)) {
            // A failed reload leaves the advert already drawn where it is.
            Raise(onFailed_, alive_, static_cast<BannerView&>(*this),
                  AdFailedToLoadEventArgs{error});
            return;
        }
        hasAdvert_ = true;
        Refresh();
        // Comes last, since a handler may delete this banner and no member may be touched
        // afterwards.
        Raise(onLoaded_, alive_, static_cast<BannerView&>(*this), AdEventArgs{});
    }

private:
    void Refresh() {
        const bool drawn = *alive_ && shown_ && hasAdvert_;
        if (Node* n = node_.get()) n->SetActive(drawn);
        if (Node* n = guard_.get()) n->SetActive(drawn && guarded_);
        Claim(drawn ? drawnHeight_ : 0.0f);
    }
    /// Keeps the game's controls off the strip the banner is drawn on, the screen's full width.
    void Claim(float pixels) {
        // With no Overlay in the scene a zero claim has nothing to release, so it does not create
        // one; a positive claim does.
        if (Overlay* overlay = kit_.scene().FindSystem<Overlay>(); overlay || pixels > 0.0f) {
            kit_.scene().Get<Overlay>().ClaimEdge(
                owner_, position_ == AdPosition::Bottom ? ScreenEdge::Bottom : ScreenEdge::Top,
                pixels);
        }
    }
    /// Follows the screen's size.
    void Layout() {
        Node* n = node_.get();
        if (!n) return;
        // Measured on the shorter side, so a phone held upright gets the same banner.
        const Screen& screen = ScreenOf(kit_.scene());
        // On a 1280 x 720 screen dp is 720 / 400 = 1.8, so a 320 x 50 banner becomes 576 x 90
        // pixels; held upright at 720 x 1280 it stays the same.
        const float dp =
            static_cast<float>(std::min(screen.width, screen.height)) / kScreenHeightInDp;
        const glm::vec2 size(static_cast<float>(size_.width) * dp,
                             static_cast<float>(size_.height) * dp);
        if (UiRect* rect = n->GetComponent<UiRect>()) rect->sizeDelta = size;
        // A banner that takes taps has its band, measured on the glass: the same few
        // millimetres on any screen. One that lets presses through needs none.
        const bool guarded = !kit_.creative().target.empty();
        if (UiButton* button = button_.get()) button->enabled = guarded;
        const float band = guarded ? kGuardMillimetres * PixelsPerMillimetre(screen) : 0.0f;
        if (Node* g = guard_.get()) {
            // The guard reaches one band past the banner on the left, on the right and on the
            // inner side: a 576 x 90 banner with a band of 20 pixels gets a guard of 616 x 110.
            if (UiRect* rect = g->GetComponent<UiRect>())
                rect->sizeDelta = size + glm::vec2(2.0f * band, band);
        }
        // Refresh claims the strip anew, so it runs only when the height or the guard has changed.
        // A 90 pixel banner with a band of 20 claims 110.
        if (size.y + band != drawnHeight_ || guarded != guarded_) {
            drawnHeight_ = size.y + band;
            guarded_ = guarded;
            Refresh();
        }
        // Each share is of the banner's height: at 90 pixels the fonts are 34, 21 and 18. The
        // floor of 1 keeps the size above zero on a tiny screen.
        const std::pair<UiText*, float> labels[] = {
            {headline_.get(), 0.38f}, {tagline_.get(), 0.24f}, {badge_.get(), 0.2f}};
        for (const auto& [label, share] : labels) {
            if (label) label->fontSize = std::max(1, static_cast<int>(size.y * share));
        }
    }

    HouseAdServices& kit_;
    std::string adUnitId_;
    AdSize size_;
    AdPosition position_;
    NodeHandle node_;
    NodeHandle guard_;
    Ref<UiText> headline_, tagline_, badge_;
    Ref<UiButton> button_;
    std::vector<LoadedHandler> onLoaded_;
    std::vector<FailedToLoadHandler> onFailed_;
    // Shared so that copies can outlive the view; Destroy sets it to false and nothing sets it
    // back.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    bool loadPending_ = false;
    bool hasAdvert_ = false;
    bool shown_ = false;
    float drawnHeight_ = 0.0f;  // pixels of the strip claimed: the banner and its band
    bool guarded_ = false;      // it takes taps, and has its band
    std::string owner_ = "AdBanner@" + std::to_string(reinterpret_cast<std::uintptr_t>(this));
};

// ---- Interstitial ----

class HouseInterstitial final : public InterstitialAd, public HouseAdServices::View {
public:
    HouseInterstitial(HouseAdServices& kit, std::string adUnitId)
        : kit_(kit), adUnitId_(std::move(adUnitId)) {
        kit_.Register(this);
    }
    ~HouseInterstitial() override { Destroy(); }

    void AddLoadedHandler(LoadedHandler handler) override {
        if (*alive_) onLoaded_.push_back(std::move(handler));
    }
    void AddFailedToLoadHandler(FailedToLoadHandler handler) override {
        if (*alive_) onFailed_.push_back(std::move(handler));
    }
    void AddClosedHandler(ClosedHandler handler) override {
        if (*alive_) onClosed_.push_back(std::move(handler));
    }
    void LoadAd(const AdRequest& /*request*/) override {
        if (*alive_) loadPending_ = true;
    }
    bool IsLoaded() const override { return *alive_ && loaded_; }

    void Show() override {
        // Without the panel test, a load that succeeds while an advert is on screen would let Show
        // open a second panel and lose the handle to the first.
        if (!IsLoaded() || panel_.get()) return;
        // Spent on showing, not on closing, so another Show needs another successful load.
        loaded_ = false;
        Scene& scene = kit_.scene();
        panel_ = scene.CreateNode("AdInterstitial", kit_.Canvas());
        panel_->AddComponent<UiRect>()->Stretch();
        const HouseCreative& look = kit_.creative();
        panel_->AddComponent<UiImage>()->color = look.background;  // takes every press behind it
        // Text and button sizes follow the screen's height: at 720 pixels the headline is 86, the
        // tagline 36 and the close button 72 across.
        const float h = static_cast<float>(ScreenOf(scene).height);
        Text(scene, panel_, "Headline", look.headline, look.headlineColor, {0.0f, 0.55f},
             {1.0f, 0.75f})
            ->fontSize = static_cast<int>(h * 0.12f);
        Text(scene, panel_, "Tagline", look.tagline, look.taglineColor, {0.0f, 0.4f}, {1.0f, 0.55f})
            ->fontSize = static_cast<int>(h * 0.05f);

        NodeHandle close = scene.CreateNode("AdCloseButton", panel_);
        UiRect* rect = close->AddComponent<UiRect>();
        rect->anchorMin = rect->anchorMax = rect->pivot = glm::vec2(1.0f, 1.0f);
        rect->anchoredPosition = glm::vec2(-0.03f * h);
        rect->sizeDelta = glm::vec2(0.1f * h);
        close->AddComponent<UiImage>()->sprite = "icon_close";
        std::shared_ptr<bool> alive = alive_;
        close->AddComponent<UiButton>()->AddOnClick([this, alive] {
            if (*alive) Close();
        });
    }

    void Destroy() override {
        if (!*alive_) return;
        *alive_ = false;
        kit_.Unregister(this);
        // An advert still on screen is removed without a closed event.
        kit_.scene().Destroy(panel_);
        onLoaded_.clear();
        onFailed_.clear();
        onClosed_.clear();
    }

    void Answer() override {
        if (!loadPending_) return;
        loadPending_ = false;
        AdError error;
        if (kit_.LoadFails(adUnitId_, &error)) {
            Raise(onFailed_, alive_, static_cast<InterstitialAd&>(*this),
                  AdFailedToLoadEventArgs{error});
            return;
        }
        loaded_ = true;
        Raise(onLoaded_, alive_, static_cast<InterstitialAd&>(*this), AdEventArgs{});
    }

private:
    void Close() {
        // A press that arrives after the panel has gone must not raise a second closed event.
        if (!panel_.get()) return;
        kit_.scene().Destroy(panel_);
        // Reset before the handlers run, so that one of them can call Show at once if a further
        // advert has loaded.
        panel_ = NodeHandle();
        // Last for the same reason as in Answer: a handler may delete this view.
        Raise(onClosed_, alive_, static_cast<InterstitialAd&>(*this), AdEventArgs{});
    }

    HouseAdServices& kit_;
    std::string adUnitId_;
    NodeHandle panel_;
    std::vector<LoadedHandler> onLoaded_;
    std::vector<FailedToLoadHandler> onFailed_;
    std::vector<ClosedHandler> onClosed_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    bool loadPending_ = false;
    bool loaded_ = false;
};

}  // namespace

// ---- The kit ----

HouseAdServices::HouseAdServices(Scene& scene) : scene_(scene) {}

HouseAdServices::~HouseAdServices() = default;

void HouseAdServices::Initialize(std::string_view appId) {
    appId_ = std::string(appId);
    initPending_ = true;
}

void HouseAdServices::Initialize(std::function<void(const InitializationStatus&)> onComplete) {
    onInitialized_.push_back(std::move(onComplete));
    initPending_ = true;
}

void HouseAdServices::SetRequestConfiguration(const RequestConfiguration& configuration) {
    configuration_ = configuration;
}

std::unique_ptr<BannerView> HouseAdServices::CreateBannerView(std::string_view adUnitId,
                                                              AdSize size, AdPosition position) {
    return std::make_unique<HouseBanner>(*this, std::string(adUnitId), size, position);
}

std::unique_ptr<InterstitialAd> HouseAdServices::CreateInterstitial(std::string_view adUnitId) {
    return std::make_unique<HouseInterstitial>(*this, std::string(adUnitId));
}

void HouseAdServices::DeliverEvents() {
    if (initPending_) {
        initPending_ = false;
        initialized_ = true;
        const InitializationStatus status{{{"house", true, "serves the game's own adverts"}}};
        // The list is emptied before the calls: a callback that calls Initialize again adds to the
        // new list and is answered at the next delivery, not in this loop.
        const auto calls = std::exchange(onInitialized_, {});
        for (const auto& call : calls) {
            if (call) call(status);
        }
    }
    // A handler may destroy views, its own or others: each is looked up again before it answers.
    const std::vector<View*> views = views_;
    for (View* view : views) {
        // Only the pointer's value is compared, so a view deleted by an earlier handler is skipped
        // without being read.
        if (std::find(views_.begin(), views_.end(), view) != views_.end()) view->Answer();
    }
}

const HouseCreative& HouseAdServices::creative() const {
    // Used while the scene has no creative set; static because a reference to it is returned.
    static const HouseCreative plain;
    const auto* setting = scene_.FindSystem<HouseCreativeSetting>();
    return setting ? setting->creative : plain;
}

void SetHouseCreative(Scene& scene, HouseCreative creative) {
    scene.Get<HouseCreativeSetting>().creative = std::move(creative);
}

// Returns false, opening nothing, when no creative is set or its target is empty.
bool OpenHouseTarget(Scene& scene) {
    const auto* setting = scene.FindSystem<HouseCreativeSetting>();
    if (!setting || setting->creative.target.empty()) return false;
    scene.Get<SceneSwitch>().OpenKeeping(setting->creative.target);
    return true;
}

void HouseAdServices::Register(View* view) {
    views_.push_back(view);
}

void HouseAdServices::Unregister(View* view) {
    views_.erase(std::remove(views_.begin(), views_.end(), view), views_.end());
}

NodeHandle HouseAdServices::Canvas() {
    // Made on first use, and again if the node has been destroyed since; banners and interstitials
    // share it.
    if (!canvas_.get()) {
        canvas_ = scene_.CreateNode("AdOverlay");
        canvas_->AddComponent<UiCanvas>()->sortingOrder = kCanvasOrder;
        canvas_->AddComponent<UiRect>()->Stretch();
    }
    return canvas_;
}

bool HouseAdServices::LoadFails(const std::string& adUnitId, AdError* error) const {
    // Tested before fill, so an empty identifier gives InvalidRequest even when there is no advert
    // to serve either. On success error is left as it was.
    if (adUnitId.empty()) {
        *error = {AdErrorCode::InvalidRequest, "the ad-unit identifier is empty"};
        return true;
    }
    if (!fill) {
        *error = {AdErrorCode::NoFill, "no house advert to serve"};
        return true;
    }
    return false;
}

}  // namespace hk
