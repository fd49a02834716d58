/*
 * Reads a script of input events from JSON and plays it back as raw input, frame by frame.
 * LoadScript reads the file and hands its text to ParseScript, whose parser callback passes each
 * finished event to Reader. Reader checks the event, fills a ScriptEvent and keeps the first
 * problem it meets, which ends the reading. ScriptTimeline takes the finished Script, sorts its
 * events by due frame or due time, and is then asked once a frame for the input that falls in it.
 * Gestures and held keys stay in active_ between those calls, so neither the frame count nor the
 * time may go backwards.
 */
#include "platform/host/script.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <new>
#include <nlohmann/json.hpp>
#include <queue>
#include <utility>

#include "platform/core/outside_files.h"
#include "platform/core/text_format.h"
#include "platform/ui/input.h"

namespace hk {

// ---- Parsing ----

namespace {

using nlohmann::json;

// The order is that of ScriptEventKind: Event casts an index in this list straight to the enum,
// and back again to find the name.
constexpr const char* kKindNames[] = {"tap", "drag", "pinch", "key", "press", "touch", "mouse"};
constexpr int kKinds = static_cast<int>(std::size(kKindNames));
// In the order of ScriptPhase, since the position of a match is cast to it. The table of raw kinds
// in ScriptTimeline::Start relies on the same order.
constexpr const char* kPhaseNames[] = {"began", "moved", "ended", "cancelled"};

// The deepest a script nests: {"events": [{"drag": {"from": {"x": 1}}}]} opens its last object at
// depth 4; anything deeper is not a script, and refusing it keeps the reader's stack small.
constexpr int kMaxDepth = 4;

// A point or a pinch's spread beyond this many pixels (fractions beyond this many screens) lies
// far off any screen, and squares of such numbers would overflow the game's float maths.
constexpr double kMaxPixels = kMaxScriptPixels;
constexpr double kMaxFractions = 1e3;
// Recorded finger numbers: far more than fingers on any screen.
constexpr uint64_t kMaxFinger = 1000;

// Reads one event at a time and keeps the first problem it meets, worded for the script's author.
class Reader {
public:
    explicit Reader(std::string_view source) : source_(EscapedText(source, kQuotedPathLimit)) {}

    // Returns false every time, so a check can end with `return Fail(...)`. A later problem never
    // replaces the first.
    bool Fail(const std::string& where, const std::string& problem) {
        if (error_.empty()) error_ = source_ + ": " + where + ": " + problem;
        return false;
    }
    const std::string& error() const { return error_; }

    // Refuses any field outside `allowed`. Without this a misspelt optional field, such as a tap's
    // duration, would be dropped in silence and the script would play differently from what it
    // says.
    bool OnlyFields(const json& obj, const std::string& where,
                    std::initializer_list<const char*> allowed) {
        for (const auto& item : obj.items()) {
            // A named copy: clang before 16 cannot capture a structured binding.
            const std::string& key = item.key();
            const bool known = std::any_of(allowed.begin(), allowed.end(),
                                           [&](const char* a) { return key == a; });
            if (!known) return Fail(where, "unknown field " + QuotedText(key));
        }
        return true;
    }

    // A finite number, not negative, at most `max` when given (and then it is meant as a float).
    bool Number(const json& obj, const std::string& where, const char* field, double& out,
                std::optional<double> max = std::nullopt, bool required = true) {
        auto it = obj.find(field);
        // A missing optional field leaves `out` untouched, so the value the caller put there
        // stands.
        if (it == obj.end()) return required ? Fail(where, Missing(field)) : true;
        if (!it->is_number()) return Fail(where, QuotedText(field) + " must be a number");
        const double v = it->get<double>();
        if (!std::isfinite(v)) return Fail(where, QuotedText(field) + " must be finite");
        if (v < 0) {
            return Fail(where, QuotedText(field) + " must not be negative (got " +
                                   EscapedText(it->dump()) + ")");
        }
        if (max && v > *max) {
            return Fail(where, QuotedText(field) + " must be at most " + Plain(*max) + " (got " +
                                   EscapedText(it->dump()) + ")");
        }
        out = v;
        return true;
    }

    bool Point(const json& obj, const std::string& where, const char* field, ScriptPoint& out) {
        auto it = obj.find(field);
        if (it == obj.end()) return Fail(where, Missing(field));
        const std::string inner = where + "." + field;
        if (!it->is_object()) return Fail(inner, kPointShape);
        return OnlyFields(*it, inner, {"x", "y", "nx", "ny"}) && PointValue(*it, inner, out);
    }

    // {"x": px, "y": px} or {"nx": fraction, "ny": fraction}; `obj` may hold other fields that
    // the caller has checked.
    bool PointValue(const json& p, const std::string& where, ScriptPoint& out) {
        // One field of a pair is enough to choose the unit. {"x": 1, "ny": 2} is refused as a mix,
        // while {"x": 1} goes on as pixels and is then refused for its missing "y".
        const bool pixels = p.contains("x") || p.contains("y");
        const bool fractions = p.contains("nx") || p.contains("ny");
        if (pixels && fractions) {
            return Fail(where, "give either \"x\",\"y\" (pixels) or \"nx\",\"ny\", not both");
        }
        if (!pixels && !fractions) return Fail(where, "missing \"x\",\"y\" or \"nx\",\"ny\"");
        double x = 0, y = 0;
        const char* xName = pixels ? "x" : "nx";
        const char* yName = pixels ? "y" : "ny";
        const double max = pixels ? kMaxPixels : kMaxFractions;
        if (!Number(p, where, xName, x, max) || !Number(p, where, yName, y, max)) return false;
        out.value = glm::vec2(static_cast<float>(x), static_cast<float>(y));
        // The fraction is kept as it is; ToPixels turns it into pixels at playback, when the
        // screen size is known.
        out.normalized = fractions;
        return true;
    }

    // Fills `out` from one element of the list, going from the outside in: the kind, the allowed
    // fields, the due time, then the body. The body checks rely on the earlier steps, since
    // e.at(kindName) needs the kind to be there. On false, `out` may be half filled and must be
    // dropped.
    bool Event(const json& e, int index, ScriptEvent& out) {
        const std::string where = "events[" + std::to_string(index) + "]";
        out.index = index;
        if (!e.is_object()) return Fail(where, "an event must be an object");

        // Its kind is the one field named after a kind.
        int kinds = 0;
        // The loop does not stop at the first match, so that an event with two kinds is counted as
        // two and refused.
        for (int k = 0; k < kKinds; ++k) {
            if (e.contains(kKindNames[k])) {
                out.kind = static_cast<ScriptEventKind>(k);
                ++kinds;
            }
        }
        if (kinds > 1)
            return Fail(where,
                        "an event has exactly one of tap, drag, pinch, key, press, touch, mouse");
        if (kinds == 0) {
            // Names the first field that is not a due time as the unknown kind: {"at": 1, "tpa":
            // {}} is reported as unknown event kind "tpa". An event that holds only its due time
            // falls through to the message about a missing kind.
            for (const auto& [key, value] : e.items()) {
                if (key != "at" && key != "frame") {
                    return Fail(where,
                                "unknown event kind " + QuotedText(key) +
                                    " (expected tap, drag, pinch, key, press, touch or mouse)");
                }
            }
            return Fail(where,
                        "missing the event kind (tap, drag, pinch, key, press, touch or mouse)");
        }
        const char* kindName = kKindNames[static_cast<int>(out.kind)];
        if (!OnlyFields(e, where, {"at", "frame", kindName})) return false;

        // Equal answers mean both fields are there or neither is, and both cases are refused.
        if (e.contains("at") == e.contains("frame")) {
            return Fail(where, "give exactly one of \"at\" (seconds) or \"frame\" (frame number)");
        }
        if (e.contains("at")) {
            double at = 0;
            if (!Number(e, where, "at", at)) return false;
            out.at = at;
        } else {
            const json& f = e.at("frame");
            // The library stores 3.0 and 1e3 as floating-point numbers, so they are refused here
            // although their value is whole.
            if (!f.is_number_integer()) return Fail(where, "\"frame\" must be a whole number");
            // The parser stores a whole number without a minus sign as unsigned and a negative one
            // as signed. Each is read in its own type, because -1 read as unsigned would become a
            // huge frame number and pass.
            if (f.is_number_unsigned() ? f.get<uint64_t>() == 0 : f.get<int64_t>() < 1) {
                return Fail(where, "\"frame\" must be 1 or more (the first frame is 1), got " +
                                       EscapedText(f.dump()));
            }
            out.frame = f.get<uint64_t>();
        }

        const json& body = e.at(kindName);
        const std::string at = where + "." + kindName;
        // A press is the one kind whose body is a bare string, so it is finished before the check
        // that the body is an object.
        if (out.kind == ScriptEventKind::Press) {
            if (!body.is_string() || body.get_ref<const std::string&>().empty()) {
                return Fail(at, "must be the button node's name, a non-empty string");
            }
            out.name = body.get<std::string>();
            return true;
        }
        if (!body.is_object()) return Fail(at, "must be an object");
        double value = 0;
        switch (out.kind) {
            case ScriptEventKind::Tap:
                // The tap's body is its point, with the duration beside the coordinates.
                return OnlyFields(body, at, {"x", "y", "nx", "ny", "duration"}) &&
                       Number(body, at, "duration", out.duration, std::nullopt, false) &&
                       PointValue(body, at, out.from);
            // The duration is required here, unlike a tap's. Zero is allowed and makes the drag
            // jump to its end in the frame after it begins.
            case ScriptEventKind::Drag:
                return OnlyFields(body, at, {"from", "to", "duration"}) &&
                       Point(body, at, "from", out.from) && Point(body, at, "to", out.to) &&
                       Number(body, at, "duration", out.duration);
            case ScriptEventKind::Pinch:
                if (!OnlyFields(body, at, {"centre", "startDistance", "endDistance", "duration"}) ||
                    !Point(body, at, "centre", out.from) ||
                    !Number(body, at, "startDistance", value, kMaxPixels)) {
                    return false;
                }
                // Number writes a double and the event holds a float, so both distances pass
                // through `value`. The bound given to Number was checked before the narrowing.
                out.startDistance = static_cast<float>(value);
                if (!Number(body, at, "endDistance", value, kMaxPixels)) return false;
                out.endDistance = static_cast<float>(value);
                return Number(body, at, "duration", out.duration);
            case ScriptEventKind::Key: {
                if (!OnlyFields(body, at, {"name", "duration", "down"})) return false;
                auto name = body.find("name");
                if (name == body.end()) return Fail(at, Missing("name"));
                if (!name->is_string() || name->get_ref<const std::string&>().empty()) {
                    return Fail(at, "\"name\" must be the key's name, a non-empty string");
                }
                out.name = name->get<std::string>();
                Key key{};
                // The name is checked while reading, so a misspelt key is refused before the run
                // starts rather than at the frame it was due. The event keeps the name, not the
                // key found.
                if (!KeyFromName(out.name, &key)) {
                    return Fail(at,
                                "unknown key " + QuotedText(out.name) +
                                    " (keys are named as in KeypadPlus, KeypadMinus, Space, A)");
                }
                // Held for a duration, or (as recorded) going down or up in the event's frame.
                if (body.contains("down")) {
                    if (body.contains("duration")) {
                        return Fail(at, "give \"duration\" or \"down\", not both");
                    }
                    // With "down" set, Start sends a single transition and the duration plays no
                    // part.
                    return Bool(body, at, "down", out.down);
                }
                return Number(body, at, "duration", out.duration);
            }
            case ScriptEventKind::Touch: {
                if (!OnlyFields(body, at, {"finger", "phase", "x", "y"})) return false;
                auto finger = body.find("finger");
                if (finger == body.end()) return Fail(at, Missing("finger"));
                // A negative or fractional number is not stored as unsigned and fails the first
                // test, so the comparison and the cast to int below see only 0 to kMaxFinger.
                if (!finger->is_number_unsigned() || finger->get<uint64_t>() > kMaxFinger) {
                    return Fail(at, "\"finger\" must be a whole number from 0 to " +
                                        std::to_string(kMaxFinger));
                }
                out.finger = static_cast<int>(finger->get<uint64_t>());
                auto phase = body.find("phase");
                if (phase == body.end()) return Fail(at, Missing("phase"));
                // The end of the list stands for both failures, a phase that is not a string and a
                // word that is not in the list, so one test covers them.
                const auto* known = phase->is_string()
                                        ? std::find(std::begin(kPhaseNames), std::end(kPhaseNames),
                                                    phase->get_ref<const std::string&>())
                                        : std::end(kPhaseNames);
                if (known == std::end(kPhaseNames)) {
                    return Fail(
                        at, "\"phase\" must be \"began\", \"moved\", \"ended\" or \"cancelled\"");
                }
                out.phase = static_cast<ScriptPhase>(known - std::begin(kPhaseNames));
                return DevicePoint(body, at, out.from);
            }
            case ScriptEventKind::Mouse: {
                if (!OnlyFields(body, at, {"x", "y", "button", "wheelX", "wheelY"})) return false;
                if (body.contains("wheelX") || body.contains("wheelY")) {
                    // The size test also refuses a point or a button beside the wheel's two
                    // numbers. One event is therefore either a turn of the wheel or a matter of
                    // pointer and button, never both.
                    if (body.size() != 2 || !body.contains("wheelX") || !body.contains("wheelY")) {
                        return Fail(at, "a turn of the wheel is \"wheelX\" and \"wheelY\" alone");
                    }
                    out.wheel = true;
                    // The turn travels in `from` as an ordinary point, which lets it be negative
                    // and holds it to the same bound as pixels.
                    return DevicePoint(body, at, out.from, "wheelX", "wheelY");
                }
                if (auto button = body.find("button"); button != body.end()) {
                    if (!button->is_string() || (*button != "down" && *button != "up")) {
                        return Fail(at, "\"button\" must be \"down\" or \"up\"");
                    }
                    out.down = *button == "down";
                }
                // A move of the pointer, a change of its button, or both (the move first).
                out.moved = body.contains("x") || body.contains("y") || !out.down;
                // Without a button the body has to be a move, so an empty object ends up here and
                // is refused for its missing "x". {"button": "up"} skips the point, and {"button":
                // "down", "x": 5} is refused for its missing "y".
                return !out.moved || DevicePoint(body, at, out.from);
            }
            case ScriptEventKind::Press:
                break;
        }
        return true;
    }

    // A device's point in pixels, as recorded: a pointer dragged out of the window may be off
    // the screen on any side, so negative values are kept, within the same bound.
    bool DevicePoint(const json& p, const std::string& where, ScriptPoint& out,
                     const char* xName = "x", const char* yName = "y") {
        double xy[2] = {0, 0};
        const char* names[2] = {xName, yName};
        for (int i = 0; i < 2; ++i) {
            auto it = p.find(names[i]);
            if (it == p.end()) return Fail(where, Missing(names[i]));
            if (!it->is_number()) return Fail(where, QuotedText(names[i]) + " must be a number");
            xy[i] = it->get<double>();
            // Written as a negated <= so that a NaN, for which every comparison is false, is
            // refused too.
            if (!(std::fabs(xy[i]) <= kMaxPixels)) {
                return Fail(where, QuotedText(names[i]) + " must be between -" + Plain(kMaxPixels) +
                                       " and " + Plain(kMaxPixels) + " (got " +
                                       EscapedText(it->dump()) + ")");
            }
        }
        out.value = glm::vec2(static_cast<float>(xy[0]), static_cast<float>(xy[1]));
        out.normalized = false;
        return true;
    }

    // The caller must have checked that the field is there: the iterator is used without a test
    // for the end.
    bool Bool(const json& obj, const std::string& where, const char* field,
              std::optional<bool>& out) {
        auto it = obj.find(field);
        if (!it->is_boolean()) return Fail(where, QuotedText(field) + " must be true or false");
        out = it->get<bool>();
        return true;
    }

private:
    static constexpr const char* kPointShape =
        "a point must be an object {\"x\", \"y\"} or {\"nx\", \"ny\"}";
    static std::string Missing(const char* field) { return "missing " + QuotedText(field); }
    static std::string Plain(double v) { return FixedText(v, 0); }

    std::string source_;
    std::string error_;
};

// Stops the JSON parser from inside its callback.
struct StopReading {};

// The library's messages start "[json.exception.parse_error.101] "; keep where and why.
std::string LibraryMessage(const std::exception& e) {
    std::string what = e.what();
    // The search from position 0 asks whether the text starts with the prefix. A message without
    // it is kept whole.
    if (auto close = what.find("] "); what.rfind("[json.", 0) == 0 && close != std::string::npos) {
        what.erase(0, close + 2);
    }
    return EscapedText(what, 2 * kQuotedTextLimit);
}

}  // namespace

// Does its work inside the parser's callback, which sees values as they are completed. The depths
// it compares count from 0 for the outermost bracket, and the end of a value is reported at the
// same depth as its start. In the list form the events lie at depth 1; in the {"events": [...]}
// form the list is at depth 1 and the events at depth 2.
ScriptParse ParseScript(std::string_view text, std::string_view source) {
    ScriptParse result;
    const std::string name = EscapedText(source, kQuotedPathLimit);
    Reader reader(source);
    Script script;

    // The events are read one by one as the parser finishes each and then dropped from the
    // document, so a long script never exists twice in memory.
    bool topIsObject = false;
    bool inEvents = false;  // inside the list of events
    int eventDepth = 1;     // the depth of the events themselves
    std::string topKey;     // the top-level key being read, in the object form
    int eventLists = 0;
    int index = 0;
    auto readEvent = [&](const json& e) {
        ScriptEvent ev;
        // The exception is the way out of the parser: a callback's return value can only keep or
        // drop a value, not stop the parse. The index goes up for each element, so the message
        // names the event's place in the list, counted from 0.
        if (!reader.Event(e, index++, ev)) throw StopReading{};
        script.events.push_back(std::move(ev));
    };
    // Returning false drops the value just finished from the document. The list in `doc` therefore
    // stays empty, and the events live only in `script`.
    const json::parser_callback_t callback = [&](int depth, json::parse_event_t event,
                                                 json& parsed) {
        using E = json::parse_event_t;
        switch (event) {
            case E::object_start:
            case E::array_start:
                // Tested at the opening bracket, before anything inside is read, so a file of a
                // million brackets stops at the sixth level.
                if (depth > kMaxDepth) {
                    result.error = name + ": nested deeper than a script goes (" +
                                   std::to_string(kMaxDepth + 1) + " levels of [ or {)";
                    throw StopReading{};
                }
                // The outermost bracket decides the form. A list holds the events directly, so
                // eventDepth keeps its starting value of 1.
                if (depth == 0) {
                    topIsObject = event == E::object_start;
                    inEvents = !topIsObject;
                } else if (depth == 1 && topIsObject && topKey == "events" &&
                           event == E::array_start) {
                    inEvents = true;
                    eventDepth = 2;
                }
                return true;
            case E::key:
                // Only keys of the outermost object are judged here. Those inside an event are
                // left to Reader, which knows what each kind may hold.
                if (depth == 1 && topIsObject) {
                    topKey = parsed.get<std::string>();
                    if (topKey != "events") {
                        reader.Fail("top level", "unknown field " + QuotedText(topKey));
                        throw StopReading{};
                    }
                    // The events of a first list are already in `script` by the time a second one
                    // opens, so the two would be joined while the document kept only one.
                    if (++eventLists > 1) {
                        reader.Fail("top level", "\"events\" is given more than once");
                        throw StopReading{};
                    }
                }
                return true;
            case E::object_end:
            case E::array_end:
                // A list in the place of an event also ends up here, and Reader refuses it because
                // an event must be an object.
                if (inEvents && depth == eventDepth) {
                    readEvent(parsed);
                    return false;
                }
                // One level above the events is the list itself, whose end closes the reading of
                // events.
                if (inEvents && depth == eventDepth - 1) inEvents = false;
                return true;
            case E::value:
                // A bare number, string or null in the list has no closing bracket to wait for. It
                // is passed on so that it is refused by its index: [5] gives "events[0]: an event
                // must be an object".
                if (inEvents && depth == eventDepth) {
                    readEvent(parsed);
                    return false;
                }
                return true;
        }
        return true;
    };

    // The JSON library takes a NUL byte for the end of the text and would read only what comes
    // before it: a script with one is broken, not short.
    if (const size_t nul = text.find('\0'); nul != std::string_view::npos) {
        result.error = name + ": not valid JSON: a NUL byte at byte " + std::to_string(nul + 1);
        return result;
    }
    json doc;
    try {
        doc = json::parse(text.begin(), text.end(), callback);
    } catch (const StopReading&) {
        // The depth check writes result.error itself; the other stops leave their message in the
        // reader.
        if (result.error.empty()) result.error = reader.error();
        return result;
    } catch (const json::parse_error& e) {
        result.error = name + ": not valid JSON: " + LibraryMessage(e);
        // A number too large for a double, such as 1e999, raises this one rather than a parse
        // error. The handlers for named types must stay above the one for std::exception, which
        // would catch them first.
        return result;
    } catch (const json::out_of_range& e) {
        result.error = name + ": a number is out of range: " + LibraryMessage(e);
        return result;
    } catch (const std::bad_alloc&) {
        result.error = name + ": too large to read into memory";
        return result;
    } catch (const std::exception& e) {
        result.error = name + ": cannot be read: " + EscapedText(e.what());
        return result;
    }

    // An object without the key is told apart from one whose "events" is not a list. {} is
    // reported here and {"events": 5} just below.
    if (doc.is_object() && !doc.contains("events")) {
        result.error = name + ": top level: missing \"events\"";
        return result;
    }
    const json& events = doc.is_object() ? doc.at("events") : doc;
    // Also catches a text that is a single value, such as 5 or null. An empty list passes and
    // gives a script with no events.
    if (!events.is_array()) {
        result.error = name + ": the script must be a list of events, or an object with \"events\"";
        return result;
    }
    // The script is handed over only here, after every check, so a refused text never leaves part
    // of its events in the result.
    result.script = std::move(script);
    return result;
}

// A file that could be read returns from inside the switch with ParseScript's own result. Every
// other outcome sets `problem` and comes out as one line that starts with the escaped path.
ScriptParse LoadScript(const std::filesystem::path& file) {
    ScriptParse result;
    std::string text;
    // Not blocking: a FIFO with no writer must not hold the game up before it is refused.
    const FileRead read = ReadRegularFile(file, kMaxScriptBytes, text);
    std::string problem;
    switch (read.outcome) {
        case FileRead::Outcome::Read:
            return ParseScript(text, file.string());
        case FileRead::Outcome::Missing:
            problem = "no such file";
            break;
        case FileRead::Outcome::NotRegular:
            problem = "is not a regular file";
            break;
        case FileRead::Outcome::TooLarge:
            problem = "is larger than a script may be (" +
                      (read.size > kMaxScriptBytes + 1 ? std::to_string(read.size) + " bytes; "
                                                       : std::string()) +
                      "at most " + std::to_string(kMaxScriptBytes) + " bytes)";
            break;
        case FileRead::Outcome::Failed:
            problem = "cannot be read (" + read.why + ")";
            break;
    }
    result.error = EscapedText(file.string(), kQuotedPathLimit) + ": " + problem;
    return result;
}

// ---- Playback ----

namespace {
// Frame n ends n × dt after the start; a tiny slack keeps 0.5 s due in frame 30 at 1/60 s even
// when a sum of frame times comes out a hair short.
constexpr double kSlack = 1e-6;
}  // namespace

// Each axis is held to the range on its own, so a point far to the right keeps its height.
// InputRecorder uses the same function, which keeps recorded points inside the bound DevicePoint
// checks.
glm::vec2 WithinScriptBounds(glm::vec2 px) {
    constexpr auto kMost = static_cast<float>(kMaxScriptPixels);
    return glm::clamp(px, glm::vec2(-kMost), glm::vec2(kMost));
}

// Each event goes into one of two lists of indexes, by frame or by time, according to whether it
// has a frame. The events themselves never move, so an index still tells the order in the script.
ScriptTimeline::ScriptTimeline(Script script, glm::vec2 screenSize)
    : script_(std::move(script)), screen_(screenSize) {
    for (size_t i = 0; i < script_.events.size(); ++i) {
        (script_.events[i].frame ? byFrame_ : byTime_).push_back(static_cast<uint32_t>(i));
    }
    const auto& events = script_.events;
    // Stable, so events due in the same frame stay in the script's order. Events for frames 5, 2
    // and 5 give the indexes 1, 0, 2.
    std::stable_sort(byFrame_.begin(), byFrame_.end(),
                     [&](uint32_t a, uint32_t b) { return *events[a].frame < *events[b].frame; });
    std::stable_sort(byTime_.begin(), byTime_.end(),
                     [&](uint32_t a, uint32_t b) { return *events[a].at < *events[b].at; });
}

// Hands out a number no other gesture holds at the moment: a freed one when there is one, else the
// next unused. The count grows only as far as gestures overlap.
int ScriptTimeline::TakeFinger() {
    if (!freeFingers_.empty()) {
        const int f = freeFingers_.top();
        freeFingers_.pop();
        return f;
    }
    return nextFinger_++;
}

namespace {

RawInputEvent Finger(RawInputEvent::Kind kind, int finger, glm::vec2 position, int index) {
    RawInputEvent e;
    e.kind = kind;
    e.finger = finger;
    // The bound is applied again here because ToPixels multiplies a fraction by the screen, and
    // the result may lie outside it although the fraction was accepted.
    e.position = WithinScriptBounds(position);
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
    // A centre of (400, 300) and a distance of 100 put the fingers at (350, 300) and (450, 300).
    const glm::vec2 half(distance * 0.5f, 0.0f);
    return {centre - half, centre + half};
}

}  // namespace

// Sends an event's first input and, unless that is all there is to it, enters it in active_ for
// Continue to carry on. The kinds that are complete at once return before the push at the end.
void ScriptTimeline::Start(const ScriptEvent& e, double realTime, std::vector<RawInputEvent>& out) {
    using K = RawInputEvent::Kind;
    Active a;
    // The index comes from the address, so `e` has to be an element of script_.events and not a
    // copy.
    a.event = static_cast<size_t>(&e - script_.events.data());
    a.startTime = realTime;
    switch (e.kind) {
        case ScriptEventKind::Tap:
        case ScriptEventKind::Drag:
            // Even a tap of zero length stays down for a frame, because EventsForFrame continues
            // old gestures before it starts new ones, and the lift therefore comes with the next
            // call.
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
            if (e.down) {  // recorded: one transition, nothing to finish later
                out.push_back(Named(*e.down ? K::KeyDown : K::KeyUp, e.name, e.index));
                return;
            }
            out.push_back(Named(K::KeyDown, e.name, e.index));
            break;
        case ScriptEventKind::Press:
            out.push_back(Named(K::Press, e.name, e.index));
            return;  // nothing to finish later
        case ScriptEventKind::Touch: {
            // Indexed by the phase, in the order of kPhaseNames. The number sent is -1 minus the
            // recorded finger, so finger 0 goes out as -1 and finger 3 as -4, and a recording can
            // share a script with gestures.
            constexpr K kinds[] = {K::FingerDown, K::FingerMove, K::FingerUp, K::FingerCancel};
            // Recorded fingers keep their own numbers, apart from the gestures' (below 0).
            out.push_back(
                Finger(kinds[static_cast<int>(e.phase)], -1 - e.finger, e.from.value, e.index));
            return;
        }
        case ScriptEventKind::Mouse:
            if (e.wheel) out.push_back(Finger(K::Wheel, 0, e.from.value, e.index));
            // The move goes out before the button, since the button event carries no point of its
            // own. In the other order the button would change while the pointer was still at its
            // old place.
            if (e.moved) out.push_back(Finger(K::PointerMove, 0, e.from.value, e.index));
            if (e.down)
                out.push_back(Finger(*e.down ? K::ButtonDown : K::ButtonUp, 0, {}, e.index));
            return;
    }
    // Reached only by taps, drags, pinches and keys held for a duration.
    active_.push_back(a);
}

// Sends what a running gesture does in this frame. True keeps it in active_; false means that its
// last event has been sent and the entry can go.
bool ScriptTimeline::Continue(Active& a, double realTime, std::vector<RawInputEvent>& out) {
    using K = RawInputEvent::Kind;
    const ScriptEvent& e = script_.events[a.event];
    const double elapsed = realTime - a.startTime;
    // The slack lets a gesture end in the frame its duration names even when the subtraction comes
    // out a hair short. The test for zero also keeps the division below from dividing by zero.
    const bool done = e.duration <= 0.0 || elapsed >= e.duration - kSlack;
    const float t =
        e.duration <= 0.0 ? 1.0f : static_cast<float>(std::min(1.0, elapsed / e.duration));

    if (e.kind == ScriptEventKind::Key) {
        // A key needs no extra frame at its end, having no motion to show. It comes up in the
        // first frame by which its duration has passed.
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
            // A held finger sends nothing between landing and lifting, as it does not move.
            if (!a.ending && !done) return true;
            lift(0, e.from.ToPixels(screen_));
            return false;
        case ScriptEventKind::Drag: {
            const glm::vec2 from = e.from.ToPixels(screen_), to = e.to.ToPixels(screen_);
            if (a.ending) {
                lift(0, to);
                return false;
            }
            // A drag of 0.1 s from x = 0 to x = 60, started at 0.05 s in frames of 0.05 s, moves
            // to 30 at 0.10 s and to 60 at 0.15 s, where `ending` is set. At 0.20 s the finger
            // lifts at 60.
            out.push_back(Finger(K::FingerMove, a.fingers[0], from + (to - from) * t, e.index));
            a.ending = done;
            return true;
        }
        case ScriptEventKind::Pinch: {
            // A pinch from 100 to 200 pixels stands at 150 halfway through. In the frame of the
            // lift t has reached 1, so the fingers go up at endDistance.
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
        // Keys have returned above and the other three never enter active_; they are listed so
        // that the switch names every kind.
        case ScriptEventKind::Key:
        case ScriptEventKind::Press:
        case ScriptEventKind::Touch:
        case ScriptEventKind::Mouse:
            break;
    }
    return false;
}

// To be called once for each frame, with a count and a time that never go back: the positions in
// both sorted lists only move forward, and an event is handed out once. The order of the result is
// the order in which the game should get it.
std::vector<RawInputEvent> ScriptTimeline::EventsForFrame(uint64_t frameCount, double realTime) {
    std::vector<RawInputEvent> out;
    // Gestures under way first, in the order they began.
    size_t kept = 0;
    for (Active& a : active_) {
        // Closes the gaps in place and keeps the order. `kept` never runs ahead of the element
        // being read, so nothing is overwritten before its turn. Start must not run until the list
        // has been cut to size, because it appends to active_.
        if (Continue(a, realTime, out)) active_[kept++] = a;
    }
    active_.resize(kept);
    // Then the ones that begin now, in the script's order.
    const auto& events = script_.events;
    dueNow_.clear();
    // Compares with <= rather than ==, so an event whose frame was passed over still begins, late,
    // at the next call.
    while (nextByFrame_ < byFrame_.size() && *events[byFrame_[nextByFrame_]].frame <= frameCount)
        dueNow_.push_back(byFrame_[nextByFrame_++]);
    while (nextByTime_ < byTime_.size() && *events[byTime_[nextByTime_]].at <= realTime + kSlack)
        dueNow_.push_back(byTime_[nextByTime_++]);
    // The indexes are places in the script, so sorting them merges both lists into its order: 4
    // and 9 due by frame with 2 due by time begin as 2, 4, 9.
    std::sort(dueNow_.begin(), dueNow_.end());
    // A gesture's clock starts at this frame's time, not at its own "at". At 1/60 s a drag due at
    // 0.51 s begins in frame 31, at about 0.517 s, and lasts its full duration from there.
    for (uint32_t i : dueNow_) Start(events[i], realTime, out);
    // A finger lifted this frame is free from the next one, so no id is reused within a frame.
    for (int f : fingersToFree_) freeFingers_.push(f);
    fingersToFree_.clear();
    return out;
}

bool ScriptTimeline::finished() const {
    // A gesture still under way counts as unfinished, so this turns true only after the last
    // finger or held key has been let go.
    return active_.empty() && nextByFrame_ == byFrame_.size() && nextByTime_ == byTime_.size();
}

}  // namespace hk
