// Play fuzz: each scene through a long run of seeded random input — taps, drags, pinches, keys
// from a script, and presses of whatever buttons are showing — with the game's invariants
// checked in snapshots along the way.

#include <gtest/gtest.h>

#include "scoped_dev_log.h"
#include "scoped_env.h"
#include "scratch_dir.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <ostream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "platform/core/scene.h"
#include "platform/core/scene_switch.h"
#include "platform/host/host.h"
#include "platform/host/snapshot.h"
#include "platform/ui/input.h"
#include "platform/ui/overlay.h"
#include "scenes/scene_registry.h"

namespace hk {
namespace {

using nlohmann::json;

constexpr double kSeconds = 360.0;
constexpr int kScriptEvents = 100'000;  // and presses on top, one every 30 frames or so
constexpr int kScreenW = 1280, kScreenH = 720;
constexpr double kBurstEvery = 10.0;
constexpr uint32_t kBursts = static_cast<uint32_t>(kSeconds / kBurstEvery);

// A seeded script of taps, drags, pinches and keys at random times through the run.
std::string RandomScript(uint32_t seed) {
    std::mt19937 random(seed);
    auto uniform = [&](double lo, double hi) {
        return std::uniform_real_distribution<double>(lo, hi)(random);
    };
    auto point = [&] {
        return "{\"x\": " + std::to_string(uniform(0, kScreenW)) +
               ", \"y\": " + std::to_string(uniform(0, kScreenH)) + "}";
    };
    std::vector<std::string> keys;
    for (int k = 0; k < static_cast<int>(Key::Count); ++k)
        keys.emplace_back(KeyName(static_cast<Key>(k)));
    std::string text = "[";
    for (int i = 0; i < kScriptEvents; ++i) {
        std::string e = i ? ",\n{" : "{";
        // In bursts of two seconds every ten, so that between them the bot (and the game) gets
        // somewhere; mostly times, some frames; out of order, as an edited script may be.
        const double at = kBurstEvery * static_cast<double>(random() % kBursts) + uniform(0, 2.0);
        if (i % 7 == 0) {
            e += "\"frame\": " + std::to_string(1 + static_cast<int>(at * 60.0));
        } else {
            e += "\"at\": " + std::to_string(at);
        }
        const std::string duration = std::to_string(uniform(0, 1.0));
        switch (random() % 10) {
            case 0:
            case 1:
            case 2:
            case 3: {
                const std::string p = point();
                e += ", \"tap\": {" + p.substr(1, p.size() - 2) +
                     ", \"duration\": " + std::to_string(uniform(0, 0.3)) + "}}";
                break;
            }
            case 4:
            case 5:
                e += ", \"drag\": {\"from\": " + point() + ", \"to\": " + point() +
                     ", \"duration\": " + duration + "}}";
                break;
            case 6:
            case 7:
                e += ", \"pinch\": {\"centre\": " + point() +
                     ", \"startDistance\": " + std::to_string(uniform(0, 1500)) +
                     ", \"endDistance\": " + std::to_string(uniform(0, 1500)) +
                     ", \"duration\": " + duration + "}}";
                break;
            default:
                e += ", \"key\": {\"name\": \"" + keys[random() % keys.size()] +
                     "\", \"duration\": " + std::to_string(uniform(0, 2.0)) + "}}";
                break;
        }
        text += e;
    }
    return text + "]";
}

// ---- Invariants ----

// Every number anywhere in the snapshot is finite.
void ExpectAllFinite(const json& j, const std::string& where, int& bad) {
    if (j.is_number_float() && !std::isfinite(j.get<double>())) {
        if (bad++ < 5) ADD_FAILURE() << "not finite: " << where;
    } else if (j.is_object()) {
        for (const auto& [key, value] : j.items()) ExpectAllFinite(value, where + "." + key, bad);
    } else if (j.is_array()) {
        for (size_t i = 0; i < j.size(); ++i)
            ExpectAllFinite(j[i], where + "[" + std::to_string(i) + "]", bad);
    }
}

// The fields of every component of this type.
std::vector<json> FieldsOf(const json& snapshot, const std::string& type) {
    std::vector<json> found;
    for (const json& node : snapshot["nodes"]) {
        for (const json& c : node["components"]) {
            if (c["type"] == type) found.push_back(c["fields"]);
        }
    }
    return found;
}

void ExpectInvariants(const json& s, uint64_t frame) {
    SCOPED_TRACE("frame " + std::to_string(frame) + ", scene " + s["scene"].get<std::string>());
    int bad = 0;
    ExpectAllFinite(s, "snapshot", bad);
    EXPECT_LT(s["nodes"].size(), 20'000u) << "node count bounded";
    for (const json& f : FieldsOf(s, "PrincessGameController")) {
        EXPECT_GE(f["gold"].get<double>(), 0.0);
        EXPECT_GE(f["fear"].get<double>(), 0.0);
        EXPECT_LE(f["fear"].get<double>(), 1.0);
        EXPECT_GE(f["zoom"].get<double>(), -7.0);  // the siege camera's clamps
        EXPECT_LE(f["zoom"].get<double>(), 0.0);
        EXPECT_GE(f["camHeightOffset"].get<double>(), -7.0);
        EXPECT_LE(f["camHeightOffset"].get<double>(), 7.0);
    }
    for (const json& f : FieldsOf(s, "UpgradeZone")) {
        EXPECT_GE(f["numberOfBowmen"].get<int>(), 0);
        EXPECT_LE(f["numberOfBowmen"].get<int>(), 3) << "at most 3 bowmen a zone";
    }
    for (const json& f : FieldsOf(s, "GameController")) {
        EXPECT_GE(f["credits"].get<double>(), 0.0);
        EXPECT_GE(f["camAngle"].get<double>(), 0.0);  // the zombie camera's clamps
        EXPECT_LE(f["camAngle"].get<double>(), 3600.0);
        EXPECT_GE(f["zoom"].get<double>(), -2.0);
        EXPECT_LE(f["zoom"].get<double>(), 2.0);
    }
    for (const json& f : FieldsOf(s, "Turret")) {
        EXPECT_GE(f["upgradeLevel"].get<int>(), 0);
        EXPECT_LE(f["upgradeLevel"].get<int>(), 6);
    }
}

// A player who stays: the quit buttons are taken away (a run that quits is over), and a request
// for another scene (a house advert, the zombie defence's Siege button) is dropped at the end of
// its frame, so that each run is a long one of its own scene.
class StayInScene : public SceneSystem {
public:
    void EndOfFrame() override {
        if (!scene().Get<SceneSwitch>().requested().empty()) ++refused;
        scene().Get<SceneSwitch>().Clear();
    }
    int refused = 0;
};

void Stay(Scene& scene) {
    scene.ForEachNode([](Node& n) {
        if (n.name == "QuitButton") n.SetActive(false);
    });
    scene.Get<StayInScene>();
}

// The names of the buttons a finger could press now.
std::vector<std::string> ShownButtons(Scene& scene) {
    std::vector<std::string> names;
    scene.ForEachNode([&](Node& n) {
        if (n.activeInHierarchy() && !n.destroyPending() && n.GetComponent<UiButton>())
            names.push_back(n.name);
    });
    return names;
}

struct Run {
    const char* scene;
    const char* autoplay;  // the bot plays along, so that the game gets somewhere meanwhile
};

// Listings and failures name the case instead of dumping its bytes.
void PrintTo(const Run& r, std::ostream* os) {
    *os << r.scene << (*r.autoplay ? " with its bot" : "");
}

class PlayFuzz : public testing::TestWithParam<Run> {};

TEST_P(PlayFuzz, RandomInputKeepsTheGameWithinItsRules) {
    const ScopedDevLog quiet(false);
    // Random presses reach the settings panel: what they set stays in a store of the run's own.
    ScopedEnv env;
    env.Set("HEXKEEP_DATA_DIR", (ScratchDir() / "fuzz-data").string());
    const auto file = ScratchDir() / "fuzz.json";
    std::ofstream(file) << RandomScript(11);
    HostOptions o;
    o.scene = GetParam().scene;
    o.autoplay = GetParam().autoplay;
    o.seconds = kSeconds;
    o.seed = 5;
    o.screenWidth = kScreenW;
    o.screenHeight = kScreenH;
    o.scriptPath = file.string();
    std::string error;
    auto host = Host::Open(o, Scenes(), &error);
    ASSERT_TRUE(host) << error;
    Stay(host->scene());

    std::mt19937 random(3);
    const uint64_t frames = *host->frameBudget();
    int presses = 0;
    // Nor does this player pause, leave the match for the menu or start another: the bot starts
    // matches (the start button stays pressable while a match is under way).
    std::set<std::string> leaveScene = {"PauseButton", "PauseMenuButton", "StartButton"};
    std::string lastPressed;
    uint64_t lastPressAt = 0;
    testing::internal::CaptureStderr();
    while (!host->done()) {
        std::string pressed;
        if (random() % 30 == 0) {
            std::vector<std::string> shown = ShownButtons(host->scene());
            std::erase_if(shown, [&](const std::string& n) { return leaveScene.count(n) > 0; });
            if (!shown.empty()) pressed = shown[random() % shown.size()];
            if (!pressed.empty() && host->scene().Get<Overlay>().PressButtonByName(pressed)) {
                ++presses;
            }
        }
        if (!pressed.empty()) {
            lastPressed = pressed;
            lastPressAt = host->framesRun();
        }
        const int refusedBefore = host->scene().Get<StayInScene>().refused;
        host->Frame(o.dt);
        // A button that asked for another scene (its click lands a frame or two after the press)
        // is one this player learns to leave alone.
        if (host->scene().Get<StayInScene>().refused > refusedBefore &&
            host->framesRun() <= lastPressAt + 3)
            leaveScene.insert(lastPressed);
        if (host->framesRun() % (frames / 6) == 0 || host->done())
            ExpectInvariants(Snapshot(host->scene()), host->framesRun());
    }
    const std::string log = testing::internal::GetCapturedStderr();
    const HostReport r = host->Finish();
    EXPECT_EQ(r.exitCode, 0) << r.error;
    std::printf("%s (%d presses, %d requests for another scene)\n", r.summary.c_str(), presses,
                host->scene().Get<StayInScene>().refused);
    EXPECT_EQ(host->sceneSwitches(), 0);
    EXPECT_EQ(host->framesRun(), frames) << "the run went the whole way";
    EXPECT_GT(presses, 10);
    EXPECT_EQ(log.find("input:"), std::string::npos) << log.substr(0, 2000);
}

INSTANTIATE_TEST_SUITE_P(EveryScene, PlayFuzz,
                         testing::Values(Run{"siege", "play"}, Run{"zombies", "play"},
                                         Run{"demo", ""}),
                         [](const testing::TestParamInfo<Run>& run) {
                             return std::string(run.param.scene);
                         });

}  // namespace
}  // namespace hk
