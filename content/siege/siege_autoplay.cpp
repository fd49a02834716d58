/*
 * Plays the siege without a person, by pressing overlay buttons by name and pushing touches into
 * the scene's input. Update walks a small step machine, from the start button through the
 * instructions to either playing or idling. While playing, it taps the highest unmarked spider in
 * plain sight, and when there is none to tap it drags the camera towards the most urgent one. A
 * drag lasts many frames and holds back every other action until its finger lifts.
 */
#include "content/siege/siege_autoplay.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/camera.h"
#include "platform/fields.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/math.h"
#include "platform/overlay.h"
#include "platform/scene.h"
#include "siege/match/princess_game_controller.h"
#include "siege/spiders/spider.h"

namespace hk {

namespace {

// Taps and drags share this one finger, so a drag must have ended before a tap begins; Update
// ensures it by serving a running drag first.
constexpr int kFinger = 0;
constexpr float kDragPixelsPerFrame = 24.0f;
constexpr float kDegreesPerPixel = 0.5f;  // what a sideways drag turns the camera by
constexpr float kHeightPerPixel = 0.25f;  // what an upward drag lowers it by
constexpr float kWantedHeight = 41.0f;    // low enough to see well down the faces
constexpr float kTurnWorthIt = 20.0f;     // degrees: smaller turns are not worth a drag

bool IsShown(const NodeHandle& node) {
    Node* n = node.get();
    return n && n->activeInHierarchy();
}

/// The point of a spider a player aims a tap at: its back (child 1, 0, 0), else its centre.
glm::vec3 AimPoint(const Node& spider) {
    if (Node* a = spider.child(1).get()) {
        if (Node* b = a->child(0).get()) {
            if (Node* c = b->child(0).get()) return c->position();
        }
    }
    return spider.position();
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
    // A side is known by child order: child 2 of the container is checked against targets[2], and
    // children past the sixth are ignored.
    for (int side = 0; side < container->childCount() && side < 6; ++side) {
        Node* sideNode = container->child(side).get();
        if (!sideNode) continue;
        const std::vector<NodeHandle>& marked = controller.targets[static_cast<size_t>(side)];
        for (int i = 0; i < sideNode->childCount(); ++i) {
            NodeHandle h = sideNode->child(i);
            Spider* spider = h->GetComponent<Spider>();
            // A spider that is dead or about to be destroyed can still hang under its side, so
            // being listed there is not enough.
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
    // Looked up on first use and again whenever the reference is empty; callers still check the
    // result for null.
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
    });
}

void SiegeAutoplay::Update() {
    Scene& s = scene();
    // Unscaled time, because the game clock is stopped while the menu's gates move and a wait on
    // it would not run out.
    const float now = s.clock().unscaledTime;
    if (dragging_) {
        ContinueDrag();
        return;
    }
    if (now < waitUntil_) return;
    Overlay& overlay = s.Get<Overlay>();
    switch (step_) {
        case Step::PressStart:
            // The step advances only if the press succeeds, so a button that is not ready is tried
            // again next frame.
            if (IsShown(startButton_) && overlay.PressButtonByName("StartButton")) {
                step_ = Step::DismissInstructions;
                waitUntil_ = now + 1.2f;  // the gates open meanwhile
            }
            break;
        case Step::DismissInstructions:
            if (IsShown(instructions_) && overlay.PressButtonByName("InstructionsPanel")) {
                // Both modes get past the menu and the instructions; from here an idle bot does
                // nothing more.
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
    Scene& s = scene();
    if (IsShown(gameOver_)) {
        // A moment to take in the result, then another round.
        if (gameOverSince_ < 0.0f) gameOverSince_ = now;
        // A failed press leaves gameOverSince_ as it is, so the button is tried again each frame
        // once the two seconds are over.
        if (now - gameOverSince_ >= 2.0f && s.Get<Overlay>().PressButtonByName("RestartButton")) {
            // Below zero means no result is being timed; left at the old time, the next game over
            // would be restarted without its pause.
            gameOverSince_ = -1.0f;
            ++restarts_;
            waitUntil_ = now + 0.5f;
        }
        return;
    }
    // The bot does not close these panels itself. It sets no wait either, so it looks again next
    // frame.
    if (IsShown(instructions_) || IsShown(pause_) || IsShown(upgrades_)) {
        return;
    }
    if (TapASpider()) {
        waitUntil_ = now + random_.Range(0.3f, 0.7f);
    } else if (TurnTowardsASpider()) {
        // No wait is needed: the drag keeps Update busy until the finger lifts, and a tap may
        // follow at once.
        waitUntil_ = now;
    } else {
        waitUntil_ = now + random_.Range(0.3f, 0.6f);
    }
}

bool SiegeAutoplay::TapASpider() {
    Scene& s = scene();
    Camera* camera = MainCamera();
    PrincessGameController* controller = controller_.get();
    if (!camera || !controller) return false;
    // Flattened, so the camera's tilt plays no part in which faces count as visible. A face seen
    // head on points against the view and gives a dot product of -1; the limit of -0.3 lets
    // through faces up to about 73 degrees away from that.
    const glm::vec3 look = Normalized(camera->node().forward() * glm::vec3(1, 0, 1));
    Overlay& overlay = s.Get<Overlay>();
    const Screen& screen = ScreenOf(s);
    for (const Sighting& seen : UnmarkedSpiders(*controller)) {
        // Only spiders on the faces turned towards the camera are in plain sight.
        if (glm::dot(SideDirection(seen.spider->side), look) > -0.3f) continue;
        const glm::vec3 v = camera->WorldToViewportPoint(AimPoint(seen.spider->node()));
        // A depth of zero or less lies behind the camera. The margins leave out spiders near the
        // edges of the view.
        if (v.z <= 0.0f || v.x < 0.05f || v.x > 0.95f || v.y < 0.08f || v.y > 0.85f) continue;
        // A person's tap lands a little off the exact point.
        const glm::vec2 at(v.x * static_cast<float>(screen.width) + random_.Range(-6.0f, 6.0f),
                           v.y * static_cast<float>(screen.height) + random_.Range(-6.0f, 6.0f));
        // A touch there would land on the overlay and not on the spider, so the next highest is
        // tried. The random offsets are already drawn by now, so each candidate rejected here
        // still moves the random sequence on.
        if (overlay.IsPointOverOverlay(at)) continue;
        Input& input = s.Get<Input>();
        input.PushTouch(kFinger, TouchPhase::Began, at);
        input.PushTouch(kFinger, TouchPhase::Ended, at);  // lifts in the next frame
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
    // a degree per pixel dragged to the right.
    const glm::vec3 at = camera->node().position();
    // The bearing is measured from +z towards +x, taking the tower's axis to stand at x = z = 0.
    const float bearing = glm::degrees(std::atan2(at.x, at.z));
    const glm::vec3 out = SideDirection(spiders.front().spider->side);
    const float wanted = glm::degrees(std::atan2(out.x, out.z));
    const float turn = DeltaAngle(bearing, wanted);
    const float lower = at.y - kWantedHeight;  // dragging up lowers the camera
    // Both must be small to skip the drag: facing the right side but standing at height 43 still
    // starts one, as that is 2 above the wanted height.
    if (std::abs(turn) < kTurnWorthIt && std::abs(lower) < 1.0f) return false;

    const Screen& screen = ScreenOf(s);
    finger_ = glm::vec2(0.5f * static_cast<float>(screen.width),
                        0.45f * static_cast<float>(screen.height));
    // The whole way is fixed here and not aimed again while dragging. A turn of 60 degrees at 0.5
    // per pixel is 120 pixels to the right; a camera at height 51 is 10 too high, which at 0.25
    // per pixel is 40 pixels up.
    dragLeft_ = glm::vec2(turn / kDegreesPerPixel, lower / kHeightPerPixel);
    s.Get<Input>().PushTouch(kFinger, TouchPhase::Began, finger_);
    dragging_ = true;
    ++drags_;
    return true;
}

void SiegeAutoplay::ContinueDrag() {
    Input& input = scene().Get<Input>();
    const float length = glm::length(dragLeft_);
    // The lift gets a frame of its own after the last move. The half pixel of slack absorbs
    // rounding left over from the subtractions.
    if (length < 0.5f) {
        input.PushTouch(kFinger, TouchPhase::Ended, finger_);
        dragging_ = false;
        return;
    }
    // Capped at the whole remainder so the last step does not overshoot: 60 pixels go as 24, 24
    // and 12.
    const glm::vec2 step = dragLeft_ * std::min(1.0f, kDragPixelsPerFrame / length);
    finger_ += step;
    dragLeft_ -= step;
    input.PushTouch(kFinger, TouchPhase::Moved, finger_);
}

void SiegeAutoplay::Describe(Fields& f) {
    f("mode", mode_);
    f("controller", controller_);
    f("step", step_);
    f("waitUntil", waitUntil_);
    f("gameOverSince", gameOverSince_);
    f("dragging", dragging_);
    f("finger", finger_);
    f("dragLeft", dragLeft_);
    f("taps", taps_);
    f("drags", drags_);
    f("restarts", restarts_);
}

bool InstallSiegeAutoplay(Scene& scene, std::string_view mode, PrincessGameController& controller) {
    SiegeAutoplay::Mode m;
    if (mode == "idle") {
        m = SiegeAutoplay::Mode::Idle;
    } else if (mode == "play") {
        m = SiegeAutoplay::Mode::Play;
    } else {
        // An unknown name leaves the scene untouched, since the node is created only after the
        // mode is settled.
        LogError("siege: no autoplay mode \"" + std::string(mode) + "\" (modes: idle, play)");
        return false;
    }
    NodeHandle node = scene.CreateNode("Autoplay");
    // The seed takes one number from the scene's own random stream, so later draws there differ
    // from those of a scene without the bot.
    node->AddComponent<SiegeAutoplay>(m, static_cast<uint64_t>(scene.random().NextU32()),
                                      Ref<PrincessGameController>(&controller));
    return true;
}

}  // namespace hk
