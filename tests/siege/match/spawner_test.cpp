// The spawner: bursts of fast spiders, the kinds of single spiders by their side's count, the
// shrinking interval, several spiders in a long frame, where and how each spider starts, and
// the marked-target lists.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "platform/core/fields.h"
#include "platform/core/math.h"
#include "siege/match/tower_side.h"
#include "siege/scene/tuning.h"
#include "siege/siege_scene_fixture.h"

namespace hk::siege {
namespace {

// Plays seeded matches in the siege fixture and compares the spiders made with the rules for
// count, timer and placement. NewMatch restarts the match and empties s.spawned, so index 0 there
// is the match's first spider; the tests then step frames and read s.spawned in spawn order, next
// to the controller's fields. A restarted match has its timer already at the interval and a total
// of zero, so under the scene's own tuning the first frame makes three fast spiders and a single
// one. Tests that need later spiders run on from there.
class SpawnerTest : public ::testing::Test {
protected:
    /// A fresh match of light spiders; the spiders left from behind the menu are gone.
    void NewMatch(SiegeScene& s) {
        s.UseLightSpiders();
        s.controller->Restart();
        s.spawned.clear();
    }
    // Adds up the controller's own counts per side, fast spiders included, so it can be held
    // against the multiples of twenty that set off a burst.
    int Total(SiegeScene& s) {
        // The named copy outlives the loop; indexing a temporary inside the range-for could leave
        // the loop reading a destroyed array.
        const nlohmann::json fields = s.Fields();
        int total = 0;
        for (const auto& count : fields["spidersPerSide"]) total += count.get<int>();
        return total;
    }
};

/// The kind a single spider takes from its side's new count: bosses first, then big ones.
std::string SingleKind(int count) {
    // The order matters for a count divisible by both: 30 gives a boss, not a big spider.
    if (count % 10 == 0) return "BossSpider";
    if (count % 3 == 0) return "BigSpider";
    return "Spider";
}

// The burst comes first within the frame, so the single spider's count already includes any fast
// spiders that landed on its side. Two there make it the third, and 3 % 3 == 0 gives a big one;
// none, one or three make it the first, second or fourth, which is a normal one.
TEST_F(SpawnerTest, FirstFrameAfterARestartIsABurstAndOneMore) {
    int bigFourths = 0, normalFourths = 0;
    // Two fast spiders on the fourth's side is the rarer outcome: with six equally likely sides it
    // comes in 15 of 216 matches, about 7 in 100, hence the many seeds.
    for (uint64_t seed = 1; seed <= 100; ++seed) {
        SCOPED_TRACE(seed);
        SiegeScene s(seed);
        NewMatch(s);
        s.Frames(1);
        ASSERT_EQ(s.SpiderCount(), 4);
        ASSERT_EQ(s.spawned.size(), 4u);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(s.spawned[static_cast<size_t>(i)]->name, "FastSpider");
        // The fourth is big when the burst put exactly two fast spiders on its side.
        const Spider* fourth = s.spawned[3]->GetComponent<Spider>();
        int fastThere = 0;
        for (const std::string& name : s.SideNames(fourth->side)) fastThere += name == "FastSpider";
        const std::string expected = fastThere == 2 ? "BigSpider" : "Spider";
        EXPECT_EQ(s.spawned[3]->name, expected);
        (expected == "BigSpider" ? bigFourths : normalFourths)++;
    }
    // Both outcomes must have come up, or one branch of the expectation would have gone untested.
    EXPECT_GT(bigFourths, 0);
    EXPECT_GT(normalFourths, 0);
}

TEST_F(SpawnerTest, ATimerThatOnlyEqualsTheIntervalSpawns) {
    // A frame without time after the restart: timer and interval are both 2.
    SiegeScene s;
    NewMatch(s);
    // With no time added the timer stays at exactly 2, so a strict "greater than" in the spawner
    // would make nothing here. The spawn then takes one interval off the timer, 2 - 2 = 0.
    s.Frames(1, 0.0f);
    EXPECT_EQ(s.spawned.size(), 4u);
    EXPECT_FLOAT_EQ(s.Float("timeSinceLastSpider"), 0.0f);
}

TEST_F(SpawnerTest, TheSidesOfABurstAreDrawnOneByOne) {
    // Three fast spiders may share a side as well as take three different ones.
    SiegeScene s;
    bool allOnOne = false, allApart = false;
    // The matches follow one another in the same scene, and the loop ends once both outcomes have
    // been seen. With six equally likely sides, three on one side come in 1 of 36 matches and
    // three apart in 20 of 36, so 400 matches leave ample room.
    for (int match = 0; match < 400 && !(allOnOne && allApart); ++match) {
        NewMatch(s);
        s.Frames(1);
        ASSERT_EQ(s.spawned.size(), 4u);
        // Keyed by side, so the map's size is the number of different sides the burst used.
        std::map<int, int> sides;
        for (size_t i = 0; i < 3; ++i) ++sides[s.spawned[i]->GetComponent<Spider>()->side];
        allOnOne = allOnOne || sides.size() == 1;
        allApart = allApart || sides.size() == 3;
    }
    EXPECT_TRUE(allOnOne);
    EXPECT_TRUE(allApart);
}

TEST_F(SpawnerTest, SingleSpidersTakeTheirKindFromTheirSidesCount) {
    // Fast spiders count too, and so shift the sequence of their side.
    for (uint64_t seed : {3u, 11u}) {
        SCOPED_TRACE(seed);
        SiegeScene s(seed);
        NewMatch(s);
        s.Run(300.0f, 1.0f / 3.0f);
        for (int side = 0; side < 6; ++side) {
            SCOPED_TRACE(side);
            const std::vector<std::string> names = s.SideNames(side);
            // Thirty spiders take a side past the counts 10, 20 and 30, where the boss rule
            // applies, and 30 is also a multiple of three.
            ASSERT_GE(names.size(), 30u);
            for (size_t i = 0; i < names.size(); ++i) {
                if (names[i] != "FastSpider") {
                    // The index is zero-based while the kind comes from the count after adding the
                    // spider, hence the + 1. On a side that begins fast, fast, the next single
                    // spider has index 2 and count 3, so it must be big.
                    EXPECT_EQ(names[i], SingleKind(static_cast<int>(i) + 1)) << i;
                }
            }
            EXPECT_EQ(static_cast<int>(names.size()),
                      s.Fields()["spidersPerSide"][side].get<int>());
        }
    }
}

TEST_F(SpawnerTest, ASideWithoutFastSpidersRunsTheBasicSequence) {
    // Counts 3, 6, 9 and 12 are big and count 10 is the boss.
    const std::vector<std::string> sequence = {"Spider",    "Spider",     "BigSpider", "Spider",
                                               "Spider",    "BigSpider",  "Spider",    "Spider",
                                               "BigSpider", "BossSpider", "Spider",    "BigSpider"};
    bool seen = false;
    // Fast spiders take up places in the count, so the plain sequence shows only on a side whose
    // first twelve had none. Seeds are tried until one such side turns up.
    for (uint64_t seed = 1; seed <= 20 && !seen; ++seed) {
        SiegeScene s(seed);
        NewMatch(s);
        s.Run(120.0f, 1.0f / 3.0f);
        for (int side = 0; side < 6 && !seen; ++side) {
            std::vector<std::string> names = s.SideNames(side);
            if (names.size() < sequence.size()) continue;
            // Cuts the list to its first twelve, so fast spiders that came later on this side
            // don't rule it out.
            names.resize(sequence.size());
            bool anyFast = false;
            for (const std::string& n : names) anyFast = anyFast || n == "FastSpider";
            if (anyFast) continue;
            EXPECT_EQ(names, sequence);
            seen = true;
        }
    }
    EXPECT_TRUE(seen) << "no side of 20 matches went 12 spiders without a fast one";
}

TEST_F(SpawnerTest, BurstsComeWhenTheTotalReachesAMultipleOfTwenty) {
    SiegeScene s;
    NewMatch(s);
    // The totals after each frame that spawned: a burst adds three fast spiders and the single
    // spider of the same frame makes four.
    std::vector<int> totals;
    // Keyed by the total once the frame is over, so 24 holds the names made in the frame that went
    // from 20 to 24.
    std::map<int, std::vector<std::string>> madeInFrameEndingAt;
    while (Total(s) < 64) {
        const size_t before = s.spawned.size();
        s.Frames(1);
        // Frames in which the interval had not yet run out add no entry, so the totals list
        // spawning frames only.
        if (s.spawned.size() == before) continue;
        totals.push_back(Total(s));
        for (size_t i = before; i < s.spawned.size(); ++i) {
            madeInFrameEndingAt[totals.back()].push_back(s.spawned[i]->name);
        }
    }
    // The total of 0 sets off the first burst. After that singles count up to 20, and the next
    // spawning frame adds 3 + 1 and ends at 24, so 21 to 23 never show after a frame; the same
    // happens from 40 and from 60.
    std::vector<int> expected = {4};
    for (int t = 5; t <= 64; ++t) {
        if ((t >= 21 && t <= 23) || (t >= 41 && t <= 43) || (t >= 61 && t <= 63)) continue;
        expected.push_back(t);
    }
    EXPECT_EQ(totals, expected);
    for (int total : {4, 24, 44, 64}) {
        const std::vector<std::string>& made = madeInFrameEndingAt[total];
        ASSERT_EQ(made.size(), 4u) << total;
        EXPECT_EQ(made[0], "FastSpider");
        EXPECT_EQ(made[1], "FastSpider");
        EXPECT_EQ(made[2], "FastSpider");
        // The single spider follows its burst in the same frame, so it is last in the list.
        EXPECT_NE(made[3], "FastSpider");
    }
}

TEST_F(SpawnerTest, IntervalShrinksToItsFloorAfter380Seconds) {
    SiegeScene s;
    NewMatch(s);
    struct Sample {
        float time;
        float interval;
    };
    // The interval is 2 - 0.005 * time: 1.5 at 100 s and 0.15 at 370 s. At 381 s the formula would
    // give 0.095, so the floor of 0.1 holds.
    for (const Sample& at : {Sample{0.0f, 2.0f}, Sample{100.0f, 1.5f}, Sample{200.0f, 1.0f},
                             Sample{370.0f, 0.15f}, Sample{381.0f, 0.1f}, Sample{500.0f, 0.1f}}) {
        SCOPED_TRACE(at.time);
        // Runs only the time still missing, so overshoot doesn't add up from sample to sample.
        // Being one frame of a third of a second late shifts the interval by about 0.0017, inside
        // the tolerance of 0.002.
        s.Run(at.time - s.Float("time"), 1.0f / 3.0f);
        EXPECT_NEAR(s.Float("timeBetweenSpiders"), at.interval, 2e-3f);
    }
    EXPECT_FLOAT_EQ(s.Float("timeBetweenSpiders"), 0.1f);  // clamped, not just close
}

TEST_F(SpawnerTest, ALongFrameSpawnsOneSpiderPerWholeInterval) {
    SiegeScene s;
    NewMatch(s);
    s.Frames(1);  // the burst and its single spider
    const float timer = s.Float("timeSinceLastSpider");
    const size_t before = s.spawned.size();
    s.scene.clock().timeScale = 60.0f;  // one frame of 20 s of game time
    s.Frames(1, 1.0f / 3.0f);
    // The game time that really passed is read back from the clock, so the expected numbers follow
    // from it.
    const float dt = s.scene.clock().deltaTime;
    const float interval = 2.0f - 0.005f * dt;  // lowered before the spawner runs
    const float due = timer + dt;
    // With a dt of 20 the interval is 1.9, and 20 / 1.9 gives 10 whole intervals with about 1 s
    // left on the timer. Ten more after the first four make 14, short of the 20 that would add a
    // burst and upset this count.
    const int expected = static_cast<int>(std::floor(due / interval));
    ASSERT_GE(expected, 5);
    EXPECT_EQ(static_cast<int>(s.spawned.size() - before), expected);
    EXPECT_NEAR(s.Float("timeSinceLastSpider"), due - static_cast<float>(expected) * interval,
                1e-3f);
}

TEST_F(SpawnerTest, EachSpiderStartsOnItsSideWithItsPathAndKindValues) {
    SiegeScene s(5);
    NewMatch(s);
    s.Run(60.0f, 1.0f / 3.0f);
    struct KindValues {
        float spread, walkingSpeed;
    };
    // The spread is the largest sideways offset from the middle of the face; a boss has none and
    // starts on the middle line.
    const std::map<std::string, KindValues> kinds = {{"Spider", {2.0f, 1.0f}},
                                                     {"FastSpider", {2.35f, 1.75f}},
                                                     {"BigSpider", {1.4f, 0.75f}},
                                                     {"BossSpider", {0.0f, 0.5f}}};
    ASSERT_GE(s.spawned.size(), 30u);
    ASSERT_EQ(s.manager->spiders.size(), s.spawned.size());
    for (size_t i = 0; i < s.spawned.size(); ++i) {
        Node& node = *s.spawned[i];
        SCOPED_TRACE(node.name + " " + std::to_string(i));
        const Spider* spider = node.GetComponent<Spider>();
        EXPECT_EQ(s.manager->spiders[i].get(), spider);  // handed over in spawn order
        EXPECT_EQ(spider->gameController.get(), s.controller);
        const int side = spider->side;
        // The container's children are indexed by side, so the parent confirms the side that the
        // spider stores.
        EXPECT_EQ(node.parent(), s.spiders->child(side));

        const glm::vec3 d = SideDirection(side), l = SideLateral(side), up = kWorldUp;
        const glm::vec3 start = node.position();
        // The random sideways offset is recovered from the start itself. Outward direction,
        // lateral and up are at right angles, so the dot product leaves just r, and the start and
        // path can be checked without knowing the draw.
        const float r = glm::dot(start, l);
        EXPECT_LT(glm::distance(start, 40.0f * d - 60.0f * up + r * l), 1e-3f);
        const KindValues& kind = kinds.at(node.name);
        EXPECT_LE(std::abs(r), kind.spread + 1e-4f);
        EXPECT_FLOAT_EQ(node.GetComponent<Animator>()->GetFloat("walkingSpeed"), kind.walkingSpeed);
        // Head up, back outwards.
        EXPECT_LT(Angle(node.forward(), up), 0.01f);
        EXPECT_LT(Angle(node.up(), d), 0.01f);
        EXPECT_LT(glm::distance(spider->toOutsideAndUp, (d + up) / std::sqrt(2.0f)), 1e-5f);

        ASSERT_EQ(spider->waypoints.size(), 6u);
        // The first three points keep the offset r, so spiders climb side by side; from the fourth
        // on the path has no r and runs along the face's middle line.
        const std::vector<glm::vec3> path = {
            30.0f * d - 60.0f * up + r * l, 8.0f * d - 50.0f * up + r * l,
            8.0f * d + 24.5f * up + r * l,  6.0f * d + 24.5f * up,
            5.76f * d + 28.18f * up,        27.5f * up};
        for (size_t w = 0; w < 5; ++w) {
            EXPECT_LT(glm::distance(spider->waypoints[w], path[w]), 1e-3f) << w;
        }
    }
}

TEST_F(SpawnerTest, TheScenesTuningIsTheSpawnersAndAnotherReshapesIt) {
    SiegeScene s;
    EXPECT_EQ(s.Fields()["spawning"], Fields::ToJson(tuning::kSpawning));
    EXPECT_EQ(s.Fields()["prices"], Fields::ToJson(tuning::kPrices));

    // Bursts of five every ten spiders, each spider a boss, faster fast ones, a slower start.
    s.controller->spawning = SpiderSpawning{.firstInterval = 4.0f,
                                            .minInterval = 3.0f,
                                            .intervalDecay = 0.5f,
                                            .burstEvery = 10,
                                            .burstSize = 5,
                                            .bossEvery = 1,
                                            .bigEvery = 1,
                                            .normalSpread = 0.0f,
                                            .bigSpread = 0.0f,
                                            .fastSpread = 0.5f,
                                            .normalWalkingSpeed = 1.0f,
                                            .bigWalkingSpeed = 1.0f,
                                            .bossWalkingSpeed = 0.25f,
                                            .fastWalkingSpeed = 3.0f};
    // The new tuning is set before this restart, which takes the starting interval from it.
    NewMatch(s);
    EXPECT_FLOAT_EQ(s.Float("timeBetweenSpiders"), 4.0f);
    s.Frames(1);
    // Five fast spiders and one single one. Any count is divisible by 1 and the boss rule goes
    // before the big one, so the single spider is a boss even though bigEvery is 1 too.
    ASSERT_EQ(s.spawned.size(), 6u);
    for (size_t i = 0; i < 6; ++i) {
        Node& node = *s.spawned[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(node.name, i < 5 ? "FastSpider" : "BossSpider");
        EXPECT_FLOAT_EQ(node.GetComponent<Animator>()->GetFloat("walkingSpeed"),
                        i < 5 ? 3.0f : 0.25f);
        const float r = glm::dot(node.position(), SideLateral(node.GetComponent<Spider>()->side));
        EXPECT_LE(std::abs(r), i < 5 ? 0.5f + 1e-4f : 1e-4f);
    }
    // The interval falls half a second per second of game, to its floor of 3.
    s.Run(4.0f, 0.25f);
    EXPECT_FLOAT_EQ(s.Float("timeBetweenSpiders"), 3.0f);
}

TEST_F(SpawnerTest, RemovingAMarkTakesTheFirstOccurrenceOnly) {
    SiegeScene s;
    NewMatch(s);
    s.Frames(1);
    // Three different live spiders serve as marks; their kind plays no part here.
    const NodeHandle a = s.spawned[0], b = s.spawned[1], c = s.spawned[2];
    struct Case {
        const char* name;
        std::vector<NodeHandle> before;
        NodeHandle removed;
        int side;
        std::vector<NodeHandle> after;
    };
    const std::vector<Case> cases = {
        {"MarkedOnce", {a, b}, a, 2, {b}},
        {"NeverMarked", {a, b}, c, 2, {a, b}},
        {"EmptySide", {}, a, 2, {}},
        {"OtherSide", {a, b}, a, 3, {a, b}},
        {"FirstOfTwo", {a, b, a}, a, 2, {b, a}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // The cases share one controller, so marks left by the case before must go first.
        for (auto& list : s.controller->targets) list.clear();
        s.controller->targets[2] = k.before;
        s.controller->RemoveSpiderFromTargets(k.removed, k.side);
        EXPECT_EQ(s.controller->targets[2], k.after);
        // Holds for the case that names side 3 as well: removing from an empty list adds nothing
        // and leaves side 2 untouched.
        EXPECT_TRUE(s.controller->targets[3].empty());
    }
}

}  // namespace
}  // namespace hk::siege
