/*
 * Stores a scene request as a name and a kind, overwritten together so two requests never mix.
 */
#include "platform/core/scene_switch.h"

namespace hk {

void SceneSwitch::Open(std::string_view sceneName) {
    requested_ = std::string(sceneName);
    kind_ = Kind::Open;
}

void SceneSwitch::OpenKeeping(std::string_view sceneName) {
    requested_ = std::string(sceneName);
    kind_ = Kind::OpenKeeping;
}

// Doesn't check that such a scene is kept; an empty name reads as no request.
void SceneSwitch::Return(std::string_view sceneName) {
    requested_ = std::string(sceneName);
    kind_ = Kind::Return;
}

}  // namespace hk
