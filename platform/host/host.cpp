#include "platform/host/host.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "platform/audio/audio_openal.h"
#include "platform/audio/wav.h"
#include "platform/core/log.h"
#include "platform/core/scene.h"
#include "platform/core/scene_switch.h"
#include "platform/core/text_format.h"
#include "platform/host/scene_run.h"
#include "platform/host/snapshot.h"
#include "platform/services/haptics.h"
#include "platform/services/preferences.h"
#include "platform/ui/camera.h"
#include "platform/ui/input.h"
#include "platform/ui/overlay.h"

namespace hk {

// ---- Opening ----

uint64_t FramesForSeconds(double seconds, double dt) {
    // The slack keeps 10 s at 1/60 s at 600 frames when the division lands a hair above 600.
    const double frames = std::ceil(seconds / dt - 1e-9);
    // The command line refuses runs longer than this; other callers get the longest one.
    constexpr double kMaxFrames = 18446744073709551615.0;  // 2^64, the first double beyond
    if (!(frames < kMaxFrames)) return frames > 0 ? UINT64_MAX : 0;
    return frames > 0 ? static_cast<uint64_t>(frames) : 0;
}

std::unique_ptr<Host> Host::Open(const HostOptions& options, const SceneCatalog& scenes,
                                 std::string* error) {
    const SceneEntry* entry = FindScene(scenes, options.scene);
    if (!entry) {
        *error = "no scene named " + QuotedText(options.scene);
        return nullptr;
    }
    ScriptParse script;
    if (!options.scriptPath.empty()) {
        script = LoadScript(options.scriptPath);
        if (!script.ok()) {
            *error = script.error;
            return nullptr;
        }
    }

    std::unique_ptr<Host> host(new Host());
    host->options_ = options;
    if (options.frames) host->frameBudget_ = *options.frames;
    if (options.seconds) host->frameBudget_ = FramesForSeconds(*options.seconds, options.dt);
    // Before anything is played: an output that cannot be written stops the run now, not at
    // its end (and a FIFO with no reader never holds it up).
    if (!host->OpenOutputs(error)) return nullptr;

    host->scenes_ = scenes;
    host->preferences_ = std::make_unique<Preferences>(Preferences::DefaultFile());
    const glm::vec2 screenSize(static_cast<float>(options.screenWidth),
                               static_cast<float>(options.screenHeight));
    Screen screen(options.screenWidth, options.screenHeight);
    screen.dpi = options.screenDpi;
    host->scene_ = host->BuildScene(*entry, screen, options.autoplay);
    host->scene_->clock().speed = options.speed;

    if (host->recordMix_ && host->frameBudget_) {
        // A wave file's sizes count 4 GiB at most: a longer run is refused rather than cut.
        const double bytes = static_cast<double>(*host->frameBudget_) * options.dt *
                             host->recordingRate_ * 2 * sizeof(float);
        const uint64_t most = WavWriter::MaxDataBytes(2, WavSamples::Float32);
        if (bytes > static_cast<double>(most)) {
            *error = "--record-sound: the run's sound would not fit in a wave file (at most " +
                     FixedText(static_cast<double>(most) / (host->recordingRate_ * 8.0), 0) +
                     " s at " + std::to_string(host->recordingRate_) + " Hz in stereo)";
            return nullptr;
        }
    }
    if (!options.recordPath.empty()) host->recorder_ = std::make_unique<InputRecorder>();
    if (script.ok()) host->timeline_ = ScriptTimeline(std::move(*script.script), screenSize);
    return host;
}

bool Host::OpenOutputs(std::string* error) {
    if (!options_.dumpPath.empty() && !dumpFile_.Open(options_.dumpPath, "--dump", true, error))
        return false;
    if (!options_.recordPath.empty() &&
        !recordFile_.Open(options_.recordPath, "--record", false, error))
        return false;
    return options_.recordSoundPath.empty() ||
           soundFile_.Open(options_.recordSoundPath, "--record-sound", error);
}

namespace {

// How far to either side a sound at the screen's edge is placed: not all the way, so that an
// effect at the edge is still heard in both ears.
constexpr float kStereoWidth = 0.8f;

/// A scene's sounds pan by where their point shows through its main camera.
float ScreenPan(Scene& scene, glm::vec3 world) {
    Camera* camera = Camera::main(scene);
    if (!camera) return 0.0f;
    const glm::vec3 v = camera->WorldToViewportPoint(world);
    if (v.z <= 0.0f) return 0.0f;  // behind the camera: no side to speak of
    return std::clamp((v.x - 0.5f) * 2.0f * kStereoWidth, -kStereoWidth, kStereoWidth);
}

}  // namespace

std::unique_ptr<Scene> Host::BuildScene(const SceneEntry& entry, const Screen& screen,
                                        std::string autoplay) {
    auto scene = std::make_unique<Scene>(options_.seed);
    scene->name = entry.name;
    scene->SetPreferences(preferences_.get());
    scene->Get<Input>().SetScreen(screen);
    scene->Get<SceneRun>().autoplay = std::move(autoplay);
    scene->Get<SceneRun>().canQuit = options_.canQuit;
    Scene* s = scene.get();
    scene->Get<AudioSystem>().screenPan = [s](glm::vec3 world) { return ScreenPan(*s, world); };
    if (!options_.recordSoundPath.empty()) {
        recordMix_.reset();  // the last scene's mix goes with its scene
        recordMix_ = InstallMixedOpenAlAudio(*scene);
        // The first scene's mix sets the file's rate; every scene mixes at the device's one.
        if (recordMix_ && recordingRate_ == 0) {
            recordingRate_ = recordMix_->sampleRate();
            soundFile_.Begin(2, recordingRate_, WavSamples::Float32);
        }
    }
    entry.build(*scene);
    // After the scene's own systems, which its frames look up more often.
    scene->Get<Haptics>().SetDevice(DeviceHaptics());
    return scene;
}

void Host::Record(double realSeconds) {
    if (!recordMix_) return;
    // The sound of exactly the run's time, however the frames fall.
    recordOwed_ += realSeconds * recordingRate_;
    const auto frames = static_cast<int>(recordOwed_);
    if (frames <= 0) return;
    recordOwed_ -= frames;
    soundStretch_.resize(static_cast<size_t>(frames) * 2);
    recordMix_->Pull(soundStretch_.data(), frames);
    if (soundFull_) return;
    if (onRecordedSound) onRecordedSound(soundStretch_.data(), soundStretch_.size());
    // Written as it comes; a failed write is reported at the end, where the file is finished.
    if (!soundFile_.Write(soundStretch_.data(), soundStretch_.size()) && soundFile_.full()) {
        soundFull_ = true;
        LogError(
            "--record-sound: the wave file is full (" +
            FixedText(static_cast<double>(soundFile_.dataBytes()) / (recordingRate_ * 8.0), 0) +
            " s, 4 GiB); the rest of the run is not recorded");
    }
}

Host::~Host() = default;

// ---- Frames ----

namespace {
// The overlay's rule for a scripted press: an active node of that name carrying a button.
bool HasActiveButton(const Scene& scene, std::string_view name) {
    bool found = false;
    scene.ForEachNode([&](Node& n) {
        if (!found && n.name == name && n.activeInHierarchy() && !n.destroyPending()) {
            found = n.GetComponent<UiButton>() != nullptr;
        }
    });
    return found;
}
}  // namespace

bool Host::Feed(const std::vector<RawInputEvent>& events) {
    using K = RawInputEvent::Kind;
    Input& input = scene_->Get<Input>();
    // The script numbers its own fingers; the input system hands out the numbers it plays under,
    // so that they never meet a bot's or the device's.
    InputRecorder* rec = recorder_.get();
    const uint64_t frame = framesRun_ + 1;
    auto touch = [&](int finger, TouchPhase phase, glm::vec2 at) {
        input.PushTouch(finger, phase, at);
        if (rec) rec->Touch(frame, finger, phase, at);
    };
    for (const RawInputEvent& e : events) {
        switch (e.kind) {
            case K::FingerDown: {
                int& finger = scriptFingers_.try_emplace(e.finger, -1).first->second;
                if (finger >= 0) break;  // a recorded finger touching down twice
                finger = input.ClaimFinger();
                touch(finger, TouchPhase::Began, e.position);
                break;
            }
            case K::FingerMove: {
                // A finger that went down in the scene before a switch is not this scene's.
                const auto it = scriptFingers_.find(e.finger);
                if (it != scriptFingers_.end() && it->second >= 0)
                    touch(it->second, TouchPhase::Moved, e.position);
                break;
            }
            case K::FingerUp:
            case K::FingerCancel: {
                const auto it = scriptFingers_.find(e.finger);
                if (it == scriptFingers_.end()) break;
                if (it->second >= 0) {
                    touch(it->second,
                          e.kind == K::FingerUp ? TouchPhase::Ended : TouchPhase::Cancelled,
                          e.position);
                    input.ReleaseFinger(it->second);
                }
                scriptFingers_.erase(it);
                break;
            }
            case K::KeyDown:
            case K::KeyUp: {
                Key key{};
                // The script reader has checked the name; an unknown one here is a bug there.
                if (KeyFromName(e.name, &key)) {
                    input.PushKey(key, e.kind == K::KeyDown);
                    if (rec) rec->KeyEvent(frame, key, e.kind == K::KeyDown);
                }
                break;
            }
            case K::Wheel:
                input.PushWheel(e.position);
                if (rec) rec->Wheel(frame, e.position);
                break;
            case K::PointerMove:
                input.PushPointerMoved(e.position);
                if (rec) rec->Mouse(frame, e.position);
                break;
            case K::ButtonDown:
            case K::ButtonUp: {
                const bool down = e.kind == K::ButtonDown;
                input.PushMouseButton(down);
                if (rec) rec->Button(frame, down);
                break;
            }
            case K::Press:
                // Checked here first so that a missing button gives the script's line only.
                if (!HasActiveButton(*scene_, e.name) ||
                    !scene_->Get<Overlay>().PressButtonByName(e.name)) {
                    error_ = EscapedText(options_.scriptPath, kQuotedPathLimit) + ": events[" +
                             std::to_string(e.scriptIndex) + "].press: no active button named " +
                             QuotedText(e.name) + " at frame " +
                             std::to_string(scene_->clock().frameCount + 1);
                    return false;
                }
                if (rec) rec->Press(frame, e.name);
                break;
        }
    }
    return true;
}

bool Host::Frame(double realSeconds) {
    if (done_) return false;
    if (frameBudget_ && framesRun_ >= *frameBudget_) {
        done_ = true;
        return false;
    }
    // A faster game runs more frames now, each with the same time as at its own pace, so that it
    // takes the very steps it takes at 1x. The speed is read again after every frame: a pause,
    // a speed button or a scene switch in the first counts for the second.
    int steps = 0;
    do {
        realTime_ += realSeconds;
        // Scripts count the run's frames, which go on across a scene switch.
        const uint64_t frame = framesRun_ + 1;
        if (!Feed(timeline_.EventsForFrame(frame, realTime_))) {
            done_ = true;
            if (steps == 0) return false;
            break;
        }
        scene_->Frame(static_cast<float>(realSeconds));
        ++framesRun_;
        if (scene_->clock().quitRequested || (frameBudget_ && framesRun_ >= *frameBudget_)) {
            done_ = true;
        }
        if (!done_) SwitchIfAsked();
    } while (!done_ && ++steps < scene_->clock().FramesPerRealFrame());
    ++realFrames_;
    // The sound of the real time that passed, however many frames it took.
    Record(realSeconds);
    return !done_;
}

void Host::SwitchIfAsked() {
    SceneSwitch& ask = scene_->Get<SceneSwitch>();
    if (ask.requested().empty()) return;
    const std::string name = ask.requested();
    const SceneSwitch::Kind kind = ask.kind();
    ask.Clear();
    const Screen screen = scene_->Get<Input>().screen();
    if (kind == SceneSwitch::Kind::Return) {
        for (size_t i = kept_.size(); i-- > 0;) {
            if (kept_[i].scene->name == name) {
                ReturnTo(i, screen);
                return;
            }
        }
    }
    const SceneEntry* entry = FindScene(scenes_, name);
    if (!entry) {
        LogError("the scene asked to open \"" + name + "\", which is not one of the game's");
        return;
    }
    // The bots of one scene know nothing of another's, unless it lists the same mode.
    // A copy: the old scene, which holds the mode, is gone before the new one is built.
    const std::string mode = scene_->Get<SceneRun>().autoplay;
    const bool keepsMode = std::find(entry->autoplayModes.begin(), entry->autoplayModes.end(),
                                     mode) != entry->autoplayModes.end();
    LetGo();
    if (kind == SceneSwitch::Kind::OpenKeeping) {
        scene_->Suspend();
        kept_.push_back({std::move(scene_), std::move(recordMix_)});
    } else {
        scene_->Quit();
        scene_.reset();  // its sound and its adverts go before the next scene's come
    }
    scene_ = BuildScene(*entry, screen, keepsMode ? mode : std::string());
    ++switches_;
    if (onSceneSwitched) onSceneSwitched(*scene_, false);
}

void Host::LetGo() {
    // Scripted fingers still down belong to this scene's input; the next one never sees them.
    Input& input = scene_->Get<Input>();
    for (auto& [scripted, finger] : scriptFingers_) {
        if (finger >= 0) input.ReleaseFinger(finger);
        finger = -1;
    }
    if (onSceneLeaving) onSceneLeaving(*scene_);
}

void Host::ReturnTo(size_t kept, const Screen& screen) {
    LetGo();
    scene_->Quit();
    scene_.reset();
    recordMix_.reset();
    // Scenes kept since that one was left were opened on the way from it: they go too.
    while (kept_.size() > kept + 1) {
        kept_.back().scene->Quit();
        kept_.pop_back();
    }
    scene_ = std::move(kept_.back().scene);
    recordMix_ = std::move(kept_.back().recordMix);
    kept_.pop_back();
    scene_->Get<Input>().SetScreen(screen);  // it may have turned or changed size meanwhile
    scene_->Resume();
    if (const auto& hook = scene_->Get<SceneSwitch>().onReturnedTo) hook();
    ++switches_;
    if (onSceneSwitched) onSceneSwitched(*scene_, true);
}

// ---- Finishing ----

std::string Host::ReplayLine() const {
    const Screen& screen = scene_->Get<Input>().screen();
    std::string line = "recorded " + std::to_string(recorder_->count()) + " input events in " +
                       EscapedText(options_.recordPath, kQuotedPathLimit) +
                       "; it replays with: hexkeep --headless --scene " +
                       ShellWord(options_.scene) + " --seed " + std::to_string(options_.seed) +
                       " --frames " + std::to_string(framesRun_) + " --dt " +
                       nlohmann::json(options_.dt).dump() + " --screen " +
                       std::to_string(screen.width) + "x" + std::to_string(screen.height);
    if (options_.screenDpi > 0.0f) line += " --dpi " + ShortestFloat(options_.screenDpi);
    if (options_.speed != 1) line += " --speed " + std::to_string(options_.speed);
    if (!options_.autoplay.empty()) line += " --autoplay " + ShellWord(options_.autoplay);
    // Quoted for a shell, so that a pasted line opens this very file, whatever its name holds.
    return line + " --script " + ShellWord(options_.recordPath);
}

std::string PlainSummary(const Scene& scene) {
    const Clock& c = scene.clock();
    return scene.name + ": " + std::to_string(c.frameCount) + " frames, " + ShortestFloat(c.time) +
           " s game time, " + std::to_string(scene.nodeCount()) + " nodes";
}

HostReport Host::Finish() {
    HostReport report;
    done_ = true;
    scene_->Quit();
    // The kept ones end with the run too, the latest kept first.
    for (auto it = kept_.rbegin(); it != kept_.rend(); ++it) it->scene->Quit();
    // The input is kept even when the run ended on a bad press: it shows how it got there.
    std::string recordError;
    if (recorder_ && recorder_->Save(recordFile_, &recordError)) LogError(ReplayLine());
    if (!error_.empty()) {
        report.exitCode = 2;
        report.error = error_;
        return report;
    }
    if (!recordError.empty()) {
        report.exitCode = 1;
        report.error = recordError;
        return report;
    }

    const SceneRun& run = scene_->Get<SceneRun>();
    report.summary = run.summary ? run.summary() : PlainSummary(*scene_);

    if (!options_.recordSoundPath.empty()) {
        std::string why;
        if (!recordMix_) {
            report.exitCode = 1;
            report.error = options_.recordSoundPath + ": no sound was recorded (this OpenAL " +
                           "cannot mix into memory)";
            return report;
        }
        if (!soundFile_.Finish(&why)) {
            report.exitCode = 1;
            report.error = why;
            return report;
        }
    }

    if (options_.dumpPath.empty() && !options_.hash) return report;
    const nlohmann::json snapshot = Snapshot(*scene_);
    if (options_.hash) report.hash = SnapshotHash(snapshot);
    if (!options_.dumpPath.empty()) {
        // A full or closed standard output is a failed dump, not a silent success.
        std::fflush(stdout);
        if (!dumpFile_.Replace(snapshot.dump(2) + "\n") || !dumpFile_.Close()) {
            report.exitCode = 1;
            report.error =
                (dumpFile_.isStandardOutput() ? std::string("standard output")
                                              : EscapedText(options_.dumpPath, kQuotedPathLimit)) +
                ": the snapshot could not be written (" + dumpFile_.why() + ")";
        }
    }
    return report;
}

int RunHeadless(const HostOptions& options, const SceneCatalog& scenes) {
    std::string error;
    std::unique_ptr<Host> host = Host::Open(options, scenes, &error);
    if (!host) {
        LogError(error);
        return 2;
    }
    while (host->Frame(options.dt)) {
    }
    return PrintReport(host->Finish());
}

int PrintReport(const HostReport& report) {
    if (report.exitCode != 0) {
        LogError(report.error);
        return report.exitCode;
    }
    std::string text = report.summary + "\n";
    if (report.hash) text += "hash: " + HashText(*report.hash) + "\n";
    errno = 0;
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() ||
        std::fflush(stdout) != 0) {
        LogError("standard output: the summary could not be written (" +
                 std::string(std::strerror(errno)) + ")");
        return 1;
    }
    return 0;
}

}  // namespace hk
