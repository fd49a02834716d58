#pragma once
// The smallest real siege match for the spiders' tests: the match controller with the spiders
// manager, a HUD with the counters the controller writes, the tower with the princess (her walk
// stopped so the last waypoint stays put), the spiders container and a main camera. The spawner
// runs with the real templates; tests make spiders of their own and look only at those.

#include <array>
#include <glm/glm.hpp>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/core/math.h"
#include "platform/core/scene.h"
#include "platform/physics/physics.h"
#include "platform/ui/camera.h"
#include "platform/ui/overlay.h"
#include "siege/hud/princess_ui_controller.h"
#include "siege/match/princess_game_controller.h"
#include "siege/match/princess_movement.h"
#include "siege/match/princess_tower.h"
#include "siege/match/tower_side.h"
#include "siege/scene/spider_templates.h"
#include "siege/spiders/spider.h"
#include "siege/spiders/spiders_manager.h"

namespace hk::siege {

/// One physics step per frame, so a body's position is its node's as the frame begins.
inline constexpr float kStepFrame = 0.02f;

struct SiegeMatch {
    Scene scene;
    PrincessGameController* controller = nullptr;
    SpidersManager* manager = nullptr;
    NodeHandle princess;
    NodeHandle spidersContainer;

    explicit SiegeMatch(uint64_t seed = 5) : scene(seed) {
        NodeHandle camera = scene.CreateNode("Main Camera");
        camera->tag = "MainCamera";
        camera->AddComponent<Camera>();
        camera->SetLocalPosition(glm::vec3(0.0f, 47.0f, -25.0f));

        // The tower first: the princess then walks before the manager reads her each frame.
        NodeHandle tower = scene.CreateNode("Tower");
        auto* towerScript = tower->AddComponent<PrincessTower>();
        scene.CreateNode("Stone", tower);
        scene.CreateNode("UpgradeZones", tower);
        princess = scene.CreateNode("Princess", tower);
        princess->SetLocalPosition(glm::vec3(0.0f, 27.5f, 0.0f));
        auto* movement = princess->AddComponent<PrincessMovement>();
        movement->speed = 0.0f;
        movement->bloodTemplate = MakeBloodSplashTemplate();
        princess->AddComponent<AudioSource>(MakeSilentClip("scream", 1.5f));

        spidersContainer = scene.CreateNode("Spiders");
        for (int side = 0; side < 6; ++side) {
            scene.CreateNode("Side" + std::to_string(side), spidersContainer);
        }

        NodeHandle hud = scene.CreateNode("Overlay");
        auto* ui = hud->AddComponent<PrincessUIController>();
        NodeHandle oilButton = scene.CreateNode("BoilingOilButton", hud);
        ui->boilingOilButton = oilButton->AddComponent<UiButton>();
        scene.CreateNode("Fill", oilButton)->AddComponent<UiImage>();
        ui->goldText = scene.CreateNode("Gold", hud)->AddComponent<UiText>();
        ui->timeText = scene.CreateNode("Time", hud)->AddComponent<UiText>();
        ui->fearSlider = scene.CreateNode("Fear", hud)->AddComponent<UiSlider>();
        ui->gameOverPanel = scene.CreateNode("GameOverPanel", hud)->AddComponent<UiRect>();

        NodeHandle controllerNode = scene.CreateNode("GameController");
        controller = controllerNode->AddComponent<PrincessGameController>();
        manager = controllerNode->AddComponent<SpidersManager>();
        controller->spiderTemplate = MakeSpiderTemplate(SpiderKind::Normal);
        controller->fastSpiderTemplate = MakeSpiderTemplate(SpiderKind::Fast);
        controller->bigSpiderTemplate = MakeSpiderTemplate(SpiderKind::Big);
        controller->bossSpiderTemplate = MakeSpiderTemplate(SpiderKind::Boss);
        controller->spidersContainer = spidersContainer;
        controller->towerScript = towerScript;
        controller->uiController = ui;
        towerScript->spidersContainer = spidersContainer;
        towerScript->gameController = controller;
        ui->gameController = controller;

        scene.Frame(kStepFrame);  // set-up calls
        controller->Restart();    // the clock running, a fresh match
        movement->speed = 0.0f;   // the restart sets her walking again
    }

    /// A set-up spider of `kind` on `side` at `position`, with these waypoints (the manager makes
    /// the last one the princess's), heading for `index`, handed to the manager.
    Spider* AddSpider(glm::vec3 position, std::vector<glm::vec3> waypoints, int index = 0,
                      int side = 0, SpiderKind kind = SpiderKind::Normal, bool hand = true) {
        NodeHandle node = scene.Instantiate(MakeSpiderTemplate(kind), position,
                                            glm::quat(1, 0, 0, 0), spidersContainer->child(side));
        Spider* spider = node->GetComponent<Spider>();
        spider->gameController = controller;
        spider->side = side;
        spider->toOutsideAndUp = Normalized(SideDirection(side) + kWorldUp);
        spider->waypoints = std::move(waypoints);
        scene.Frame(kStepFrame);  // its set-up call, before the manager knows it
        spider->targetWayPointIndex = index;
        if (hand) manager->spiders.push_back(spider);
        return spider;
    }
    /// A set-up spider as above that the manager does not know yet (see Hand).
    Spider* MakeSpider(glm::vec3 position, std::vector<glm::vec3> waypoints, int index = 0,
                       int side = 0) {
        return AddSpider(position, std::move(waypoints), index, side, SpiderKind::Normal, false);
    }
    void Hand(Spider* spider) { manager->spiders.push_back(spider); }

    glm::vec3 princessPosition() const { return princess->position(); }
    bool Listed(const Spider* spider) const {
        for (const Ref<Spider>& s : manager->spiders) {
            if (s.get() == spider) return true;
        }
        return false;
    }
    void Run(float seconds, float frame = kStepFrame) {
        for (float t = 0.0f; t < seconds - 1e-4f; t += frame) scene.Frame(frame);
    }
};

}  // namespace hk::siege
