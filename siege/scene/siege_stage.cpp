/*
 * Puts a built siege scene into a mid-match state without playing it there: the match is started
 * and its opening frames run, then spiders are copied straight onto the six faces. The spawner is
 * bypassed, so the second function fills in by hand the controller, side, waypoints and list entry
 * of each spider. Both functions find the controller by its node's name and give up if it is
 * missing.
 */
#include "siege/scene/siege_stage.h"

#include <string>

#include "platform/core/math.h"
#include "platform/core/node.h"
#include "platform/core/random.h"
#include "platform/core/scene.h"
#include "siege/hud/princess_ui_controller.h"
#include "siege/match/princess_game_controller.h"
#include "siege/match/tower_side.h"
#include "siege/spiders/spider.h"
#include "siege/spiders/spiders_manager.h"

namespace hk::siege {

namespace {

PrincessGameController* Controller(Scene& scene) {
    NodeHandle n = scene.Find("GameController");
    return n ? n->GetComponent<PrincessGameController>() : nullptr;
}

}  // namespace

void StartSiegeMatch(Scene& scene) {
    // Comes before StartGame, so that the match starts on components whose set-up has already run.
    scene.Frame(1.0f / 60.0f);  // set-up calls
    PrincessGameController* controller = Controller(scene);
    if (!controller) return;
    controller->StartGame();
    if (NodeHandle overlay = scene.Find("Overlay")) {
        if (auto* hud = overlay->GetComponent<PrincessUIController>()) hud->HideInstructions();
    }
    // The gates open in real time: a second and a half of frames.
    for (int i = 0; i < 90; ++i) scene.Frame(1.0f / 60.0f);
}

void AddClimbingSpiders(Scene& scene, int count) {
    PrincessGameController* controller = Controller(scene);
    if (!controller || !controller->spidersContainer) return;
    auto* manager = controller->node().GetComponent<SpidersManager>();
    Random& random = scene.random();
    for (int i = 0; i < count; ++i) {
        const int side = i % 6;
        // The spawner's shares: every tenth a boss, every third big, the odd burst of fast ones.
        TemplateRef kind = controller->spiderTemplate;
        float spread = 2.0f;
        // The order of the tests settles overlaps: spider 29 fits both the boss and the big rule
        // and becomes a boss, and 17 fits both big and fast and becomes big. Spider 3 is the first
        // fast one.
        if (i % 10 == 9) {
            kind = controller->bossSpiderTemplate, spread = 0.0f;
        } else if (i % 3 == 2) {
            kind = controller->bigSpiderTemplate, spread = 1.4f;
        } else if (i % 7 == 3) {
            kind = controller->fastSpiderTemplate, spread = 2.35f;
        }
        // A kind without a template uses up its turn, so fewer than `count` spiders may appear.
        if (!kind) continue;
        const glm::vec3 d = SideDirection(side), l = SideLateral(side), up = kWorldUp;
        const float r = random.Range(-spread, spread);
        const float h = random.Range(-44.0f, 16.0f);
        const glm::vec3 at = d * 8.0f + up * h + l * r;
        // Forward points up the wall and the spider's up points away from it, so its feet face the
        // stone.
        NodeHandle n = scene.Instantiate(kind, at, LookRotation(up, d),
                                         controller->spidersContainer->child(side));
        auto* spider = n->GetComponent<Spider>();
        if (!spider) continue;
        spider->gameController = controller;
        spider->side = side;
        spider->toOutsideAndUp = Normalized(d + up);
        // The climbing path from where it stands: up the face, over the parapet, to the top.
        spider->waypoints = {at,
                             at + up * 0.01f,
                             d * 8.0f + up * 24.5f + l * r,
                             d * 6.0f + up * 24.5f,
                             d * 5.76f + up * 28.18f,
                             up * 27.5f};
        // The manager moves the spiders in its list; one left out would stay where it was placed.
        if (manager) manager->spiders.push_back(spider);
    }
}

}  // namespace hk::siege
