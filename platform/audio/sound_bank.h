#pragma once
// The sound bank: clips synthesised in code (the game reads no sound files), made once and
// shared by name. Content adds recipes as its scenes are built. A recipe makes all of its clips
// at once (layers that share one gain), and the same recipe always makes the same samples.
//
// A recipe that gives its clips' lengths is made late: its clips are handed out at once, with
// their names and lengths, and their samples are made the first time something needs them (a
// speaker playing them), or before that by the bank's worker thread once MakeInBackground was
// called. A run without a speaker never synthesises them. A recipe without lengths is made when
// one of its clips is first asked for.
//
//   SoundBank& bank = SoundBank::Shared();
//   bank.Add({{"click"}, 44100, [] { return std::vector<std::vector<float>>{Click()}; }, {3528}});
//   node.AddComponent<AudioSource>(bank.Find("click"));

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/audio/audio.h"

namespace hk {

/// Makes one or more clips, mono unless it says otherwise.
struct SoundRecipe {
    std::vector<std::string> clips;  // the names of the clips, in the order render returns them
    int sampleRate = 44100;
    std::function<std::vector<std::vector<float>>()> render;
    int channels = 1;  // 2: each clip's samples interleaved left, right (music fills both sides)
    /// Each clip's length in sample frames (per channel), when known beforehand: the recipe is
    /// then made late.
    std::vector<std::size_t> frames;
};

class SoundBank {
public:
    SoundBank() = default;
    /// Stops the worker (StopBackground).
    ~SoundBank();
    SoundBank(const SoundBank&) = delete;
    SoundBank& operator=(const SoundBank&) = delete;

    /// Adds a recipe. A recipe naming a clip the bank already has, or giving lengths for some of
    /// its clips only, is refused with an error line.
    bool Add(SoundRecipe recipe);
    /// True when a recipe of the bank makes a clip of that name.
    bool Has(std::string_view name) const;
    /// The clip of that name: at once for a recipe made late, else made now (or waited for, if
    /// another thread is making it); nullptr (and one error line) for an unknown name.
    AudioClipRef Find(std::string_view name);
    /// Every clip name of the bank, in the order the recipes were added.
    std::vector<std::string> names() const;
    /// Wall-clock seconds the recipes made so far took.
    double synthesisSeconds() const;

    /// Makes every late recipe not yet made on a worker thread, in the order they were added
    /// (and those added later too), so that their samples are in before they are played. Does
    /// nothing where the platform has no threads.
    void MakeInBackground();
    /// Stops the worker after the recipe it is making (the rest are made when first needed).
    /// Call it before the process ends, while what the recipes use is still there.
    void StopBackground();
    /// True while the worker has recipes to make.
    bool busy() const;
    /// Where the platform has no threads (a browser build without them), makes the next late
    /// recipe here once MakeInBackground was called: call it between frames, so the sounds are
    /// made while the menu shows rather than when they are first played. Elsewhere, nothing.
    /// True when it made one (more may wait).
    bool StepBackground();

    /// The process's bank.
    static SoundBank& Shared();

private:
    struct Entry;
    class Late;
    static void Make(Entry& entry);
    void StartWorker();
    void Work();
    /// The first late recipe nobody has started (the caller holds the lock), or nullptr.
    std::shared_ptr<Entry> NextWaiting() const;

    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<Entry>> entries_;
    std::vector<std::vector<AudioClipRef>> lateClips_;  // a late entry's clips, by entry
    bool background_ = false;
    bool working_ = false;
    bool stopping_ = false;
    std::thread worker_;
};

}  // namespace hk
