#pragma once
// Small finger numbers for a device's touch identifiers, which are arbitrary (SDL's are 64-bit,
// a browser's are whatever it likes). Numbering starts again at 0 whenever no finger is down, so a
// lone finger is always finger 0, as scripts and the input model expect.

#include <cstdint>
#include <utility>
#include <vector>

namespace hk {

class FingerNumbers {
public:
    /// The number of a finger now down; a new one gets the next number when `create`, else -1.
    int Number(int64_t id, bool create) {
        for (const auto& [device, n] : fingers_) {
            if (device == id) return n;
        }
        if (!create) return -1;
        if (fingers_.empty()) next_ = 0;
        fingers_.emplace_back(id, next_);
        return next_++;
    }
    /// The finger has lifted.
    void Forget(int64_t id) {
        std::erase_if(fingers_, [&](const auto& e) { return e.first == id; });
    }
    /// Every finger down, as (device id, number).
    const std::vector<std::pair<int64_t, int>>& down() const { return fingers_; }
    void Clear() { fingers_.clear(); }

private:
    std::vector<std::pair<int64_t, int>> fingers_;
    int next_ = 0;
};

}  // namespace hk
