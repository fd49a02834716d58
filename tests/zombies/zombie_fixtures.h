#pragma once
// Small zombie-defence scenes for the tests: a tower with its "Placements" child and doors, the
// main camera, the match's four controllers and the real overlay, with simple or real templates.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/fields.h"
#include "platform/core/math.h"
#include "platform/core/scene.h"
#include "platform/physics/physics.h"
#include "platform/ui/animator.h"
#include "platform/ui/camera.h"
#include "platform/ui/input.h"
#include "platform/ui/overlay.h"
#include "zombies/horde/zombie.h"
#include "zombies/horde/zombies_controller.h"
#include "zombies/hud/ui_controller.h"
#include "zombies/hud/zombie_overlay.h"
#include "zombies/match/game_controller.h"
#include "zombies/scene/tuning.h"
#include "zombies/scene/zombie_templates.h"
#include "zombies/turrets/turrets_controller.h"

namespace hk::zombies {

inline constexpr float kDt = 1.0f / 60.0f;

/// A component's fields, private ones included, through its snapshot listing.
inline nlohmann::json FieldsOf(Component& component) {
    nlohmann::json out = nlohmann::json::object();
    Fields fields(out);
    component.Describe(fields);
    return out;
}

/// The animator graph with the zombie's "WalkStyle" and one looping state.
inline AnimatorGraphRef WalkStyleGraph() {
    AnimatorGraph g;
    g.parameters = {MakeParameter("WalkStyle", ParameterType::Int)};
    g.states = {MakeState("Walk", 1.0f, true)};
    return MakeAnimatorGraph(std::move(g));
}

/// A bodiless zombie: it neither falls nor is pushed, so it stays where a test puts it.
inline TemplateRef StillZombieTemplate() {
    static const TemplateRef t = MakeTemplate("Zombie", [](Node& root) {
        root.AddComponent<Zombie>();
        root.AddComponent<Animator>(WalkStyleGraph());
    });
    return t;
}

/// The turret placements a tap reaches now, with where it lands, in the order they climb: in the
/// safe area, off the overlay, and the tap's ray meeting the placement first.
inline std::vector<std::pair<NodeHandle, glm::vec2>> ReachablePlacements(
    Scene& scene, const GameController& match) {
    std::vector<std::pair<NodeHandle, glm::vec2>> out;
    Camera& cam = *Camera::main(scene);
    Node& placements = *match.tower->FindChild("Placements");
    for (int i = 0; i < placements.childCount(); ++i) {
        Node& p = *placements.child(i);
        if (p.name != "TurretPlacement") continue;
        const glm::vec3 s = cam.WorldToScreenPoint(
            p.TransformPoint(glm::vec3(0.0f, 0.0f, -tuning::kPlacementBoxOut)));
        const glm::vec2 at(s.x, s.y);
        if (s.z <= 0.0f || !SafeAreaOf(scene).Contains(at)) continue;
        if (scene.Get<Overlay>().IsPointOverOverlay(at)) continue;
        const Ray ray = cam.ScreenPointToRay(at);
        RaycastHit hit;
        if (scene.Get<PhysicsWorld>().Raycast(ray.origin, ray.direction, &hit, 100.0f) &&
            hit.node == p.handle()) {
            out.emplace_back(p.handle(), at);
        }
    }
    return out;
}

struct MatchSetup {
    std::vector<glm::vec3> doors{{0.0f, 10.0f, -16.0f}, {16.0f, 12.0f, 0.0f}};
    int waveNumber = 1;
    int startCredits = 0;
    bool spawnZombies = false;
    bool placements = true;  // build the real placement spirals
    TemplateRef zombieTemplate = StillZombieTemplate();
};

class ZombieMatch {
public:
    Scene scene;
    NodeHandle tower;
    NodeHandle zombiesNode;
    Camera* camera = nullptr;
    GameController* match = nullptr;
    ZombiesController* walkers = nullptr;
    TurretsController* turrets = nullptr;
    UIController* ui = nullptr;

    /// Builds the scene; nothing has run yet (the first Frame does the set-up calls).
    void Build(const MatchSetup& setup = {}) {
        tower = scene.CreateNode("Tower");
        scene.CreateNode("Placements", tower);
        for (const glm::vec3& at : setup.doors) {
            NodeHandle door = scene.CreateNode("Door", tower);
            door->SetPositionAndRotation(at, LookRotation(glm::vec3(1.0f, 0.0f, 0.0f)));
        }
        NodeHandle view = scene.CreateNode("MainCamera");
        view->tag = "MainCamera";
        camera = view->AddComponent<Camera>();
        view->SetPositionAndRotation(glm::vec3(0.0f, 8.0f, -26.0f), kIdentity);
        zombiesNode = scene.CreateNode("Zombies");

        NodeHandle controllers = scene.CreateNode("ZombieDefence");
        match = controllers->AddComponent<GameController>();
        walkers = controllers->AddComponent<ZombiesController>();
        turrets = controllers->AddComponent<TurretsController>();
        ui = BuildZombieOverlay(scene, match->handle());

        match->tower = tower;
        if (setup.placements) {
            match->trapPlacementTemplate = MakeTrapPlacementTemplate();
            match->turretPlacementTemplate = MakeTurretPlacementTemplate();
        }
        match->machineGunTemplate = MakeTurretTemplate(TurretKind::MachineGun);
        match->cannonTemplate = MakeTurretTemplate(TurretKind::Cannon);
        match->railgunTemplate = MakeTurretTemplate(TurretKind::Railgun);
        match->upgradeTextures = MakeUpgradeTextures();
        match->zombieTemplate = setup.zombieTemplate;
        match->zombiesController = walkers;
        match->uiController = ui;
        ConnectZombieOverlay(*ui, *match);
        match->turretsController = turrets;
        match->spawnZombies = setup.spawnZombies;
        match->zombies = zombiesNode;
        match->waveNumber = setup.waveNumber;
        match->startCredits = setup.startCredits;
        turrets->gameController = match;
    }

    void Frame(float dt = kDt) { scene.Frame(dt); }
    void Frames(int n, float dt = kDt) {
        for (int i = 0; i < n; ++i) Frame(dt);
    }

    nlohmann::json state() { return FieldsOf(*match); }
    Input& input() { return scene.Get<Input>(); }
    Node& placementsNode() { return *tower->FindChild("Placements"); }

    /// The turret placements, in the order they climb.
    std::vector<NodeHandle> turretPlacements() {
        std::vector<NodeHandle> out;
        Node& p = placementsNode();
        for (int i = 0; i < p.childCount(); ++i) {
            if (p.child(i)->name == "TurretPlacement") out.push_back(p.child(i));
        }
        return out;
    }

    /// The screen point where a tap reaches a placement's tap shape.
    glm::vec2 ScreenPointOf(const Node& placement) {
        const glm::vec3 p = camera->WorldToScreenPoint(
            placement.TransformPoint(glm::vec3(0.0f, 0.0f, -tuning::kPlacementBoxOut)));
        return glm::vec2(p.x, p.y);
    }
    void TapOn(const Node& placement) { TapAt(ScreenPointOf(placement)); }

    /// A finger down and up at a screen point, over two frames.
    void TapAt(glm::vec2 px) {
        input().PushTouch(0, TouchPhase::Began, px);
        input().PushTouch(0, TouchPhase::Ended, px);
        Frames(2);
    }
};

}  // namespace hk::zombies
