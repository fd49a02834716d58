// The showcase scene the render bench and test draw: its draw calls do not grow with the spider
// count.

#include "scenes/showcase_scene.h"

#include <gtest/gtest.h>

#include "platform/core/scene.h"
#include "platform/render/render_list.h"

namespace hk {
namespace {

TEST(ShowcaseSceneTest, DrawCallsStayFlatAsSpidersMultiply) {
    int calls[2] = {0, 0};
    const int counts[2] = {30, 1000};
    for (int k = 0; k < 2; ++k) {
        Scene scene(3);
        ShowcaseOptions o;
        o.spiders = counts[k];
        BuildShowcaseScene(scene, o);
        RenderListBuilder builder;
        RenderList list;
        for (int f = 0; f < 3; ++f) {
            scene.Frame(1.0f / 60.0f);
            builder.Build(scene, list);
        }
        calls[k] = list.drawCalls();
    }
    EXPECT_LT(calls[1], 60);
    EXPECT_LE(calls[1] - calls[0], 4) << "only a few more meshes appear, never one per spider";
}

}  // namespace
}  // namespace hk
