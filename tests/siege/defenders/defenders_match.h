#pragma once
// A real siege match for the defenders' tests: the match controller with its spiders manager, a
// HUD with the counters and the warning frame, the tower building its six upgrade zones from the
// real template, the princess (standing still, with a "Panicked" animator), the spiders container
// and a main camera. The spawner keeps running; its spiders start far below at height -60, so
// tests put spiders of their own where they want them and look only at those.

#include <glm/glm.hpp>
#include <string>
#include <vector>

#include "fields_of.h"
#include "platform/audio/audio.h"
#include "platform/core/math.h"
#include "platform/core/scene.h"
#include "platform/ui/animator.h"
#include "platform/ui/camera.h"
#include "platform/ui/overlay.h"
#include "siege/defenders/bowman.h"
#include "siege/defenders/spearman.h"
#include "siege/defenders/upgrade_zone.h"
#include "siege/hud/princess_ui_controller.h"
#include "siege/match/princess_game_controller.h"
#include "siege/match/princess_movement.h"
#include "siege/match/princess_tower.h"
#include "siege/match/tower_side.h"
#include "siege/scene/defender_templates.h"
#include "siege/scene/spider_templates.h"
#include "siege/spiders/spider.h"
#include "siege/spiders/spiders_manager.h"

namespace hk::siege {

/// One physics step per frame.
inline constexpr float kPhysicsFrame = 0.02f;

inline AnimatorGraphRef PanickingPrincessGraph() {
    AnimatorGraph g;
    g.parameters = {MakeParameter("Panicked", ParameterType::Bool)};
    g.states = {MakeState("Walk", 1.0f, true)};
    return MakeAnimatorGraph(std::move(g));
}

struct DefendersMatch {
    Scene scene;
    PrincessGameController* controller = nullptr;
    PrincessTower* tower = nullptr;
    PrincessUIController* ui = nullptr;
    NodeHandle princess;
    NodeHandle spidersContainer;
    NodeHandle warning;

    explicit DefendersMatch(bool restart = true, uint64_t seed = 3) : scene(seed) {
        NodeHandle camera = scene.CreateNode("Main Camera");
        camera->tag = "MainCamera";
        camera->AddComponent<Camera>();
        camera->SetLocalPosition(glm::vec3(0.0f, 47.0f, -25.0f));

        spidersContainer = scene.CreateNode("Spiders");
        for (int side = 0; side < 6; ++side) {
            scene.CreateNode("Side" + std::to_string(side), spidersContainer);
        }

        NodeHandle towerNode = scene.CreateNode("Tower");
        scene.CreateNode("Stone", towerNode);
        scene.CreateNode("UpgradeZones", towerNode);
        princess = scene.CreateNode("Princess", towerNode);
        princess->SetLocalPosition(glm::vec3(0.0f, 27.5f, 0.0f));
        auto* movement = princess->AddComponent<PrincessMovement>();
        movement->bloodTemplate = MakeBloodSplashTemplate();
        princess->AddComponent<Animator>(PanickingPrincessGraph());
        princess->AddComponent<AudioSource>(MakeSilentClip("scream", 1.5f));
        tower = towerNode->AddComponent<PrincessTower>();
        tower->upgradeZoneTemplate = MakeUpgradeZoneTemplate();
        tower->spidersContainer = spidersContainer;

        NodeHandle hud = scene.CreateNode("Overlay");
        ui = hud->AddComponent<PrincessUIController>();
        NodeHandle oilButton = scene.CreateNode("BoilingOilButton", hud);
        ui->boilingOilButton = oilButton->AddComponent<UiButton>();
        scene.CreateNode("Fill", oilButton)->AddComponent<UiImage>();
        ui->goldText = scene.CreateNode("Gold", hud)->AddComponent<UiText>();
        ui->timeText = scene.CreateNode("Time", hud)->AddComponent<UiText>();
        ui->fearSlider = scene.CreateNode("Fear", hud)->AddComponent<UiSlider>();
        warning = scene.CreateNode("WarningBorder", hud);
        ui->warningBorder = warning->AddComponent<UiRect>();

        NodeHandle controllerNode = scene.CreateNode("GameController");
        controller = controllerNode->AddComponent<PrincessGameController>();
        controllerNode->AddComponent<SpidersManager>();
        controller->spiderTemplate = MakeSpiderTemplate(SpiderKind::Normal);
        controller->fastSpiderTemplate = MakeSpiderTemplate(SpiderKind::Fast);
        controller->bigSpiderTemplate = MakeSpiderTemplate(SpiderKind::Big);
        controller->bossSpiderTemplate = MakeSpiderTemplate(SpiderKind::Boss);
        controller->spidersContainer = spidersContainer;
        controller->towerScript = tower;
        controller->uiController = ui;
        tower->gameController = controller;
        ui->gameController = controller;

        scene.Frame(kPhysicsFrame);  // set-up calls: the zones with their bowman and spearmen
        if (restart) {
            controller->Restart();       // the clock running, a fresh match
            scene.Frame(kPhysicsFrame);  // each zone's new bowman takes its place
        }
        movement->speed = 0.0f;  // she stands still, so distances to her stay put
    }

    /// A point of zone `side`'s frame: `x` along its right, `z` along its forward, `y` up.
    glm::vec3 ZonePoint(int side, float x, float z = 0.0f, float y = 0.0f) const {
        const Node& zone = *ZoneNode(side);
        return zone.position() + zone.right() * x + zone.forward() * z + kWorldUp * y;
    }
    UpgradeZone& Zone(int side) const {
        return *tower->GetUpgradeZone(side)->GetComponent<UpgradeZone>();
    }
    NodeHandle ZoneNode(int side) const { return tower->GetUpgradeZone(side); }

    /// The zone's bowmen and spearmen in the zone's order: its live children of that name (both
    /// join the zone as its last child and leave it when destroyed).
    std::vector<NodeHandle> Bowmen(int side) const { return Children(side, "Bowman"); }
    std::vector<NodeHandle> Spearmen(int side) const { return Children(side, "Spearman"); }
    Bowman& BowmanAt(int side, int index) const {
        return *Bowmen(side)[static_cast<size_t>(index)]->GetComponent<Bowman>();
    }
    Spearman& SpearmanAt(int side, int index) const {
        return *Spearmen(side)[static_cast<size_t>(index)]->GetComponent<Spearman>();
    }

    /// A set-up spider of side `side` standing at `position`, that no one moves.
    Spider* AddSpider(int side, glm::vec3 position, SpiderKind kind = SpiderKind::Normal) {
        NodeHandle node = scene.Instantiate(MakeSpiderTemplate(kind), position, kIdentity,
                                            spidersContainer->child(side));
        Spider* spider = node->GetComponent<Spider>();
        spider->gameController = controller;
        spider->side = side;
        spider->toOutsideAndUp = Normalized(SideDirection(side) + kWorldUp);
        spider->waypoints = {position};
        scene.Frame(kPhysicsFrame);  // its set-up call
        return spider;
    }

    /// A set-up spider outside every side container: no zone sees it.
    Spider* AddLooseSpider(glm::vec3 position) {
        NodeHandle node =
            scene.Instantiate(MakeSpiderTemplate(SpiderKind::Normal), position, kIdentity);
        Spider* spider = node->GetComponent<Spider>();
        spider->gameController = controller;
        scene.Frame(kPhysicsFrame);
        return spider;
    }
    /// Nodes of this name that are not on their way out.
    std::vector<NodeHandle> Live(const std::string& name) const {
        std::vector<NodeHandle> out;
        scene.ForEachNode([&](Node& n) {
            if (n.name == name && !n.destroyPending()) out.push_back(n.handle());
        });
        return out;
    }

    /// A point on face `side`: `along` units sideways from its middle line, at height `height`.
    static glm::vec3 OnFace(int side, float height, float along = 0.0f, float out = 8.0f) {
        return SideDirection(side) * out + SideLateral(side) * along + kWorldUp * height;
    }

    void Mark(Spider* spider) {
        controller->targets[static_cast<size_t>(spider->side)].push_back(spider->nodeHandle());
    }
    void Run(float seconds, float frame = kPhysicsFrame) {
        for (float t = 0.0f; t < seconds - 1e-4f; t += frame) scene.Frame(frame);
    }
    float Fear() { return FieldsOf(*controller)["fear"].get<float>(); }
    bool WarningShown() { return FieldsOf(*controller)["warningIsDisplayed"].get<bool>(); }
    bool Panicked() { return princess->GetComponent<Animator>()->GetBool("Panicked"); }
    int Gold() { return FieldsOf(*controller)["gold"].get<int>(); }

private:
    std::vector<NodeHandle> Children(int side, const std::string& name) const {
        std::vector<NodeHandle> out;
        Node& zone = *ZoneNode(side);
        for (int i = 0; i < zone.childCount(); ++i) {
            Node* child = zone.child(i).get();
            if (child && child->name == name && !child->destroyPending())
                out.push_back(child->handle());
        }
        return out;
    }
};

}  // namespace hk::siege
