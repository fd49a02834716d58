#pragma once
// A scene may ask for another one: an advert that opens a mode of the game, a button that goes
// back. It only names the scene; the host that runs it carries the request out between two
// frames, building a new scene on the same screen, preferences and seed. Three ways:
//   Open         in this one's place: this one gets its quit calls and goes;
//   OpenKeeping  this one is kept as it stands (Scene::Suspend: no frames, no calls, its sound
//                held) while the new one runs, until a scene returns to it;
//   Return       back to the kept scene of that name, which resumes where it stood (this one
//                goes); with none kept, the scene is opened anew as by Open.
// Nothing in the scene changes when it asks, and a host that cannot switch leaves the request
// unanswered.

#include <functional>
#include <string>
#include <string_view>

#include "platform/core/scene.h"

namespace hk {

class SceneSwitch : public SceneSystem {
public:
    enum class Kind { Open, OpenKeeping, Return };

    /// Asks for the scene of that name in this one's place after this frame; a later request in
    /// the frame wins.
    void Open(std::string_view sceneName);
    /// Asks for a new scene of that name after this frame, keeping this one until a scene
    /// returns to it.
    void OpenKeeping(std::string_view sceneName);
    /// Asks to go back to the kept scene of that name after this frame (this one goes); the
    /// scene is opened anew when none of that name is kept.
    void Return(std::string_view sceneName);
    /// The scene asked for, or "" while nothing is.
    const std::string& requested() const { return requested_; }
    /// How it was asked for.
    Kind kind() const { return kind_; }
    /// Forgets the request (the host, once it has acted on it).
    void Clear() { requested_.clear(); }

    /// Called when this scene comes back from being kept, before its first frame back (the
    /// scene decides what the player finds: a pause panel, say).
    std::function<void()> onReturnedTo;

private:
    std::string requested_;
    Kind kind_ = Kind::Open;
};

}  // namespace hk
