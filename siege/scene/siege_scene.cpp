/*
 * Assembles the whole siege scene in code and wires its parts together. The builder makes the
 * ground, the spiders' container, the tower with the princess, the camera and the game controller,
 * then hands the controller its sounds, templates and links. The HUD is built on the wired
 * controller, and the lens framing comes after it because it looks up HUD nodes by name. Last come
 * the hooks for leaving, going back and tapping the advert, which lead to the pause. The helpers
 * above the builder each make one part, and several rely on nodes made by earlier ones.
 */
#include "siege/scene/siege_scene.h"

#include <string>
#include <vector>

#include "ads/ad_controller.h"
#include "common/ad_account.h"
#include "common/house_ad.h"
#include "common/settings/settings.h"
#include "common/sound/music_clips.h"
#include "platform/audio/audio.h"
#include "platform/core/layers.h"
#include "platform/core/math.h"
#include "platform/core/scene.h"
#include "platform/core/scene_switch.h"
#include "platform/host/scene_run.h"
#include "platform/physics/physics.h"
#include "platform/render/posing.h"
#include "platform/render/renderable.h"
#include "platform/ui/animator.h"
#include "platform/ui/camera.h"
#include "platform/ui/camera_shake.h"
#include "platform/ui/overlay.h"
#include "siege/art/siege_art.h"
#include "siege/art/siege_motions.h"
#include "siege/bots/siege_autoplay.h"
#include "siege/hud/game_over_summary.h"
#include "siege/hud/match_pause.h"
#include "siege/hud/princess_ui_controller.h"
#include "siege/hud/siege_overlay.h"
#include "siege/match/platform_taps.h"
#include "siege/match/princess_game_controller.h"
#include "siege/match/princess_movement.h"
#include "siege/match/princess_tower.h"
#include "siege/match/tower_side.h"
#include "siege/scene/defender_templates.h"
#include "siege/scene/oil_template.h"
#include "siege/scene/siege_framing.h"
#include "siege/scene/siege_summary.h"
#include "siege/scene/spider_templates.h"
#include "siege/scene/tuning.h"
#include "siege/sound/siege_sounds.h"
#include "siege/spiders/spiders_manager.h"

namespace hk::siege {

namespace st = tuning;

namespace {

// ---- Tower ----

/// A solid hexagonal prism round the axis, its faces at `apothem`, from y0 up to y1.
void HexPrism(Scene& scene, NodeHandle parent, const char* name, float apothem, float y0,
              float y1) {
    // The apothem is the distance to the middle of a face; dividing by cos 30 gives the distance
    // to a corner. An apothem of 6 puts the corners about 6.93 out.
    const float corner = apothem / 0.8660254f;  // corners at 60 s degrees, faces between
    std::vector<glm::vec3> vertices;
    // Vertices 0 to 5 are the bottom ring and 6 to 11 the top one, so 6 + s stands right above s;
    // the indices below depend on this order.
    for (float y : {y0, y1}) {
        for (int s = 0; s < 6; ++s) {
            vertices.push_back(HorizontalDirection(60.0f * static_cast<float>(s)) * corner +
                               glm::vec3(0.0f, y, 0.0f));
        }
    }
    std::vector<uint32_t> indices;
    for (uint32_t s = 0; s < 6; ++s) {
        // Wraps the last face back to the first corner: for s = 5, n is 0 and the triangles are 5,
        // 0, 6 and 5, 6, 11.
        const uint32_t n = (s + 1) % 6;
        indices.insert(indices.end(), {s, n, 6 + n, s, 6 + n, 6 + s});  // the face
        // Each cap is a fan from its first corner: s from 1 to 4 gives the four triangles that
        // fill a hexagon, while 0 and 5 would give flat ones. The two caps wind opposite ways
        // because one looks down and the other up.
        if (s >= 1 && s <= 4) {
            indices.insert(indices.end(), {0, s + 1, s});          // bottom fan
            indices.insert(indices.end(), {6, 6 + s, 6 + s + 1});  // top fan
        }
    }
    NodeHandle n = scene.CreateNode(name, parent);
    n->SetLayer(LayerIndex("Tower"));
    n->AddComponent<MeshCollider>(std::move(vertices), std::move(indices), true);
}

/// The stone tower: its model, and shapes that stop taps on spiders behind it.
void BuildStoneTower(Scene& scene, NodeHandle tower) {
    NodeHandle stone = scene.CreateNode("StoneTower", tower);
    stone->SetLayer(LayerIndex("Tower"));
    stone->AddComponent<Renderable>("tower");
    // The three prisms are stacked without gaps: each starts at the height where the one below
    // ends, so a change to one height has to keep its neighbour in step.
    HexPrism(scene, stone, "Shaft", st::kShaftApothem, st::kShaftFoot,
             st::kLedgeHeight - st::kLedgeDepth);
    HexPrism(scene, stone, "Ledge", st::kLedgeApothem, st::kLedgeHeight - st::kLedgeDepth,
             st::kLedgeHeight);
    HexPrism(scene, stone, "Crown", st::kCrownApothem, st::kLedgeHeight, st::kTopFloorHeight);
    // The parapet round the top floor, one wall per side.
    const float depth = st::kCrownApothem - st::kParapetInnerApothem;
    // The side of a hexagon is twice its apothem times tan 30, so an apothem of 6 gives about
    // 6.93. Measured at the crown's outer edge, it makes neighbouring walls meet at the outer
    // corners and overlap a little inside, leaving no slit.
    const float width = 2.0f * st::kCrownApothem * 0.57735f;
    const float height = st::kParapetTop - st::kTopFloorHeight;
    for (int side = 0; side < 6; ++side) {
        NodeHandle wall = scene.CreateNode("Parapet" + std::to_string(side), stone);
        wall->SetLayer(LayerIndex("Tower"));
        const glm::vec3 out = SideDirection(side);
        // The wall's middle: half its depth beyond the inner face and half its height above the
        // floor. The box then reaches from the inner apothem to the crown's edge and from the
        // floor to the parapet's top.
        wall->SetLocalPosition(out * (st::kParapetInnerApothem + 0.5f * depth) +
                               glm::vec3(0.0f, st::kTopFloorHeight + 0.5f * height, 0.0f));
        // Turns the wall's own z axis outwards, which is why depth is the third component of the
        // box's size.
        wall->SetLocalRotation(LookRotation(out, kWorldUp));
        wall->AddComponent<BoxCollider>(glm::vec3(width, height, depth));
    }
}

// A graph of two looping states switched by one flag, Panicked. It is built on the first call and
// shared afterwards.
AnimatorGraphRef PrincessAnimations() {
    static const AnimatorGraphRef graph = [] {
        AnimatorGraph g;
        g.name = "Princess";
        AnimatorParameter panicked;
        panicked.name = "Panicked";
        panicked.type = ParameterType::Bool;
        g.parameters.push_back(panicked);
        AnimatorState walk;
        walk.name = walk.clip.name = "Walk";
        walk.clip.length = st::kPrincessWalkCycleSeconds;
        walk.clip.loop = true;
        AnimatorState panic;
        panic.name = panic.clip.name = "Panic";
        panic.clip.length = st::kPrincessPanicCycleSeconds;
        panic.clip.loop = true;
        g.states = {walk, panic};
        g.defaultState = "Walk";
        AnimatorCondition on;
        on.parameter = "Panicked";
        on.mode = ConditionMode::If;
        // Copied from the other condition so that both test the same parameter. With opposite
        // modes they can't both hold, so the graph settles in one state for each value of the
        // flag.
        AnimatorCondition off = on;
        off.mode = ConditionMode::IfNot;
        AnimatorTransition toPanic;
        toPanic.from = "Walk";
        toPanic.to = "Panic";
        toPanic.conditions = {on};
        AnimatorTransition toWalk;
        toWalk.from = "Panic";
        toWalk.to = "Walk";
        toWalk.conditions = {off};
        g.transitions = {toPanic, toWalk};
        return MakeAnimatorGraph(std::move(g));
    }();
    return graph;
}

/// How she plays each state of PrincessAnimations.
PoseTableRef PrincessPoses() {
    const PeopleMotions& m = UsePeopleMotions();
    // The keys must equal the state names in PrincessAnimations, since they tie a state to its
    // motion. The table is made from the motions of the first call.
    static const PoseTableRef table =
        MakePoseTable(Rig::Humanoid, {{"Walk", m.stroll}, {"Panic", m.flee}});
    return table;
}

void BuildPrincess(Scene& scene, NodeHandle tower) {
    NodeHandle princess = scene.CreateNode("Princess", tower);
    // On the tower's axis, with her feet at the height where the crown prism ends.
    princess->SetLocalPosition(glm::vec3(0.0f, st::kTopFloorHeight, 0.0f));
    princess->AddComponent<Renderable>("princess")->pose = PrincessPoses();
    auto* movement = princess->AddComponent<PrincessMovement>();
    movement->speed = st::kPrincessStartSpeed;
    movement->bloodTemplate = MakeBloodSplashTemplate();
    princess->AddComponent<Animator>(PrincessAnimations());
    auto* scream = princess->AddComponent<AudioSource>(MakePrincessScreamClip());
    scream->SetVolume(st::kPrincessScreamVolume);
    scream->placedOnScreen = true;
}

// ---- Camera and controller ----

void BuildCamera(Scene& scene) {
    // FrameTheFace finds the camera by this exact name.
    NodeHandle node = scene.CreateNode("Main Camera");
    node->tag = "MainCamera";
    node->SetLocalPosition(st::kCameraStart);
    node->SetLocalRotation(EulerToQuat(glm::vec3(st::kCameraPitch, 0.0f, 0.0f)));
    auto* camera = node->AddComponent<Camera>();
    camera->fieldOfView = st::kCameraFieldOfView;
    camera->minHorizontalFieldOfView = st::kCameraMinFieldAcross;
    camera->farClipPlane = st::kCameraFar;
    // PourShake looks for this component on the main camera's node; without it a pour of oil would
    // not shake the picture.
    node->AddComponent<CameraShake>();
}

/// The lens follows the HUD: the play area under the counters, the bottom corners' controls.
void FrameTheFace(Scene& scene) {
    // Gives an empty reference when the node or its rectangle is missing. SiegeFraming skips an
    // empty bottom control, but without the view it leaves the lens alone.
    auto rect = [&scene](const char* name) {
        NodeHandle n = scene.Find(name);
        return Ref<UiRect>(n ? n->GetComponent<UiRect>() : nullptr);
    };
    // Used without a check, so BuildCamera has to run first.
    NodeHandle camera = scene.Find("Main Camera");
    auto* framing = camera->AddComponent<SiegeFraming>();
    framing->camera = camera->GetComponent<Camera>();
    framing->view = rect("InSight");
    framing->bottomControls = {rect("UpgradesButton"), rect("OilSlot")};
    framing->fieldOfView = st::kCameraFieldOfView;
    framing->margin = st::kFramingMargin;
    // The face's foot as a point seen from the side: how far out from the axis, then how high. The
    // parapet and the start below use the same order.
    framing->foot = glm::vec2(st::kShaftApothem, st::kFaceFoot);
    framing->parapet = glm::vec2(st::kCrownApothem, st::kParapetTop);
    framing->faceHalfWidth = st::kLedgeApothem * 0.57735f;  // half a face: apothem x tan 30
    framing->heights = glm::vec2(kCameraLowest, kCameraHighest);
    framing->distances = glm::vec2(kCameraNearest, kCameraFarthest);
    // The camera's distance from the axis is measured on the ground plane, leaving its height out:
    // x = 3 and z = 4 give 5.
    framing->start = glm::vec2(glm::length(glm::vec2(st::kCameraStart.x, st::kCameraStart.z)),
                               st::kCameraStart.y);
}

// Makes a child node holding one audio source and returns a reference to it. The node belongs to
// the scene, so a caller may drop the result, as the music tracks do. Sounds go to the music bus
// unless another is named.
Ref<AudioSource> Sound(Scene& scene, NodeHandle parent, const char* name, AudioClipRef clip,
                       bool loop, float volume, AudioBus bus = AudioBus::Music) {
    NodeHandle node = scene.CreateNode(name, parent);
    auto* source = node->AddComponent<AudioSource>(std::move(clip), loop);
    source->SetBus(bus);
    source->SetVolume(volume);
    return source;
}

}  // namespace

// ---- Scene ----

void BuildSiegeScene(Scene& scene) {
    // Art and sounds are set up ahead of the nodes that name models, such as the ground and the
    // tower, and of the clips made further down.
    UseSiegeArt();
    UseSiegeSounds();
    LayerIndex("Tower");
    LayerIndex("Spiders");

    NodeHandle ground = scene.CreateNode("Ground");
    ground->AddComponent<Renderable>("ground")->castShadow = false;

    NodeHandle spiders = scene.CreateNode("Spiders");
    // One child per face of the tower, Side0 to Side5, numbered like the parapet's walls. The
    // tower, the crossbows and the controller are all given this same container.
    for (int side = 0; side < 6; ++side) scene.CreateNode("Side" + std::to_string(side), spiders);

    NodeHandle towerNode = scene.CreateNode("Tower");
    BuildStoneTower(scene, towerNode);
    scene.CreateNode("UpgradeZones", towerNode);
    BuildPrincess(scene, towerNode);
    auto* tower = towerNode->AddComponent<PrincessTower>();
    tower->upgradeZoneTemplate = MakeUpgradeZoneTemplate();
    tower->spidersContainer = spiders;

    PlaceArrowSlits(scene);
    PlaceCrossbows(scene, spiders);

    BuildCamera(scene);

    NodeHandle controllerNode = scene.CreateNode("GameController");
    auto* controller = controllerNode->AddComponent<PrincessGameController>();
    controller->spawning = st::kSpawning;
    controller->prices = st::kPrices;
    controllerNode->AddComponent<SpidersManager>();
    controllerNode->AddComponent<ads::AdController>(common::GameAdAccount());
    // The three music layers all loop. Calm and tense start at half volume and frantic at zero, so
    // it is silent until something raises it.
    Sound(scene, controllerNode, "CalmMusic", common::MusicClip(common::MusicLayer::Calm), true,
          0.5f);
    Sound(scene, controllerNode, "TenseMusic", common::MusicClip(common::MusicLayer::Tense), true,
          0.5f);
    Sound(scene, controllerNode, "FranticMusic", common::MusicClip(common::MusicLayer::Frantic),
          true, 0.0f);
    // The toll goes to the effects bus, while the sting below stays on the default music bus, so
    // the two follow different volume settings.
    controller->gameOverSound = Sound(scene, controllerNode, "GameOverToll", MakeGameOverTollClip(),
                                      false, st::kGameOverVolume, AudioBus::Effects);
    controller->gameOverAudioSource = Sound(scene, controllerNode, "GameOverSting",
                                            MakeGameOverStingClip(), false, st::kGameOverVolume);

    // Installed before the spider templates because each of the four is passed through its
    // Counting; a template assigned directly would bypass the tally.
    SiegeTally* tally = InstallSiegeTally(scene, *controller);
    controller->spiderTemplate = tally->Counting(MakeSpiderTemplate(SpiderKind::Normal));
    controller->fastSpiderTemplate = tally->Counting(MakeSpiderTemplate(SpiderKind::Fast));
    controller->bigSpiderTemplate = tally->Counting(MakeSpiderTemplate(SpiderKind::Big));
    controller->bossSpiderTemplate = tally->Counting(MakeSpiderTemplate(SpiderKind::Boss));
    controller->spidersContainer = spiders;
    controller->boilingOilTemplate = MakeBoilingOilTemplate();
    controller->towerScript = tower;
    auto* platforms = controllerNode->AddComponent<PlatformTaps>();
    platforms->tower = tower;
    platforms->centre = st::kPlatformTapCentre;
    platforms->size = st::kPlatformTapSize;
    // The tower and the controller point at each other, so this link has to wait until both exist.
    tower->gameController = controller;

    // Needs the controller, and has to come before the framing, the summary search and the pause
    // hooks, which all use what the HUD contains.
    PrincessUIController* hud = BuildSiegeOverlay(scene, *controller);
    controller->uiController = hud;
    FrameTheFace(scene);
    tally->WatchNewMatches();
    // Hands the tally to the summaries that exist now. One created later would not get it from
    // here, so this walk must stay after the HUD is built.
    scene.ForEachNode([tally](Node& n) {
        if (GameOverSummary* summary = n.GetComponent<GameOverSummary>()) summary->tally = tally;
    });
    SceneRun& run = scene.Get<SceneRun>();
    // Leaving mid-match (page hidden, phone locked) pauses as the pause button would, so the
    // player comes back to the pause panel; behind the menus the clock is stopped already.
    run.onBackground = [&scene] { scene.Get<Overlay>().ClickIfReachable("PauseButton"); };
    // A stray tap on the advert never costs a match: a running one pauses and asks first, and
    // the match waits, kept, while the player tries the other mode.
    Ref<MatchPause> pause(hud->node().GetComponent<MatchPause>());
    HouseCreative creative = common::GameHouseCreative();
    // The hooks hold a checked reference to the pause instead of a raw pointer. If it is gone, the
    // advert's tap is reported as not taken, back steps are 0 and the other hooks do nothing.
    creative.takesTap = [pause] { return pause && pause->TakeAdvertTap(); };
    SetHouseCreative(scene, creative);
    scene.Get<SceneSwitch>().onReturnedTo = [pause] {
        if (pause) pause->ShowPlain();
    };
    run.backSteps = [pause] { return pause ? pause->BackSteps() : 0; };
    run.onBack = [pause] {
        if (pause) pause->Back();
    };

    const std::string& mode = scene.Get<SceneRun>().autoplay;
    // An empty mode means a person plays. Otherwise the autoplay is installed here, near the end,
    // when the controller already has its templates, tower and HUD.
    if (!mode.empty()) InstallSiegeAutoplay(scene, mode, *controller);
    // The player's volumes and mute, before anything plays (sounds start at the set-up calls).
    scene.Get<common::Settings>();
}

SceneEntry SiegeSceneEntry() {
    // Passes the builder as a function, so asking for the entry builds nothing.
    return {"siege", BuildSiegeScene, {"idle", "play"}};
}

}  // namespace hk::siege
