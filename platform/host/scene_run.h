#pragma once
// What the host tells a scene about its run, and what the scene tells back: the autoplay mode
// asked for on the command line and the scene's one-line summary printed when the run ends.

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
};

}  // namespace hk
