// The binary's list of scenes: each mode's entry under its name with its bots' modes, the siege
// opened when no scene is named, and an unknown name built into nothing.

#include "scenes/scene_registry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/scene.h"

namespace hk {
namespace {

TEST(SceneRegistry, ListsEveryScene) {
    struct Case {
        const char* name;
        std::vector<std::string> autoplayModes;
    };
    const Case cases[] = {{"demo", {}}, {"siege", {"idle", "play"}}, {"zombies", {"play"}}};
    EXPECT_EQ(SceneNames(), (std::vector<std::string>{"demo", "siege", "zombies"}));
    for (const Case& c : cases) {
        const SceneEntry* entry = FindScene(Scenes(), c.name);
        ASSERT_NE(entry, nullptr) << c.name;
        EXPECT_EQ(entry->autoplayModes, c.autoplayModes) << c.name;
        EXPECT_TRUE(entry->build) << c.name;
    }
    ASSERT_NE(DefaultScene(Scenes()), nullptr);
    EXPECT_EQ(DefaultScene(Scenes())->name, "siege");
}

TEST(SceneRegistry, BuildsByNameOnly) {
    Scene demo;
    EXPECT_TRUE(BuildSceneByName("demo", demo));
    Scene unknown;
    EXPECT_FALSE(BuildSceneByName("castle", unknown));
    int nodes = 0;
    unknown.ForEachNode([&](Node&) { ++nodes; });
    EXPECT_EQ(nodes, 0);
}

}  // namespace
}  // namespace hk
