#pragma once
// A scene that shows off the renderer on its own: the siege tower on its mound, defenders on the
// six platforms, the princess on top, spiders of every kind climbing the faces, arrows with
// trails, a blood burst, and a siege-style HUD. The renderer's benchmark, its offscreen test and
// its screenshots use it, so they need nothing from the game's own scenes.

#include <string>

namespace hk {

class Scene;

struct ShowcaseOptions {
    int spiders = 30;  // spread over the six faces, every kind
    int width = 1280;  // the screen the HUD and camera lay out on
    int height = 720;
    float dpiScale = 1.0f;
    bool hud = true;
    std::string goldText = "125";
};

/// Fills an empty scene with the showcase. Run a frame before drawing.
void BuildShowcaseScene(Scene& scene, const ShowcaseOptions& options);

}  // namespace hk
