#include "siege/defenders/crossbow_bolt.h"

#include "platform/core/scene.h"

namespace hk::siege {

namespace {
constexpr float kLifetime = 5.0f;  // seconds from launch
}  // namespace

void CrossbowBolt::Start() {
    scene().Destroy(nodeHandle(), kLifetime);
}

}  // namespace hk::siege
