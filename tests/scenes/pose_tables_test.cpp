// Every posed model of the game's scenes and templates has a pose table that fits its rig and
// lists exactly its animator's states. A state renamed in a graph but not in the table beside it
// fails here, instead of silently standing still in the game.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/core/node.h"
#include "platform/core/scene.h"
#include "platform/render/model.h"
#include "platform/render/posing.h"
#include "platform/render/renderable.h"
#include "platform/ui/animator.h"
#include "scenes/showcase_scene.h"
#include "siege/art/siege_art.h"
#include "siege/scene/defender_templates.h"
#include "siege/scene/siege_scene.h"
#include "siege/scene/spider_templates.h"
#include "siege/spiders/spider.h"
#include "zombies/art/zombie_art.h"
#include "zombies/scene/zombie_scene.h"
#include "zombies/scene/zombie_templates.h"

namespace hk {
namespace {

using namespace siege;
using namespace zombies;

// Looks on the node itself first and then on each parent in turn, so the nearest animator wins and
// a mesh on a child node is checked against the graph of the animator above it. Gives null when
// the chain up to the root holds none.
const Animator* PosingAnimator(const Node& node) {
    for (const Node* n = &node; n; n = n->parent().get()) {
        if (const Animator* a = n->GetComponent<Animator>()) return a;
    }
    return nullptr;
}

/// Checks every renderable of the scene on a rig with motions; gives how many it checked.
int ExpectTablesFit(const Scene& scene) {
    int checked = 0;
    // The callback returns void, as ASSERT macros require, so the count leaves through the
    // captured variable. A failed ASSERT ends only the callback for that node; the walk goes on
    // and later nodes are still checked.
    scene.ForEachNode([&](Node& node) {
        const Renderable* r = node.GetComponent<Renderable>();
        if (!r) return;
        const Model* model = FindModel(r->mesh);
        ASSERT_NE(model, nullptr) << r->mesh << " on " << node.path();
        // These rigs need neither animator nor pose table, so they leave before the count; their
        // mesh must still resolve to a model.
        if (model->rig == Rig::Static || model->rig == Rig::Spinner) return;
        SCOPED_TRACE(r->mesh + " on " + node.path());
        // Counting comes before the asserts, so a model lacking its animator or table still counts
        // and is not reported a second time as a shortfall in the total.
        ++checked;
        const Animator* animator = PosingAnimator(node);
        ASSERT_NE(animator, nullptr) << "a posed model needs an animator on it or above it";
        ASSERT_NE(r->pose, nullptr) << "give the template a pose table beside its animator graph";
        EXPECT_EQ(r->pose->rig, model->rig)
            << "the table is for the " << RigName(r->pose->rig) << " rig, the model is on the "
            << RigName(model->rig) << " rig";
        const AnimatorGraph& graph = animator->graph();
        // This loop finds graph states missing from the table, the next one table entries missing
        // from the graph; only together do they prove the names match. If "walk" became "run" in
        // the graph alone, this loop would fail on "run" and the next on "walk".
        for (const AnimatorState& state : graph.states) {
            EXPECT_NE(r->pose->Find(state.name), nullptr)
                << "the state \"" << state.name << "\" of the graph \"" << graph.name
                << "\" plays no motion: list it in the pose table beside the graph";
        }
        for (const auto& [state, motion] : r->pose->states) {
            bool inGraph = false;
            for (const AnimatorState& s : graph.states) inGraph = inGraph || s.name == state;
            EXPECT_TRUE(inGraph) << "the pose table names the state \"" << state << "\" ("
                                 << motion->name << "), which the graph \"" << graph.name
                                 << "\" does not have: was it renamed?";
        }
    });
    return checked;
}

TEST(PoseTablesTest, TheScenesPosedModelsPlayEveryStateOfTheirGraphs) {
    UseSiegeArt();
    UseZombieArt();
    struct Case {
        const char* name;
        std::function<void(Scene&)> build;
        // A floor, so that a scene where the walk finds no posed model cannot pass unnoticed. With
        // 0 there is no floor, and only the checks on each model found can fail.
        int atLeast;  // posed models the scene starts with
    };
    const Case cases[] = {
        {"siege", BuildSiegeScene, 1},  // the princess
        {"zombies", BuildZombiesScene, 0},
        {"showcase", [](Scene& s) { BuildShowcaseScene(s, ShowcaseOptions{}); }, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new scene for each case keeps the models of one build out of the next one's count.
        Scene scene;
        c.build(scene);
        EXPECT_GE(ExpectTablesFit(scene), c.atLeast);
    }
}

TEST(PoseTablesTest, TheTemplatesPosedModelsPlayEveryStateOfTheirGraphs) {
    UseSiegeArt();
    UseZombieArt();
    Scene scene;
    for (SpiderKind kind :
         {SpiderKind::Normal, SpiderKind::Fast, SpiderKind::Big, SpiderKind::Boss})
        scene.Instantiate(MakeSpiderTemplate(kind), NodeHandle{});
    scene.Instantiate(MakeBowmanTemplate(), NodeHandle{});
    scene.Instantiate(MakeSpearmanTemplate(), NodeHandle{});
    scene.Instantiate(MakeZombieTemplate(), NodeHandle{});
    // Exact, unlike the floors above: four spider kinds plus bowman, spearman and zombie make 7. A
    // template that gains or loses a posed model changes the total and fails here.
    EXPECT_EQ(ExpectTablesFit(scene), 7);
}

}  // namespace
}  // namespace hk
