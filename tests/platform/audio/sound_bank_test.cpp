// The sound bank: recipes run once, all their clips together; names are unique; a recipe that
// gives its lengths hands its clips out at once and is made when they are first needed, or by
// the worker in the order recipes came; threads asking at once share one synthesis.

#include "platform/audio/sound_bank.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/node.h"
#include "platform/core/scene.h"

namespace hk {
namespace {

// Checks when a sound bank runs its recipes, how often and on whose demand. Counted() builds
// recipes that record each run in a Runs, and the tests compare that record around Find(),
// Samples() and the background worker. A recipe with lengths is late: Find() returns its clips
// unmade, and the samples come on demand or from the worker. One without lengths runs inside
// Find(). The count is atomic and the order is kept under a mutex because a recipe may run on the
// worker or on whichever thread asks.
struct Runs {
    std::atomic<int> count = 0;
    std::mutex mutex;
    std::vector<std::string> order;  // the first clip of each recipe run, in run order
};

/// A recipe of `names` whose clips hold 100 samples of 0.1, 0.2, ...; counts its runs. Late
/// (lengths given) unless `late` is false.
SoundRecipe Counted(std::vector<std::string> names, Runs& runs, bool late = true, int delayMs = 0) {
    // Count and first name are read before names is moved into the recipe; after the move the
    // vector can no longer be relied on.
    const std::size_t count = names.size();
    const std::string first = names.front();
    SoundRecipe r;
    r.clips = std::move(names);
    r.sampleRate = 1000;
    // The recipe runs after this function has returned, so everything but runs is captured by
    // value. The caller's Runs must still exist whenever the recipe runs.
    r.render = [count, first, &runs, delayMs] {
        // Counted on entry, before the delay, so a run still in progress already shows.
        ++runs.count;
        {
            // The lock ends with this block and is not held through the sleep below.
            std::lock_guard lock(runs.mutex);
            runs.order.push_back(first);
        }
        // Stretches the run so that other threads can ask while it is under way.
        if (delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        std::vector<std::vector<float>> clips;
        for (std::size_t i = 0; i < count; ++i)
            clips.emplace_back(100, 0.1f * static_cast<float>(i + 1));
        return clips;
    };
    // Giving lengths is what makes a recipe late. 100 matches what render produces, so no length
    // mismatch is reported.
    if (late) r.frames.assign(count, 100);
    return r;
}

/// Waits (briefly) for the bank's worker to finish its list.
void AwaitWorker(const SoundBank& bank) {
    // Gives up after 500 waits of 2 ms, about a second, instead of hanging the test.
    for (int i = 0; i < 500 && bank.busy(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    // A failed ASSERT leaves only this helper; the calling test carries on.
    ASSERT_FALSE(bank.busy());
}

// ---- Made when asked for ----

TEST(SoundBankRecipes, ARecipeWithoutLengthsRunsOnceWhenFirstAskedForAndMakesAllItsClips) {
    SoundBank bank;
    Runs runs;
    ASSERT_TRUE(bank.Add(Counted({"low", "high"}, runs, false)));
    EXPECT_EQ(runs.count, 0) << "adding a recipe synthesises nothing";
    EXPECT_TRUE(bank.Has("high"));
    EXPECT_FALSE(bank.Has("middle"));

    const AudioClipRef high = bank.Find("high");
    ASSERT_NE(high, nullptr);
    EXPECT_EQ(runs.count, 1);
    EXPECT_TRUE(high->ready());
    EXPECT_EQ(high->name, "high");
    EXPECT_EQ(high->sampleRate, 1000);
    EXPECT_FLOAT_EQ(high->length, 0.1f);
    // The second clip is filled with 0.1 * 2, so 0.2 shows the names were matched to the clips in
    // order.
    EXPECT_FLOAT_EQ(high->samples.front(), 0.2f);
    const AudioClipRef low = bank.Find("low");
    EXPECT_EQ(runs.count, 1) << "both layers come from the one run";
    EXPECT_FLOAT_EQ(low->samples.front(), 0.1f);
    // Asking again returns the same clip object, not a copy.
    EXPECT_EQ(bank.Find("high"), high);
    EXPECT_EQ(bank.names(), (std::vector<std::string>{"low", "high"}));
}

TEST(SoundBankRecipes, ALateRecipeHandsOutItsClipsAtOnceAndIsMadeWhenTheyAreNeeded) {
    SoundBank bank;
    Runs runs;
    ASSERT_TRUE(bank.Add(Counted({"tense", "frantic"}, runs)));
    const AudioClipRef tense = bank.Find("tense");
    const AudioClipRef frantic = bank.Find("frantic");
    ASSERT_NE(tense, nullptr);
    EXPECT_EQ(runs.count, 0) << "a run that never plays them never makes them";
    EXPECT_FALSE(tense->ready());
    EXPECT_FLOAT_EQ(tense->length, 0.1f) << "its length is known before its samples";
    EXPECT_EQ(tense->name, "tense");
    EXPECT_TRUE(tense->samples.empty()) << "the samples come through Samples()";
    EXPECT_EQ(tense->later->batch(), frantic->later->batch()) << "layers made together";

    // Asking for one layer's samples makes the whole batch, so tense becomes ready below with the
    // count still at 1.
    ASSERT_EQ(frantic->Samples().size(), 100u);
    EXPECT_FLOAT_EQ(frantic->Samples().front(), 0.2f);
    EXPECT_EQ(runs.count, 1);
    EXPECT_TRUE(tense->ready());
    EXPECT_FLOAT_EQ(tense->Samples().front(), 0.1f);
    EXPECT_EQ(runs.count, 1);
    EXPECT_GT(bank.synthesisSeconds(), 0.0);
}

TEST(SoundBankRecipes, ALateClipKeepsTheLengthItWasGivenWhateverItsRecipeMakes) {
    SoundBank bank;
    // The recipe declares 4 frames but renders only 2.
    bank.Add({{"short"},
              1000,
              [] {
                  return std::vector<std::vector<float>>{{0.5f, 0.5f}};
              },
              1,
              {4}});
    const AudioClipRef clip = bank.Find("short");
    // Capture starts after Find(), because the mismatch is only noticed when Samples() runs the
    // recipe.
    testing::internal::CaptureStderr();
    const std::vector<float>& samples = clip->Samples();
    EXPECT_NE(testing::internal::GetCapturedStderr().find("came out 2 samples long, not the 4"),
              std::string::npos);
    // The missing two samples are filled with silence. The length was handed out beforehand as 4 /
    // 1000 s, so the samples are fitted to it and not the other way round.
    EXPECT_EQ(samples, (std::vector<float>{0.5f, 0.5f, 0.0f, 0.0f}));
    EXPECT_FLOAT_EQ(clip->length, 0.004f);

    // Lengths count frames: a stereo clip of 3 frames holds 6 samples and lasts 3 ms.
    bank.Add({{"wide"},
              1000,
              [] {
                  return std::vector<std::vector<float>>{{0.1f, 0.2f, 0.1f, 0.2f, 0.1f, 0.2f}};
              },
              2,
              {3}});
    const AudioClipRef wide = bank.Find("wide");
    EXPECT_EQ(wide->channels, 2);
    EXPECT_FLOAT_EQ(wide->length, 0.003f);
    testing::internal::CaptureStderr();
    // 6 samples over 2 channels are the 3 frames promised, so nothing is reported.
    EXPECT_EQ(wide->Samples().size(), 6u);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(SoundBankRecipes, BadRecipesAreRefusedWithAnError) {
    SoundBank bank;
    Runs first, second;
    ASSERT_TRUE(bank.Add(Counted({"click"}, first)));
    struct Case {
        SoundRecipe recipe;
        const char* error;
    };
    SoundRecipe halfLengths = Counted({"a", "b"}, second);
    // One length for two clips: lengths must be given for each clip or not at all.
    halfLengths.frames = {100};
    Case cases[] = {
        {Counted({"pop", "click"}, second), "a second recipe for the clip 'click'"},
        {std::move(halfLengths), "gives 1 lengths for 2 clips"},
        {SoundRecipe{}, "a recipe without clips"},
    };
    for (Case& c : cases) {
        testing::internal::CaptureStderr();
        EXPECT_FALSE(bank.Add(std::move(c.recipe)));
        EXPECT_NE(testing::internal::GetCapturedStderr().find(c.error), std::string::npos)
            << c.error;
    }
    // Refusal covers the whole recipe: pop was a free name, but it came together with the taken
    // click.
    EXPECT_FALSE(bank.Has("pop"));
    EXPECT_FALSE(bank.Has("a"));
    // The recipe that first claimed click still answers for it after the refused duplicate.
    bank.Find("click")->Samples();
    EXPECT_EQ(first.count, 1);
    EXPECT_EQ(second.count, 0);
}

TEST(SoundBankRecipes, UnknownNamesAndShortRecipesAreReported) {
    SoundBank bank;
    // Two names but one rendered clip. The empty last field means no lengths, so the recipe runs
    // inside Find().
    bank.Add({{"one", "two"}, 1000, [] { return std::vector<std::vector<float>>{{0.5f}}; }, 1, {}});
    testing::internal::CaptureStderr();
    EXPECT_EQ(bank.Find("trumpet"), nullptr);
    const AudioClipRef two = bank.Find("two");
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find("no sound named 'trumpet'"), std::string::npos);
    EXPECT_NE(errors.find("made 1 clips of 2"), std::string::npos);
    // The clip the recipe failed to make is still handed out, empty and not null, whereas an
    // unknown name gives null.
    ASSERT_NE(two, nullptr);
    EXPECT_TRUE(two->samples.empty());
    EXPECT_EQ(bank.Find("one")->samples.size(), 1u);
}

TEST(SoundBankRecipes, ALateClipPlaysItsLengthOnTheSilentBackendWithoutBeingMade) {
    SoundBank bank;
    Runs runs;
    bank.Add(Counted({"calm"}, runs));
    Scene scene;
    auto* source = scene.CreateNode("Music")->AddComponent<AudioSource>(bank.Find("calm"));
    scene.Frame(0.01f);
    source->Play();
    scene.Frame(0.05f);
    EXPECT_TRUE(source->isPlaying());
    EXPECT_NEAR(source->time(), 0.05f, 1e-5f);
    // 0.05 + 0.06 s is 0.11 s, just past the clip's 0.1 s. The silent backend needs only the
    // length for this, so the samples are never asked for.
    scene.Frame(0.06f);
    EXPECT_FALSE(source->isPlaying()) << "it ends after its 0.1 s";
    EXPECT_EQ(runs.count, 0) << "a run without a speaker synthesises nothing";
}

// ---- Threads ----

TEST(SoundBankThreads, TheWorkerMakesLateRecipesInTheirOrderAndThoseAddedLater) {
    SoundBank bank;
    Runs runs;
    bank.Add(Counted({"calm"}, runs));
    bank.Add(Counted({"click"}, runs, false));  // made when asked for, not by the worker
    bank.Add(Counted({"tense", "frantic"}, runs));
    bank.MakeInBackground();
    AwaitWorker(bank);
    // Each run logs only its first clip, so tense stands for frantic too. The missing click shows
    // the worker passes over recipes without lengths.
    EXPECT_EQ(runs.order, (std::vector<std::string>{"calm", "tense"}));
    EXPECT_TRUE(bank.Find("frantic")->ready());

    bank.Add(Counted({"toll"}, runs));
    AwaitWorker(bank);
    EXPECT_TRUE(bank.Find("toll")->ready()) << "the worker picks up a recipe added later";
    // Three runs: calm, the tense and frantic pair, and toll. Only the Find() below adds click as
    // the fourth.
    EXPECT_EQ(runs.count, 3);
    bank.Find("click");
    EXPECT_EQ(runs.count, 4);
}

TEST(SoundBankThreads, StoppingTheWorkerLeavesTheRestToBeMadeWhenNeeded) {
    SoundBank bank;
    Runs runs;
    // The delay makes it likely that the stop arrives while this recipe is running.
    bank.Add(Counted({"slow"}, runs, true, 30));
    bank.Add(Counted({"later"}, runs));
    bank.MakeInBackground();
    bank.StopBackground();  // waits for the recipe in hand, if it had started one
    EXPECT_FALSE(bank.busy());
    // Either 0 or 1, depending on whether the worker had begun before the stop, so the later check
    // compares with this value and not a fixed number.
    const int made = runs.count;
    EXPECT_LE(made, 1);
    bank.Add(Counted({"after"}, runs));
    EXPECT_EQ(runs.count, made) << "no worker any more";
    // With the worker gone, the recipe runs on the thread that asks for the samples.
    EXPECT_FLOAT_EQ(bank.Find("later")->Samples().front(), 0.1f);
    EXPECT_TRUE(bank.Find("slow")->ready() || bank.Find("slow")->Samples().size() == 100u);
}

TEST(SoundBankThreads, ThreadsAskingAtOnceShareOneSynthesis) {
    for (bool late : {false, true}) {
        SoundBank bank;
        Runs runs;
        // Without lengths the four threads meet inside Find(); with them, they meet in Samples()
        // along with the worker.
        bank.Add(Counted({"slow"}, runs, late, 50));
        bank.MakeInBackground();  // the worker joins in for the late one
        // Sized before the threads start, so each writes its own slot and the vector never
        // reallocates under them.
        std::vector<const float*> got(4);
        std::vector<std::thread> threads;
        for (std::size_t i = 0; i < got.size(); ++i)
            threads.emplace_back([&, i] { got[i] = bank.Find("slow")->Samples().data(); });
        for (std::thread& t : threads) t.join();
        EXPECT_EQ(runs.count, 1) << (late ? "late" : "made when asked for");
        // Equal data pointers show that the threads share one set of samples and not equal copies.
        for (const float* samples : got) EXPECT_EQ(samples, got.front());
    }
}

}  // namespace
}  // namespace hk
