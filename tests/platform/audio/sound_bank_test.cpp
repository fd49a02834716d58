// The sound bank: recipes run once, on first use, all their clips together; names are unique;
// threads asking for one clip at once share one synthesis.

#include "platform/audio/sound_bank.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace hk {
namespace {

/// A recipe of `names` whose clips hold 100 samples of 0.1, 0.2, ...; counts its runs.
SoundRecipe Counted(std::vector<std::string> names, std::atomic<int>& runs, int delayMs = 0) {
    const std::size_t count = names.size();
    return {std::move(names), 1000, [count, &runs, delayMs] {
                ++runs;
                if (delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
                std::vector<std::vector<float>> clips;
                for (std::size_t i = 0; i < count; ++i)
                    clips.emplace_back(100, 0.1f * static_cast<float>(i + 1));
                return clips;
            }};
}

TEST(SoundBankRecipes, RunOnceOnFirstUseAndMakeAllTheirClips) {
    SoundBank bank;
    std::atomic<int> runs = 0;
    ASSERT_TRUE(bank.Add(Counted({"low", "high"}, runs)));
    EXPECT_EQ(runs, 0) << "adding a recipe synthesises nothing";
    EXPECT_TRUE(bank.Has("high"));
    EXPECT_FALSE(bank.Has("middle"));

    const AudioClipRef high = bank.Find("high");
    ASSERT_NE(high, nullptr);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(high->name, "high");
    EXPECT_EQ(high->sampleRate, 1000);
    EXPECT_FLOAT_EQ(high->length, 0.1f);
    EXPECT_FLOAT_EQ(high->samples.front(), 0.2f);
    const AudioClipRef low = bank.Find("low");
    EXPECT_EQ(runs, 1) << "both layers come from the one run";
    EXPECT_FLOAT_EQ(low->samples.front(), 0.1f);
    EXPECT_EQ(bank.Find("high"), high);
    EXPECT_EQ(bank.names(), (std::vector<std::string>{"low", "high"}));
}

TEST(SoundBankRecipes, RefusesASecondRecipeForAName) {
    SoundBank bank;
    std::atomic<int> first = 0, second = 0;
    ASSERT_TRUE(bank.Add(Counted({"click"}, first)));
    testing::internal::CaptureStderr();
    EXPECT_FALSE(bank.Add(Counted({"pop", "click"}, second)));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("'click'"), std::string::npos);
    EXPECT_FALSE(bank.Has("pop"));
    bank.Find("click");
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);
}

TEST(SoundBankRecipes, UnknownNamesAndShortRecipesAreReported) {
    SoundBank bank;
    bank.Add({{"one", "two"}, 1000, [] { return std::vector<std::vector<float>>{{0.5f}}; }});
    testing::internal::CaptureStderr();
    EXPECT_EQ(bank.Find("trumpet"), nullptr);
    const AudioClipRef two = bank.Find("two");
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find("no sound named 'trumpet'"), std::string::npos);
    EXPECT_NE(errors.find("made 1 clips of 2"), std::string::npos);
    ASSERT_NE(two, nullptr);
    EXPECT_TRUE(two->samples.empty());
    EXPECT_EQ(bank.Find("one")->samples.size(), 1u);
}

TEST(SoundBankThreads, ThreadsAskingAtOnceShareOneSynthesis) {
    SoundBank bank;
    std::atomic<int> runs = 0;
    bank.Add(Counted({"slow"}, runs, 50));
    std::vector<AudioClipRef> got(4);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < got.size(); ++i)
        threads.emplace_back([&, i] { got[i] = bank.Find("slow"); });
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(runs, 1);
    for (const AudioClipRef& clip : got) EXPECT_EQ(clip, got.front());
    EXPECT_GT(bank.synthesisSeconds(), 0.0);
}

}  // namespace
}  // namespace hk
