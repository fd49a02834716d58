// The first-time hints change nothing a bot does: a bot run from an empty store (every hint
// shows) and the same run from a store that has seen every hint end with the same summary and
// the same snapshot, once the hints' own card, watcher and keys are left out of both.

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/host/host.h"
#include "scenes/scene_registry.h"
#include "scoped_env.h"
#include "scratch_dir.h"

namespace hk {
namespace {

struct BotOutcome {
    std::string summary;
    nlohmann::json snapshot;
};

BotOutcome BotRun(const char* scene, uint64_t seed, double seconds, const std::filesystem::path& store) {
    std::filesystem::create_directories(store);
    ScopedEnv env;
    env.Set("HEXKEEP_DATA_DIR", store.string());
    HostOptions o;
    o.scene = scene;
    o.seed = seed;
    o.seconds = seconds;
    o.autoplay = "play";
    o.dumpPath = (store / "dump.json").string();
    std::string error;
    auto host = Host::Open(o, Scenes(), &error);
    EXPECT_TRUE(host) << error;
    if (!host) return {};
    while (host->Frame(o.dt)) {
    }
    BotOutcome run;
    run.summary = host->Finish().summary;
    std::ifstream(o.dumpPath) >> run.snapshot;
    return run;
}

/// The snapshot less the hints: their card's nodes, their watchers and their stored keys.
nlohmann::json WithoutHints(nlohmann::json snap) {
    nlohmann::json nodes = nlohmann::json::array();
    for (nlohmann::json& n : snap["nodes"]) {
        if (n["path"].get<std::string>().find("FirstHints") != std::string::npos) continue;
        nlohmann::json kept = nlohmann::json::array();
        for (nlohmann::json& c : n["components"]) {
            const std::string type = c["type"].get<std::string>();
            if (type != "SiegeHints" && type != "ZombieHints") kept.push_back(c);
        }
        n["components"] = kept;
        nodes.push_back(n);
    }
    snap["nodes"] = nodes;
    nlohmann::json prefs = nlohmann::json::object();
    for (const auto& [key, value] : snap["preferences"].items()) {
        if (!key.starts_with("Hint.")) prefs[key] = value;
    }
    snap["preferences"] = prefs;
    return snap;
}

/// The first node, in order, where two snapshots part.
std::string FirstDifference(const nlohmann::json& a, const nlohmann::json& b) {
    if (a["nodes"].size() != b["nodes"].size()) return "the node counts";
    for (size_t i = 0; i < a["nodes"].size(); ++i) {
        if (a["nodes"][i] != b["nodes"][i]) return a["nodes"][i]["path"].get<std::string>();
    }
    return a == b ? "" : "the clock or the preferences";
}

TEST(HintsAndBots, HintsChangeNothingABotDoes) {
    struct Case {
        const char* scene;
        uint64_t seed;
        double seconds;
    };
    for (const Case& c : {Case{"siege", 7, 60.0}, Case{"zombies", 1, 60.0}}) {
        SCOPED_TRACE(c.scene);
        const auto dir = ScratchDir() / c.scene;
        const BotOutcome fresh = BotRun(c.scene, c.seed, c.seconds, dir / "fresh");
        // Some hints showed in that run: the store remembers them.
        int shown = 0;
        for (const auto& [key, value] : fresh.snapshot["preferences"].items()) {
            shown += key.starts_with("Hint.") ? 1 : 0;
        }
        EXPECT_GE(shown, 2) << fresh.snapshot["preferences"].dump();

        // A store that has seen every hint the scene has.
        nlohmann::json seen = nlohmann::json::object();
        for (const nlohmann::json& n : fresh.snapshot["nodes"]) {
            for (const nlohmann::json& comp : n["components"]) {
                if (comp["type"] != "FirstHints") continue;
                for (const nlohmann::json& key : comp["fields"]["hints"]) seen[key] = 1.0;
            }
        }
        ASSERT_FALSE(seen.empty());
        std::filesystem::create_directories(dir / "seen");
        std::ofstream(dir / "seen" / "preferences.json") << seen.dump();
        const BotOutcome quiet = BotRun(c.scene, c.seed, c.seconds, dir / "seen");

        EXPECT_EQ(fresh.summary, quiet.summary);
        const nlohmann::json a = WithoutHints(fresh.snapshot), b = WithoutHints(quiet.snapshot);
        EXPECT_EQ(FirstDifference(a, b), "");
    }
}

}  // namespace
}  // namespace hk
