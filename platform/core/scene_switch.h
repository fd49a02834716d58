#pragma once
// A scene may ask for another one in its place: an advert that opens a mode of the game, a
// button that goes back. It only names the scene; the host that runs it carries the request out
// between two frames (the old scene gets its quit calls, the new one is built on the same screen,
// preferences and seed). Nothing in the scene changes when it asks, and a host that cannot
// switch leaves the request unanswered.

#include <string>
#include <string_view>

#include "platform/core/scene.h"

namespace hk {

class SceneSwitch : public SceneSystem {
public:
    /// Asks for the scene of that name after this frame; a later request in the frame wins.
    void Open(std::string_view sceneName);
    /// The scene asked for, or "" while nothing is.
    const std::string& requested() const { return requested_; }
    /// Forgets the request (the host, once it has acted on it).
    void Clear() { requested_.clear(); }

private:
    std::string requested_;
};

}  // namespace hk
