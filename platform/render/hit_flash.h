#pragma once
// A short flash on a hit: Flash() lights every renderable under the node (its own included) with
// a colour that fades out over a few hundredths of a second of game time, then gives each the
// emission it had. A flash during a flash starts it again at full strength.

#include <glm/glm.hpp>
#include <utility>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/handle.h"

namespace hk {

class Fields;
class Renderable;

class HitFlash final : public Component {
public:
    HK_COMPONENT(HitFlash)

    glm::vec4 color{1.0f, 0.95f, 0.85f, 0.85f};  // rgb, and its strength at the start
    float seconds = 0.12f;

    /// Lights the renderables now.
    void Flash();
    /// Seconds of the flash still to go (0 when dark).
    float remaining() const { return remaining_; }

    void Update() override;
    void OnDestroy() override;
    void Describe(Fields& f) override;

private:
    void Apply(float strength);
    void Restore();

    float remaining_ = 0.0f;
    std::vector<std::pair<Ref<Renderable>, glm::vec4>> lit_;  // with the emission each had
};

}  // namespace hk
