/*
 * Checks a store of named floats kept in one JSON file: what it salvages from bad bytes, whether
 * values survive exactly, how a save replaces the file, and where the file lives. The fixture
 * gives each test a folder of its own. A test typically opens a store there, sets values, each of
 * which is saved at once, and opens a second store on the same path to see what reached the disk.
 * Stderr is captured around steps that may complain, because the number of lines is part of what
 * is promised: one for a problem, however often it recurs, and none otherwise.
 */
#include "platform/services/preferences.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "platform/services/user_files.h"

namespace hk {
namespace {

namespace fs = std::filesystem;

// ---- Helpers ----

void WriteBytes(const fs::path& path, const std::string& bytes) {
    // Replaces the whole content of an existing file, so bytes of a longer older one can't remain.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    // A failed ASSERT leaves only this helper, not the test that called it. The macro also needs a
    // function that returns void.
    ASSERT_TRUE(out.good()) << path;
}

// A file that can't be opened gives an empty string, so a comparison with expected bytes fails
// instead of throwing.
std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> FileNames(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename());
    // Folders are listed in no particular order, so the names are sorted to be comparable with a
    // fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

size_t LineCount(const std::string& text) {
    return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
}

// Sets an environment variable for one scope (unset when value is null), then puts it back.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        // The old value is copied before the change, because the pointer from getenv may not
        // survive a setenv. No value means the variable was unset, which is not the same as set to
        // an empty text.
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) {
            ::setenv(name, value, 1);
        } else {
            ::unsetenv(name);
        }
    }
    ~ScopedEnv() {
        if (old_) {
            ::setenv(name_, old_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }
    // A copy would put the old value back a second time, perhaps over a later change.
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    // Only the pointer is kept, so the name must outlive the object; the tests pass literals.
    const char* name_;
    std::optional<std::string> old_;
};

// Each test gets a fresh folder of its own, so tests can run in parallel.
class PreferencesTest : public testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the six X in place, so the same string holds the real folder name
        // afterwards.
        std::string pattern = (fs::temp_directory_path() / "hexkeep-prefs-XXXXXX").string();
        // If this fails, googletest skips the test's body, so no test runs with an empty folder
        // path.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
        file_ = folder_ / Preferences::kFileName;
    }
    void TearDown() override {
        // Given an error code, these calls report trouble there instead of throwing out of the
        // teardown.
        std::error_code ec;
        // Deleting entries needs write permission on their folder, so the owner's rights are
        // restored before the removal.
        fs::permissions(folder_, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(folder_, ec);
    }

    fs::path folder_;
    fs::path file_;
};

// ---- Reading bad files ----

struct BadFile {
    // Also becomes part of the test's name, so names must still differ once their spaces are
    // turned into underscores.
    const char* name;
    std::optional<std::string> bytes;  // none: no file at all
    float volume;                      // NaN: "Volume" must be absent
    // True when opening must print exactly one line, false when it must print nothing.
    bool reported;
};

// Listings and failures name the case instead of dumping its bytes.
void PrintTo(const BadFile& c, std::ostream* os) {
    *os << c.name;
}

// Two kinds of damage differ. A file that isn't valid JSON loses everything: a bare NaN or 1e999
// takes the good "Volume" with it. In valid JSON only the bad entry goes: the string "NaN", or
// -1e300, which a double can hold but a float can't, leaves "Volume" at 0.5. The garbage row gives
// its length, 13, because a C string would end at its leading zero byte.
const BadFile kBadFiles[] = {
    {"missing", std::nullopt, NAN, false},
    {"empty", "", NAN, true},
    {"whitespace", "  \n\t\n", NAN, true},
    {"truncated", "{\"BestTime\": 75.5, \"Vol", NAN, true},
    {"truncated number", "{\"BestTime\": 7", NAN, true},
    {"garbage bytes", std::string("\x00\xff\xfe\x01garbage\n\x7f", 13), NAN, true},
    {"array", "[75.5, 0.5]", NAN, true},
    {"bare number", "75.5", NAN, true},
    {"null document", "null", NAN, true},
    {"string value", "{\"BestTime\": \"75.5\", \"Volume\": 0.5}", 0.5f, true},
    {"nested object", "{\"BestTime\": {\"value\": 75.5}, \"Volume\": 0.5}", 0.5f, true},
    {"bool and null", "{\"BestTime\": true, \"Other\": null, \"Volume\": 0.25}", 0.25f, true},
    {"NaN literal", "{\"BestTime\": NaN, \"Volume\": 0.5}", NAN, true},
    {"NaN string", "{\"BestTime\": \"NaN\", \"Volume\": 0.5}", 0.5f, true},
    {"overflowing number", "{\"BestTime\": 1e999, \"Volume\": 0.5}", NAN, true},
    {"beyond float range", "{\"BestTime\": -1e300, \"Volume\": 0.5}", 0.5f, true},
    {"invalid UTF-8 key", "{\"Best\xc3\x28\": 1.0, \"Volume\": 0.5}", NAN, true},
    {"integer value is fine", "{\"Volume\": 2}", 2.0f, false},
    {"good file", "{\"Volume\": 0.75}", 0.75f, false},
};

class PreferencesBadFileTest : public PreferencesTest,
                               public testing::WithParamInterface<BadFile> {};

TEST_P(PreferencesBadFileTest, ReadsWhatIsGoodAndReportsOnce) {
    const BadFile& c = GetParam();
    if (c.bytes) WriteBytes(file_, *c.bytes);

    testing::internal::CaptureStderr();
    // The optional lets the store be built inside the macro and still be used after it.
    std::optional<Preferences> prefs;
    EXPECT_NO_THROW(prefs.emplace(file_));
    const std::string errors = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(prefs);

    // Holds for every row, since "BestTime" is either absent or unusable in each of them.
    EXPECT_FALSE(prefs->HasKey("BestTime"));
    // NaN is unequal even to itself, so this mark for "absent" has to be tested with isnan.
    if (std::isnan(c.volume)) {
        EXPECT_FALSE(prefs->HasKey("Volume"));
    } else {
        EXPECT_EQ(prefs->GetFloat("Volume"), c.volume);
    }
    if (c.reported) {
        EXPECT_EQ(LineCount(errors), 1u) << errors;
        EXPECT_NE(errors.find(file_.string()), std::string::npos) << "names the file: " << errors;
    } else {
        EXPECT_EQ(errors, "");
    }
    // Reading alone never changes what is on disk.
    if (c.bytes) {
        EXPECT_EQ(ReadBytes(file_), *c.bytes);
    }
    // Nothing may appear beside the file either: a bad file is set aside by the first save, not by
    // reading.
    EXPECT_EQ(FileNames(folder_).size(), c.bytes ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Files, PreferencesBadFileTest, testing::ValuesIn(kBadFiles),
                         [](const testing::TestParamInfo<BadFile>& param) {
                             std::string name = param.param.name;
                             // googletest accepts only letters, digits and underscores in these
                             // names, so "NaN literal" becomes "NaN_literal".
                             std::replace_if(
                                 name.begin(), name.end(),
                                 [](char ch) { return !std::isalnum(ch); }, '_');
                             return name;
                         });

// Opening a folder as if it were the file must end like any other bad content, with one line and
// an empty store.
TEST_F(PreferencesTest, FolderInPlaceOfTheFileReadsAsEmpty) {
    fs::create_directory(file_);
    testing::internal::CaptureStderr();
    Preferences prefs(file_);
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(prefs.HasKey("BestTime"));
    EXPECT_EQ(LineCount(errors), 1u) << errors;
}

// ---- Keys and values ----

TEST_F(PreferencesTest, MissingKeyGivesTheFallback) {
    Preferences prefs(file_);
    EXPECT_FALSE(prefs.HasKey("BestTime"));
    // Without a fallback argument a missing key reads as 0, the same as a stored 0.
    EXPECT_EQ(prefs.GetFloat("BestTime"), 0.0f);
    EXPECT_EQ(prefs.GetFloat("BestTime", 12.5f), 12.5f);
}

TEST_F(PreferencesTest, StoredZeroIsStillAKey) {
    // The best-time label tells "never played" (no key) from a stored 0 only through HasKey.
    Preferences prefs(file_);
    prefs.SetFloat("BestTime", 0.0f);
    EXPECT_TRUE(prefs.HasKey("BestTime"));
    // A fresh store reads from the disk, so this shows that the zero was written and not just
    // remembered.
    EXPECT_TRUE(Preferences(file_).HasKey("BestTime"));
}

TEST_F(PreferencesTest, ValuesSurviveReopeningExactly) {
    struct Case {
        const char* key;
        float value;
    };
    // The values are ones that a short decimal form would spoil: a tenth, a third, both ends of
    // the float range and the smallest subnormal. The keys need escaping or are unusual: a quote,
    // a backslash, a newline, letters outside ASCII, and the empty key, which is allowed.
    const Case cases[] = {
        {"BestTime", 75.5f},
        {"zero", 0.0f},
        {"negative zero", -0.0f},
        {"tenth", 0.1f},
        {"odd", 61.3f},
        {"third", 1.0f / 3.0f},
        {"max", FLT_MAX},
        {"lowest", -FLT_MAX},
        {"tiny", FLT_TRUE_MIN},
        {"big", -1e20f},
        {"integer", 16777216.0f},
        {"quote\"back\\slash", 2.0f},
        {"new\nline", 3.0f},
        {"\xd0\xba\xd0\xbb\xd1\x8e\xd1\x87", 4.0f},
        {"", 5.0f},
    };
    {
        // The inner block ends this store before the file is opened again.
        Preferences prefs(file_);
        for (const Case& c : cases) prefs.SetFloat(c.key, c.value);
    }
    testing::internal::CaptureStderr();
    const Preferences reopened(file_);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "a saved file always reads cleanly";
    for (const Case& c : cases) {
        ASSERT_TRUE(reopened.HasKey(c.key)) << c.key;
        // With NaN as the fallback, a lost value can't equal the expected one.
        const float back = reopened.GetFloat(c.key, NAN);
        EXPECT_EQ(back, c.value) << c.key;
        // Negative zero compares equal to zero, so its sign has to be checked separately.
        EXPECT_EQ(std::signbit(back), std::signbit(c.value)) << c.key;
    }
}

TEST_F(PreferencesTest, LaterWriteReplacesEarlierAndKeepsOtherKeys) {
    Preferences prefs(file_);
    prefs.SetFloat("BestTime", 40.0f);
    prefs.SetFloat("Volume", 0.5f);
    prefs.SetFloat("BestTime", 75.5f);
    const Preferences reopened(file_);
    EXPECT_EQ(reopened.GetFloat("BestTime"), 75.5f);
    EXPECT_EQ(reopened.GetFloat("Volume"), 0.5f);
}

// JSON has no way to write NaN or infinity, so saving one would make the whole file unreadable at
// the next start.
TEST_F(PreferencesTest, NonFiniteValuesAreRefusedOnceAndLeaveTheFileValid) {
    Preferences prefs(file_);
    prefs.SetFloat("BestTime", 75.5f);
    testing::internal::CaptureStderr();
    const float bad[] = {NAN, std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity()};
    // Three values for two keys make six refusals, yet one line is expected. A key that exists
    // keeps its 75.5, and a new key isn't created.
    for (float value : bad) {
        prefs.SetFloat("BestTime", value);
        prefs.SetFloat("Fresh", value);
    }
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(LineCount(errors), 1u) << errors;
    EXPECT_EQ(prefs.GetFloat("BestTime"), 75.5f);
    EXPECT_FALSE(prefs.HasKey("Fresh"));

    testing::internal::CaptureStderr();
    const Preferences reopened(file_);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(reopened.GetFloat("BestTime"), 75.5f);
}

// ---- Atomic saves ----

TEST_F(PreferencesTest, SavingLeavesOnlyTheFileBehind) {
    Preferences prefs(file_);
    // Several saves in a row, so that a temporary file left by any of them would show in the
    // listing.
    for (int i = 0; i < 5; ++i) prefs.SetFloat("BestTime", static_cast<float>(i));
    EXPECT_EQ(FileNames(folder_), std::vector<std::string>{Preferences::kFileName});
}

// The process id of a process that has ended.
pid_t EndedProcess() {
    const pid_t child = ::fork();
    // _exit ends the child without running the exit handlers or flushing the output buffers it
    // shares a copy of with the test program.
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    // The child has been waited for, so its id no longer names a process, not even a zombie.
    return child;
}

TEST_F(PreferencesTest, LeftoversOfEndedSavesAreRemovedAndLiveOnesKept) {
    WriteBytes(file_, "{\"BestTime\": 75.5}");
    // A temporary file's name carries the process id of its writer after ".tmp.", and that id
    // decides whether the file is a leftover or still in use.
    const std::string dead = file_.string() + ".tmp." + std::to_string(EndedProcess()) + ".00ff";
    // The parent of the test process serves as another program that is running for certain.
    const std::string live = std::string(Preferences::kFileName) + ".tmp." +
                             std::to_string(::getppid()) + ".00ff";  // another game, saving
    WriteBytes(dead, "{\"BestTime\": 1");
    WriteBytes(folder_ / live, "{\"BestTime\": 2");
    Preferences prefs(file_);
    EXPECT_EQ(prefs.GetFloat("BestTime"), 75.5f);
    prefs.SetFloat("Volume", 1.0f);
    // The dead process's file is gone and the live one's is untouched. The expected names are in
    // sorted order, as FileNames returns them.
    EXPECT_EQ(FileNames(folder_), (std::vector<std::string>{Preferences::kFileName, live}));
    // The half-written temporaries also held a "BestTime", 1 and 2, and neither may find its way
    // into the store.
    EXPECT_EQ(Preferences(file_).GetFloat("BestTime"), 75.5f);
}

TEST_F(PreferencesTest, TwoGamesSavingAtOnceNeverMeetInATemporaryFile) {
    constexpr int kSaves = 300;
    testing::internal::CaptureStderr();
    // Both open the store before either saves, so each holds its own key only.
    Preferences first(file_), second(file_);
    // Each thread uses only its own store, so the file and its folder are all they share.
    auto game = [&](Preferences* prefs, const char* key) {
        for (int i = 1; i <= kSaves; ++i) prefs->SetFloat(key, static_cast<float>(i));
    };
    std::thread a(game, &first, "A"), b(game, &second, "B");
    a.join();
    b.join();
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(errors, "") << "no save failed";
    // The last save wins whole: the file is one game's view, never a mix or half of one.
    testing::internal::CaptureStderr();
    const Preferences after(file_);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    // The stores don't merge: whichever saves last replaces the other's key, so one key is left.
    EXPECT_EQ(after.values().size(), 1u);
    // Either game may win, but its last save holds 300, so the value is the same in both cases.
    EXPECT_EQ(after.values().begin()->second, static_cast<float>(kSaves));
    EXPECT_EQ(FileNames(folder_), std::vector<std::string>{Preferences::kFileName});
}

// A save that simply renamed a new file over the path would replace the link itself and leave the
// target with old values. The rows cover the forms a link can take, including one whose target
// doesn't exist yet.
TEST_F(PreferencesTest, ALinkedFileStaysALinkAndItsTargetGetsTheValues) {
    struct Case {
        const char* name;
        std::function<fs::path(const fs::path& folder)> link;  // makes the link, returns the target
        const char* before;  // the target's bytes before (nullptr: no target yet)
    };
    const Case cases[] = {
        {"absolute",
         [](const fs::path& d) {
             fs::create_symlink(d / "real.json", d / Preferences::kFileName);
             return d / "real.json";
         },
         "{\"BestTime\": 75.5}"},
        {"relative, into another folder",
         [](const fs::path& d) {
             fs::create_directory(d / "elsewhere");
             // A relative target counts from the folder that holds the link, not from the
             // program's working directory.
             fs::create_symlink("elsewhere/real.json", d / Preferences::kFileName);
             return d / "elsewhere" / "real.json";
         },
         "{\"BestTime\": 75.5}"},
        {"a chain of two",
         [](const fs::path& d) {
             fs::create_symlink(d / "middle.json", d / Preferences::kFileName);
             fs::create_symlink("real.json", d / "middle.json");
             return d / "real.json";
         },
         "{\"BestTime\": 75.5}"},
        {"to a file not made yet",
         [](const fs::path& d) {
             fs::create_symlink("real.json", d / Preferences::kFileName);
             return d / "real.json";
         },
         nullptr},
        {"to a garbled file",
         [](const fs::path& d) {
             fs::create_symlink("real.json", d / Preferences::kFileName);
             return d / "real.json";
         },
         "{\"BestTime\": 75.5, oops"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = folder_ / c.name;
        fs::create_directory(folder);
        const fs::path link = folder / Preferences::kFileName;
        // The link is made first and points at nothing until the target's bytes are written on the
        // next line; in the row without bytes it stays that way until the save.
        const fs::path target = c.link(folder);
        if (c.before) WriteBytes(target, c.before);
        testing::internal::CaptureStderr();
        Preferences prefs(link);
        prefs.SetFloat("Volume", 0.5f);
        // The second save shows that the first one left the link in place and usable.
        prefs.SetFloat("Volume", 0.25f);
        // The output is dropped because the garbled row reports its file, and the message isn't
        // the point here.
        testing::internal::GetCapturedStderr();
        EXPECT_TRUE(fs::is_symlink(link)) << "the link is still a link";
        EXPECT_EQ(Preferences(target).GetFloat("Volume"), 0.25f);
        EXPECT_EQ(Preferences(link).GetFloat("Volume"), 0.25f);
        if (c.before && std::string(c.before).find("oops") != std::string::npos) {
            // The unreadable bytes go next to the real file, not next to the link, which may be in
            // another folder.
            EXPECT_EQ(ReadBytes(target.string() + ".bad"), c.before) << "kept beside the target";
        } else if (c.before) {
            EXPECT_EQ(Preferences(link).GetFloat("BestTime"), 75.5f);
        }
    }
}

TEST_F(PreferencesTest, SavingCreatesMissingFolders) {
    // Neither "a" nor "b" exists, so more than one level has to be made.
    const fs::path nested = folder_ / "a" / "b" / Preferences::kFileName;
    Preferences prefs(nested);
    prefs.SetFloat("BestTime", 9.0f);
    EXPECT_EQ(Preferences(nested).GetFloat("BestTime"), 9.0f);
}

// ---- Keeping unreadable files ----

TEST_F(PreferencesTest, UnreadableFileIsKeptAsideBeforeTheFirstSave) {
    // The length, 15, is given because the text begins with a zero byte, at which a C string would
    // end.
    const std::string garbage("\x00{\"BestTime\": 9", 15);
    WriteBytes(file_, garbage);
    testing::internal::CaptureStderr();
    Preferences prefs(file_);
    const std::string errors = testing::internal::GetCapturedStderr();
    // Checked before any save, so the message has to name the place when the file is read.
    EXPECT_NE(errors.find("preferences.json.bad"), std::string::npos)
        << "says where it goes: " << errors;

    prefs.SetFloat("BestTime", 30.0f);
    // By the second save the file is a good one and must not be set aside again; doing so would
    // add a second ".bad" file.
    prefs.SetFloat("BestTime", 31.0f);
    EXPECT_EQ(ReadBytes(folder_ / "preferences.json.bad"), garbage);
    EXPECT_EQ(FileNames(folder_),
              (std::vector<std::string>{"preferences.json", "preferences.json.bad"}))
        << "one file kept aside, however many saves follow";
    EXPECT_EQ(Preferences(file_).GetFloat("BestTime"), 31.0f);
}

// A readable file with one bad entry counts as damaged too. The save would lose the text "long"
// for good, so the original is kept whole although "Volume" was understood.
TEST_F(PreferencesTest, PartlyGoodFileKeepsGoodKeysAndTheOriginal) {
    const std::string original = "{\"BestTime\": \"long\", \"Volume\": 0.5}";
    WriteBytes(file_, original);
    testing::internal::CaptureStderr();
    Preferences prefs(file_);
    testing::internal::GetCapturedStderr();
    prefs.SetFloat("BestTime", 12.0f);

    EXPECT_EQ(ReadBytes(folder_ / "preferences.json.bad"), original);
    const Preferences reopened(file_);
    EXPECT_EQ(reopened.GetFloat("Volume"), 0.5f);
    EXPECT_EQ(reopened.GetFloat("BestTime"), 12.0f);
}

TEST_F(PreferencesTest, OlderKeptAsideFileIsNotOverwritten) {
    WriteBytes(folder_ / "preferences.json.bad", "older");
    WriteBytes(file_, "newer garbage");
    testing::internal::CaptureStderr();
    Preferences prefs(file_);
    testing::internal::GetCapturedStderr();
    prefs.SetFloat("BestTime", 1.0f);
    EXPECT_EQ(ReadBytes(folder_ / "preferences.json.bad"), "older");
    // The second file set aside gets a number instead of replacing the first, so no earlier copy
    // is lost.
    EXPECT_EQ(ReadBytes(folder_ / "preferences.json.bad.2"), "newer garbage");
}

TEST_F(PreferencesTest, FolderInPlaceOfTheFileIsMovedAsideOnSave) {
    fs::create_directory(file_);
    WriteBytes(file_ / "inside", "keep me");
    testing::internal::CaptureStderr();
    Preferences prefs(file_);
    prefs.SetFloat("BestTime", 2.0f);
    const std::string errors = testing::internal::GetCapturedStderr();
    // The move during the save succeeds, so it adds nothing to the line printed when opening.
    EXPECT_EQ(LineCount(errors), 1u) << "only the read is reported: " << errors;
    // The folder is moved as a whole, with its content, not emptied or deleted.
    EXPECT_EQ(ReadBytes(folder_ / "preferences.json.bad" / "inside"), "keep me");
    EXPECT_EQ(Preferences(file_).GetFloat("BestTime"), 2.0f);
}

// ---- Unwritable places ----

// Whether the save's temporary file can be made. A read-only folder blocks it only for users the
// permissions apply to: not for root.
bool TempFileBlocked(const fs::path& file) {
    // Links are followed first, so the probe lands in the folder of the real target, where the
    // save has to work too.
    const std::string temp = FollowLinks(file).string() + ".probe";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    // Any failure to create the file counts as blocked, whatever its cause.
    if (fd < 0) return true;
    ::close(fd);
    ::unlink(temp.c_str());
    return false;
}

// No folder can be made below a regular file, whoever the user is, so this failure also holds for
// root, whom permissions don't stop.
TEST_F(PreferencesTest, DataFolderUnderARegularFileFailsOnceAndKeepsValues) {
    WriteBytes(folder_ / "not-a-folder", "x");
    const fs::path file = folder_ / "not-a-folder" / "hexkeep" / Preferences::kFileName;

    testing::internal::CaptureStderr();
    Preferences prefs(file);
    // Three failed saves, one line: the failure is reported once and not for each value set.
    for (float value : {1.0f, 2.0f, 3.0f}) EXPECT_NO_THROW(prefs.SetFloat("BestTime", value));
    const std::string errors = testing::internal::GetCapturedStderr();

    EXPECT_EQ(LineCount(errors), 1u) << errors;
    EXPECT_NE(errors.find(file.string()), std::string::npos) << errors;
    EXPECT_EQ(prefs.GetFloat("BestTime"), 3.0f) << "the session goes on with the value";
}

TEST_F(PreferencesTest, BlockedSaveFailsOnceKeepsTheOldFileAndRecovers) {
    struct Case {
        const char* name;
        // The two must mirror each other: after unblock the old file is back at its path and the
        // folder can be written to again.
        std::function<void(const fs::path&folder, const fs::path&file)> block, unblock;
    };
    const Case cases[] = {
        {"read-only folder",
         [](const fs::path& folder, const fs::path&) {
             fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
         },
         [](const fs::path& folder, const fs::path&) {
             fs::permissions(folder, fs::perms::owner_all);
         }},
        // Blocks every user, root included: nothing can be made in /proc/self. The old file is
        // out of the link's way until the save can go through again.
        {"a link into a folder where no file can be made",
         [](const fs::path& folder, const fs::path& file) {
             fs::rename(file, folder / "old.json");
             fs::create_symlink("/proc/self/hexkeep-preferences.json", file);
         },
         [](const fs::path& folder, const fs::path& file) {
             fs::remove(file);
             fs::rename(folder / "old.json", file);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = folder_ / c.name;
        const fs::path file = folder / Preferences::kFileName;
        fs::create_directory(folder);
        WriteBytes(file, "{\"BestTime\": 75.5}");
        c.block(folder, file);
        if (!TempFileBlocked(file)) {
            // Unblocked even when the row is skipped, so that the teardown can delete the folder.
            c.unblock(folder, file);
            continue;  // permissions do not bind this user (root)
        }

        // Opened once the block is in place but before the capture, so the one line counted below
        // comes from the saves. Owner read and search rights remain in the read-only folder, so
        // the file can still be read there.
        Preferences prefs(file);
        testing::internal::CaptureStderr();
        for (float value : {80.0f, 90.0f}) prefs.SetFloat("BestTime", value);
        const std::string errors = testing::internal::GetCapturedStderr();
        EXPECT_EQ(LineCount(errors), 1u) << errors;
        EXPECT_EQ(prefs.GetFloat("BestTime"), 90.0f);
        // In the row with the link the old file was moved aside under another name, so it is
        // looked for there.
        const fs::path old = fs::is_symlink(file) ? folder / "old.json" : file;
        EXPECT_EQ(ReadBytes(old), "{\"BestTime\": 75.5}") << "the last good file is untouched";

        c.unblock(folder, file);
        // Only "Volume" is set, yet 90 must reach the disk too: a save writes all the values in
        // memory, so the next one that works makes up for those that failed.
        prefs.SetFloat("Volume", 1.0f);
        const Preferences reopened(file);
        EXPECT_EQ(reopened.GetFloat("BestTime"), 90.0f)
            << "values kept in memory reach the next save";
        EXPECT_EQ(reopened.GetFloat("Volume"), 1.0f);
    }
}

// ---- Location ----

TEST(PreferencesLocation, FollowsTheDataFolderSettings) {
    struct Case {
        const char* dataDir;
        const char* xdg;
        const char* home;
        const char* expected;
    };
    // The first usable setting wins. HEXKEEP_DATA_DIR is the folder itself, while XDG_DATA_HOME
    // gets a "hexkeep" folder added: "/xdg" gives "/xdg/hexkeep". An empty value counts as unset,
    // and a relative XDG_DATA_HOME is passed over for the folder under HOME.
    const Case cases[] = {
        {"/data/hk", "/xdg", "/home/u", "/data/hk/preferences.json"},
        {nullptr, "/xdg", "/home/u", "/xdg/hexkeep/preferences.json"},
        {"", "/xdg", "/home/u", "/xdg/hexkeep/preferences.json"},
        {nullptr, nullptr, "/home/u", "/home/u/.local/share/hexkeep/preferences.json"},
        {nullptr, "", "/home/u", "/home/u/.local/share/hexkeep/preferences.json"},
        {nullptr, "relative/xdg", "/home/u", "/home/u/.local/share/hexkeep/preferences.json"},
    };
    for (const Case& c : cases) {
        // These last for one row and restore the variables in reverse order at its end, so no row
        // sees the settings of another.
        const ScopedEnv dataDir("HEXKEEP_DATA_DIR", c.dataDir);
        const ScopedEnv xdg("XDG_DATA_HOME", c.xdg);
        const ScopedEnv home("HOME", c.home);
        EXPECT_EQ(Preferences::DefaultFile(), fs::path(c.expected))
            << (c.dataDir ? c.dataDir : "-") << " " << (c.xdg ? c.xdg : "-");
    }
}

TEST_F(PreferencesTest, OpenUsesTheDataFolder) {
    const ScopedEnv dataDir("HEXKEEP_DATA_DIR", folder_.c_str());
    // The store is a temporary that is gone after this statement, so the value has to be on disk
    // by then.
    Preferences::Open().SetFloat("BestTime", 42.0f);
    EXPECT_EQ(Preferences(file_).GetFloat("BestTime"), 42.0f);
    EXPECT_EQ(Preferences::Open().File(), file_);
}

}  // namespace
}  // namespace hk
