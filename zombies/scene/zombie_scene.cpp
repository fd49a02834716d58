/*
 * Lays out the siege as a node tree, wires its parts together, and reads the same tree back for a
 * one-line summary. BuildZombiesScene puts up the tower, ramp and doors, sets the match, horde and
 * turret controllers on one node, and fills their fields with templates, tuning values and
 * pointers to each other. The match must exist before the overlay, the markers and the bot, which
 * are given it. Run totals come from the scene's ZombieTally, raised by the templates as they are
 * copied, while ZombiesSummary counts standing turrets by walking the nodes.
 */
#include "zombies/scene/zombie_scene.h"

#include <cmath>

#include "common/settings/settings.h"
#include "platform/audio/audio.h"
#include "platform/core/math.h"
#include "platform/core/scene.h"
#include "platform/host/host.h"
#include "platform/host/scene_run.h"
#include "platform/physics/physics.h"
#include "platform/render/renderable.h"
#include "platform/ui/camera.h"
#include "platform/ui/overlay.h"
#include "zombies/art/zombie_art.h"
#include "zombies/bots/zombie_bot.h"
#include "zombies/horde/zombies_controller.h"
#include "zombies/hud/match_pause.h"
#include "zombies/hud/ui_controller.h"
#include "zombies/hud/zombie_overlay.h"
#include "zombies/hud/zombie_records.h"
#include "zombies/match/game_controller.h"
#include "zombies/scene/tuning.h"
#include "zombies/scene/zombie_feedback.h"
#include "zombies/scene/zombie_scenery.h"
#include "zombies/scene/zombie_tally.h"
#include "zombies/scene/zombie_templates.h"
#include "zombies/sound/zombie_sounds.h"
#include "zombies/turrets/turret.h"
#include "zombies/turrets/turrets_controller.h"

namespace hk::zombies {

namespace zt = tuning;

namespace {

/// Turned so that its forward runs along the ramp the way it climbs at `degrees`.
glm::quat AlongRamp(float degrees) {
    // This is the derivative of AroundTower's circle (sin, -cos) by angle, so it is the tangent
    // towards growing degrees. At 0 degrees the point lies on -z and forward is +x; at 90 it lies
    // on +x and forward is +z. The y part stays 0, so a door stands upright however steep the ramp
    // is.
    const float a = glm::radians(degrees);
    return LookRotation(glm::vec3(std::cos(a), 0.0f, std::sin(a)));
}

/// A door frame across the ramp at `degrees`; its opening is where zombies come out.
NodeHandle Door(Scene& scene, const char* name, NodeHandle tower, float degrees) {
    NodeHandle door = scene.CreateNode(name, tower);
    door->SetPositionAndRotation(
        AroundTower(degrees, zt::kDoorRadius, RampHeight(degrees) + zt::kSpawnLift),
        AlongRamp(degrees));
    door->AddComponent<Renderable>("door");
    return door;
}

void BuildScenery(Scene& scene, NodeHandle tower) {
    tower->AddComponent<Renderable>("zombie_tower");
    // The pieces come by value, so each slab can be moved into its collider; the index list stays
    // empty because a convex piece is given by its corners alone.
    for (ConvexPiece& slab : TowerWallPieces()) {
        tower->AddComponent<MeshCollider>(std::move(slab), std::vector<uint32_t>{}, true);
    }
    scene.CreateNode("Placements", tower);

    NodeHandle ramp = scene.CreateNode("Ramp", tower);
    ramp->AddComponent<Renderable>("ramp");
    for (ConvexPiece& piece : RampPieces()) {
        ramp->AddComponent<MeshCollider>(std::move(piece), std::vector<uint32_t>{}, true);
    }
    for (SceneryMesh& under : RampUndersides()) {
        ramp->AddComponent<MeshCollider>(std::move(under.vertices), std::move(under.indices));
    }

    // These doors must stay without child nodes: as the next note says, having a child is what
    // keeps a door from spawning.
    for (float degrees : zt::kSpawnDoorAngles) Door(scene, "Door", tower, degrees);

    // The tower's own door has a child, so it never spawns; its trigger notes the first zombie.
    NodeHandle entrance = Door(scene, "EntranceDoor", tower, zt::kEntranceDoorAngle);
    NodeHandle trigger = scene.CreateNode("DoorTrigger", entrance);
    trigger->tag = "Door";
    // Raised by half its height so that the box stands on the door's origin: a height of 2 puts
    // the centre at 1 and covers 0 to 2.
    trigger->SetLocalPosition(glm::vec3(0.0f, 0.5f * zt::kDoorTriggerSize.y, 0.0f));
    trigger->AddComponent<BoxCollider>(zt::kDoorTriggerSize)->isTrigger = true;
    // No shape under the drawn ground: a zombie thrown off the ramp falls through it and is gone.
}

}  // namespace

void BuildZombiesScene(Scene& scene) {
    UseZombieArt();
    NodeHandle tower = scene.CreateNode("Tower");
    BuildScenery(scene, tower);

    NodeHandle view = scene.CreateNode("MainCamera");
    view->tag = "MainCamera";
    auto* camera = view->AddComponent<Camera>();
    camera->fieldOfView = zt::kCameraFieldOfView;
    camera->minHorizontalFieldOfView = zt::kCameraMinFieldAcross;
    view->SetPositionAndRotation(AroundTower(0.0f, 26.0f, 8.0f), LookRotation(kForward));

    NodeHandle zombies = scene.CreateNode("Zombies");

    NodeHandle controllers = scene.CreateNode("ZombieDefence");
    auto* match = controllers->AddComponent<GameController>();
    auto* walkers = controllers->AddComponent<ZombiesController>();
    auto* turrets = controllers->AddComponent<TurretsController>();
    // The overlay is built from the match's handle, so the match component has to be there first;
    // the returned UI's node is also where ZombieRecords and MatchPause are looked up further
    // down.
    UIController* ui = BuildZombieOverlay(scene, match->handle());

    match->tower = tower;
    match->trapPlacementTemplate = MakeTrapPlacementTemplate();
    match->turretPlacementTemplate = MakeTurretPlacementTemplate();
    match->machineGunTemplate = MakeTurretTemplate(TurretKind::MachineGun);
    match->cannonTemplate = MakeTurretTemplate(TurretKind::Cannon);
    match->railgunTemplate = MakeTurretTemplate(TurretKind::Railgun);
    match->upgradeTextures = MakeUpgradeTextures();
    match->zombieTemplate = MakeZombieTemplate();
    match->zombiesController = walkers;
    match->uiController = ui;
    ConnectZombieOverlay(*ui, *match);
    auto* records = ui->node().GetComponent<ZombieRecords>();
    // A page put away may never come back: what this visit earned is kept first.
    scene.Get<SceneRun>().onBackground = [records = Ref<ZombieRecords>(records)] {
        if (ZombieRecords* r = records.get()) r->Store();
    };
    match->turretsController = turrets;
    match->spawnZombies = zt::kSpawnZombies;
    match->zombies = zombies;
    match->waveNumber = zt::kFirstWave;
    match->startCredits = zt::kStartCredits;
    match->waves = zt::kWaves;
    match->turretPrices = zt::kTurretPrices;
    turrets->creditsPerKill = zt::kCreditsPerKill;

    NodeHandle music = scene.CreateNode("Music");
    auto* tune = music->AddComponent<AudioSource>(ZombieMusicClip(), true, true);
    tune->SetBus(AudioBus::Music);
    tune->SetVolume(zt::kMusicVolume);

    NodeHandle marker = scene.CreateNode("SelectionMarker");
    auto* ring = marker->AddComponent<Renderable>("selection_ring");
    ring->unlit = true;
    ring->castShadow = false;
    ring->visible = false;
    marker->AddComponent<SelectionMarker>()->match = match;
    // A turret's reach, on the ramp below the selection.
    scene.CreateNode("RangeMarker")->AddComponent<RangeMarker>()->match = match;

    // Copying this burst is what adds to the tally's kills, so it belongs to deaths alone; mere
    // hits get the splash below, which counts nothing.
    walkers->bloodExplosionTemplate = MakeZombieBloodBurstTemplate();
    turrets->explosionTemplate = MakeBlastTemplate();
    turrets->bloodSplashTemplate = MakeZombieBloodSplashTemplate();
    turrets->gameController = match;

    // The word must match the mode listed in ZombiesSceneEntry. The bot comes after the match and
    // the overlay because it holds both.
    if (scene.Get<SceneRun>().autoplay == "play") {
        NodeHandle botNode = scene.CreateNode("ZombiesBot");
        auto* bot = botNode->AddComponent<ZombiesBot>();
        bot->gameController = match;
        bot->uiController = ui;
        bot->thinkSeconds = zt::kBotThinkSeconds;
        bot->turretsBeforeUpgrades = zt::kBotTurretsBeforeUpgrades;
        bot->dragSeconds = zt::kBotDragSeconds;
    }

    SceneRun& run = scene.Get<SceneRun>();
    // The scene is held by reference, so the summary may be asked for only while the scene lives.
    run.summary = [&scene] { return ZombiesSummary(scene); };
    // The player's volumes and mute, before anything plays (sounds start at the set-up calls).
    scene.Get<common::Settings>();
    // Leaving the page or locking the phone pauses as the pause button would; Back pauses, then
    // goes back to the siege.
    Ref<MatchPause> pause(ui->node().GetComponent<MatchPause>());
    run.onBackground = [&scene] { scene.Get<Overlay>().ClickIfReachable("PauseButton"); };
    // The Ref is tested at each call rather than once here, so with no MatchPause to reach, Back
    // reports 0 steps and does nothing.
    run.backSteps = [pause] { return pause ? pause->BackSteps() : 0; };
    run.onBack = [pause] {
        if (pause) pause->Back();
    };
}

std::string ZombiesSummary(Scene& scene) {
    GameController* match = nullptr;
    ZombiesController* walkers = nullptr;
    int standing = 0;
    int levels = 0;
    // One walk finds the first controller of each sort and counts the turrets; a turret already
    // marked for destruction is left out even though the walk still meets it. Turrets at levels 0,
    // 2 and 3 give 3 standing and 5 upgrade levels.
    scene.ForEachNode([&](Node& n) {
        if (!match) match = n.GetComponent<GameController>();
        if (!walkers) walkers = n.GetComponent<ZombiesController>();
        if (const Turret* t = n.GetComponent<Turret>(); t && !n.destroyPending()) {
            ++standing;
            levels += t->upgradeLevel;
        }
    });
    if (!match || !walkers) return PlainSummary(scene);
    const ZombieTally& tally = scene.Get<ZombieTally>();
    const int alive = static_cast<int>(walkers->GetZombies().size());
    // Zombies lost without a kill have no counter of their own, so they are what is left over: 20
    // spawned, 12 killed and 5 alive leave 3 fallen. This relies on a killed zombie having left
    // the walkers' list once its burst is counted.
    const int fallen = tally.zombiesSpawned - tally.zombiesKilled - alive;
    return "zombies: wave " + std::to_string(match->waveNumber) + ", " +
           std::to_string(match->currentCredits()) + " credits, " +
           std::to_string(tally.zombiesSpawned) + " zombies spawned, " +
           std::to_string(tally.zombiesKilled) + " killed, " + std::to_string(fallen) +
           " fallen, " + std::to_string(alive) + " alive, " + std::to_string(tally.turretsBuilt) +
           " turrets built, " + std::to_string(standing) + " standing, " + std::to_string(levels) +
           " upgrade levels";
}

SceneEntry ZombiesSceneEntry() {
    return {"zombies", BuildZombiesScene, {"play"}};
}

}  // namespace hk::zombies
