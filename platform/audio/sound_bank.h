#pragma once
// The sound bank: clips synthesised in code (the game reads no sound files), made once and
// shared by name. Content adds recipes as its scenes are built; a recipe runs the first time one
// of its clips is asked for, and makes all of its clips at once (layers that share one gain).
// The same recipe always makes the same samples.
//
//   SoundBank& bank = SoundBank::Shared();
//   bank.Add({{"click"}, 44100, [] { return std::vector<std::vector<float>>{Click()}; }});
//   node.AddComponent<AudioSource>(bank.Find("click"));

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/audio/audio.h"

namespace hk {

/// Makes one or more clips, mono unless it says otherwise.
struct SoundRecipe {
    std::vector<std::string> clips;  // the names of the clips, in the order render returns them
    int sampleRate = 44100;
    std::function<std::vector<std::vector<float>>()> render;
    int channels = 1;  // 2: each clip's samples interleaved left, right (music fills both sides)
};

class SoundBank {
public:
    SoundBank() = default;
    SoundBank(const SoundBank&) = delete;
    SoundBank& operator=(const SoundBank&) = delete;

    /// Adds a recipe. A recipe naming a clip the bank already has is refused with an error line.
    bool Add(SoundRecipe recipe);
    /// True when a recipe of the bank makes a clip of that name.
    bool Has(std::string_view name) const;
    /// The clip of that name, made by its recipe now if it was not made yet (or waited for, if
    /// another thread is making it); nullptr (and one error line) for an unknown name.
    AudioClipRef Find(std::string_view name);
    /// Every clip name of the bank, in the order the recipes were added.
    std::vector<std::string> names() const;
    /// Wall-clock seconds the recipes made so far took.
    double synthesisSeconds() const;

    /// The process's bank.
    static SoundBank& Shared();

private:
    enum class Stage { Waiting, Making, Made };
    struct Entry {
        SoundRecipe recipe;
        Stage stage = Stage::Waiting;
        std::vector<AudioClipRef> clips;  // once made, in the recipe's order
    };
    /// Makes an entry's clips unless they are made (the lock is released while it synthesises).
    void Make(Entry& entry, std::unique_lock<std::mutex>& lock);

    mutable std::mutex mutex_;
    std::condition_variable made_;
    std::vector<std::unique_ptr<Entry>> entries_;
    double synthesisSeconds_ = 0.0;
};

}  // namespace hk
