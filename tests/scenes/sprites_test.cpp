// Every sprite the game's scenes name is one the overlay knows: a built-in shape or an icon the
// modes put in (an icon a scene draws but no art registers would show as a plain rectangle).

#include <gtest/gtest.h>

#include <functional>

#include "platform/core/node.h"
#include "platform/core/scene.h"
#include "platform/render/overlay_renderer.h"
#include "platform/ui/overlay.h"
#include "scenes/showcase_scene.h"
#include "siege/scene/siege_scene.h"
#include "zombies/scene/zombie_scene.h"

namespace hk {
namespace {

TEST(GameSprites, EverySpriteTheScenesNameIsKnown) {
    struct Case {
        const char* name;
        std::function<void(Scene&)> build;
    };
    const Case cases[] = {
        {"siege", siege::BuildSiegeScene},
        {"zombies", zombies::BuildZombiesScene},
        {"showcase", [](Scene& s) { BuildShowcaseScene(s, ShowcaseOptions{}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene scene;
        c.build(scene);
        scene.Frame(1.0f / 60.0f);
        int images = 0;
        scene.ForEachNode([&](Node& node) {
            const UiImage* image = node.GetComponent<UiImage>();
            if (!image) return;
            ++images;
            EXPECT_TRUE(IsKnownSprite(image->sprite)) << image->sprite << " on " << node.path();
        });
        EXPECT_GT(images, 0);
    }
}

}  // namespace
}  // namespace hk
