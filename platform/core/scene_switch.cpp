/*
 * Records a scene request as an owned string, outliving the caller's view.
 */
#include "platform/core/scene_switch.h"

namespace hk {

void SceneSwitch::Open(std::string_view sceneName) {
    requested_ = std::string(sceneName);
}

}  // namespace hk
