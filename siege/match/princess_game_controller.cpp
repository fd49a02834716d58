#include "siege/match/princess_game_controller.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "ads/ad_controller.h"
#include "common/settings/settings.h"
#include "platform/audio/audio.h"
#include "platform/core/fields.h"
#include "platform/core/layers.h"
#include "platform/core/log.h"
#include "platform/core/math.h"
#include "platform/core/random.h"
#include "platform/core/scene.h"
#include "platform/core/text_format.h"
#include "platform/physics/particle_emitter.h"
#include "platform/physics/physics.h"
#include "platform/services/preferences.h"
#include "platform/ui/animator.h"
#include "platform/ui/camera.h"
#include "platform/ui/input.h"
#include "platform/ui/overlay.h"
#include "siege/defenders/upgrade_zone.h"
#include "siege/match/platform_taps.h"
#include "siege/match/princess_tower.h"
#include "siege/match/tower_side.h"
#include "siege/spiders/spider.h"
#include "siege/spiders/spiders_manager.h"

namespace hk::siege {

namespace {

// ---- Rules' constants ----

constexpr float kStoppedTimeScale = 0.0001f;  // never 0: timers keep crawling behind panels
// Seconds of game time from a pour to a full charge. The oil button's own fill also divides by 10,
// so the two have to change together.
constexpr float kFullOilCharge = 10.0f;

// The oil is poured on the spiders' climbing line a little below the platforms; its button floats
// at the top of the face, 25 degrees past its middle towards the next side.
constexpr float kOilDistance = 8.0f;
// Just under 24.5, the height at which the route in CreateSpider leaves the face; kOilDistance
// equals that route's 8 out from the axis.
constexpr float kOilHeight = 23.7f;
constexpr float kOilButtonHeight = 25.0f;
constexpr float kOilButtonTurn = 25.0f;
constexpr float kFearDecay = 0.01f;  // per second: a bowman's 0.2 is gone after 20 s
// The tense and frantic volumes add up to this at every point of the cross-fade.
constexpr float kMusicVolume = 0.5f;
constexpr float kGameOverCameraSeconds = 2.0f;
constexpr char kBestTimeKey[] = "BestTime";

// Where the spiders start: on the ground, 40 out from the axis.
constexpr float kSpawnDistance = 40.0f;
constexpr float kGroundHeight = -60.0f;

// Camera: it orbits the axis 18 to 25 out, 33 to 47 up.
constexpr float kFarDistance = kCameraFarthest;
constexpr float kMinZoom = kCameraNearest - kCameraFarthest;
constexpr float kBaseHeight = 40.0f;
constexpr float kMinHeight = kCameraLowest;
constexpr float kMaxHeight = kCameraHighest;
constexpr float kMaxHeightOffset = kMaxHeight - kBaseHeight;
constexpr float kTopHeight = 45.0f;
// Gestures are measured in dp (DpPerPixel): a pixel at 160 dpi, the same length on every glass.
constexpr float kDragThreshold = 5.0f;    // dp on either axis before a press is a drag
constexpr float kDegreesPerPixel = 0.5f;  // 720 dp turn the camera once round the tower
constexpr float kHeightPerPixel = 0.25f;
constexpr float kPinchPixelsPerUnit = 50.0f;
constexpr float kKeyZoomPerSecond = 5.0f;
constexpr float kWheelZoomPerNotch = 1.0f;  // a notch away from the player zooms in, as plus
constexpr float kTapRayLength = 150.0f;
constexpr float kFingertipMillimetres = 7.0f;  // a tap this close to a spider on screen marks it

// Turns the stored offset into a world height: 7 gives 47, 5 gives 45, and anything beyond the
// range stops at 33 or 47.
float CameraHeight(float heightOffset) {
    return Clamp(heightOffset + kBaseHeight, kMinHeight, kMaxHeight);
}

void PlayLayer(const Ref<AudioSource>& layer) {
    if (AudioSource* s = layer.get()) s->Play();
}

void StopLayer(const Ref<AudioSource>& layer) {
    if (AudioSource* s = layer.get()) s->Stop();
}

void SetLayerVolume(const Ref<AudioSource>& layer, float volume) {
    if (AudioSource* s = layer.get()) s->SetVolume(volume);
}

// A missing child gives an empty reference, which the three helpers above pass over, so a scene
// without one of the layers simply plays without it.
Ref<AudioSource> MusicLayer(const Node& controllerNode, std::string_view childName) {
    Node* child = controllerNode.FindChild(childName).get();
    return child ? Ref<AudioSource>(child->GetComponent<AudioSource>()) : Ref<AudioSource>();
}

/// a + b, stopping at an int's ends instead of wrapping round.
int SaturatingSum(int a, int b) {
    return static_cast<int>(std::clamp<int64_t>(int64_t{a} + b, std::numeric_limits<int>::min(),
                                                std::numeric_limits<int>::max()));
}
}  // namespace

// ---- Match flow ----

PrincessGameController::PrincessGameController() {
    // The overlay's buttons call these by name.
    Bind("StartGame", [this] { StartGame(); });
    Bind("Restart", [this] { Restart(); });
    Bind("BackToMenu", [this] { BackToMenu(); });
    Bind("Quit", [this] { Quit(); });
    Bind("PauseGame", [this] { PauseGame(); });
    Bind("UnpauseGame", [this] { UnpauseGame(); });
    Bind("SpawnBoilingOil", [this] { SpawnBoilingOil(); });
    Bind("AddBowman", [this] { AddBowman(); });
    Bind("UpgradeBowmenFireRate", [this] { UpgradeBowmenFireRate(); });
    Bind("UpgradeBowmenDamage", [this] { UpgradeBowmenDamage(); });
}

void PrincessGameController::Start() {
    Node& self = node();
    tenseAudioSource = MusicLayer(self, "TenseMusic");
    franticAudioSource = MusicLayer(self, "FranticMusic");
    calmAudioSource = MusicLayer(self, "CalmMusic");
    PlayLayer(calmAudioSource);

    tenseToFrantic = 0.0f;
    spiderManager = self.GetComponent<SpidersManager>();
    warningIsDisplayed = false;

    targets = {};
    selectedUpgradeZoneSide = -1;
    zoom = 0.0f;
    dragging = false;
    cam = Camera::main(scene());
    gold = 0;
    fear = 0.0f;

    spidersPerSide = {};
    for (std::vector<NodeHandle>& list : targets) list.clear();

    timeBetweenSpiders = spawning.firstInterval;
    timeSinceLastSpider = spawning.firstInterval;
    timeSinceBoilingOil = kFullOilCharge;
    uiController->UpdateBoilingOilButton(kFullOilCharge);

    PauseGame();

    currentGameState = GameState::Playing;
    camHeightOffset = kMaxHeightOffset;
    time = 0.0f;

    adController = self.GetComponent<ads::AdController>();
}

void PrincessGameController::Update() {
    const float dt = DeltaTime();

    time += dt;
    uiController->UpdateTimeAmount(time);

    timeBetweenSpiders = Clamp(timeBetweenSpiders - spawning.intervalDecay * dt,
                               spawning.minInterval, spawning.firstInterval);

    timeSinceBoilingOil = Clamp(timeSinceBoilingOil + dt, 0.0f, kFullOilCharge);

    fear = Clamp(fear - kFearDecay * dt, 0.0f, 1.0f);
    uiController->UpdateFearSlider(fear);

    if (warningIsDisplayed && tenseToFrantic < 1.0f) {
        tenseToFrantic = Clamp(tenseToFrantic + dt, 0.0f, 1.0f);
        SetLayerVolume(tenseAudioSource, (1.0f - tenseToFrantic) * kMusicVolume);
        SetLayerVolume(franticAudioSource, tenseToFrantic * kMusicVolume);
    }

    if (timeSinceBoilingOil <= kFullOilCharge) {
        uiController->UpdateBoilingOilButton(timeSinceBoilingOil);
    }

    SpawnSpiders(dt);
    HandleInput(dt);
    UpdateUpgradeButtons();

    uiController->UpdateTargetsPositionsOnScreen();
    PlaceBoilingOilButton();
}

void PrincessGameController::StartGame() {
    Restart();
    uiController->HideGameMenu();
    uiController->ShowInstructions();
    if (ads::AdController* banner = adController.get()) banner->ShowBanner();
}

void PrincessGameController::Restart() {
    UnpauseGame();

    tenseToFrantic = 0.0f;
    warningIsDisplayed = false;

    // The two match layers run together so that the cross-fade only moves volumes.
    PlayLayer(tenseAudioSource);
    PlayLayer(franticAudioSource);
    SetLayerVolume(tenseAudioSource, (1.0f - tenseToFrantic) * kMusicVolume);
    SetLayerVolume(franticAudioSource, tenseToFrantic * kMusicVolume);
    StopLayer(calmAudioSource);

    for (int side = 0; side < 6; ++side) {
        spidersPerSide[side] = 0;
        if (Node* container = spidersContainer->child(side).get()) {
            for (int i = container->childCount() - 1; i >= 0; --i) {
                scene().Destroy(container->child(i));
            }
        }
        targets[side].clear();
        if (Node* zone = towerScript->GetUpgradeZone(side).get()) {
            if (UpgradeZone* z = zone->GetComponent<UpgradeZone>()) z->Reset();
        }
    }

    towerScript->Reset();
    spiderManager->Reset();

    selectedUpgradeZoneSide = -1;
    gold = 0;
    tally = MatchTally{};
    fear = 0.0f;
    timeBetweenSpiders = spawning.firstInterval;
    timeSinceLastSpider = spawning.firstInterval;
    timeSinceBoilingOil = kFullOilCharge;

    uiController->Reset();
    uiController->UpdateGoldAmount(gold);

    currentGameState = GameState::Playing;
    camHeightOffset = kMaxHeightOffset;
    zoom = 0.0f;
    PlaceCamera(zoom);

    time = 0.0f;

    if (Node* oil = boilingOil.get()) {
        if (ParticleEmitter* emitter = oil->GetComponent<ParticleEmitter>()) emitter->Clear();
        scene().Destroy(boilingOil);
    }
}

void PrincessGameController::BackToMenu() {
    PauseGame();
    uiController->ShowGameMenu();
    StopLayer(tenseAudioSource);
    StopLayer(franticAudioSource);
    PlayLayer(calmAudioSource);
    if (ads::AdController* banner = adController.get()) banner->HideBanner();
}

// Only raises a request on the clock object and hands screen sleep back to the system; nothing is
// torn down here.
void PrincessGameController::Quit() {
    Clock& clock = scene().clock();
    clock.screenSleep = ScreenSleep::FollowSystem;
    clock.quitRequested = true;
}

// Pauses are not counted: however many calls come in, a single UnpauseGame sets the clock running
// again.
void PrincessGameController::PauseGame() {
    Clock& clock = scene().clock();
    clock.timeScale = kStoppedTimeScale;
    paused = true;
    clock.screenSleep = ScreenSleep::FollowSystem;
}

// Also keeps the screen awake, since a player may watch for a while without touching it.
void PrincessGameController::UnpauseGame() {
    Clock& clock = scene().clock();
    clock.timeScale = 1.0f;
    paused = false;
    clock.screenSleep = ScreenSleep::KeepAwake;
}

// ---- Economy, fear, warning ----

void PrincessGameController::SpiderDied(int earnedGold) {
    // Unlimited as far as an int goes: the sum stops at its ends instead of wrapping round.
    gold = SaturatingSum(gold, earnedGold);
    tally.goldEarned = SaturatingSum(tally.goldEarned, earnedGold);
    uiController->UpdateGoldAmount(gold);
}

void PrincessGameController::AddFear(float fearToAdd) {
    fear = Clamp(fear + fearToAdd, 0.0f, 1.0f);
    uiController->UpdateFearSlider(fear);
}

// Latched: only the first call after a reset shows the frame, and setting the flag is also what
// starts the music cross-fade in Update. Restart clears it.
void PrincessGameController::DisplayWarning() {
    if (warningIsDisplayed) return;
    warningIsDisplayed = true;
    uiController->ShowWarning();
}

void PrincessGameController::PrincessPanics() {
    towerScript->PrincessPanics();
}

// ---- Purchases and boiling oil ----

int SideFacingYaw(float yawDegrees) {
    // Yaw 0 looks along +z at side 4; each 60 degrees turned clockwise brings the next lower side.
    const float turned = std::fmod(std::fmod(yawDegrees + 90.0f, 360.0f) + 360.0f, 360.0f);
    // The two fmod calls bring any yaw, negative ones included, into 0 to 360. Yaw 0 becomes 90,
    // sector 1, side 4; yaw -100 becomes -10, then 350, sector 5, side 0.
    const int sector = std::clamp(static_cast<int>(std::floor(turned / 60.0f)), 0, 5);
    return 5 - sector;
}

int PrincessGameController::SideFacingCamera() const {
    return SideFacingYaw(Yaw(cam->node().rotation()));
}

void PrincessGameController::Purchase(int price, void (*upgrade)(UpgradeZone&)) {
    if (gold < price) return;
    for (int side = 0; side < 6; ++side) {
        Node* zone = towerScript->GetUpgradeZone(side).get();
        if (UpgradeZone* z = zone ? zone->GetComponent<UpgradeZone>() : nullptr) upgrade(*z);
    }
    // Paid once, however many sides took it.
    gold -= price;
    tally.goldSpent = SaturatingSum(tally.goldSpent, price);
    uiController->UpdateGoldAmount(gold);
}

// A zone with two bowmen still takes a third, so three is the limit per platform. AddBowman
// repeats the same test for each zone, and the two have to agree.
bool PrincessGameController::AnyZoneHasRoomForABowman() const {
    for (int side = 0; side < 6; ++side) {
        Node* zone = towerScript->GetUpgradeZone(side).get();
        const UpgradeZone* z = zone ? zone->GetComponent<UpgradeZone>() : nullptr;
        if (z && z->numberOfBowmen <= 2) return true;
    }
    return false;
}

void PrincessGameController::AddBowman() {
    // With every platform full the purchase would buy nothing: it is refused, the gold kept.
    if (!AnyZoneHasRoomForABowman()) return;
    Purchase(prices.bowman, [](UpgradeZone& zone) {
        if (zone.numberOfBowmen <= 2) zone.AddBowman();
    });
}

void PrincessGameController::UpgradeBowmenFireRate() {
    Purchase(prices.fireRateUpgrade, [](UpgradeZone& zone) { zone.UpgradeBowmenFireRate(); });
}

void PrincessGameController::UpgradeBowmenDamage() {
    Purchase(prices.damageUpgrade, [](UpgradeZone& zone) { zone.UpgradeBowmenDamage(); });
}

void PrincessGameController::SpawnBoilingOil() {
    // Free of gold: only the button, usable again once the charge is full, limits pouring.
    const glm::vec3 d = SideDirection(SideFacingCamera());
    if (boilingOilTemplate) {
        boilingOil =
            scene().Instantiate(boilingOilTemplate, kOilDistance * d + kOilHeight * kWorldUp,
                                LookRotation(d, kWorldUp), nodeHandle());
    }
    timeSinceBoilingOil = 0.0f;
    tally.oilPoured += 1;
    uiController->UpdateBoilingOilButton(0.0f);
}

void PrincessGameController::PlaceBoilingOilButton() {
    // The middle of a face lies at 60 * side + 30 degrees. Side 4 gives 270, and the button goes
    // to 295, five degrees short of the edge at 300; a turn of 30 or more would leave the face.
    const float beside = 60.0f * static_cast<float>(SideFacingCamera()) + 30.0f + kOilButtonTurn;
    const glm::vec3 point =
        kOilDistance * HorizontalDirection(beside) + kOilButtonHeight * kWorldUp;
    uiController->MoveBoilingOilButton(cam->WorldToScreenPoint(point));
}

// ---- End sequence ----

Routine PrincessGameController::DelayedGameOver(int side, float delay) {
    // Started but not awaited, so the two-second camera move and the caller's delay run side by
    // side.
    StartRoutine(MoveCameraToTop(kGameOverCameraSeconds));
    co_await WaitSeconds{delay};
    GameOver(side);
}

void PrincessGameController::GameOver(int side) {
    tally.fellOnSide = side;  // the game-over panel says where she fell
    PlayLayer(gameOverAudioSource);
    towerScript->HidePrincess();
    // The stored best is never lowered, and an equal time leaves it as it is; the store compares
    // again with what another game on the same device may have stored meanwhile. It is stored
    // before the panel comes up, which shows the result as stored.
    if (Preferences* prefs = scene().preferences()) prefs->StoreLarger(kBestTimeKey, time);
    uiController->ShowGameOver();
    StopLayer(tenseAudioSource);
    StopLayer(franticAudioSource);
    PlayLayer(gameOverSound);

    currentGameState = GameState::Over;
}

// ---- Spawner ----

void PrincessGameController::RemoveSpiderFromTargets(NodeHandle spider, int side) {
    // The side is used as an index into the six lists, so anything outside 0 to 5 is turned away
    // first.
    if (side < 0 || side >= 6) return;
    std::vector<NodeHandle>& list = targets[side];
    auto it = std::find(list.begin(), list.end(), spider);
    // Erasing from the vector keeps the others in marking order, the order in which the crosshairs
    // are laid out.
    if (it != list.end()) list.erase(it);
}

void PrincessGameController::SpawnSpiders(float dt) {
    Random& random = scene().random();
    timeSinceLastSpider += dt;
    while (timeSinceLastSpider >= timeBetweenSpiders) {
        const int side = random.Range(0, 6);
        const float offset = random.Range(-spawning.normalSpread, spawning.normalSpread);
        int total = 0;
        for (int count : spidersPerSide) total += count;

        if (total % spawning.burstEvery == 0) {
            // The burst leaves the timer alone, so the next tick comes in this same frame.
            for (int i = 0; i < spawning.burstSize; ++i) {
                const int burstSide = random.Range(0, 6);
                ++spidersPerSide[burstSide];
                const float burstOffset = random.Range(-spawning.fastSpread, spawning.fastSpread);
                CreateSpider(fastSpiderTemplate, spawning.fastWalkingSpeed, burstSide, burstOffset);
            }
            continue;
        }

        const int n = ++spidersPerSide[side];
        if (n % spawning.bossEvery == 0) {
            CreateSpider(bossSpiderTemplate, spawning.bossWalkingSpeed, side, 0.0f);
        } else if (n % spawning.bigEvery == 0) {
            CreateSpider(bigSpiderTemplate, spawning.bigWalkingSpeed, side,
                         random.Range(-spawning.bigSpread, spawning.bigSpread));
        } else {
            CreateSpider(spiderTemplate, spawning.normalWalkingSpeed, side, offset);
        }
        timeSinceLastSpider -= timeBetweenSpiders;
    }
}

// Places a copy under its side's container, which Restart and SpiderNearOnScreen walk, then gives
// it its route and registers it with the spiders manager. The offset moves it sideways along the
// face.
void PrincessGameController::CreateSpider(const TemplateRef& kind, float walkingSpeed, int side,
                                          float offset) {
    const glm::vec3 d = SideDirection(side);
    const glm::vec3 l = SideLateral(side);
    const glm::vec3 up = kWorldUp;
    // Head up, back turned outwards.
    NodeHandle copy =
        scene().Instantiate(kind, kSpawnDistance * d + kGroundHeight * up + offset * l,
                            LookRotation(up, d), spidersContainer->child(side));
    if (Animator* animator = copy->GetComponent<Animator>()) {
        animator->SetFloat("walkingSpeed", walkingSpeed);
    }
    Spider* spider = copy->GetComponent<Spider>();
    // Without a Spider component the copy gets no route and the manager is not told of it.
    if (!spider) return;
    spider->gameController = this;
    spider->side = side;
    spider->toOutsideAndUp = Normalized(d + up);
    // Visited from first to last. The offset applies to the first three points only, so a spider
    // spawned 2 to the side climbs 2 to the side up to height 24.5, then joins the middle line to
    // cross the parapet.
    spider->waypoints = {
        30.0f * d - 60.0f * up + offset * l,  // on the ground, 30 out
        8.0f * d - 50.0f * up + offset * l,   // at the foot of the face
        8.0f * d + 24.5f * up + offset * l,   // up the face
        6.0f * d + 24.5f * up,                // over the parapet, back on the middle line
        5.76f * d + 28.18f * up,              // onto the tower top
        27.5f * up,                           // the centre; follows the princess from now on
    };
    spiderManager->spiders.push_back(spider);
}

// ---- Camera and touch control ----

void PrincessGameController::HandleInput(float dt) {
    Input& input = scene().Get<Input>();
    // A finger pressing a button is the button's: a thumb turning the camera keeps turning it
    // while another finger taps Pause.
    const std::vector<Touch> touches = scene().Get<Overlay>().TouchesOffOverlay();
    const int touchCount = static_cast<int>(touches.size());

    // Positions stay in pixels; their differences count in dp, so a drag of one length turns
    // the camera alike on every screen (times the player's turn speed).
    const float dp = DpPerPixel(input.screen());
    const Overlay& overlay = scene().Get<Overlay>();
    if (touchCount < 2) {
        if (input.GetMouseButtonDown(0)) {
            startDragPosition = input.mousePosition();
            if (PlatformTaps* taps = node().GetComponent<PlatformTaps>()) {
                taps->pending = PlatformTaps::kNoTap;
            }
            if (!overlay.IsPointerOverOverlay()) PressOnThePlayArea(startDragPosition);
            if (input.GetMouseButtonUp(0)) EndTap();  // down and up in one frame: a quick tap
        } else if (input.GetMouseButton(0)) {
            endDragPosition = input.mousePosition();
            if (overlay.IsPointerDraggingSlider()) {
                // A setting's slider follows the finger; the camera stays where it is.
            } else if (dragging) {
                const float turnSpeed = scene().Get<common::Settings>().values().cameraTurnSpeed;
                TurnCamera((endDragPosition - startDragPosition) * (dp * turnSpeed));
                startDragPosition = endDragPosition;
            } else if (std::abs(endDragPosition.x - startDragPosition.x) * dp >= kDragThreshold ||
                       std::abs(endDragPosition.y - startDragPosition.y) * dp >= kDragThreshold) {
                // The first step, next frame, is measured from where the press began.
                dragging = true;
                // A drag selects nothing.
                if (PlatformTaps* taps = node().GetComponent<PlatformTaps>()) {
                    taps->pending = PlatformTaps::kNoTap;
                }
            }
        } else if (input.GetMouseButtonUp(0) && dragging) {
            dragging = false;
            startDragPosition = glm::vec2(0.0f);
            endDragPosition = glm::vec2(0.0f);
        } else if (input.GetMouseButtonUp(0)) {
            EndTap();
        }
    } else if (touchCount == 2) {
        const Touch a = touches[0];
        const Touch b = touches[1];
        if (a.phase == TouchPhase::Began || b.phase == TouchPhase::Began) {
            startTouchesDistance = glm::distance(a.position, b.position);
            usedTouchesDistance = 0.0f;
        }
        if (a.phase == TouchPhase::Moved || b.phase == TouchPhase::Moved) {
            const float distance = glm::distance(a.position, b.position);
            const float change = (startTouchesDistance - distance) - usedTouchesDistance;
            usedTouchesDistance = startTouchesDistance - distance;
            zoom = Clamp(zoom + change * dp / kPinchPixelsPerUnit, kMinZoom, 0.0f);
            PlaceCamera(zoom);
        }
    }

    if (input.GetKey(Key::KeypadPlus)) {
        zoom = Clamp(zoom - kKeyZoomPerSecond * dt, kMinZoom, 0.0f);
        DevLog("Zoom : " + ShortestFloat(zoom));
        PlaceCamera(zoom);
    }
    if (input.GetKey(Key::KeypadMinus)) {
        zoom = Clamp(zoom + kKeyZoomPerSecond * dt, kMinZoom, 0.0f);
        DevLog("Zoom : " + ShortestFloat(zoom));
        PlaceCamera(zoom);
    }
    // The wheel does what the keys do, a step per notch; like a pinch it is measured in the
    // player's movement, not in game time, so it also works behind the menu.
    if (const float notches = input.mouseScrollDelta().y; notches != 0.0f) {
        zoom = Clamp(zoom - kWheelZoomPerNotch * notches, kMinZoom, 0.0f);
        DevLog("Zoom : " + ShortestFloat(zoom));
        PlaceCamera(zoom);
    }
}

void PrincessGameController::PressOnThePlayArea(glm::vec2 screenPoint) {
    // Spiders first: a tap that marks a spider on a platform does not select its side.
    if (MarkSpiderAt(screenPoint)) return;
    if (PlatformTaps* taps = node().GetComponent<PlatformTaps>()) {
        taps->pending = taps->SideAt(*cam, screenPoint);
    }
}

void PrincessGameController::EndTap() {
    PlatformTaps* taps = node().GetComponent<PlatformTaps>();
    if (!taps || taps->pending == PlatformTaps::kNoTap) return;
    const int side = taps->pending;
    taps->pending = PlatformTaps::kNoTap;
    // A second tap on the selected side's platform closes its buttons, as one elsewhere does.
    SelectUpgradeZoneSide(side == selectedUpgradeZoneSide ? -1 : side);
}

void PrincessGameController::SelectUpgradeZoneSide(int side) {
    selectedUpgradeZoneSide = side >= 0 && side < 6 ? side : -1;
}

bool PrincessGameController::MarkSpiderAt(glm::vec2 screenPoint) {
    // Tower shapes only stop the ray: a spider behind the tower cannot be tapped.
    const Ray ray = cam->ScreenPointToRay(screenPoint);
    RaycastHit hit;
    if (scene().Get<PhysicsWorld>().Raycast(ray.origin, ray.direction, kTapRayLength,
                                            LayerMask({"Spiders", "Tower"}), true, &hit)) {
        Node* shapeNode = hit.node.get();
        if (shapeNode && shapeNode->name.find("Spider") != std::string::npos) {
            if (MarkSpider(hit.bodyNode)) return true;
            // A dead one takes the tap as the rules have it; one marked already was not what the
            // finger meant in a crowd: the tap goes on to the nearest one not yet marked.
            const Node* body = hit.bodyNode.get();
            const Spider* spider = body ? body->GetComponent<Spider>() : nullptr;
            if (!spider || !spider->isAlive) return false;
        }
    }
    // A fingertip covers more than a spider does on a phone: a tap that hits none marks the one
    // nearest to it on screen that is not marked yet, as if the ray had hit it.
    return MarkSpider(SpiderNearOnScreen(screenPoint));
}

bool PrincessGameController::MarkSpider(NodeHandle node) {
    Node* bodyNode = node.get();
    Spider* spider = bodyNode ? bodyNode->GetComponent<Spider>() : nullptr;
    if (!spider || !spider->isAlive || spider->side < 0 || spider->side >= 6) return false;
    std::vector<NodeHandle>& list = targets[spider->side];
    if (std::find(list.begin(), list.end(), node) != list.end()) return false;
    list.push_back(node);
    return true;
}

NodeHandle PrincessGameController::SpiderNearOnScreen(glm::vec2 screenPoint) const {
    Node* container = spidersContainer.get();
    const Camera* camera = cam.get();
    if (!container || !camera) return {};
    float best = kFingertipMillimetres * PixelsPerMillimetre(camera->screen());
    const glm::vec3 eye = camera->node().position();
    PhysicsWorld& physics = scene().Get<PhysicsWorld>();
    NodeHandle nearest;
    for (int side = 0; side < container->childCount() && side < 6; ++side) {
        Node* sideNode = container->child(side).get();
        for (int i = 0; sideNode && i < sideNode->childCount(); ++i) {
            Node* n = sideNode->child(i).get();
            const Spider* spider = n ? n->GetComponent<Spider>() : nullptr;
            if (!spider || !spider->isAlive || n->destroyPending()) continue;
            const std::vector<NodeHandle>& marked = targets[static_cast<size_t>(side)];
            if (std::find(marked.begin(), marked.end(), n->handle()) != marked.end()) continue;
            const glm::vec3 aim = SpiderAimPoint(*n);
            const glm::vec3 s = camera->WorldToScreenPoint(aim);
            const float distance = glm::distance(glm::vec2(s), screenPoint);
            if (s.z <= 0.0f || distance > best) continue;
            // In plain sight: the tower stands between the camera and none of it.
            const glm::vec3 to = aim - eye;
            const float length = glm::length(to);
            if (length > 0.0f &&
                physics.Raycast(eye, to / length, length, LayerMask({"Tower"}), false, nullptr)) {
                continue;
            }
            best = distance;
            nearest = n->handle();
        }
    }
    return nearest;
}

// The sideways part swings the camera round the axis at an unchanged distance; the vertical part
// moves the height offset. A y step of 20 pixels takes the offset from 7 to 2, which puts the
// camera at 42.
void PrincessGameController::TurnCamera(glm::vec2 dragStep) {
    // The step comes in dp, already times the player's turn speed.
    Node& camera = cam->node();
    // Positive angles turn from +z towards +x: clockwise seen from above.
    camera.RotateAround(glm::vec3(0.0f), kWorldUp, dragStep.x * kDegreesPerPixel);
    camHeightOffset =
        Clamp(camHeightOffset - dragStep.y * kHeightPerPixel, -kMaxHeightOffset, kMaxHeightOffset);
    glm::vec3 position = camera.position();
    // The height is set from the clamped offset rather than added to, so it cannot drift away from
    // what PlaceCamera would use.
    position.y = CameraHeight(camHeightOffset);
    camera.SetPosition(position);
}

void PrincessGameController::UpdateUpgradeButtons() {
    // No input of this mode selects a side, so the buttons stay hidden.
    if (selectedUpgradeZoneSide >= 0) {
        if (Node* zone = towerScript->GetUpgradeZone(selectedUpgradeZoneSide).get()) {
            const glm::vec3 v = cam->WorldToViewportPoint(zone->position());
            uiController->DisplayUpgradeButtonsAtCoordinates(glm::vec2(v.x, v.y));
        }
    } else {
        uiController->HideUpgradeButtons();
    }
}

// Keeps only the camera's horizontal bearing and rebuilds distance and height; rotation is
// untouched. The camera must stand off the tower's axis, or there is no bearing to keep. A zoom of
// -7 with an offset of 5 gives 18 out and 45 up.
void PrincessGameController::PlaceCamera(float zoomValue) {
    Node& camera = cam->node();
    const glm::vec3 position = camera.position();
    const glm::vec3 bearing = Normalized(glm::vec3(position.x, 0.0f, position.z));
    camera.SetPosition(bearing * (zoomValue + kFarDistance) +
                       kWorldUp * CameraHeight(camHeightOffset));
}

// Moves height and distance in a straight line over the duration. With 1.5 of 2 s left t is 0.25:
// a start at height 41 and zoom 0 is then at 42 and -1.75. A duration of 0 skips the loop, so it
// never divides by zero.
Routine PrincessGameController::MoveCameraToTop(float duration) {
    float remainingTime = duration;
    const float startHeight = cam->node().position().y;
    const float endHeight = kTopHeight;
    const float startZoom = zoom;
    const float endZoom = kMinZoom;
    while (remainingTime > 0.0f) {
        const float t = 1.0f - remainingTime / duration;
        const float height = startHeight + (endHeight - startHeight) * t;
        const float z = startZoom + (endZoom - startZoom) * t;
        // Only the height offset changes: the next pinch or zoom key goes back to `zoom`.
        camHeightOffset = height - kBaseHeight;
        PlaceCamera(z);
        remainingTime = Clamp(remainingTime - DeltaTime(), 0.0f, duration);
        co_await WaitEndOfFrame{};
    }
}

// ---- Snapshot ----

void PrincessGameController::Describe(Fields& f) {
    f("spiderTemplate", spiderTemplate);
    f("fastSpiderTemplate", fastSpiderTemplate);
    f("bigSpiderTemplate", bigSpiderTemplate);
    f("bossSpiderTemplate", bossSpiderTemplate);
    f("spidersContainer", spidersContainer);
    f("boilingOilTemplate", boilingOilTemplate);
    f("towerScript", towerScript);
    f("uiController", uiController);
    f("spawning", spawning);
    f("prices", prices);
    f("timeSinceLastSpider", timeSinceLastSpider);
    f("timeSinceBoilingOil", timeSinceBoilingOil);
    f("dragging", dragging);
    f("startDragPosition", startDragPosition);
    f("endDragPosition", endDragPosition);
    f("cam", cam);
    f("timeBetweenSpiders", timeBetweenSpiders);
    f("startTouchesDistance", startTouchesDistance);
    f("usedTouchesDistance", usedTouchesDistance);
    f("zoom", zoom);
    f("spidersPerSide", spidersPerSide);
    f("selectedUpgradeZoneSide", selectedUpgradeZoneSide);
    f("gold", gold);
    f("fear", fear);
    f("targets", targets);
    f("gameOverSound", gameOverSound);
    f("currentGameState", currentGameState);
    f("camHeightOffset", camHeightOffset);
    f("warningIsDisplayed", warningIsDisplayed);
    f("spiderManager", spiderManager);
    f("time", time);
    f("paused", paused);
    f("tenseAudioSource", tenseAudioSource);
    f("franticAudioSource", franticAudioSource);
    f("calmAudioSource", calmAudioSource);
    f("gameOverAudioSource", gameOverAudioSource);
    f("tenseToFrantic", tenseToFrantic);
    f("boilingOil", boilingOil);
    f("adController", adController);
    // The tally is for displays, which show it; the listing keeps to the game's own fields.
}

}  // namespace hk::siege
