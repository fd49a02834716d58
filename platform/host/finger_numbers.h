#pragma once
// Small finger numbers for a device's touch identifiers, which are arbitrary (SDL's are 64-bit,
// a browser's are whatever it likes). The numbers are claimed from the input system, which hands
// out the lowest free one: a lone finger is finger 0, as scripts and the input model expect, and
// a device's finger never shares a number with a script's or a bot's.

#include <cstdint>
#include <utility>
#include <vector>

#include "platform/ui/input.h"

namespace hk {

class FingerNumbers {
public:
    /// The number of a finger now down, or -1.
    int Find(int64_t id) const {
        for (const auto& [device, n] : fingers_) {
            if (device == id) return n;
        }
        return -1;
    }
    /// A finger touching down gets a number claimed from `input`; -1 when it is down already.
    int Add(int64_t id, Input& input) {
        if (Find(id) >= 0) return -1;
        const int n = input.ClaimFinger();
        fingers_.emplace_back(id, n);
        return n;
    }
    /// The finger has lifted: its number goes back to `input`.
    void Forget(int64_t id, Input& input) {
        std::erase_if(fingers_, [&](const auto& e) {
            if (e.first != id) return false;
            input.ReleaseFinger(e.second);
            return true;
        });
    }
    /// Every finger down, as (device id, number).
    const std::vector<std::pair<int64_t, int>>& down() const { return fingers_; }
    /// Every finger was cancelled: their numbers go back to `input`.
    void Clear(Input& input) {
        for (const auto& [device, n] : fingers_) input.ReleaseFinger(n);
        fingers_.clear();
    }

private:
    std::vector<std::pair<int64_t, int>> fingers_;
};

}  // namespace hk
