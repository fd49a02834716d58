#include "platform/host/script.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <sstream>
#include <utility>

#include "platform/ui/input.h"

namespace hk {

// ---- Parsing ----

namespace {

using nlohmann::json;

constexpr const char* kKindNames[] = {"tap", "drag", "pinch", "key", "press"};

// Built by appending: GCC 12 warns falsely about `"\"" + std::string(...)`.
std::string Quoted(std::string_view name) {
    std::string s = "\"";
    s += name;
    s += '"';
    return s;
}

// Reads one event at a time and keeps the first problem it meets, worded for the script's author.
class Reader {
public:
    explicit Reader(std::string_view source) : source_(source) {}

    bool Fail(const std::string& where, const std::string& problem) {
        if (error_.empty()) error_ = source_ + ": " + where + ": " + problem;
        return false;
    }
    const std::string& error() const { return error_; }

    bool OnlyFields(const json& obj, const std::string& where,
                    std::initializer_list<const char*> allowed) {
        for (const auto& item : obj.items()) {
            // A named copy: clang before 16 cannot capture a structured binding.
            const std::string& key = item.key();
            const bool known = std::any_of(allowed.begin(), allowed.end(),
                                           [&](const char* a) { return key == a; });
            if (!known) return Fail(where, "unknown field " + Quoted(key));
        }
        return true;
    }

    // A finite number, at least `min` when given.
    bool Number(const json& obj, const std::string& where, const char* field, double& out,
                std::optional<double> min = std::nullopt, bool required = true) {
        auto it = obj.find(field);
        if (it == obj.end()) return required ? Fail(where, Missing(field)) : true;
        if (!it->is_number()) return Fail(where, Quoted(field) + " must be a number");
        const double v = it->get<double>();
        if (!std::isfinite(v)) return Fail(where, Quoted(field) + " must be finite");
        if (min && v < *min) {
            return Fail(where, Quoted(field) + " must not be negative (got " + it->dump() + ")");
        }
        out = v;
        return true;
    }

    bool Point(const json& obj, const std::string& where, const char* field, ScriptPoint& out) {
        auto it = obj.find(field);
        if (it == obj.end()) return Fail(where, Missing(field));
        return PointValue(*it, where + "." + field, out);
    }

    // {"x": px, "y": px} or {"nx": fraction, "ny": fraction}.
    bool PointValue(const json& p, const std::string& where, ScriptPoint& out) {
        if (!p.is_object()) {
            return Fail(where, "a point must be an object {\"x\", \"y\"} or {\"nx\", \"ny\"}");
        }
        if (!OnlyFields(p, where, {"x", "y", "nx", "ny"})) return false;
        const bool pixels = p.contains("x") || p.contains("y");
        const bool fractions = p.contains("nx") || p.contains("ny");
        if (pixels && fractions) {
            return Fail(where, "give either \"x\",\"y\" (pixels) or \"nx\",\"ny\", not both");
        }
        if (!pixels && !fractions) return Fail(where, "missing \"x\",\"y\" or \"nx\",\"ny\"");
        double x = 0, y = 0;
        const char* xName = pixels ? "x" : "nx";
        const char* yName = pixels ? "y" : "ny";
        if (!Number(p, where, xName, x) || !Number(p, where, yName, y)) return false;
        out.value = glm::vec2(static_cast<float>(x), static_cast<float>(y));
        out.normalized = fractions;
        return true;
    }

    bool Event(const json& e, int index, ScriptEvent& out) {
        const std::string where = "events[" + std::to_string(index) + "]";
        out.index = index;
        if (!e.is_object()) return Fail(where, "an event must be an object");

        // Its kind is the one field named after a kind.
        int kinds = 0;
        for (int k = 0; k < 5; ++k) {
            if (e.contains(kKindNames[k])) {
                out.kind = static_cast<ScriptEventKind>(k);
                ++kinds;
            }
        }
        if (kinds > 1)
            return Fail(where, "an event has exactly one of tap, drag, pinch, key, press");
        if (kinds == 0) {
            for (const auto& [key, value] : e.items()) {
                if (key != "at" && key != "frame") {
                    return Fail(where, "unknown event kind " + Quoted(key) +
                                           " (expected tap, drag, pinch, key or press)");
                }
            }
            return Fail(where, "missing the event kind (tap, drag, pinch, key or press)");
        }
        const char* kindName = kKindNames[static_cast<int>(out.kind)];
        if (!OnlyFields(e, where, {"at", "frame", kindName})) return false;

        if (e.contains("at") == e.contains("frame")) {
            return Fail(where, "give exactly one of \"at\" (seconds) or \"frame\" (frame number)");
        }
        if (e.contains("at")) {
            double at = 0;
            if (!Number(e, where, "at", at, 0.0)) return false;
            out.at = at;
        } else {
            const json& f = e["frame"];
            if (!f.is_number_integer()) return Fail(where, "\"frame\" must be a whole number");
            if (f.is_number_unsigned() ? f.get<uint64_t>() == 0 : f.get<int64_t>() < 1) {
                return Fail(where,
                            "\"frame\" must be 1 or more (the first frame is 1), got " + f.dump());
            }
            out.frame = f.get<uint64_t>();
        }

        const json& body = e[kindName];
        const std::string at = where + "." + kindName;
        if (out.kind == ScriptEventKind::Press) {
            if (!body.is_string() || body.get<std::string>().empty()) {
                return Fail(at, "must be the button node's name, a non-empty string");
            }
            out.name = body.get<std::string>();
            return true;
        }
        if (!body.is_object()) return Fail(at, "must be an object");
        double value = 0;
        switch (out.kind) {
            case ScriptEventKind::Tap:
                if (!OnlyFields(body, at, {"x", "y", "nx", "ny", "duration"})) return false;
                if (!Number(body, at, "duration", out.duration, 0.0, false)) return false;
                {
                    json point = body;
                    point.erase("duration");
                    return PointValue(point, at, out.from);
                }
            case ScriptEventKind::Drag:
                return OnlyFields(body, at, {"from", "to", "duration"}) &&
                       Point(body, at, "from", out.from) && Point(body, at, "to", out.to) &&
                       Number(body, at, "duration", out.duration, 0.0);
            case ScriptEventKind::Pinch:
                if (!OnlyFields(body, at, {"centre", "startDistance", "endDistance", "duration"}) ||
                    !Point(body, at, "centre", out.from) ||
                    !Number(body, at, "startDistance", value, 0.0)) {
                    return false;
                }
                out.startDistance = static_cast<float>(value);
                if (!Number(body, at, "endDistance", value, 0.0)) return false;
                out.endDistance = static_cast<float>(value);
                return Number(body, at, "duration", out.duration, 0.0);
            case ScriptEventKind::Key: {
                if (!OnlyFields(body, at, {"name", "duration"})) return false;
                auto name = body.find("name");
                if (name == body.end()) return Fail(at, Missing("name"));
                if (!name->is_string() || name->get<std::string>().empty()) {
                    return Fail(at, "\"name\" must be the key's name, a non-empty string");
                }
                out.name = name->get<std::string>();
                Key key{};
                if (!KeyFromName(out.name, &key)) {
                    return Fail(at,
                                "unknown key " + Quoted(out.name) +
                                    " (keys are named as in KeypadPlus, KeypadMinus, Space, A)");
                }
                return Number(body, at, "duration", out.duration, 0.0);
            }
            case ScriptEventKind::Press:
                break;
        }
        return true;
    }

private:
    static std::string Missing(const char* field) { return "missing " + Quoted(field); }

    std::string source_;
    std::string error_;
};

}  // namespace

ScriptParse ParseScript(std::string_view text, std::string_view source) {
    ScriptParse result;
    json doc;
    try {
        doc = json::parse(text.begin(), text.end());
    } catch (const json::parse_error& e) {
        // Drop the library's "[json.exception.parse_error.101] " prefix; keep where and why.
        std::string what = e.what();
        if (auto close = what.find("] ");
            what.rfind("[json.", 0) == 0 && close != std::string::npos) {
            what.erase(0, close + 2);
        }
        result.error = std::string(source) + ": not valid JSON: " + what;
        return result;
    }

    Reader reader(source);
    const json* events = &doc;
    if (doc.is_object()) {
        if (!reader.OnlyFields(doc, "top level", {"events"})) {
            result.error = reader.error();
            return result;
        }
        auto it = doc.find("events");
        if (it == doc.end()) {
            result.error = std::string(source) + ": top level: missing \"events\"";
            return result;
        }
        events = &*it;
    }
    if (!events->is_array()) {
        result.error = std::string(source) +
                       ": the script must be a list of events, or an object with \"events\"";
        return result;
    }

    Script script;
    int index = 0;
    for (const json& e : *events) {
        ScriptEvent ev;
        if (!reader.Event(e, index++, ev)) {
            result.error = reader.error();
            return result;
        }
        script.events.push_back(std::move(ev));
    }
    result.script = std::move(script);
    return result;
}

ScriptParse LoadScript(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        ScriptParse result;
        std::error_code ec;
        result.error = file.string() + ": " +
                       (std::filesystem::exists(file, ec) ? "cannot be read" : "no such file");
        return result;
    }
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) {
        ScriptParse result;
        result.error = file.string() + ": cannot be read";
        return result;
    }
    return ParseScript(text.str(), file.string());
}

// ---- Playback ----

namespace {
// Frame n ends n × dt after the start; a tiny slack keeps 0.5 s due in frame 30 at 1/60 s even
// when a sum of frame times comes out a hair short.
constexpr double kSlack = 1e-6;
}  // namespace

ScriptTimeline::ScriptTimeline(Script script, glm::vec2 screenSize)
    : script_(std::move(script)), screen_(screenSize), started_(script_.events.size(), false) {}

bool ScriptTimeline::Due(const ScriptEvent& e, uint64_t frameCount, double realTime) const {
    if (e.frame) return frameCount >= *e.frame;
    return *e.at <= realTime + kSlack;
}

int ScriptTimeline::TakeFinger() {
    for (size_t i = 0; i < fingerBusy_.size(); ++i) {
        if (!fingerBusy_[i]) {
            fingerBusy_[i] = true;
            return static_cast<int>(i);
        }
    }
    fingerBusy_.push_back(true);
    return static_cast<int>(fingerBusy_.size() - 1);
}

namespace {

RawInputEvent Finger(RawInputEvent::Kind kind, int finger, glm::vec2 position, int index) {
    RawInputEvent e;
    e.kind = kind;
    e.finger = finger;
    e.position = position;
    e.scriptIndex = index;
    return e;
}

RawInputEvent Named(RawInputEvent::Kind kind, const std::string& name, int index) {
    RawInputEvent e;
    e.kind = kind;
    e.name = name;
    e.scriptIndex = index;
    return e;
}

// The two fingers of a pinch lie on a horizontal line through its centre.
std::pair<glm::vec2, glm::vec2> PinchFingers(glm::vec2 centre, float distance) {
    const glm::vec2 half(distance * 0.5f, 0.0f);
    return {centre - half, centre + half};
}

}  // namespace

void ScriptTimeline::Start(const ScriptEvent& e, double realTime, std::vector<RawInputEvent>& out) {
    using K = RawInputEvent::Kind;
    Active a;
    a.event = static_cast<size_t>(&e - script_.events.data());
    a.startTime = realTime;
    switch (e.kind) {
        case ScriptEventKind::Tap:
        case ScriptEventKind::Drag:
            a.fingers[0] = TakeFinger();
            out.push_back(Finger(K::FingerDown, a.fingers[0], e.from.ToPixels(screen_), e.index));
            if (e.kind == ScriptEventKind::Tap) a.ending = e.duration <= 0.0;
            break;
        case ScriptEventKind::Pinch: {
            a.fingers[0] = TakeFinger();
            a.fingers[1] = TakeFinger();
            auto [l, r] = PinchFingers(e.from.ToPixels(screen_), e.startDistance);
            out.push_back(Finger(K::FingerDown, a.fingers[0], l, e.index));
            out.push_back(Finger(K::FingerDown, a.fingers[1], r, e.index));
            break;
        }
        case ScriptEventKind::Key:
            out.push_back(Named(K::KeyDown, e.name, e.index));
            break;
        case ScriptEventKind::Press:
            out.push_back(Named(K::Press, e.name, e.index));
            return;  // nothing to finish later
    }
    active_.push_back(a);
}

bool ScriptTimeline::Continue(Active& a, double realTime, std::vector<RawInputEvent>& out) {
    using K = RawInputEvent::Kind;
    const ScriptEvent& e = script_.events[a.event];
    const double elapsed = realTime - a.startTime;
    const bool done = e.duration <= 0.0 || elapsed >= e.duration - kSlack;
    const float t =
        e.duration <= 0.0 ? 1.0f : static_cast<float>(std::min(1.0, elapsed / e.duration));

    if (e.kind == ScriptEventKind::Key) {
        if (!done) return true;
        out.push_back(Named(K::KeyUp, e.name, e.index));
        return false;
    }

    // Fingers reach their last position in one frame and lift in the next, so the last motion is
    // seen as a move rather than lost in the release.
    auto lift = [&](int slot, glm::vec2 p) {
        out.push_back(Finger(K::FingerUp, a.fingers[slot], p, e.index));
        fingersToFree_.push_back(a.fingers[slot]);
    };
    switch (e.kind) {
        case ScriptEventKind::Tap:
            if (!a.ending && !done) return true;
            lift(0, e.from.ToPixels(screen_));
            return false;
        case ScriptEventKind::Drag: {
            const glm::vec2 from = e.from.ToPixels(screen_), to = e.to.ToPixels(screen_);
            if (a.ending) {
                lift(0, to);
                return false;
            }
            out.push_back(Finger(K::FingerMove, a.fingers[0], from + (to - from) * t, e.index));
            a.ending = done;
            return true;
        }
        case ScriptEventKind::Pinch: {
            const float distance = e.startDistance + (e.endDistance - e.startDistance) * t;
            auto [l, r] = PinchFingers(e.from.ToPixels(screen_), distance);
            if (a.ending) {
                lift(0, l);
                lift(1, r);
                return false;
            }
            out.push_back(Finger(K::FingerMove, a.fingers[0], l, e.index));
            out.push_back(Finger(K::FingerMove, a.fingers[1], r, e.index));
            a.ending = done;
            return true;
        }
        case ScriptEventKind::Key:
        case ScriptEventKind::Press:
            break;
    }
    return false;
}

std::vector<RawInputEvent> ScriptTimeline::EventsForFrame(uint64_t frameCount, double realTime) {
    std::vector<RawInputEvent> out;
    // Gestures under way first, then the ones that begin now, in the script's order.
    std::vector<Active> still;
    for (Active& a : active_) {
        if (Continue(a, realTime, out)) still.push_back(a);
    }
    active_ = std::move(still);
    for (size_t i = 0; i < script_.events.size(); ++i) {
        if (started_[i] || !Due(script_.events[i], frameCount, realTime)) continue;
        started_[i] = true;
        Start(script_.events[i], realTime, out);
    }
    // A finger lifted this frame is free from the next one, so no id is reused within a frame.
    for (int f : fingersToFree_) fingerBusy_[static_cast<size_t>(f)] = false;
    fingersToFree_.clear();
    return out;
}

bool ScriptTimeline::finished() const {
    return active_.empty() &&
           std::all_of(started_.begin(), started_.end(), [](bool s) { return s; });
}

}  // namespace hk
