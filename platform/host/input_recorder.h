#pragma once
// Records a run's input as a script: the device's fingers, mouse and keys (and a script's own
// events, when one plays), each as one event of the frame it reached the game in. Played back
// with --script at the same frame time, seed, screen and stored preferences, it gives the same
// run and the same --hash; a bot's input is not recorded, since the bot plays again in the replay.

#include <cstdint>
#include <filesystem>
#include <glm/glm.hpp>
#include <string>
#include <string_view>

#include "platform/core/outside_files.h"
#include "platform/ui/input.h"

namespace hk {

class InputRecorder {
public:
    /// A finger event under the input system's finger number.
    void Touch(uint64_t frame, int finger, TouchPhase phase, glm::vec2 px);
    /// The mouse pointer moved to `px`.
    void Mouse(uint64_t frame, glm::vec2 px);
    /// The mouse's primary button went down or up.
    void Button(uint64_t frame, bool down);
    /// The mouse wheel turned by `notches`.
    void Wheel(uint64_t frame, glm::vec2 notches);
    /// A key went down or up.
    void KeyEvent(uint64_t frame, Key key, bool down);
    /// A press of an overlay button by name (a script's press).
    void Press(uint64_t frame, std::string_view name);

    /// Events recorded so far.
    uint64_t count() const { return count_; }
    /// The script: {"events": [...]}, one event a line.
    std::string Text() const;
    /// Writes the script to `file` (opened before the run); false with `*error` set to one line.
    bool Save(OutputFile& file, std::string* error) const;

private:
    void Add(uint64_t frame, const std::string& kindAndBody);
    std::string events_;
    uint64_t count_ = 0;
};

}  // namespace hk
