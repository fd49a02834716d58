// The player's settings: what a store holds (bad values fall back with one line, once), what a
// change stores (its own key only), the sound's groups and vibration following them, and the
// panel that changes them through the overlay as a finger does.

#include <gtest/gtest.h>

#include "scratch_dir.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "common/settings/settings.h"
#include "common/settings/settings_panel.h"
#include "platform/audio/audio.h"
#include "platform/core/log.h"
#include "platform/services/haptics.h"
#include "platform/services/preferences.h"
#include "platform/ui/input.h"
#include "platform/ui/overlay.h"

namespace hk::common {
namespace {

// Writes the text as it stands over whatever the file held, so one name can serve case after case.
// The stream is a temporary, closed at the end of its statement, so the text is on disk before a
// caller opens the path.
std::filesystem::path StoreWith(const std::string& name, const std::string& text) {
    const auto file = ScratchDir() / name;
    std::ofstream(file) << text;
    return file;
}

// The file's raw text, unparsed, so a test sees the very form a value was stored in. A file that
// can't be opened gives "".
std::string StoredText(const std::filesystem::path& file) {
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(Settings, AStoreWithoutThemGivesTheDefaults) {
    const SettingValues defaults;
    // No store at all is a valid argument and reads like an empty one.
    EXPECT_EQ(ReadSettings(nullptr), defaults);
    Preferences empty(ScratchDir() / "none.json");
    EXPECT_EQ(ReadSettings(&empty), defaults);
    EXPECT_EQ(defaults.musicVolume, 1.0f) << "at 1 the music plays as it is mixed";
    EXPECT_EQ(defaults.effectsVolume, 1.0f);
    EXPECT_FALSE(defaults.muted);
    EXPECT_TRUE(defaults.vibration);
    EXPECT_EQ(defaults.cameraTurnSpeed, 1.0f) << "at 1 a drag turns as the design says";
}

TEST(Settings, StoredValuesAreUsedAndBadOnesFallBackWithOneLineOnce) {
    struct Case {
        const char* name;
        std::string text;
        SettingValues expected;
        const char* line;  // in the one line the store's reading gives, "" for none
    };
    // Starts from the defaults and applies the change, so a row names just the fields that differ;
    // a bad key missing from its row is thereby expected at its default.
    auto with = [](auto change) {
        SettingValues v;
        change(v);
        return v;
    };
    const Case cases[] = {
        {"every one stored",
         R"({"MusicVolume": 0.25, "EffectsVolume": 0.5, "Muted": 1.0, "Vibration": 0.0,
             "CameraTurnSpeed": 1.5})",
         with([](SettingValues& v) {
             v.musicVolume = 0.25f;
             v.effectsVolume = 0.5f;
             v.muted = true;
             v.vibration = false;
             v.cameraTurnSpeed = 1.5f;
         }),
         ""},
        {"the ends of the ranges", R"({"MusicVolume": 0.0, "CameraTurnSpeed": 2.0})",
         with([](SettingValues& v) {
             // Both ends belong to their ranges: 0 is a volume and 2.0 a turn speed, so neither
             // gives a line.
             v.musicVolume = 0.0f;
             v.cameraTurnSpeed = 2.0f;
         }),
         ""},
        {"a volume above 1", R"({"MusicVolume": 7.0, "EffectsVolume": 0.5})",
         with([](SettingValues& v) { v.effectsVolume = 0.5f; }),
         "\"MusicVolume\" is 7, not a volume from 0 to 1; using 100%"},
        {"a negative volume", R"({"EffectsVolume": -0.5})", SettingValues{},
         "\"EffectsVolume\" is -0.5, not a volume from 0 to 1; using 100%"},
        {"a switch half on", R"({"Muted": 0.5})", SettingValues{},
         "\"Muted\" is 0.5, not 0 (off) or 1 (on); using off"},
        {"vibration at 2", R"({"Vibration": 2.0})", SettingValues{},
         "\"Vibration\" is 2, not 0 (off) or 1 (on); using on"},
        {"a turn speed out of range", R"({"CameraTurnSpeed": 40.0})", SettingValues{},
         "\"CameraTurnSpeed\" is 40, not a turn speed from 0.5\u00d7 to 2.0\u00d7; using "
         "1.0\u00d7"},
        {"a turn speed of nothing", R"({"CameraTurnSpeed": 0.0})", SettingValues{},
         "\"CameraTurnSpeed\" is 0, not a turn speed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new store is opened on the rewritten file for each case. CameraTurnSpeed is bad in two
        // of them, first 40 and then 0, and both expect a line, so having reported one must not
        // silence the other.
        const Preferences prefs(StoreWith("bad.json", c.text));
        // Capturing begins once the store is open, so what is counted comes from ReadSettings
        // alone.
        testing::internal::CaptureStderr();
        EXPECT_EQ(ReadSettings(&prefs), c.expected);
        const std::string first = testing::internal::GetCapturedStderr();
        testing::internal::CaptureStderr();
        ReadSettings(&prefs);  // a scene switch reads them again
        const std::string again = testing::internal::GetCapturedStderr();
        // An empty string here means silence is expected. Otherwise the text need only occur
        // somewhere in the output, and the count of line ends shows that nothing else was said
        // with it.
        if (*c.line) {
            EXPECT_NE(first.find(c.line), std::string::npos) << first;
            EXPECT_EQ(std::count(first.begin(), first.end(), '\n'), 1) << first;
        } else {
            EXPECT_EQ(first, "");
        }
        EXPECT_EQ(again, "") << "said once a run";
        // Reading writes nothing: a bad value stays in the store until the player sets it.
        EXPECT_EQ(StoredText(ScratchDir() / "bad.json"), c.text);
    }
}

// A scene on a store that lives in a real file. The file outlasts the store and the scene built on
// it, which is what lets a test play a restart.
class SettingsSystemTest : public ::testing::Test {
protected:
    // Makes a new store from what the file holds now, and a new scene that remembers nothing of
    // the last one. The scene has its store before a test first asks it for Settings.
    void Open() {
        prefs = std::make_unique<Preferences>(file);
        scene = std::make_unique<Scene>();
        scene->SetPreferences(prefs.get());
    }
    // Looked up in the present scene at each call, because Open() replaces the scene; don't keep
    // the reference across a second Open().
    Settings& settings() { return scene->Get<Settings>(); }
    AudioSystem& audio() { return scene->Get<AudioSystem>(); }

    // Set before the test's body runs, so a test may fill the file itself before its first Open().
    std::filesystem::path file = ScratchDir() / "settings.json";
    std::unique_ptr<Preferences> prefs;
    // Declared after prefs and so destroyed before it: at the end of a test the scene goes while
    // the store it points to is still there.
    std::unique_ptr<Scene> scene;
};

TEST_F(SettingsSystemTest, ChangesAreHeardAtOnceAndSurviveARestart) {
    Open();
    EXPECT_EQ(audio().busVolume(AudioBus::Music), 1.0f);
    // All five values differ from their defaults, so one that failed to come back after the
    // restart would show.
    settings().SetMusicVolume(0.3f);
    settings().SetEffectsVolume(0.6f);
    settings().SetMuted(true);
    settings().SetVibration(false);
    settings().SetCameraTurnSpeed(0.75f);
    EXPECT_FLOAT_EQ(audio().busVolume(AudioBus::Music), 0.3f);
    EXPECT_FLOAT_EQ(audio().busVolume(AudioBus::Effects), 0.6f);
    EXPECT_TRUE(audio().muted());

    Open();  // the game started again on the same store
    const SettingValues& v = settings().values();
    EXPECT_FLOAT_EQ(v.musicVolume, 0.3f);
    EXPECT_FLOAT_EQ(v.effectsVolume, 0.6f);
    EXPECT_TRUE(v.muted);
    EXPECT_FALSE(v.vibration);
    EXPECT_FLOAT_EQ(v.cameraTurnSpeed, 0.75f);
    EXPECT_FLOAT_EQ(audio().busVolume(AudioBus::Music), 0.3f) << "applied as the scene is built";
    EXPECT_TRUE(audio().muted());
}

TEST_F(SettingsSystemTest, AChangeStoresItsOwnKeyOnlyAndOutOfRangeValuesAreKeptInRange) {
    std::ofstream(file) << R"({"BestTime": 12.5, "MusicVolume": 9.0})";
    // The 9.0 gives its line while the scene opens; capturing keeps that expected line out of the
    // test's output.
    testing::internal::CaptureStderr();
    Open();
    testing::internal::GetCapturedStderr();
    settings().SetEffectsVolume(0.5f);
    // The bad music volume is left for the player to set; only the effects' key was written.
    EXPECT_EQ(prefs->values().at("MusicVolume"), 9.0f);
    EXPECT_EQ(prefs->values().at("EffectsVolume"), 0.5f);
    EXPECT_EQ(prefs->values().at("BestTime"), 12.5f);
    // The two keys the file began with and EffectsVolume: a change does not write the other
    // settings' defaults along with it.
    EXPECT_EQ(prefs->values().size(), 3u);

    // A slider's moves are heard but not stored until Store.
    settings().SetMusicVolume(0.4f, false);
    EXPECT_FLOAT_EQ(audio().busVolume(AudioBus::Music), 0.4f);
    EXPECT_EQ(prefs->values().at("MusicVolume"), 9.0f);
    settings().Store();
    EXPECT_FLOAT_EQ(prefs->values().at("MusicVolume"), 0.4f);
    // Matches the start of the number, so it holds however many digits follow 0.4 in the file.
    EXPECT_NE(StoredText(file).find("\"MusicVolume\": 0.4"), std::string::npos);

    // A setter takes the nearest end of the range, while reading a store falls back to the
    // default. A turn speed of 0 set here becomes kMinTurnSpeed; the same 0 read from a store
    // gives 1.0×.
    settings().SetMusicVolume(3.0f);
    EXPECT_EQ(settings().values().musicVolume, 1.0f);
    // NaN has no nearest end, as it compares false with every number; it is taken as silence and
    // never kept as a value.
    settings().SetMusicVolume(NAN);
    EXPECT_EQ(settings().values().musicVolume, 0.0f);
    settings().SetCameraTurnSpeed(100.0f);
    EXPECT_EQ(settings().values().cameraTurnSpeed, kMaxTurnSpeed);
    settings().SetCameraTurnSpeed(0.0f);
    EXPECT_EQ(settings().values().cameraTurnSpeed, kMinTurnSpeed);
}

TEST_F(SettingsSystemTest, AnotherGamesSettingsComeInWithItsSavesKeyByKey) {
    Open();
    settings().SetEffectsVolume(0.7f);
    // A second game on the same store turns the music down; this one hears of it at its next
    // save (the browser tells at once), and takes it at the next frame.
    Preferences other(file);
    other.SetFloat(kMusicVolumeKey, 0.2f);
    // The key is beside the point: any save makes this store take in what the other wrote to the
    // file. Without it the next frame would have nothing new to find.
    prefs->SetFloat("BestTime", 30.0f);
    scene->Frame(1.0f / 60.0f);
    EXPECT_FLOAT_EQ(settings().values().musicVolume, 0.2f);
    EXPECT_FLOAT_EQ(audio().busVolume(AudioBus::Music), 0.2f);
    EXPECT_FLOAT_EQ(settings().values().effectsVolume, 0.7f) << "its own key as it set it";

    // A change this one has still to store (a finger on a slider) is not taken back.
    settings().SetMusicVolume(0.9f, false);
    other.SetFloat(kMutedKey, 1.0f);
    // The save brings the other game's mute into this store, yet Settings leaves it alone: one
    // change still to store holds back all the keys, not just its own.
    prefs->SetFloat("BestTime", 31.0f);
    scene->Frame(1.0f / 60.0f);
    EXPECT_FLOAT_EQ(settings().values().musicVolume, 0.9f);
    EXPECT_FALSE(settings().values().muted);
    settings().Store();
    // Opened afresh, so this reads the file and not what prefs has in memory.
    EXPECT_FLOAT_EQ(Preferences(file).GetFloat(kMusicVolumeKey), 0.9f);
    EXPECT_EQ(Preferences(file).GetFloat(kMutedKey), 1.0f) << "the other game's key kept";
    scene->Frame(1.0f / 60.0f);
    EXPECT_TRUE(settings().values().muted) << "and taken once this one's change is stored";
    EXPECT_FLOAT_EQ(settings().values().musicVolume, 0.9f);
}

TEST_F(SettingsSystemTest, VibrationPulsesOnlyWhereItIsOn) {
    Open();
    Haptics& haptics = scene->Get<Haptics>();
    // Haptics notes the lengths asked for even with no motor, which is what the test reads.
    settings().Pulse(0.02f);
    settings().SetVibration(false);
    settings().Pulse(0.05f);
    // The 0.05 asked for while off is dropped, not saved up, and switching on through Settings
    // gives no pulse by itself.
    settings().SetVibration(true);
    settings().Pulse(0.07f);
    EXPECT_EQ(haptics.requested(), (std::vector<float>{0.02f, 0.07f}));
    EXPECT_FALSE(settings().vibrationAvailable()) << "no motor here";
}

TEST(Settings, TheTurnSpeedSliderRunsEvenlyOnALogScaleAroundOne) {
    EXPECT_FLOAT_EQ(TurnSpeedAt(0.0f), kMinTurnSpeed);
    // On a log scale the middle of 0.5 and 2.0 is the root of their product, 1.0; an even linear
    // scale would put 1.25 there.
    EXPECT_FLOAT_EQ(TurnSpeedAt(0.5f), 1.0f);
    EXPECT_FLOAT_EQ(TurnSpeedAt(1.0f), kMaxTurnSpeed);
    EXPECT_FLOAT_EQ(TurnSpeedAt(-3.0f), kMinTurnSpeed);
    // There and back must give the same place, or the slider's knob would stand away from where
    // the player left it.
    for (float v : {0.0f, 0.1f, 0.5f, 0.77f, 1.0f})
        EXPECT_NEAR(SliderValueOfTurnSpeed(TurnSpeedAt(v)), v, 1e-5f);
    EXPECT_EQ(TurnSpeedText(1.0f), "1.0\u00d7");
    EXPECT_EQ(VolumeText(0.804f), "80%");
}

// ---- The panel ----

class SettingsPanelTest : public SettingsSystemTest {
protected:
    // Opens the scene itself, so a panel test must not call Open() again: panel would be left
    // pointing into the scene that was replaced.
    void SetUp() override {
        Open();
        Input& input = scene->Get<Input>();
        input.SetScreen(Screen(1920, 1080));
        NodeHandle canvas = scene->CreateNode("Overlay");
        canvas->AddComponent<UiCanvas>();
        canvas->AddComponent<UiRect>()->Stretch();
        panel = BuildSettingsPanel(*scene, canvas, SettingsPanelLook{});
        panel->onOpened = [this] { ++opened; };
        panel->onClosed = [this] { ++closed; };
        Frames(1);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) scene->Frame(1.0f / 60.0f);
    }
    // A failed ASSERT leaves this helper, not the test that called it, so the checks after the
    // press still run. The frames let the press take effect before them.
    void Press(const char* button) {
        ASSERT_TRUE(scene->Get<Overlay>().PressButtonByName(button)) << button;
        Frames(3);
    }
    // A point at mid-height, x being the share of the width from the left: on a slider from 100
    // that is 400 wide, 0.25 gives 100 + 0.25 * 400 = 200. The node must exist and have a UiRect.
    glm::vec2 Point(const char* name, float x) {
        const Rect r = scene->Find(name)->GetComponent<UiRect>()->rect();
        return {r.min.x + x * r.size.x, r.center().y};
    }
    // False for a node that doesn't exist as well as for one hidden by itself or by a parent.
    bool Shown(const char* name) {
        NodeHandle n = scene->Find(name);
        return n && n->activeInHierarchy();
    }

    SettingsPanel* panel = nullptr;
    int opened = 0, closed = 0;
};

TEST_F(SettingsPanelTest, SlidersAreHeardAsTheyMoveAndStoredWhenTheFingerLifts) {
    panel->Show();
    EXPECT_EQ(opened, 1);
    Input& input = scene->Get<Input>();
    input.PushTouch(0, TouchPhase::Began, Point("MusicSlider", 0.9f));
    Frames(1);
    // The finger lands at 0.9 and slides to 0.25, so the checks below tell following the finger
    // from keeping the place first touched.
    input.PushTouch(0, TouchPhase::Moved, Point("MusicSlider", 0.25f));
    Frames(1);
    EXPECT_NEAR(audio().busVolume(AudioBus::Music), 0.25f, 1e-4f);
    EXPECT_EQ(scene->Find("MusicRow")->FindChild("Value")->GetComponent<UiText>()->text, "25%");
    EXPECT_FALSE(prefs->HasKey(kMusicVolumeKey)) << "not stored while the finger holds it";
    input.PushTouch(0, TouchPhase::Ended, Point("MusicSlider", 0.25f));
    Frames(2);
    EXPECT_NEAR(prefs->GetFloat(kMusicVolumeKey), 0.25f, 1e-4f);

    // A quick tap on a slider sets it where it lands, and is stored too.
    input.PushTouch(0, TouchPhase::Began, Point("EffectsSlider", 0.5f));
    // No frame runs between the two touches, so the slider has to handle landing and lifting
    // together.
    input.PushTouch(0, TouchPhase::Ended, Point("EffectsSlider", 0.5f));
    Frames(3);
    EXPECT_NEAR(prefs->GetFloat(kEffectsVolumeKey), 0.5f, 1e-4f);

    // The turn-speed slider's far end doubles the turns.
    input.PushTouch(0, TouchPhase::Began, Point("TurnSlider", 1.0f));
    Frames(1);
    input.PushTouch(0, TouchPhase::Ended, Point("TurnSlider", 1.0f));
    Frames(2);
    EXPECT_FLOAT_EQ(settings().values().cameraTurnSpeed, kMaxTurnSpeed);
    EXPECT_FLOAT_EQ(prefs->GetFloat(kCameraTurnSpeedKey), kMaxTurnSpeed);
    EXPECT_EQ(scene->Find("TurnRow")->FindChild("Value")->GetComponent<UiText>()->text,
              "2.0\u00d7");
}

TEST_F(SettingsPanelTest, SwitchesStoreAtOnceAndBackClosesThePanel) {
    panel->Show();
    Frames(1);
    EXPECT_FALSE(Shown("VibrationRow")) << "no motor, no switch";
    Press("MuteButton");
    EXPECT_TRUE(audio().muted());
    EXPECT_EQ(prefs->GetFloat(kMutedKey), 1.0f);
    // The caption tells the state of the mute, so "On" means the sound is off.
    EXPECT_EQ(scene->Find("MuteButton")->FindChild("Caption")->GetComponent<UiText>()->text, "On");
    Press("MuteButton");
    EXPECT_FALSE(audio().muted());
    EXPECT_EQ(prefs->GetFloat(kMutedKey), 0.0f);
    Press("SettingsBackButton");
    EXPECT_FALSE(Shown("SettingsPanel"));
    EXPECT_EQ(closed, 1);

    // With a motor the switch is there, and switching it on is felt.
    struct Motor : HapticsDevice {
        // Does nothing, as the device's presence alone makes the switch appear; the pulses are
        // counted from what Haptics was asked for.
        void Pulse(int) override {}
    };
    scene->Get<Haptics>().SetDevice(std::make_shared<Motor>());
    // The motor came while the panel was closed, and showing it again is what brings in the row.
    panel->Show();
    Frames(1);
    ASSERT_TRUE(Shown("VibrationRow"));
    // Vibration is on by default, so the first press switches it off and the second on again.
    Press("VibrationButton");
    EXPECT_FALSE(settings().values().vibration);
    EXPECT_EQ(prefs->GetFloat(kVibrationKey), 0.0f);
    EXPECT_TRUE(scene->Get<Haptics>().requested().empty()) << "switched off: nothing felt";
    Press("VibrationButton");
    EXPECT_TRUE(settings().values().vibration);
    EXPECT_EQ(scene->Get<Haptics>().requested().size(), 1u) << "switched on: a pulse";
}

TEST_F(SettingsPanelTest, ShowHintsAgainBringsBackTheHintsSeen) {
    prefs->SetFloat("Hint.Siege.Mark", 1.0f);
    prefs->SetFloat("Hint.Zombies.Build", 1.0f);
    // A key that is no hint, to show that the button leaves the rest of the store alone.
    prefs->SetFloat("BestTime", 12.0f);
    panel->Show();
    Frames(1);
    auto caption = [&] {
        return scene->Find("ShowHintsButton")->FindChild("Caption")->GetComponent<UiText>()->text;
    };
    EXPECT_EQ(caption(), "Show hints again");
    Press("ShowHintsButton");
    EXPECT_EQ(prefs->GetFloat("Hint.Siege.Mark"), 0.0f);
    EXPECT_EQ(prefs->GetFloat("Hint.Zombies.Build"), 0.0f);
    EXPECT_EQ(prefs->GetFloat("BestTime"), 12.0f);
    EXPECT_EQ(caption(), "Hints to come");
    EXPECT_FALSE(scene->Find("ShowHintsButton")->GetComponent<UiButton>()->interactable)
        << "nothing seen, nothing to bring back";
    EXPECT_TRUE(Shown("SettingsPanel")) << "the panel stays open";
}

TEST_F(SettingsPanelTest, ItStandsInOneColumnUprightAndTwoOnAWideScreen) {
    struct Case {
        int width, height;
        bool twoColumns;
    };
    // In an upright window too short for its rows (a phone's split screen) they stand lower.
    for (const Case c : {Case{1920, 1080, true}, Case{1080, 2340, false}, Case{1024, 768, true},
                         Case{600, 800, false}}) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        scene->Get<Input>().SetScreen(Screen(c.width, c.height));
        panel->Show();
        Frames(1);
        const Rect music = scene->Find("MusicRow")->GetComponent<UiRect>()->rect();
        const Rect back = scene->Find("SettingsBackButton")->GetComponent<UiRect>()->rect();
        const Rect board = scene->Find("Board")->GetComponent<UiRect>()->rect();
        // With two columns the back button starts to the right of where the music row ends; in one
        // column they share the same width, so this is false.
        EXPECT_EQ(back.min.x > music.max().x, c.twoColumns);
        EXPECT_GE(back.min.y, 0.0f) << "on the screen";
        for (const Rect& r : {music, back}) {
            EXPECT_GE(r.min.x, board.min.x);
            // Half a pixel is allowed here and at the bottom for rounding in the layout.
            EXPECT_LE(r.max().x, board.max().x + 0.5f);
            EXPECT_GE(r.min.y, board.min.y - 0.5f);
        }
        // Closed again so that the next screen's Show() starts from a hidden panel.
        panel->Hide();
    }
}

}  // namespace
}  // namespace hk::common
