// A count kept in the store: a whole number in its range is read as it is; anything else gives the
// fallback, with one line naming the key, the value and what is used instead.

#include <gtest/gtest.h>

#include <string>

#include "common/stored_values.h"
#include "platform/services/preferences.h"
#include "scratch_dir.h"

namespace hk::common {
namespace {

TEST(StoredValues, ACountOutsideItsRangeOrNotWholeFallsBackWithOneLine) {
    struct Case {
        float stored;
        int read;  // with least 1, most 100, fallback 0
        bool reported;
    };
    const Case cases[] = {
        {1.0f, 1, false}, {100.0f, 100, false}, {37.0f, 37, false},
        {0.0f, 0, true},  {101.0f, 0, true},    {-3.0f, 0, true},
        {2.5f, 0, true},  {1e30f, 0, true},     {99.999f, 0, true},
    };
    Preferences prefs(ScratchDir() / "counts.json");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        const std::string key = "Count" + std::to_string(c.stored);
        prefs.SetFloat(key, c.stored);
        testing::internal::CaptureStderr();
        EXPECT_EQ(ReadStoredCount(&prefs, key, 1, 100, 0, "none"), c.read);
        EXPECT_EQ(ReadStoredCount(&prefs, key, 1, 100, 0, "none"), c.read);
        const std::string log = testing::internal::GetCapturedStderr();
        if (c.reported) {
            EXPECT_EQ(log.rfind("hexkeep: preferences: \"" + key + "\" is ", 0), 0u) << log;
            EXPECT_NE(log.find(", not a whole number from 1 to 100; using none\n"),
                      std::string::npos)
                << log;
            EXPECT_EQ(log.find('\n'), log.size() - 1) << "one line, once: " << log;
        } else {
            EXPECT_EQ(log, "");
        }
    }
    testing::internal::CaptureStderr();
    EXPECT_EQ(ReadStoredCount(&prefs, "Missing", 1, 100, 7, "seven"), 7);
    EXPECT_EQ(ReadStoredCount(nullptr, "Count1.000000", 1, 100, 7, "seven"), 7);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "a missing value is no fault";
}

}  // namespace
}  // namespace hk::common
