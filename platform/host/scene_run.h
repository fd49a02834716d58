#pragma once
// What the host tells a scene about its run, and what the scene tells back: the autoplay mode
// asked for on the command line, the scene's one-line summary printed when the run ends, and what
// the scene does when the player leaves the game.

#include <functional>
#include <string>

#include "platform/core/scene.h"

namespace hk {

class SceneRun : public SceneSystem {
public:
    /// The autoplay mode of this run, already checked against the scene's modes ("" for none).
    std::string autoplay;
    /// The scene's one-line summary (set by its builder); the host prints a plain one without.
    std::function<std::string()> summary;
    /// Called when the game goes to the background (page hidden, phone locked) between frames;
    /// a scene with a pause sets it to pause, so the player comes back to a stopped clock.
    std::function<void()> onBackground;
};

}  // namespace hk
