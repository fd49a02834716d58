#pragma once
// What the host tells a scene about its run, and what the scene tells back: the autoplay mode
// asked for on the command line, whether the platform lets the game quit, the scene's one-line
// summary printed when the run ends, what the scene does when the player leaves the game, and
// what the platform's Back button does in it.

#include <functional>
#include <string>

#include "platform/core/scene.h"

namespace hk {

class SceneRun : public SceneSystem {
public:
    /// The autoplay mode of this run, already checked against the scene's modes ("" for none).
    std::string autoplay;
    /// The platform lets the game end itself; a browser's page cannot close, so a scene there
    /// shows no control that quits.
    bool canQuit = true;
    /// The scene's one-line summary (set by its builder); the host prints a plain one without.
    std::function<std::string()> summary;
    /// Called when the game goes to the background (page hidden, phone locked) between frames;
    /// a scene with a pause sets it to pause, so the player comes back to a stopped clock.
    std::function<void()> onBackground;
    /// How many presses in a row of the platform's Back (a phone's Back button or gesture, a
    /// browser's Back) the scene has a use for now: a running match it would pause and then
    /// leave for its menu, 2; a pause panel, 1; its menu, 0, where Back leaves the game as it
    /// does anywhere. Unset: none.
    std::function<int()> backSteps;
    /// One press of the platform's Back that backSteps asked for, between frames.
    std::function<void()> onBack;
};

}  // namespace hk
