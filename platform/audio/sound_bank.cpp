/*
 * Keeps recipes by clip name and runs each one's synthesis once, whichever thread asks first.
 * Every route to samples ends in Make, which moves an entry through Waiting, Making and Made: Find
 * for an ordinary recipe, Late::Get for a late one, and the worker or StepBackground ahead of
 * need. The bank's mutex guards the lists and the worker flags, while each entry has its own mutex
 * for its stage. Synthesis runs with neither held, so a slow recipe doesn't block lookups of other
 * clips.
 */
#include "platform/audio/sound_bank.h"

#include <atomic>
#include <chrono>
#include <utility>

#include "platform/core/log.h"

namespace hk {

// ---- Recipes ----

struct SoundBank::Entry {
    SoundRecipe recipe;
    // Held to claim the recipe and to publish its result; threads that find it being made wait on
    // the condition variable below.
    std::mutex mutex;
    std::condition_variable made;
    std::atomic<LateSamples::Stage> stage{LateSamples::Stage::Waiting};
    std::vector<AudioClipRef> clips;          // a recipe made at once's, once made
    // Left alone once the stage is Made, which is why Late::Get can return a reference into it
    // without a lock.
    std::vector<std::vector<float>> samples;  // a late recipe's, once made
    double seconds = 0.0;                     // the synthesis took, once made
    bool late() const { return !recipe.frames.empty(); }
};

/// A late clip's samples: its recipe's, made on first use.
class SoundBank::Late final : public LateSamples {
public:
    Late(std::shared_ptr<Entry> entry, std::size_t index)
        : entry_(std::move(entry)), index_(index) {}
    Stage stage() const override { return entry_->stage.load(std::memory_order_acquire); }
    const std::vector<float>& Get() override {
        SoundBank::Make(*entry_);
        return entry_->samples[index_];
    }
    // The entry's address, so clips of the same recipe give the same value.
    const void* batch() const override { return entry_.get(); }

private:
    std::shared_ptr<Entry> entry_;  // outlives the bank while a clip holds it
    std::size_t index_;
};

// The first caller to find the entry Waiting renders it; callers arriving meanwhile sleep until it
// is Made. On return the results can be read without a lock.
void SoundBank::Make(Entry& entry) {
    using Stage = LateSamples::Stage;
    if (entry.stage.load(std::memory_order_acquire) == Stage::Made) return;
    std::unique_lock lock(entry.mutex);
    while (entry.stage.load() == Stage::Making) entry.made.wait(lock);
    if (entry.stage.load() == Stage::Made) return;
    // Claimed while the lock is still held, so two threads can't both see Waiting and render the
    // same recipe.
    entry.stage.store(Stage::Making);
    lock.unlock();

    const SoundRecipe& recipe = entry.recipe;
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::vector<float>> samples;
    if (recipe.render) samples = recipe.render();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (samples.size() != recipe.clips.size()) {
        LogError("sound bank: the recipe of '" + recipe.clips.front() + "' made " +
                 std::to_string(samples.size()) + " clips of " +
                 std::to_string(recipe.clips.size()) + "; the missing ones are silent");
    }
    // Missing clips become empty and surplus ones are dropped, so the loop below can index samples
    // by clip.
    samples.resize(recipe.clips.size());
    std::vector<AudioClipRef> clips;
    const int channels = recipe.channels > 0 ? recipe.channels : 1;
    for (std::size_t i = 0; i < recipe.clips.size(); ++i) {
        if (!entry.late()) {
            clips.push_back(MakeAudioClip(recipe.clips[i], recipe.sampleRate, recipe.channels,
                                          std::move(samples[i])));
            continue;
        }
        // A late clip's length was promised when it was handed out: keep it.
        const std::size_t promised = recipe.frames[i] * static_cast<std::size_t>(channels);
        // The promise is in frames but the buffer in samples: 3528 frames in stereo must be 7056
        // floats. Padding is silence.
        if (samples[i].size() != promised) {
            LogError("sound bank: '" + recipe.clips[i] + "' came out " +
                     std::to_string(samples[i].size()) + " samples long, not the " +
                     std::to_string(promised) + " its recipe gives; it is cut or padded");
            samples[i].resize(promised, 0.0f);
        }
    }

    lock.lock();
    if (entry.late()) {
        entry.samples = std::move(samples);
    } else {
        entry.clips = std::move(clips);
    }
    entry.seconds = seconds;
    // Stored after the results: the release pairs with the acquire loads elsewhere, so whoever
    // reads Made also sees the samples, clips and seconds.
    entry.stage.store(Stage::Made, std::memory_order_release);
    entry.made.notify_all();
}

// ---- Bank ----

SoundBank::~SoundBank() {
    StopBackground();
}

void SoundBank::StartWorker() {
    // The caller holds the lock.
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
    // No threads in this build: late clips are made when first played.
#else
    if (working_ || stopping_ || !background_) return;
    // Assigning over a joinable std::thread would end the program. The wait is short and can't
    // deadlock under the bank's lock, as the old thread cleared working_ in its last hold of it.
    if (worker_.joinable()) worker_.join();  // it finished its list
    working_ = true;
    worker_ = std::thread([this] { Work(); });
#endif
}

// The join happens with the lock released, because Work needs it to see stopping_. Clearing
// background_ at the end means a later Add starts no worker until MakeInBackground is called
// again.
void SoundBank::StopBackground() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    if (worker_.joinable()) worker_.join();
    std::lock_guard lock(mutex_);
    stopping_ = false;
    background_ = false;
}

// All checks come before anything is stored, so a refused recipe leaves the bank as it was.
bool SoundBank::Add(SoundRecipe recipe) {
    std::lock_guard lock(mutex_);
    if (recipe.clips.empty()) {
        LogError("sound bank: a recipe without clips is refused");
        return false;
    }
    if (!recipe.frames.empty() && recipe.frames.size() != recipe.clips.size()) {
        LogError("sound bank: the recipe of '" + recipe.clips.front() + "' gives " +
                 std::to_string(recipe.frames.size()) + " lengths for " +
                 std::to_string(recipe.clips.size()) + " clips; give all or none");
        return false;
    }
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
    auto entry = std::make_shared<Entry>();
    entry->recipe = std::move(recipe);
    // A late clip holds its entry, so the bank (not the entry) holds the clip: no cycle.
    std::vector<AudioClipRef> late;
    const SoundRecipe& r = entry->recipe;
    for (std::size_t i = 0; i < r.frames.size(); ++i) {
        auto clip = std::make_shared<AudioClip>();
        clip->name = r.clips[i];
        clip->sampleRate = r.sampleRate > 0 ? r.sampleRate : 44100;
        clip->channels = r.channels > 0 ? r.channels : 1;
        // In seconds: 3528 frames at 44100 Hz give 0.08. The fallback rate above keeps the divisor
        // from being 0.
        clip->length = static_cast<float>(static_cast<double>(r.frames[i]) /
                                          static_cast<double>(clip->sampleRate));
        clip->later = std::make_shared<Late>(entry, i);
        late.push_back(std::move(clip));
    }
    // Read now, because the entry is moved away on the next line.
    const bool isLate = entry->late();
    entries_.push_back(std::move(entry));
    // Pushed even when empty, for a recipe without lengths, so that lateClips_ and entries_ share
    // one index.
    lateClips_.push_back(std::move(late));
    if (isLate) StartWorker();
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

// A late clip is returned straight from the list with no synthesis. For the rest, the shared
// pointer keeps the entry alive while Make runs after the bank's lock is dropped.
AudioClipRef SoundBank::Find(std::string_view name) {
    std::shared_ptr<Entry> found;
    std::size_t index = 0;
    {
        std::lock_guard lock(mutex_);
        for (std::size_t e = 0; e < entries_.size() && !found; ++e) {
            const auto& clips = entries_[e]->recipe.clips;
            for (std::size_t i = 0; i < clips.size(); ++i) {
                if (clips[i] != name) continue;
                if (entries_[e]->late()) return lateClips_[e][i];
                found = entries_[e];
                index = i;
                break;
            }
        }
    }
    if (!found) {
        LogError("no sound named '" + std::string(name) + "'");
        return nullptr;
    }
    Make(*found);
    return found->clips[index];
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
    double total = 0.0;
    for (const auto& entry : entries_) {
        // Make writes seconds without the bank's lock, so it may be read only after Made is seen.
        if (entry->stage.load(std::memory_order_acquire) == LateSamples::Stage::Made)
            total += entry->seconds;
    }
    return total;
}

void SoundBank::MakeInBackground() {
    std::lock_guard lock(mutex_);
    background_ = true;
    StartWorker();
}

// Entries already Making are passed over. Another thread may still claim the returned one before
// the caller does; Make then simply waits for it.
std::shared_ptr<SoundBank::Entry> SoundBank::NextWaiting() const {
    for (const auto& entry : entries_) {
        if (entry->late() &&
            entry->stage.load(std::memory_order_acquire) == LateSamples::Stage::Waiting)
            return entry;
    }
    return nullptr;
}

bool SoundBank::StepBackground() {
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
    std::shared_ptr<Entry> next;
    {
        std::lock_guard lock(mutex_);
        if (background_) next = NextWaiting();
    }
    if (next) Make(*next);
    return next != nullptr;
#else
    return false;
#endif
}

bool SoundBank::busy() const {
    std::lock_guard lock(mutex_);
    return working_;
}

// Looks for the next recipe afresh each round, so recipes added while it runs are picked up too,
// and a stop takes effect between recipes.
void SoundBank::Work() {
    for (;;) {
        std::shared_ptr<Entry> next;
        {
            std::lock_guard lock(mutex_);
            if (!stopping_) next = NextWaiting();
            if (!next) {
                // Cleared in the same hold of the lock that found nothing to do. An Add therefore
                // either comes before that look and is found, or comes after it and sees that a
                // new worker is needed.
                working_ = false;
                return;
            }
        }
        Make(*next);
    }
}

SoundBank& SoundBank::Shared() {
    // Built on the first call, which C++ makes thread-safe; its destructor at process exit joins
    // the worker.
    static SoundBank bank;
    return bank;
}

}  // namespace hk
