// Snapshots: the named fields are there, and the hash follows the content and nothing else.

#include <gtest/gtest.h>

#include "scratch_dir.h"

#include <algorithm>
#include <filesystem>
#include <string>

#include "platform/core/fields.h"
#include "platform/core/layers.h"
#include "platform/core/math.h"
#include "platform/core/scene.h"
#include "platform/host/snapshot.h"
#include "platform/services/preferences.h"
#include "platform/ui/overlay.h"

namespace hk {
namespace {

// These tests build small scenes, turn them into JSON with Snapshot, and check both the named
// values and the hash of the result. SnapshotFixture supplies a scene with known preferences,
// clock and nodes. This component supplies one int, one float and one private field, which
// Describe hands over by name. The hash tests build the fixture twice, then change one twin at a
// time to see which changes reach the hash.
class Purse : public Component {
public:
    HK_COMPONENT(Purse)
    int gold = 0;
    float fear = 0.1f;
    void Describe(Fields& f) override {
        f("gold", gold);
        f("fear", fear);
        f("spent", spent_);
    }

private:
    int spent_ = 3;
};

// A fresh preferences file for each fixture (tests may run in parallel processes).
std::filesystem::path FreshPrefsFile() {
    // The counter keeps fixtures in one process apart: the first gets prefs0.json, the second
    // prefs1.json. HashFollowsContent has two alive at once.
    static int count = 0;
    return ScratchDir() / ("prefs" + std::to_string(count++) + ".json");
}

// The scene holds a pointer to prefs, so prefs is declared first: members are destroyed in reverse
// order, and the preferences outlive the scene.
struct SnapshotFixture {
    Preferences prefs{FreshPrefsFile()};
    Scene scene{7};
    NodeHandle root;
    NodeHandle child;
    Purse* purse = nullptr;

    SnapshotFixture() {
        prefs.SetFloat("BestTime", 12.5f);
        scene.name = "test";
        scene.SetPreferences(&prefs);
        root = scene.CreateNode("Controller");
        root->tag = "GameController";
        root->SetLayer(LayerIndex("Tower"));
        root->SetLocalPosition({1, 2, 3});
        root->SetLocalRotation(EulerToQuat({0, 90, 0}));
        child = scene.CreateNode("Purse", root);
        child->SetActive(false);
        purse = child->AddComponent<Purse>();
        // Set before the frame runs, so that the 0.25 second step advances scaled time by 0.25 *
        // 0.0001 = 2.5e-05, while unscaled time advances by the full 0.25.
        scene.clock().timeScale = 0.0001f;
        scene.Frame(0.25f);
    }
};

TEST(Snapshot, HasTheNamedFields) {
    SnapshotFixture f;
    const nlohmann::json s = Snapshot(f.scene);
    EXPECT_EQ(s["scene"], "test");
    // The right side is a double. The float 0.0001f merely widened would be about 0.00009999999747
    // and fail here, so the snapshot has to write the float's shortest decimal.
    EXPECT_EQ(s["clock"]["timeScale"], 0.0001);
    EXPECT_EQ(s["clock"]["frameCount"], 1);
    EXPECT_EQ(s["clock"]["unscaledTime"], 0.25);
    EXPECT_EQ(s["clock"]["time"], 2.5e-05);
    EXPECT_EQ(s["preferences"], (nlohmann::json{{"BestTime", 12.5}}));

    // An ASSERT, because the indexing below needs both nodes to exist. The parent is expected
    // ahead of its child.
    ASSERT_EQ(s["nodes"].size(), 2u);
    const nlohmann::json& root = s["nodes"][0];
    EXPECT_EQ(root["path"], "Controller");
    EXPECT_EQ(root["name"], "Controller");
    EXPECT_EQ(root["tag"], "GameController");
    EXPECT_EQ(root["layer"], "Tower");
    EXPECT_EQ(root["activeSelf"], true);
    EXPECT_EQ(root["position"], (nlohmann::json{1, 2, 3}));
    // Compared with a tolerance because the angle has been through a quaternion and back, which
    // can round.
    EXPECT_NEAR(root["rotation"][1].get<double>(), 90.0, 1e-4);
    EXPECT_TRUE(root["components"].empty());

    const nlohmann::json& child = s["nodes"][1];
    EXPECT_EQ(child["path"], "Controller/Purse");
    EXPECT_EQ(child["activeSelf"], false);
    EXPECT_EQ(child["activeInHierarchy"], false);
    ASSERT_EQ(child["components"].size(), 1u);
    EXPECT_EQ(child["components"][0]["type"], "Purse");
    EXPECT_EQ(child["components"][0]["fields"],
              (nlohmann::json{{"gold", 0}, {"fear", 0.1}, {"spent", 3}}));
}

TEST(Snapshot, OverlayElementsShowTheirFields) {
    Scene scene;
    NodeHandle n = scene.CreateNode("Time");
    UiText* text = n->AddComponent<UiText>();
    text->text = "1:05";
    text->color = {1, 0.5f, 0, 1};
    text->enabled = false;
    UiImage* image = n->AddComponent<UiImage>();
    image->fillAmount = 0.25f;
    image->color = {0, 0, 1, 0.5f};
    UiButton* button = n->AddComponent<UiButton>();
    button->interactable = false;
    n->AddComponent<UiSlider>()->value = 0.75f;

    // Held by value: a reference would point into the temporary snapshot, which is gone after this
    // statement.
    const nlohmann::json components = Snapshot(scene)["nodes"][0]["components"];
    struct Case {
        const char* type;
        const char* field;
        nlohmann::json value;
    };
    const Case cases[] = {
        {"UiText", "text", "1:05"},           {"UiText", "color", {1, 0.5, 0, 1}},
        {"UiText", "enabled", false},         {"UiImage", "fillAmount", 0.25},
        {"UiImage", "color", {0, 0, 1, 0.5}}, {"UiButton", "interactable", false},
        {"UiSlider", "value", 0.75},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + "." + c.field);
        // Looked up by type, so the order of components in the snapshot doesn't matter here.
        const auto it = std::find_if(components.begin(), components.end(),
                                     [&](const nlohmann::json& j) { return j["type"] == c.type; });
        ASSERT_NE(it, components.end());
        EXPECT_EQ((*it)["fields"][c.field], c.value);
    }
}

TEST(Snapshot, HashFollowsContent) {
    SnapshotFixture a, b;
    const uint64_t h = SnapshotHash(Snapshot(a.scene));
    // The twins keep their preferences in different files, so equal hashes also show that the
    // file's path stays out of the snapshot.
    EXPECT_EQ(h, SnapshotHash(Snapshot(b.scene)));
    EXPECT_EQ(h, SnapshotHash(Snapshot(a.scene)));

    b.purse->gold = 1;
    EXPECT_NE(h, SnapshotHash(Snapshot(b.scene)));
    // Putting the old value back must bring the old hash back: the hash depends on the present
    // state, not on how it was reached.
    b.purse->gold = 0;
    EXPECT_EQ(h, SnapshotHash(Snapshot(b.scene)));
    b.prefs.SetFloat("BestTime", 13.0f);
    EXPECT_NE(h, SnapshotHash(Snapshot(b.scene)));
}

TEST(Snapshot, HashIsFnv1aOfTheCanonicalText) {
    // Keys sorted, no spaces, shortest numbers: {"a":[1,0.1]}.
    const nlohmann::json j = {{"a", {1, Fields::ToJson(0.1f)}}};
    EXPECT_EQ(j.dump(), R"({"a":[1,0.1]})");
    // A pinned value: changing either the hash function or the JSON text layout breaks it.
    EXPECT_EQ(SnapshotHash(j), 0x27e0eb83f3777fe4ull);
    EXPECT_EQ(HashText(0x27e0eb83f3777fe4ull), "27e0eb83f3777fe4");
    // Small hashes are padded with zeros to 16 digits, so the text has a fixed width.
    EXPECT_EQ(HashText(0x1ull), "0000000000000001");
}

}  // namespace
}  // namespace hk
