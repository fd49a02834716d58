#pragma once
// The real siege scene for the match's and the HUD's tests, with its preferences in the test's
// own folder. Spiders can be swapped for light ones (a Spider with no body, which the manager
// leaves where it is) when a test is about the spawner and not about the climb.

#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "fields_of.h"
#include "platform/audio/audio.h"
#include "platform/core/math.h"
#include "platform/core/scene.h"
#include "platform/services/preferences.h"
#include "platform/ui/animator.h"
#include "platform/ui/camera.h"
#include "platform/ui/input.h"
#include "platform/ui/overlay.h"
#include "scratch_dir.h"
#include "siege/hud/princess_ui_controller.h"
#include "siege/match/princess_game_controller.h"
#include "siege/match/princess_movement.h"
#include "siege/match/princess_tower.h"
#include "siege/match/tower_side.h"
#include "siege/scene/siege_scene.h"
#include "siege/scene/spider_templates.h"
#include "siege/spiders/spider.h"
#include "siege/spiders/spiders_manager.h"
#include "test_steps.h"

namespace hk::siege {

struct SiegeScene {
    Preferences prefs;
    Scene scene;
    PrincessGameController* controller = nullptr;
    PrincessUIController* hud = nullptr;
    SpidersManager* manager = nullptr;
    PrincessTower* tower = nullptr;
    NodeHandle spiders;
    NodeHandle camera;
    NodeHandle princess;
    std::vector<NodeHandle> spawned;  // light spiders in the order they were made

    /// The scene of this seed, its preferences in a file of that name in the test's folder.
    explicit SiegeScene(uint64_t seed = 7, const std::string& prefsFile = "preferences.json")
        : prefs(ScratchDir() / prefsFile), scene(seed) {
        scene.SetPreferences(&prefs);
        scene.Get<Input>().SetScreen(Screen{1920, 1080, 1.0f});
        BuildSiegeScene(scene);
        controller = Find("GameController")->GetComponent<PrincessGameController>();
        manager = Find("GameController")->GetComponent<SpidersManager>();
        hud = Find("Overlay")->GetComponent<PrincessUIController>();
        tower = Find("Tower")->GetComponent<PrincessTower>();
        spiders = Find("Spiders")->handle();
        camera = Find("Main Camera")->handle();
        princess = Find("Princess")->handle();
        scene.Frame(kFrame);  // the set-up calls, behind the menu
    }

    /// A node by name, active or not (the first in scene order).
    Node* Find(const std::string& name) const {
        Node* found = nullptr;
        scene.ForEachNode([&](Node& n) {
            if (!found && n.name == name) found = &n;
        });
        return found;
    }
    template <class T>
    T* Get(const std::string& nodeName) const {
        Node* n = Find(nodeName);
        return n ? n->GetComponent<T>() : nullptr;
    }

    /// The controller's fields, private ones included.
    nlohmann::json Fields() const { return FieldsOf(*controller); }
    float Float(const char* field) const { return Fields()[field].get<float>(); }

    void Frames(int count, float dt = kFrame) {
        for (int i = 0; i < count; ++i) scene.Frame(dt);
    }
    /// Frames of `dt` until `seconds` of game time have passed.
    void Run(float seconds, float dt = kFrame) {
        const double end = scene.clock().time + seconds - 1e-4;
        while (scene.clock().time < end) scene.Frame(dt);
    }

    /// From the menu to a running match: Start, the gates open, the instructions dismissed.
    void BeginMatch() {
        controller->StartGame();
        Frames(90);  // the gates open in real time
        hud->HideInstructions();
    }

    /// A real spider of that kind standing still on `side` at `height`, `out` from the axis,
    /// head up, back turned out; unknown to the manager, so it never climbs. Set up already.
    Spider* StandingSpider(SpiderKind kind, int side, float height, float out = 8.6f) {
        const glm::vec3 face = SideDirection(side);
        NodeHandle node =
            scene.Instantiate(MakeSpiderTemplate(kind), out * face + glm::vec3(0.0f, height, 0.0f),
                              LookRotation(kWorldUp, face), spiders->child(side));
        Spider* spider = node->GetComponent<Spider>();
        spider->side = side;
        spider->gameController = controller;
        scene.Frame(kFrame);  // its set-up call puts its shapes in the world
        return spider;
    }

    /// Spiders without bodies: they stay where the spawner puts them. Their names are the real
    /// kinds' names.
    void UseLightSpiders() {
        auto light = [this](const char* name) {
            return MakeTemplate(name, [this](Node& root) {
                root.AddComponent<Spider>();
                root.AddComponent<Animator>(WalkGraph());
                spawned.push_back(root.handle());
            });
        };
        controller->spiderTemplate = light("Spider");
        controller->fastSpiderTemplate = light("FastSpider");
        controller->bigSpiderTemplate = light("BigSpider");
        controller->bossSpiderTemplate = light("BossSpider");
    }
    static AnimatorGraphRef WalkGraph() {
        static const AnimatorGraphRef graph = [] {
            AnimatorGraph g;
            g.parameters = {MakeParameter("walkingSpeed", ParameterType::Float)};
            g.states = {MakeState("Walk", 1.0f, true)};
            return MakeAnimatorGraph(std::move(g));
        }();
        return graph;
    }

    /// Names of the spiders of a side, in the order they came (those being destroyed left out).
    std::vector<std::string> SideNames(int side) const {
        std::vector<std::string> names;
        Node* container = spiders->child(side).get();
        for (int i = 0; i < container->childCount(); ++i) {
            Node* n = container->child(i).get();
            if (n && !n->destroyPending()) names.push_back(n->name);
        }
        return names;
    }
    int SpiderCount() const {
        int count = 0;
        for (int side = 0; side < 6; ++side) count += static_cast<int>(SideNames(side).size());
        return count;
    }

    AudioSource* Music(const char* name) const { return Get<AudioSource>(name); }
    glm::vec3 CameraPosition() const { return camera->position(); }
    float CameraDistance() const {
        const glm::vec3 p = camera->position();
        return glm::length(glm::vec2(p.x, p.z));
    }
};

}  // namespace hk::siege
