#pragma once
// Subsystem host, the top floor: the headless host, the window and app, the command line,
// scripts and snapshots. It may use every other subsystem.
//
// The host runs a scene: it opens the preferences store, builds the scene by name, and advances
// it one frame at a time, feeding the scripted input through the same Input path as a player's
// device. The headless runner drives Host::Frame with a fixed real frame time; a window or browser
// main loop drives the same function with measured frame times.
//
//     auto host = Host::Open(options, Scenes(), &error);   // nullptr and a one-line error
//     while (host->Frame(options.dt)) {}
//     HostReport report = host->Finish();

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/audio/wav.h"
#include "platform/core/outside_files.h"
#include "platform/host/input_recorder.h"
#include "platform/host/scene_catalog.h"
#include "platform/host/script.h"

namespace hk {

class MixOutput;
class Preferences;
class Scene;
struct Screen;

/// How to run: which scene, how long, with what input, and what to write at the end.
struct HostOptions {
    std::string scene;               // a name in the scene catalog
    uint64_t seed = 1;               // seeds the scene's random draws
    std::optional<double> seconds;   // run time at 1x: ceil(seconds / dt) of the game's frames
    std::optional<uint64_t> frames;  // or this many frames; neither: until the scene quits
    double dt = 1.0 / 60.0;          // real seconds per frame, at most the clock's cap
    int speed = 1;                   // the first scene's game speed (Clock::speed)
    std::string scriptPath;          // scripted input ("" for none)
    std::string dumpPath;            // snapshot file at the end ("" for none, "-" for stdout)
    bool hash = false;               // print the snapshot's hash at the end
    std::string autoplay;            // a mode of the scene's bots ("" for none)
    bool headless = false;           // no window even when a display is there
    int screenWidth = 1920;          // the screen the overlay and camera lay out on, in pixels
    int screenHeight = 1080;
    bool screenGiven = false;     // --screen, --width or --height was given
    float screenDpi = 0.0f;       // --dpi: the screen's pixels per inch (0: the device's own)
    bool lengthGiven = false;     // --seconds or --frames was given
    bool dtGiven = false;         // --dt was given: a window steps it instead of measuring frames
    std::string screenshotPath;   // render the run and write its last frame as a PNG
    std::string recordSoundPath;  // write the run's mixed sound to a wave file
    std::string recordPath;       // write the run's input as a script at the end ("" for none)
    bool frameStats = false;      // print what the last frame drew at the end
    bool canQuit = true;          // the platform lets the game end itself (a page cannot)
};

/// What a finished run produced.
struct HostReport {
    int exitCode = 0;              // 0 done, 1 an output could not be written, 2 bad input
    std::string summary;           // the scene's one-line summary
    std::optional<uint64_t> hash;  // when asked for
    std::string error;             // one line when exitCode is not 0
};

class Host {
public:
    /// Loads the script, opens the outputs, opens the preferences store and builds the scene;
    /// nullptr and a one-line `*error` when the script, an output or the scene cannot be had.
    static std::unique_ptr<Host> Open(const HostOptions& options, const SceneCatalog& scenes,
                                      std::string* error);
    ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    /// Runs one real frame after `realSeconds` of real time: as many of the game's frames as its
    /// speed asks (Clock::FramesPerRealFrame), each of `realSeconds` and with the script's events
    /// due by its end. False once the run is over: frames spent, the scene asked to quit, or a bad
    /// scripted press.
    bool Frame(double realSeconds);
    /// The run has ended (Frame returns false from now on).
    bool done() const { return done_; }

    /// Delivers the quit calls, writes the dump, takes the hash and the summary. Call once.
    HostReport Finish();

    /// The scene running now; after a scene switch (see platform/core/scene_switch.h) it is
    /// another object, so callers fetch it again after every Frame.
    Scene& scene() { return *scene_; }
    /// Called with the scene that a switch takes away, about to go or to be kept (a window gives
    /// back the fingers it holds there).
    std::function<void(Scene& leaving)> onSceneLeaving;
    /// Called with every scene the host shows after the first: a new one, or a kept one it has
    /// returned to (a window hands it its sound).
    std::function<void(Scene& shown, bool returned)> onSceneSwitched;
    /// Switches so far (openings and returns).
    int sceneSwitches() const { return switches_; }
    /// Scenes kept while another runs, waiting to be returned to.
    int keptScenes() const { return static_cast<int>(kept_.size()); }
    /// Called with each stretch of the recorded sound (interleaved stereo at recordingRate())
    /// as it goes to the file, when recording; the host keeps none of it.
    std::function<void(const float* samples, size_t count)> onRecordedSound;
    int recordingRate() const { return recordingRate_; }
    /// The game's frames run so far (what --frames, --seconds and scripts count).
    uint64_t framesRun() const { return framesRun_; }
    /// Real frames so far: calls of Frame that ran something (fewer than framesRun() at 2x).
    uint64_t realFramesRun() const { return realFrames_; }
    /// Where the run's input is recorded (--record), or nullptr.
    InputRecorder* recorder() { return recorder_.get(); }
    /// A script still has events to play (its frames keep their pace in a window).
    bool scriptPlaying() const { return !timeline_.finished(); }
    /// The number of frames this run is limited to, if any.
    std::optional<uint64_t> frameBudget() const { return frameBudget_; }

private:
    Host() = default;
    bool Feed(const std::vector<RawInputEvent>& events);
    std::string ReplayLine() const;
    std::unique_ptr<Scene> BuildScene(const SceneEntry& entry, const Screen& screen,
                                      std::string autoplay);
    void Record(double realSeconds);
    void SwitchIfAsked();
    /// The running scene is about to be taken away: what the host's input holds there goes back.
    void LetGo();
    void ReturnTo(size_t kept, const Screen& screen);

    HostOptions options_;
    SceneCatalog scenes_;  // a copy: scene switches look names up here
    int switches_ = 0;
    bool OpenOutputs(std::string* error);
    std::shared_ptr<MixOutput> recordMix_;
    std::vector<float> soundStretch_;  // one frame's sound, on its way to the file
    int recordingRate_ = 0;
    OutputFile dumpFile_;
    OutputFile recordFile_;
    WavWriter soundFile_;
    bool soundFull_ = false;
    double recordOwed_ = 0.0;  // frames of sound due but not pulled yet
    std::unique_ptr<Preferences> preferences_;
    std::unique_ptr<Scene> scene_;  // after preferences_: it holds a pointer to them
    /// A scene suspended while another runs, with the mix it records into.
    struct KeptScene {
        std::unique_ptr<Scene> scene;
        std::shared_ptr<MixOutput> recordMix;
    };
    std::vector<KeptScene> kept_;  // the oldest first
    ScriptTimeline timeline_;
    // The input system's number for each scripted finger down (-1: down in a scene since left).
    std::unordered_map<int, int> scriptFingers_;
    std::unique_ptr<InputRecorder> recorder_;
    std::optional<uint64_t> frameBudget_;
    uint64_t framesRun_ = 0;
    uint64_t realFrames_ = 0;
    double realTime_ = 0.0;
    bool done_ = false;
    std::string error_;
};

/// Frames a run of `seconds` real seconds takes at `dt` per frame (the last one may overrun).
uint64_t FramesForSeconds(double seconds, double dt);

/// Runs a whole headless run at the options' fixed frame time; prints the summary and hash on
/// stdout and errors on stderr. Returns the exit code.
int RunHeadless(const HostOptions& options, const SceneCatalog& scenes);

/// Prints a finished run's summary and hash on stdout, or its error on stderr; returns the exit
/// code (1 when stdout cannot take the lines).
int PrintReport(const HostReport& report);

/// The summary line for a scene that gives none: frames, game time and nodes.
std::string PlainSummary(const Scene& scene);

}  // namespace hk
