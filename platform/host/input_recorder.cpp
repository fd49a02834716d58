/*
 * Builds a JSON script of the run's input in memory and writes it out in one go at the end. Each
 * recording method formats the body of its event and hands it to Add, which puts the frame number
 * in front and appends one line to a single string. Text wraps that string in the events object,
 * and Save replaces a file's content with it. The field names and the words for phases and buttons
 * are those ParseScript accepts, so the two must change together.
 */
#include "platform/host/input_recorder.h"

#include <nlohmann/json.hpp>

#include "platform/core/text_format.h"
#include "platform/host/script.h"

namespace hk {

namespace {

// A float as the double it is exactly, which the script reader turns back into the same float.
std::string Exact(float v) {
    // The library prints enough digits to read the same double back: 0.1f is written as
    // 0.10000000149011612, not 0.1.
    return nlohmann::json(static_cast<double>(v)).dump();
}

// Within the script reader's bounds: a device's point is always within them, and a script's
// has been brought within them before it reached the game.
std::string Point(glm::vec2 px) {
    px = WithinScriptBounds(px);
    return "\"x\": " + Exact(px.x) + ", \"y\": " + Exact(px.y);
}

const char* PhaseName(TouchPhase phase) {
    switch (phase) {
        case TouchPhase::Began:
            return "began";
        case TouchPhase::Moved:
        // A script has only four phases, so a resting finger is written as a move to where it
        // already is.
        case TouchPhase::Stationary:
            return "moved";
        case TouchPhase::Ended:
            return "ended";
        case TouchPhase::Cancelled:
            return "cancelled";
    }
    return "moved";
}

}  // namespace

void InputRecorder::Add(uint64_t frame, const std::string& kindAndBody) {
    // The comma goes in front of every event but the first, since JSON refuses one after the last.
    if (count_++ > 0) events_ += ",\n";
    events_ += "  {\"frame\": " + std::to_string(frame) + ", " + kindAndBody + "}";
}

void InputRecorder::Touch(uint64_t frame, int finger, TouchPhase phase, glm::vec2 px) {
    Add(frame, "\"touch\": {\"finger\": " + std::to_string(finger) + ", \"phase\": \"" +
                   PhaseName(phase) + "\", " + Point(px) + "}");
}

void InputRecorder::Mouse(uint64_t frame, glm::vec2 px) {
    Add(frame, "\"mouse\": {" + Point(px) + "}");
}

void InputRecorder::Button(uint64_t frame, bool down) {
    Add(frame, std::string("\"mouse\": {\"button\": \"") + (down ? "down" : "up") + "\"}");
}

void InputRecorder::Wheel(uint64_t frame, glm::vec2 notches) {
    Add(frame,
        "\"mouse\": {\"wheelX\": " + Exact(notches.x) + ", \"wheelY\": " + Exact(notches.y) + "}");
}

void InputRecorder::KeyEvent(uint64_t frame, Key key, bool down) {
    Add(frame, "\"key\": {\"name\": \"" + std::string(KeyName(key)) +
                   "\", \"down\": " + (down ? "true" : "false") + "}");
}

void InputRecorder::Press(uint64_t frame, std::string_view name) {
    Add(frame, "\"press\": " + nlohmann::json(std::string(name)).dump());
}

std::string InputRecorder::Text() const {
    return "{\"events\": [\n" + events_ + (count_ ? "\n" : "") + "]}\n";
}

bool InputRecorder::Save(OutputFile& file, std::string* error) const {
    // Close is reached only when Replace succeeded, and a failure of either gives the same
    // message.
    if (file.Replace(Text()) && file.Close()) return true;
    if (error) {
        *error = EscapedText(file.path(), kQuotedPathLimit) +
                 ": the recording could not be written (" + file.why() + ")";
    }
    return false;
}

}  // namespace hk
