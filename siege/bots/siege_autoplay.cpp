#include "siege/bots/siege_autoplay.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "common/settings/settings.h"
#include "platform/core/fields.h"
#include "platform/core/log.h"
#include "platform/core/math.h"
#include "platform/core/scene.h"
#include "platform/ui/camera.h"
#include "platform/ui/input.h"
#include "platform/ui/overlay.h"
#include "siege/defenders/bowman.h"
#include "siege/defenders/upgrade_zone.h"
#include "siege/match/princess_game_controller.h"
#include "siege/spiders/spider.h"

namespace hk::siege {

namespace {

constexpr float kDragPixelsPerFrame = 24.0f;
constexpr float kDegreesPerPixel = 0.5f;  // what a sideways drag turns the camera by
constexpr float kHeightPerPixel = 0.25f;  // what an upward drag lowers it by
constexpr float kWantedHeight = 41.0f;    // low enough to see well down the faces
constexpr float kTurnWorthIt = 20.0f;     // degrees: smaller turns are not worth a drag
constexpr float kPressSettles = 0.1f;     // real seconds for a press to go down and up
constexpr float kShopEvery = 8.0f;        // real seconds between visits to the upgrades panel
constexpr float kMenuSettles = 1.0f;      // real seconds for the gates to close
constexpr int kPlatformRoom = 3;          // bowmen a platform holds
// Oil is worth it when it will wash over two climbers, or one about to reach the top.
constexpr float kFaceFoot = -50.0f;  // a spider above this is climbing the face

bool IsShown(const NodeHandle& node) {
    Node* n = node.get();
    return n && hk::IsShown(*n);  // drawn and pressable, as a player sees it
}

/// The face turned most towards the camera.
int FaceInView(const Camera& camera) {
    const glm::vec3 look = Normalized(camera.node().forward() * glm::vec3(1, 0, 1));
    int best = 0;
    for (int side = 1; side < 6; ++side) {
        if (glm::dot(SideDirection(side), look) < glm::dot(SideDirection(best), look)) best = side;
    }
    return best;
}

struct Sighting {
    Spider* spider = nullptr;
    float height = 0.0f;
};

/// Live spiders not yet marked, highest (most urgent) first.
std::vector<Sighting> UnmarkedSpiders(const PrincessGameController& controller) {
    std::vector<Sighting> out;
    Node* container = controller.spidersContainer.get();
    if (!container) return out;
    for (int side = 0; side < container->childCount() && side < 6; ++side) {
        Node* sideNode = container->child(side).get();
        if (!sideNode) continue;
        const std::vector<NodeHandle>& marked = controller.targets[static_cast<size_t>(side)];
        for (int i = 0; i < sideNode->childCount(); ++i) {
            NodeHandle h = sideNode->child(i);
            Spider* spider = h->GetComponent<Spider>();
            if (!spider || !spider->isAlive || h->destroyPending()) continue;
            if (std::find(marked.begin(), marked.end(), h) != marked.end()) continue;
            out.push_back({spider, h->position().y});
        }
    }
    std::sort(out.begin(), out.end(),
              [](const Sighting& a, const Sighting& b) { return a.height > b.height; });
    return out;
}

}  // namespace

SiegeAutoplay::SiegeAutoplay(Mode mode, uint64_t seed, Ref<PrincessGameController> controller)
    : mode_(mode), random_(seed), controller_(controller) {}

Camera* SiegeAutoplay::MainCamera() {
    if (!camera_) camera_ = Camera::main(scene());
    return camera_.get();
}

void SiegeAutoplay::Start() {
    // What the bot looks at, found once, shown or not.
    scene().ForEachNode([this](Node& n) {
        if (n.name == "StartButton") startButton_ = n.handle();
        if (n.name == "InstructionsPanel") instructions_ = n.handle();
        if (n.name == "GameOverPanel") gameOver_ = n.handle();
        if (n.name == "PausePanel") pause_ = n.handle();
        if (n.name == "UpgradesPanel") upgrades_ = n.handle();
        if (n.name == "GoldText") goldText_ = n.handle();
        if (n.name == "BoilingOilButton") oilButton_ = n.handle();
    });
}

// ---- Presses ----

bool SiegeAutoplay::InReach(std::string_view name) {
    const std::optional<glm::vec2> at = scene().Get<Overlay>().PressPoint(name);
    if (!at) return false;
    const Screen& screen = ScreenOf(scene());
    return at->x >= 0.0f && at->y >= 0.0f && at->x <= static_cast<float>(screen.width) &&
           at->y <= static_cast<float>(screen.height);
}

bool SiegeAutoplay::Press(std::string_view name) {
    if (!InReach(name)) {
        // Said once until it is pressed again; a press would only land on what covers it.
        if (std::find(outOfReach_.begin(), outOfReach_.end(), name) == outOfReach_.end()) {
            outOfReach_.emplace_back(name);
            LogError(
                "siege bot: \"" + std::string(name) +
                "\" is hidden, off the screen or covered; the bot waits instead of pressing it");
        }
        return false;
    }
    std::erase(outOfReach_, name);
    return scene().Get<Overlay>().PressButtonByName(name);
}

void SiegeAutoplay::Update() {
    Scene& s = scene();
    const float now = s.clock().unscaledTime;
    if (dragging_) {
        ContinueDrag();
        return;
    }
    if (now < waitUntil_) return;
    switch (step_) {
        case Step::PressStart:
            if (IsShown(startButton_) && Press("StartButton")) {
                step_ = Step::DismissInstructions;
                waitUntil_ = now + 1.2f;  // the gates open meanwhile
            }
            break;
        case Step::DismissInstructions:
            if (InReach("StartButton")) {
                step_ = Step::PressStart;  // the press did not take: the menu is still there
            } else if (IsShown(instructions_) && Press("InstructionsPanel")) {
                step_ = mode_ == Mode::Play ? Step::Play : Step::Idle;
                waitUntil_ = now + 0.5f;
            }
            break;
        case Step::Play:
            PlayStep(now);
            break;
        case Step::Idle:
            break;
    }
}

void SiegeAutoplay::PlayStep(float now) {
    if (InReach("StartButton")) {
        // Back at the menu, however it came about: a new game from there, once the gates have
        // settled (a button still moving is missed).
        step_ = Step::PressStart;
        gameOverSince_ = -1.0f;
        waitUntil_ = now + kMenuSettles;
        return;
    }
    if (IsShown(gameOver_)) {
        // A moment to take in the result, then another round.
        if (gameOverSince_ < 0.0f) gameOverSince_ = now;
        if (now - gameOverSince_ >= 2.0f && Press("RestartButton")) {
            gameOverSince_ = -1.0f;
            ++restarts_;
            waitUntil_ = now + 0.5f;
        }
        return;
    }
    if (IsShown(instructions_) || IsShown(pause_)) {
        return;
    }
    if (IsShown(upgrades_)) {
        Shop(now);
        return;
    }
    if (PourOil() || OpenShop(now)) {
        waitUntil_ = now + kPressSettles;
    } else if (TapASpider()) {
        waitUntil_ = now + random_.Range(0.3f, 0.7f);
    } else if (TurnTowardsASpider()) {
        waitUntil_ = now;
    } else {
        waitUntil_ = now + random_.Range(0.3f, 0.6f);
    }
}

// ---- Oil and shopping ----

bool SiegeAutoplay::PourOil() {
    Node* button = oilButton_.get();
    UiButton* oil = button ? button->GetComponent<UiButton>() : nullptr;
    Camera* camera = MainCamera();
    PrincessGameController* controller = controller_.get();
    if (!oil || !oil->interactable || !IsShown(oilButton_) || !camera || !controller) return false;
    const int face = FaceInView(*camera);
    bool climbing = false;
    Node* container = controller->spidersContainer.get();
    Node* side = container ? container->child(face).get() : nullptr;
    for (int i = 0; side && i < side->childCount(); ++i) {
        Node* n = side->child(i).get();
        Spider* spider = n ? n->GetComponent<Spider>() : nullptr;
        if (!spider || !spider->isAlive) continue;
        const float height = n->position().y;
        climbing = climbing || height >= kFaceFoot;
    }
    // A charge kept back is wasted: any climber of the face in view is worth it.
    if (!climbing) return false;
    if (!Press("BoilingOilButton")) return false;
    ++pours_;
    return true;
}

int SiegeAutoplay::NextUpgradePrice() const {
    return damageNext_ ? kDamageUpgradePrice : kFireRateUpgradePrice;
}

int SiegeAutoplay::ReadGold() {
    Node* n = goldText_.get();
    UiText* label = n ? n->GetComponent<UiText>() : nullptr;
    if (!label) return -1;
    int gold = 0;
    const std::string& text = label->text;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), gold);
    return error == std::errc() && end == text.data() + text.size() ? gold : -1;
}

bool SiegeAutoplay::PlatformHasRoom() {
    // The live bowmen standing on each platform, as the player sees them.
    bool room = false;
    scene().ForEachNode([&room](Node& n) {
        if (room || !n.GetComponent<UpgradeZone>()) return;
        int bowmen = 0;
        for (int i = 0; i < n.childCount(); ++i) {
            Node* c = n.child(i).get();
            Bowman* bowman = c ? c->GetComponent<Bowman>() : nullptr;
            if (bowman && bowman->isAlive && !c->destroyPending()) ++bowmen;
        }
        room = bowmen < kPlatformRoom;
    });
    return room;
}

bool SiegeAutoplay::OpenShop(float now) {
    if (now < nextShop_) return false;
    const int gold = ReadGold();
    // Bowmen first while a platform has room: worth saving for.
    const int wanted = PlatformHasRoom() ? kBowmanPrice : NextUpgradePrice();
    if (gold < wanted) return false;
    if (!Press("UpgradesButton")) return false;
    goldBeforePress_ = -1;
    return true;
}

void SiegeAutoplay::Shop(float now) {
    const int gold = ReadGold();
    // A press that changed nothing was refused: time to go.
    const bool refused = goldBeforePress_ >= 0 && gold == goldBeforePress_;
    const char* buy = nullptr;
    if (!refused) {
        if (PlatformHasRoom()) {
            if (gold >= kBowmanPrice) buy = "BuyBowmanButton";
        } else if (gold >= NextUpgradePrice()) {
            buy = damageNext_ ? "BuyDamageButton" : "BuyFireRateButton";
        }
    }
    if (buy && Press(buy)) {
        if (std::string_view(buy) != "BuyBowmanButton") damageNext_ = !damageNext_;
        goldBeforePress_ = gold;
        ++purchases_;
    } else {
        Press("CloseUpgradesButton");
        goldBeforePress_ = -1;
        nextShop_ = now + kShopEvery;
    }
    waitUntil_ = now + kPressSettles;
}

bool SiegeAutoplay::TapASpider() {
    Scene& s = scene();
    Camera* camera = MainCamera();
    PrincessGameController* controller = controller_.get();
    if (!camera || !controller) return false;
    const glm::vec3 look = Normalized(camera->node().forward() * glm::vec3(1, 0, 1));
    Overlay& overlay = s.Get<Overlay>();
    const Screen& screen = ScreenOf(s);
    for (const Sighting& seen : UnmarkedSpiders(*controller)) {
        // Only spiders on the faces turned towards the camera are in plain sight.
        if (glm::dot(SideDirection(seen.spider->side), look) > -0.3f) continue;
        const glm::vec3 v = camera->WorldToViewportPoint(SpiderAimPoint(seen.spider->node()));
        if (v.z <= 0.0f || v.x < 0.05f || v.x > 0.95f || v.y < 0.08f || v.y > 0.85f) continue;
        // A person's tap lands a little off the exact point. The two draws in turn, across then
        // up: as arguments of one call compilers may make them in either order, and the browser's
        // build and the desktop's would then tap in different places.
        const float across = random_.Range(-6.0f, 6.0f);
        const float up = random_.Range(-6.0f, 6.0f);
        const glm::vec2 at(v.x * static_cast<float>(screen.width) + across,
                           v.y * static_cast<float>(screen.height) + up);
        if (overlay.IsPointOverOverlay(at)) continue;
        Input& input = s.Get<Input>();
        const int finger = input.ClaimFinger();
        input.PushTouch(finger, TouchPhase::Began, at);
        input.PushTouch(finger, TouchPhase::Ended, at);  // lifts in the next frame
        input.ReleaseFinger(finger);
        ++taps_;
        return true;
    }
    return false;
}

bool SiegeAutoplay::TurnTowardsASpider() {
    Scene& s = scene();
    Camera* camera = MainCamera();
    PrincessGameController* controller = controller_.get();
    if (!camera || !controller) return false;
    const std::vector<Sighting> spiders = UnmarkedSpiders(*controller);
    if (spiders.empty()) return false;
    // Face the side of the most urgent spider: the camera's bearing round the axis turns by half
    // a degree per dp dragged to the right.
    const glm::vec3 at = camera->node().position();
    const float bearing = glm::degrees(std::atan2(at.x, at.z));
    const glm::vec3 out = SideDirection(spiders.front().spider->side);
    const float wanted = glm::degrees(std::atan2(out.x, out.z));
    const float turn = DeltaAngle(bearing, wanted);
    const float lower = at.y - kWantedHeight;  // dragging up lowers the camera
    if (std::abs(turn) < kTurnWorthIt && std::abs(lower) < 1.0f) return false;

    const Screen& screen = ScreenOf(s);
    finger_ = glm::vec2(0.5f * static_cast<float>(screen.width),
                        0.45f * static_cast<float>(screen.height));
    // The controller counts the drag in dp, times the player's turn speed: in pixels it is
    // that much longer.
    const float scale = DpPerPixel(screen) * s.Get<common::Settings>().values().cameraTurnSpeed;
    dragLeft_ = glm::vec2(turn / kDegreesPerPixel, lower / kHeightPerPixel) / scale;
    Input& input = s.Get<Input>();
    fingerId_ = input.ClaimFinger();
    input.PushTouch(fingerId_, TouchPhase::Began, finger_);
    dragging_ = true;
    ++drags_;
    return true;
}

void SiegeAutoplay::ContinueDrag() {
    Input& input = scene().Get<Input>();
    const float length = glm::length(dragLeft_);
    if (length < 0.5f) {
        input.PushTouch(fingerId_, TouchPhase::Ended, finger_);
        input.ReleaseFinger(fingerId_);
        fingerId_ = -1;
        dragging_ = false;
        return;
    }
    const glm::vec2 step = dragLeft_ * std::min(1.0f, kDragPixelsPerFrame / length);
    finger_ += step;
    dragLeft_ -= step;
    input.PushTouch(fingerId_, TouchPhase::Moved, finger_);
}

void SiegeAutoplay::Describe(Fields& f) {
    f("mode", mode_);
    f("controller", controller_);
    f("step", step_);
    f("waitUntil", waitUntil_);
    f("gameOverSince", gameOverSince_);
    f("dragging", dragging_);
    f("finger", finger_);
    f("fingerId", fingerId_);
    f("dragLeft", dragLeft_);
    f("taps", taps_);
    f("drags", drags_);
    f("restarts", restarts_);
    f("nextShop", nextShop_);
    f("goldBeforePress", goldBeforePress_);
    f("damageNext", damageNext_);
    f("pours", pours_);
    f("purchases", purchases_);
}

bool InstallSiegeAutoplay(Scene& scene, std::string_view mode, PrincessGameController& controller) {
    SiegeAutoplay::Mode m;
    if (mode == "idle") {
        m = SiegeAutoplay::Mode::Idle;
    } else if (mode == "play") {
        m = SiegeAutoplay::Mode::Play;
    } else {
        LogError("siege: no autoplay mode \"" + std::string(mode) + "\" (modes: idle, play)");
        return false;
    }
    NodeHandle node = scene.CreateNode("Autoplay");
    node->AddComponent<SiegeAutoplay>(m, static_cast<uint64_t>(scene.random().NextU32()),
                                      Ref<PrincessGameController>(&controller));
    return true;
}

}  // namespace hk::siege
