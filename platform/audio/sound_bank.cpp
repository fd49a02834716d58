#include "platform/audio/sound_bank.h"

#include <chrono>
#include <utility>

#include "platform/core/log.h"

namespace hk {

bool SoundBank::Add(SoundRecipe recipe) {
    std::lock_guard lock(mutex_);
    for (const std::string& name : recipe.clips) {
        for (const auto& entry : entries_) {
            for (const std::string& other : entry->recipe.clips) {
                if (other != name) continue;
                LogError("sound bank: a second recipe for the clip '" + name +
                         "' is refused; give every clip its own name");
                return false;
            }
        }
    }
    auto entry = std::make_unique<Entry>();
    entry->recipe = std::move(recipe);
    entries_.push_back(std::move(entry));
    return true;
}

bool SoundBank::Has(std::string_view name) const {
    std::lock_guard lock(mutex_);
    for (const auto& entry : entries_) {
        for (const std::string& clip : entry->recipe.clips) {
            if (clip == name) return true;
        }
    }
    return false;
}

void SoundBank::Make(Entry& entry, std::unique_lock<std::mutex>& lock) {
    while (entry.stage == Stage::Making) made_.wait(lock);
    if (entry.stage == Stage::Made) return;
    entry.stage = Stage::Making;
    const SoundRecipe& recipe = entry.recipe;
    lock.unlock();
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::vector<float>> samples;
    if (recipe.render) samples = recipe.render();
    std::vector<AudioClipRef> clips;
    for (std::size_t i = 0; i < recipe.clips.size(); ++i) {
        std::vector<float> own = i < samples.size() ? std::move(samples[i]) : std::vector<float>{};
        clips.push_back(
            MakeAudioClip(recipe.clips[i], recipe.sampleRate, recipe.channels, std::move(own)));
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    lock.lock();
    if (samples.size() != recipe.clips.size()) {
        LogError("sound bank: the recipe of '" + recipe.clips.front() + "' made " +
                 std::to_string(samples.size()) + " clips of " +
                 std::to_string(recipe.clips.size()) + "; the missing ones are silent");
    }
    entry.clips = std::move(clips);
    entry.stage = Stage::Made;
    synthesisSeconds_ += seconds;
    made_.notify_all();
}

AudioClipRef SoundBank::Find(std::string_view name) {
    std::unique_lock lock(mutex_);
    for (const auto& entry : entries_) {
        const auto& clips = entry->recipe.clips;
        for (std::size_t i = 0; i < clips.size(); ++i) {
            if (clips[i] != name) continue;
            Make(*entry, lock);
            return entry->clips[i];
        }
    }
    LogError("no sound named '" + std::string(name) + "'");
    return nullptr;
}

std::vector<std::string> SoundBank::names() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> all;
    for (const auto& entry : entries_)
        all.insert(all.end(), entry->recipe.clips.begin(), entry->recipe.clips.end());
    return all;
}

double SoundBank::synthesisSeconds() const {
    std::lock_guard lock(mutex_);
    return synthesisSeconds_;
}

SoundBank& SoundBank::Shared() {
    static SoundBank bank;
    return bank;
}

}  // namespace hk
