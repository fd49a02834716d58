#include "zombies/match/game_controller.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "common/settings/settings.h"
#include "platform/core/fields.h"
#include "platform/core/log.h"
#include "platform/core/math.h"
#include "platform/core/random.h"
#include "platform/core/scene.h"
#include "platform/physics/physics.h"
#include "platform/ui/animator.h"
#include "platform/ui/camera.h"
#include "platform/ui/input.h"
#include "platform/ui/overlay.h"
#include "zombies/horde/zombie.h"
#include "zombies/horde/zombies_controller.h"
#include "zombies/turrets/turret.h"
#include "zombies/turrets/turret_kind.h"
#include "zombies/turrets/turrets_controller.h"

namespace hk::zombies {

namespace {

// ---- Placements: two spirals of the same pitch, 7.2 up per turn, 10 degrees apart ----
constexpr int kPlacementsPerSpiral = 90;
constexpr float kPlacementStep = 20.0f;  // degrees between neighbours on one spiral
constexpr float kTurretSpiralStart = 10.0f;
constexpr float kPlacementRadius = 15.0f;
constexpr float kRisePerStep = 0.4f;  // height gained per 20 degrees
constexpr float kTrapBaseHeight = 7.2f;
constexpr float kTurretBaseHeight = 10.3f;

// ---- Waves ----
constexpr float kPausedTimeScale = 0.0001f;  // a stopped clock, never 0, as the siege's

// ---- Camera and touch ----
constexpr float kCamDistance = 26.0f;
// Gestures are measured in dp (DpPerPixel): a pixel at 160 dpi, the same length on every glass.
constexpr float kDragThreshold = 10.0f;     // dp along either axis before a press drags
constexpr float kDegreesPerPixel = 0.125f;  // horizontal drag, per dp
constexpr float kPixelsPerTurn = 150.0f;    // vertical drag, in dp: whole turns only
constexpr float kMaxCamAngle = 3600.0f;     // ten turns
constexpr float kPinchPixelsPerZoom = 400.0f;
constexpr float kMaxZoom = 2.0f;
constexpr float kWheelZoomPerNotch = 0.5f;  // a notch away from the player brings it nearer
constexpr float kZoomStep = 3.0f;           // units further out per unit of zoom
constexpr float kCamRisePerTurn = 7.2f;
constexpr float kCamBaseHeight = 8.0f;
constexpr float kCamSpeed = 50.0f;  // units per second towards the goal
constexpr float kTapRayLength = 100.0f;
constexpr int kMostZombiesPassed = 32;  // a tap goes on through at most this many
constexpr float kPastAZombie = 0.01f;   // where it goes on from, beyond the shape it met

bool NameHas(const Node& n, std::string_view part) {
    return std::string_view(n.name).find(part) != std::string_view::npos;
}

/// The point at `degrees` round the axis (0 on the -z side, 90 on +x), `radius` out, at `height`.
glm::vec3 AroundAxis(float degrees, float radius, float height) {
    const float a = glm::radians(degrees);
    return glm::vec3(std::sin(a) * radius, height, -std::cos(a) * radius);
}

}  // namespace

GameController::GameController() {
    // The panels' buttons and the quit control call these by name.
    Bind("SpawnMachineGun", [this] { SpawnMachineGun(); });
    Bind("SpawnCannon", [this] { SpawnCannon(); });
    Bind("SpawnRailgun", [this] { SpawnRailgun(); });
    Bind("UpgradeTurret", [this] { UpgradeTurret(); });
    Bind("RemoveTurret", [this] { RemoveTurret(); });
    Bind("Quit", [this] { Quit(); });
    Bind("PauseGame", [this] { PauseGame(); });
    Bind("UnpauseGame", [this] { UnpauseGame(); });
}

// ---- Set-up ----

void GameController::Start() {
    cam = Camera::main(scene());
    camDistance = kCamDistance;
    zoom = 0.0f;

    if (TurretsController* tc = turretsController.get())
        tc->SetZombiesController(zombiesController);

    BuildPlacements();

    zombieSpawnPoints.clear();
    if (Node* t = tower.get()) {
        for (int i = 0; i < t->childCount(); ++i) {
            Node* c = t->child(i).get();
            if (c && NameHas(*c, "Door") && c->childCount() == 0)
                zombieSpawnPoints.push_back(c->handle());
        }
    }

    zombieSpawnDelay = waves.firstSpawnDelay;
    credits = startCredits;
    timeSinceLastZombie = 0.0f;
    zombiesLeftInWave = waveNumber + waves.extraBursts;
    UnpauseGame();
}

void GameController::BuildPlacements() {
    Node* t = tower.get();
    placements = t ? t->FindChild("Placements") : NodeHandle();
    if (!placements) {
        LogError("zombies: the tower has no child \"Placements\"; no placements are built");
        return;
    }
    for (int i = 0; i < kPlacementsPerSpiral; ++i) {
        const float a = kPlacementStep * static_cast<float>(i);
        // Whole turns (0, 360, ...) have no trap: the turret spiral's ends sit there.
        if (!(std::fmod(a, 360.0f) > 0.0f) || !trapPlacementTemplate) continue;
        scene().Instantiate(
            trapPlacementTemplate,
            AroundAxis(a, kPlacementRadius, a / kPlacementStep * kRisePerStep + kTrapBaseHeight),
            AngleAxis(-a, kWorldUp), placements);
    }
    for (int i = 0; i < kPlacementsPerSpiral; ++i) {
        const float b = kTurretSpiralStart + kPlacementStep * static_cast<float>(i);
        if (!turretPlacementTemplate) break;
        scene().Instantiate(
            turretPlacementTemplate,
            AroundAxis(b, kPlacementRadius, b / kPlacementStep * kRisePerStep + kTurretBaseHeight),
            AngleAxis(-b, kWorldUp), placements);
    }
}

// ---- Frame ----

void GameController::Update() {
    const float dt = DeltaTime();
    if (spawnZombies) SpawnWaves(dt);
    if (!paused) HandleInput();
    PlaceCamera(dt);
    UpdatePanels();
    if (MatchHud* ui = uiController.get()) {
        ui->UpdateWaveNumber(waveNumber);
        ui->UpdateCreditsAmount(credits);
    }
}

// ---- Waves ----

void GameController::SpawnWaves(float dt) {
    timeSinceLastZombie += dt;
    timeBeforeNextWave -= dt;
    if (timeBeforeNextWave <= 0.0f && timeSinceLastZombie >= zombieSpawnDelay &&
        zombiesLeftInWave >= 1) {
        for (const NodeHandle& h : zombieSpawnPoints) {
            if (const Node* spawnPoint = h.get()) SpawnZombie(*spawnPoint);
        }
        // The remainder carries over, so bursts keep their rhythm at any frame rate.
        timeSinceLastZombie -= zombieSpawnDelay;
        --zombiesLeftInWave;
    }
    if (zombiesLeftInWave == 0) {
        // The wave is over as soon as its last burst is out, whatever its zombies are doing.
        credits += waves.wavePay;
        creditsEarned += waves.wavePay;
        ++waveNumber;
        zombiesLeftInWave = waveNumber + waves.extraBursts;
        zombieSpawnDelay = Clamp(zombieSpawnDelay - waves.spawnDelayDrop, waves.minSpawnDelay,
                                 waves.firstSpawnDelay);
        timeSinceLastZombie = -waves.wavePause;
        timeBeforeNextWave = waves.wavePause;
    }
}

void GameController::SpawnZombie(const Node& spawnPoint) {
    Random& random = scene().random();
    const float u = random.Value();
    const float v = random.Value();
    const glm::vec3 at = spawnPoint.position() + glm::vec3(u - 0.5f, 0.0f, v - 0.5f);
    const int walkStyle = random.Range(0, 2);
    if (!zombieTemplate) return;
    NodeHandle z = scene().Instantiate(zombieTemplate, at, spawnPoint.rotation(), zombies);
    if (auto* animator = z->GetComponent<Animator>()) animator->SetInteger("WalkStyle", walkStyle);
    if (auto* zombie = z->GetComponent<Zombie>()) {
        const float wave = static_cast<float>(waveNumber);
        zombie->health = wave * waves.healthPerWave + waves.baseHealth;
        zombie->speed = std::min(wave / waves.wavesPerSpeedUnit + waves.baseSpeed, waves.maxSpeed);
    }
    if (ZombiesController* zc = zombiesController.get()) zc->AddZombie(z);
}

// ---- Purchases ----

void GameController::SpawnMachineGun() {
    Build(machineGunTemplate, turretPrices.BuildCost(TurretKind::MachineGun));
}

void GameController::SpawnCannon() {
    Build(cannonTemplate, turretPrices.BuildCost(TurretKind::Cannon));
}

void GameController::SpawnRailgun() {
    Build(railgunTemplate, turretPrices.BuildCost(TurretKind::Railgun));
}

void GameController::Build(const TemplateRef& turretTemplate, int cost) {
    Node* placement = selectedTurretPlacement.get();
    if (!placement || placement->childCount() != 1 || credits < cost || !turretTemplate) return;
    const glm::vec3 forward = placement->forward();
    // Pointing down with its up away from the wall: the head then turns in the wall's plane.
    NodeHandle t =
        scene().Instantiate(turretTemplate, placement->position() - kTurretStandOff * forward,
                            LookRotation(-kWorldUp, -forward), placement->handle());
    if (TurretsController* tc = turretsController.get()) tc->AddTurret(t);
    selectedTurretPlacement = {};
    credits -= cost;
}

void GameController::UpgradeTurret() {
    Node* placement = selectedTurret.get();
    if (!placement || placement->childCount() < 2) return;
    Node* t = placement->child(1).get();
    if (!t) return;
    const TurretKind kind = TurretKindOf(t->name);
    Turret* turret = t->GetComponent<Turret>();
    if (kind == TurretKind::None || !turret) return;
    const int level = turret->upgradeLevel;
    const int price = turretPrices.UpgradeCost(kind, level);
    if (level > kMaxUpgradeLevel - 1 || credits < price) return;
    credits -= price;
    turret->upgradeLevel = level + 1;
    // The renderable's material is this turret's own copy: no other turret lights up.
    const size_t texture = static_cast<size_t>(level + 1);
    if (auto* look = t->GetComponent<Renderable>(); look && texture < upgradeTextures.size()) {
        look->material.SetTexture(kEmissionTexture, upgradeTextures[texture]);
    }
    selectedTurret = {};
}

void GameController::RemoveTurret() {
    Node* placement = selectedTurret.get();
    if (!placement || placement->childCount() < 2) return;
    Node* t = placement->child(1).get();
    if (!t) return;
    const TurretKind kind = TurretKindOf(t->name);
    if (kind == TurretKind::None) return;
    const Turret* turret = t->GetComponent<Turret>();
    credits += turretPrices.Refund(kind, turret ? turret->upgradeLevel : 0);
    if (TurretsController* tc = turretsController.get()) tc->RemoveTurret(t->handle());
    // Gone at the end of the frame; the placement is empty from then on.
    scene().Destroy(t->handle());
    selectedTurret = {};
}

void GameController::AddCredits(int creditsToAdd) {
    credits += creditsToAdd;
    if (creditsToAdd > 0) creditsEarned += creditsToAdd;
}

void GameController::Quit() {
    scene().clock().quitRequested = true;
}

void GameController::PauseGame() {
    Clock& clock = scene().clock();
    clock.timeScale = kPausedTimeScale;
    paused = true;
    clock.screenSleep = ScreenSleep::FollowSystem;
    // The finger that was turning the camera lifts behind the pause: its drag ends here.
    dragging = false;
    currentDrag = glm::vec2(0.0f);
}

void GameController::UnpauseGame() {
    Clock& clock = scene().clock();
    clock.timeScale = 1.0f;
    paused = false;
    clock.screenSleep = ScreenSleep::KeepAwake;
}

// ---- Touch input and selection ----

void GameController::HandleInput() {
    Input& input = scene().Get<Input>();
    // Fingers pressing buttons are the buttons': a drag goes on while another finger taps one.
    const std::vector<Touch> free = scene().Get<Overlay>().TouchesOffOverlay();
    const int touches = static_cast<int>(free.size());
    if (touches <= 1) {
        const glm::vec2 pointer = input.mousePosition();
        if (input.GetMouseButtonDown(0)) {
            startDrag = pointer;
            endDrag = pointer;
        }
        if (input.GetMouseButton(0)) {
            // A setting's slider follows the finger; the camera stays where it is.
            const float dp = DpPerPixel(input.screen());
            if (!dragging && !scene().Get<Overlay>().IsPointerDraggingSlider() &&
                (std::abs(startDrag.x - pointer.x) * dp > kDragThreshold ||
                 std::abs(startDrag.y - pointer.y) * dp > kDragThreshold)) {
                dragging = true;
            }
            endDrag = pointer;
        }
        if (input.GetMouseButtonUp(0)) {
            if (!dragging) {
                Tap(pointer);
            } else {
                dragging = false;
                endDrag = pointer;
                currentDrag = glm::vec2(0.0f);
            }
        }
        if (dragging) Orbit();
    } else if (touches == 2) {
        Pinch(free[0], free[1]);
    }
    // A mouse has no pinch: its wheel zooms instead.
    if (const float notches = input.mouseScrollDelta().y; notches != 0.0f) {
        zoom = Clamp(zoom - kWheelZoomPerNotch * notches, -kMaxZoom, kMaxZoom);
    }
}

void GameController::Tap(glm::vec2 pointer) {
    if (scene().Get<Overlay>().IsPointerOverOverlay()) return;
    Camera* camera = cam.get();
    if (!camera) return;
    const Ray ray = camera->ScreenPointToRay(pointer);
    // A zombie walking past does not take the tap: it goes on through to what stands behind, so
    // the placements of a crowded ramp are as easy to pick as a quiet one's.
    PhysicsWorld& physics = scene().Get<PhysicsWorld>();
    glm::vec3 from = ray.origin;
    float left = kTapRayLength;
    for (int passed = 0; passed <= kMostZombiesPassed; ++passed) {
        RaycastHit hit;
        if (!physics.Raycast(from, ray.direction, &hit, left)) return;
        const Node* n = hit.node.get();
        if (!n || !NameHas(*n, "Zombie")) {
            Select(hit.node);
            return;
        }
        const float step = hit.distance + kPastAZombie;
        from += ray.direction * step;
        left -= step;
        if (left <= 0.0f) return;
    }
}

void GameController::Select(NodeHandle placement) {
    Node* n = placement.get();
    if (n && NameHas(*n, "Turret") && n->childCount() == 1) {
        selectedTurretPlacement = placement;
        selectedTurret = {};
    } else if (n && NameHas(*n, "Turret") && n->childCount() == 2) {
        selectedTurret = placement;
        selectedTurretPlacement = {};
    } else {
        // Anything else closes the panels.
        selectedTurretPlacement = {};
        selectedTurret = {};
    }
}

void GameController::Orbit() {
    // Dragging left turns the angle up; every full 150 dp downward climbs one turn. The drag
    // counts in dp, times the player's turn speed.
    const float scale = DpPerPixel(scene().Get<Input>().screen()) *
                        scene().Get<common::Settings>().values().cameraTurnSpeed;
    const float h = (startDrag.x - endDrag.x) * scale * kDegreesPerPixel;
    const float dy = (startDrag.y - endDrag.y) * scale;
    const float v =
        std::floor(std::abs(dy) / kPixelsPerTurn) * 360.0f * (dy >= 0.0f ? 1.0f : -1.0f);
    camAngle += (h - currentDrag.x) + (v - currentDrag.y);
    camAngle = Clamp(camAngle, 0.0f, kMaxCamAngle);
    currentDrag = glm::vec2(h, v);
}

void GameController::Pinch(const Touch& a, const Touch& b) {
    if (a.phase == TouchPhase::Began || b.phase == TouchPhase::Began) {
        startTouchesDistance = glm::distance(a.position, b.position);
        usedTouchesDistance = 0.0f;
    }
    if (a.phase == TouchPhase::Moved || b.phase == TouchPhase::Moved) {
        touchesDistance = glm::distance(a.position, b.position);
        const float d = startTouchesDistance - touchesDistance;
        zoom += (d - usedTouchesDistance) * DpPerPixel(ScreenOf(scene())) / kPinchPixelsPerZoom;
        usedTouchesDistance = d;
        zoom = Clamp(zoom, -kMaxZoom, kMaxZoom);
    }
}

// ---- Camera and panels ----

void GameController::PlaceCamera(float dt) {
    Camera* camera = cam.get();
    if (!camera) return;
    Node& view = camera->node();
    const float r = camDistance + kZoomStep * zoom;
    const glm::vec3 goal =
        AroundAxis(camAngle, r, camAngle / 360.0f * kCamRisePerTurn + kCamBaseHeight);
    const glm::vec3 p = MoveTowards(view.position(), goal, kCamSpeed * dt);
    // Always on the circle of radius r: only the height and the angle ease.
    const glm::vec3 placed = Normalized(glm::vec3(p.x, 0.0f, p.z)) * r + glm::vec3(0.0f, p.y, 0.0f);
    view.SetPosition(placed);
    view.SetRotation(LookRotation(glm::vec3(-placed.x, 0.0f, -placed.z), kWorldUp));
}

void GameController::UpdatePanels() {
    MatchHud* ui = uiController.get();
    Camera* camera = cam.get();
    if (!ui) return;
    Node* placement = selectedTurretPlacement.get();
    if (placement && camera) {
        const glm::vec3 v = camera->WorldToViewportPoint(placement->position());
        ui->DisplayTurretBuildPanel(glm::vec2(v.x, v.y), credits);
    } else {
        ui->HideTurretBuildPanel();
    }
    Node* occupied = selectedTurret.get();
    Node* turret = occupied && occupied->childCount() > 1 ? occupied->child(1).get() : nullptr;
    if (turret && camera) {
        const glm::vec3 v = camera->WorldToViewportPoint(occupied->position());
        ui->DisplayTurretUpgradePanel(glm::vec2(v.x, v.y), credits, turret->handle());
    } else {
        ui->HideTurretUpgradePanel();
    }
}

void GameController::Describe(Fields& f) {
    f("tower", tower);
    f("trapPlacementTemplate", trapPlacementTemplate);
    f("turretPlacementTemplate", turretPlacementTemplate);
    f("machineGunTemplate", machineGunTemplate);
    f("cannonTemplate", cannonTemplate);
    f("railgunTemplate", railgunTemplate);
    nlohmann::json textures = nlohmann::json::array();
    for (const TextureRef& t : upgradeTextures)
        textures.push_back(t ? nlohmann::json(t->name) : nullptr);
    f("upgradeTextures", textures);
    f("zombieTemplate", zombieTemplate);
    f("zombiesController", zombiesController);
    f("uiController", uiController);
    f("turretsController", turretsController);
    f("spawnZombies", spawnZombies);
    f("zombieSpawnDelay", zombieSpawnDelay);
    f("zombies", zombies);
    f("waveNumber", waveNumber);
    f("startCredits", startCredits);
    f("waves", waves);
    f("turretPrices", turretPrices);
    f("dragging", dragging);
    f("startDrag", startDrag);
    f("endDrag", endDrag);
    f("currentDrag", currentDrag);
    f("startTouchesDistance", startTouchesDistance);
    f("touchesDistance", touchesDistance);
    f("usedTouchesDistance", usedTouchesDistance);
    f("cam", cam);
    f("camAngle", camAngle);
    f("placements", placements);
    f("zombieSpawnPoints", zombieSpawnPoints);
    f("timeSinceLastZombie", timeSinceLastZombie);
    f("zombiesLeftInWave", zombiesLeftInWave);
    f("timeBeforeNextWave", timeBeforeNextWave);
    f("selectedTurretPlacement", selectedTurretPlacement);
    f("selectedTurret", selectedTurret);
    f("credits", credits);
    f("camDistance", camDistance);
    f("zoom", zoom);
    f("paused", paused);
    f("creditsEarned", creditsEarned);
}

}  // namespace hk::zombies
