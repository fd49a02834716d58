/*
 * Checks a key-to-float store kept as a JSON file against the real file system: what survives
 * damaged files, how saves replace the file, and what happens when several games share one store.
 * Tests on the fixture prepare bytes, links, locks or permissions in a private folder, act through
 * Preferences, then look at the folder, at captured stderr and at a second Preferences opened on
 * the same path, since that one shows what reached the disk. Preferences::lockWait is shared by
 * the whole process, so tests that change it put it back. Competing games are played by two stores
 * in one process or by forked children steered with a pipe and signals.
 */
#include "platform/services/preferences.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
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
#include <map>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/services/user_files.h"

namespace hk {
namespace {

namespace fs = std::filesystem;

// ---- Helpers ----

void WriteBytes(const fs::path& path, const std::string& bytes) {
    // Binary mode and an explicit std::string keep NUL bytes and line ends as given, which the
    // garbage cases depend on. Opening truncates, so whatever the file held before is gone.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    // ASSERT_TRUE returns from this helper only, not from the calling test; the failure is still
    // recorded there.
    ASSERT_TRUE(out.good()) << path;
}

std::string ReadBytes(const fs::path& path) {
    // A file that cannot be opened reads as an empty string, so comparing the result with
    // non-empty expected bytes also catches a missing file.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> FileNames(const fs::path& folder) {
    std::vector<std::string> names;
    // Lists direct entries only, folders and dot files included, so leftover lock, queue or
    // temporary files show up in the exact comparisons made by the tests.
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename());
    // directory_iterator gives no particular order. Sorting puts "preferences.json" before
    // "preferences.json.bad", because a prefix sorts before the longer name, and the expected
    // lists are written in that order.
    std::sort(names.begin(), names.end());
    return names;
}

// Which file is under the name, and when it was last changed: the same after a save only when
// the save wrote nothing.
std::pair<ino_t, int64_t> WrittenAs(const fs::path& path) {
    // Zeroed first, so a path that stat cannot read gives {0, 0} rather than stray memory.
    struct stat info {};
    ::stat(path.c_str(), &info);
    // A replacement by rename brings another inode, and a rewrite in place moves the change time,
    // so the pair notices both kinds of save. Seconds are widened to 64 bits before the
    // multiplication: 2 s and 5 ns become 2000000005.
    return {info.st_ino, int64_t{info.st_ctim.tv_sec} * 1000000000 + info.st_ctim.tv_nsec};
}

size_t LineCount(const std::string& text) {
    // Counts line ends, not lines: text after the last '\n' is not counted. The tests use it to
    // check that a problem was reported exactly once.
    return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
}

// Sets an environment variable for one scope (unset when value is null), then puts it back.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        // The old value is copied into a string because the pointer from getenv may stop being
        // valid once the variable is changed below. A variable that was not set leaves old_ empty,
        // which the destructor turns into unsetenv.
        if (const char* old = std::getenv(name)) old_ = old;
        // An empty string is not null: it sets the variable to an empty value, a case the location
        // test needs to keep apart from an unset one.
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
    // A copy would restore the variable a second time, possibly after a later scope had set it
    // again.
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    // Kept as a bare pointer, so the name must outlive the object; the callers here pass string
    // literals.
    const char* name_;
    std::optional<std::string> old_;
};

// Each test gets a fresh folder of its own, so tests can run in parallel.
class PreferencesTest : public testing::Test {
protected:
    void SetUp() override {
        // mkdtemp needs the template to end in six X characters and overwrites them in place, so
        // the string must be writable. After the call, pattern holds the name of the folder that
        // was made.
        std::string pattern = (fs::temp_directory_path() / "hexkeep-prefs-XXXXXX").string();
        // A fatal failure in SetUp makes the framework skip the test body, so no test runs with an
        // empty folder_.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
        // Only the path is built here. The file does not exist until a test writes it or a store
        // saves.
        file_ = folder_ / Preferences::kFileName;
    }
    void TearDown() override {
        std::error_code ec;
        // Entries cannot be removed from a folder without write permission, so the owner's rights
        // come back before remove_all. The error_code overloads keep a failed cleanup from
        // throwing out of TearDown.
        fs::permissions(folder_, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(folder_, ec);
    }

    fs::path folder_;
    fs::path file_;
};

// ---- Reading bad files ----

struct BadFile {
    // Doubles as the test's name once the characters that are not letters or digits are replaced,
    // so names must stay different after that replacement too.
    const char* name;
    std::optional<std::string> bytes;  // none: no file at all
    float volume;                      // NaN: "Volume" must be absent
    // Whether opening must print its one line on stderr. A missing file is a normal start and
    // stays silent, while an empty one is reported.
    bool reported;
};

// Listings and failures name the case instead of dumping its bytes.
void PrintTo(const BadFile& c, std::ostream* os) {
    *os << c.name;
}

// Two kinds of damage are kept apart. Text that does not parse as a whole loses all its keys,
// while a well-formed object loses just the entries that are not usable numbers. So 1e999, which
// the parser rejects, takes "Volume" with it, but -1e300, which fits a double and not a float,
// costs only "BestTime". Strings holding a NUL need their length spelled out, or the std::string
// would end at the NUL: the object takes 15 bytes, the NUL makes 16, and "garbage" makes 23.
const BadFile kBadFiles[] = {
    {"missing", std::nullopt, NAN, false},
    {"empty", "", NAN, true},
    {"whitespace", "  \n\t\n", NAN, true},
    {"truncated", "{\"BestTime\": 75.5, \"Vol", NAN, true},
    {"truncated number", "{\"BestTime\": 7", NAN, true},
    {"garbage bytes", std::string("\x00\xff\xfe\x01garbage\n\x7f", 13), NAN, true},
    // The JSON library stops at a NUL as at the end: the object before it is not the whole text.
    {"object, then a NUL and garbage", std::string("{\"Volume\": 0.5}\0garbage", 23), NAN, true},
    {"object, then a NUL", std::string("{\"Volume\": 0.5}\0", 16), NAN, true},
    {"object, then garbage", "{\"Volume\": 0.5} garbage", NAN, true},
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

// Joins the folder fixture to the case table: SetUp and TearDown run anew for each BadFile, and
// GetParam hands over the case.
class PreferencesBadFileTest : public PreferencesTest,
                               public testing::WithParamInterface<BadFile> {};

TEST_P(PreferencesBadFileTest, ReadsWhatIsGoodAndReportsOnce) {
    const BadFile& c = GetParam();
    if (c.bytes) WriteBytes(file_, *c.bytes);

    testing::internal::CaptureStderr();
    // Held in an optional so that construction can happen inside EXPECT_NO_THROW and the object
    // still be there for the checks after it.
    std::optional<Preferences> prefs;
    EXPECT_NO_THROW(prefs.emplace(file_));
    const std::string errors = testing::internal::GetCapturedStderr();
    // Stops here if the constructor threw, since the lines below dereference the optional.
    ASSERT_TRUE(prefs);

    // No case in the table has a usable "BestTime": it is missing, of the wrong type, out of
    // range, or in text that is rejected as a whole.
    EXPECT_FALSE(prefs->HasKey("BestTime"));
    // NaN marks "must be absent" and has to be tested with isnan, because NaN compares unequal
    // even to itself.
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
    // Opening must not leave a lock, a temporary file or a kept-aside copy either. Those belong to
    // saving.
    EXPECT_EQ(FileNames(folder_).size(), c.bytes ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Files, PreferencesBadFileTest, testing::ValuesIn(kBadFiles),
                         [](const testing::TestParamInfo<BadFile>& param) {
                             std::string name = param.param.name;
                             // Test names may hold only letters, digits and underscores, so
                             // "object, then a NUL" becomes "object__then_a_NUL".
                             std::replace_if(
                                 name.begin(), name.end(),
                                 [](char ch) { return !std::isalnum(ch); }, '_');
                             return name;
                         });

TEST_F(PreferencesTest, FolderInPlaceOfTheFileReadsAsEmpty) {
    // A folder can often be opened for reading although its contents cannot be read as a file, so
    // this takes a different path from a missing file and must be reported.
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
    EXPECT_EQ(prefs.GetFloat("BestTime"), 0.0f);
    // Asking with a fallback does not store it: the first call above had already given 0 for the
    // same key, and the key stays absent.
    EXPECT_EQ(prefs.GetFloat("BestTime", 12.5f), 12.5f);
}

TEST_F(PreferencesTest, StoredZeroIsStillAKey) {
    // The best-time label tells "never played" (no key) from a stored 0 only through HasKey.
    Preferences prefs(file_);
    prefs.SetFloat("BestTime", 0.0f);
    EXPECT_TRUE(prefs.HasKey("BestTime"));
    // Asked of a new store on the same path, so the key must have been written to the file and not
    // just remembered.
    EXPECT_TRUE(Preferences(file_).HasKey("BestTime"));
}

TEST_F(PreferencesTest, ValuesSurviveReopeningExactly) {
    struct Case {
        const char* key;
        float value;
    };
    // Values a careless number format would change: 0.1 and 1/3 have no exact binary form,
    // FLT_TRUE_MIN is the smallest denormal, and FLT_MAX must not round up past the float range.
    // The keys need JSON escaping or carry non-ASCII UTF-8, and the empty string counts as a key
    // of its own.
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
        Preferences prefs(file_);
        // Each SetFloat saves on its own, so there is no separate flush. The store is gone at the
        // end of this scope, before the file is opened again.
        for (const Case& c : cases) prefs.SetFloat(c.key, c.value);
    }
    testing::internal::CaptureStderr();
    const Preferences reopened(file_);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "a saved file always reads cleanly";
    for (const Case& c : cases) {
        ASSERT_TRUE(reopened.HasKey(c.key)) << c.key;
        // The NaN fallback equals nothing, so a value that was lost cannot pass as a stored 0.
        const float back = reopened.GetFloat(c.key, NAN);
        EXPECT_EQ(back, c.value) << c.key;
        // -0.0f == 0.0f is true, so the comparison above would miss a lost minus sign; signbit
        // sees it.
        EXPECT_EQ(std::signbit(back), std::signbit(c.value)) << c.key;
    }
}

TEST_F(PreferencesTest, LaterWriteReplacesEarlierAndKeepsOtherKeys) {
    Preferences prefs(file_);
    prefs.SetFloat("BestTime", 40.0f);
    prefs.SetFloat("Volume", 0.5f);
    // The key is set a second time with another key saved in between: the file must end with 75.5
    // and not 40, and the 0.5 must still be there.
    prefs.SetFloat("BestTime", 75.5f);
    const Preferences reopened(file_);
    EXPECT_EQ(reopened.GetFloat("BestTime"), 75.5f);
    EXPECT_EQ(reopened.GetFloat("Volume"), 0.5f);
}

TEST_F(PreferencesTest, NonFiniteValuesAreRefusedOnceAndLeaveTheFileValid) {
    Preferences prefs(file_);
    prefs.SetFloat("BestTime", 75.5f);
    testing::internal::CaptureStderr();
    const float bad[] = {NAN, std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity()};
    // Six refused calls, three values on two keys, share one line on stderr. One key already holds
    // 75.5 and must keep it; the other must not come into being.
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
    // JSON has no way to write NaN or infinity, so a refused value that slipped into the file
    // would make this read complain and lose every key.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(reopened.GetFloat("BestTime"), 75.5f);
}

// ---- Atomic saves ----

TEST_F(PreferencesTest, SavingLeavesOnlyTheFileBehind) {
    Preferences prefs(file_);
    for (int i = 0; i < 5; ++i) prefs.SetFloat("BestTime", static_cast<float>(i));
    // After five saves the folder holds the store alone: no temporary file, lock or queue file may
    // remain.
    EXPECT_EQ(FileNames(folder_), std::vector<std::string>{Preferences::kFileName});
}

// The process id of a process that has ended.
pid_t EndedProcess() {
    const pid_t child = ::fork();
    // The child leaves through _exit, so it neither runs on into the tests nor flushes output
    // buffers copied from the parent.
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    // By now the child has been waited for. Until then it would remain as a zombie, and its id
    // would still look like that of a running process.
    return child;
}

TEST_F(PreferencesTest, LeftoversOfEndedSavesAreRemovedAndLiveOnesKept) {
    WriteBytes(file_, "{\"BestTime\": 75.5}");
    // The number after ".tmp." is the id of the process that was saving. That is how a leftover of
    // a crashed save is told from a file another game is still writing.
    const std::string dead = file_.string() + ".tmp." + std::to_string(EndedProcess()) + ".00ff";
    // The parent of the test process is certainly another process and is still running, so it can
    // stand in for a second game. Only the file name is kept here, ready for the folder listing
    // below.
    const std::string live = std::string(Preferences::kFileName) + ".tmp." +
                             std::to_string(::getppid()) + ".00ff";  // another game, saving
    WriteBytes(dead, "{\"BestTime\": 1");
    WriteBytes(folder_ / live, "{\"BestTime\": 2");
    Preferences prefs(file_);
    EXPECT_EQ(prefs.GetFloat("BestTime"), 75.5f);
    prefs.SetFloat("Volume", 1.0f);
    // Both temporary files hold cut-off JSON, so the choice rests on the process id and not on the
    // contents.
    EXPECT_EQ(FileNames(folder_), (std::vector<std::string>{Preferences::kFileName, live}));
    EXPECT_EQ(Preferences(file_).GetFloat("BestTime"), 75.5f);
}

TEST_F(PreferencesTest, TwoGamesSavingAtOnceNeverMeetInATemporaryFile) {
    constexpr int kSaves = 300;
    testing::internal::CaptureStderr();
    // Both open the store before either saves, so each holds its own key only.
    Preferences first(file_), second(file_);
    // Both threads share one process id, so temporary names cannot be told apart by that id alone.
    // Each store is used by a single thread; what the two share is the file on disk.
    auto game = [&](Preferences* prefs, const char* key) {
        for (int i = 1; i <= kSaves; ++i) prefs->SetFloat(key, static_cast<float>(i));
    };
    std::thread a(game, &first, "A"), b(game, &second, "B");
    a.join();
    b.join();
    const std::string errors = testing::internal::GetCapturedStderr();
    // A save that gave up waiting for the lock would also print a line, so empty output shows that
    // 600 competing saves all got their turn.
    EXPECT_EQ(errors, "") << "no save failed";
    // Each save writes its own key over what the other stored: both last values are there.
    testing::internal::CaptureStderr();
    const Preferences after(file_);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    using Values = std::map<std::string, float, std::less<>>;
    // The whole map is compared, so a dropped key fails as surely as an old value. Both keys must
    // stand at 300, the last number each loop stored.
    EXPECT_EQ(after.values(), (Values{{"A", float{kSaves}}, {"B", float{kSaves}}}));
    EXPECT_EQ(FileNames(folder_), std::vector<std::string>{Preferences::kFileName});
}

TEST_F(PreferencesTest, AGameSavingAgainAtOnceStandsBehindOneAlreadyWaiting) {
    const auto wait = Preferences::lockWait;
    // Longer than the 10 seconds the hook below may hold the store, so the waiting game does not
    // give up and save out of turn.
    Preferences::lockWait = std::chrono::seconds(30);  // the order is what is looked at here
    const std::string line = file_.string() + ".lock.queue";
    // A game stands in line when the line file is there and held.
    const auto someoneWaits = [&] {
        // Opened without O_CREAT, so the probe does not make the line file whose presence it is
        // asking about.
        const int fd = ::open(line.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return false;
        // flock belongs to the open file, not to the process, so this separate descriptor
        // conflicts with a lock taken by the other thread. LOCK_NB makes the call fail at once
        // when someone holds it, and closing gives back a lock the probe did get.
        const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
        ::close(fd);
        return held;
    };
    Preferences first(file_), second(file_);
    std::mutex saving;
    std::vector<std::string> saves;  // whose save held the store, in order
    std::thread other;
    // Runs while the first store is held for saving. On the first save it starts the other game
    // and stays until that game is in line, so the order of the next two saves depends on the
    // queue and not on thread timing.
    first.whileSaving = [&] {
        {
            const std::lock_guard<std::mutex> hold(saving);
            saves.push_back("first");
            // Only the first save starts the thread. On the later one the list already has more
            // entries, and assigning to a thread that has not been joined would end the process.
            if (saves.size() > 1) return;
        }
        // The other game asks for the store while this one holds it.
        other = std::thread([&] { second.SetFloat("B", 1.0f); });
        // The deadline turns a game that never queues into a failed order check instead of a test
        // that hangs.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!someoneWaits() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    // Runs on the other thread, so the shared list is guarded by the same mutex as in the first
    // hook.
    second.whileSaving = [&] {
        const std::lock_guard<std::mutex> hold(saving);
        saves.push_back("second");
    };
    testing::internal::CaptureStderr();
    first.SetFloat("A", 1.0f);
    first.SetFloat("A", 2.0f);  // at once, as a game saving in a loop does
    // Joined before the captured output and the list are read: only then has the second save
    // certainly finished.
    other.join();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    // The first store asks again immediately, yet must not overtake the game that was already
    // waiting; without the queue, "first" could come twice in a row.
    EXPECT_EQ(saves, (std::vector<std::string>{"first", "second", "first"}));
    using Values = std::map<std::string, float, std::less<>>;
    EXPECT_EQ(Preferences(file_).values(), (Values{{"A", 2.0f}, {"B", 1.0f}}));
    EXPECT_EQ(FileNames(folder_), std::vector<std::string>{Preferences::kFileName});
    Preferences::lockWait = wait;
}

TEST_F(PreferencesTest, ALinkedFileStaysALinkAndItsTargetGetsTheValues) {
    struct Case {
        const char* name;
        std::function<fs::path(const fs::path& folder)> link;  // makes the link, returns the target
        const char* before;  // the target's bytes before (nullptr: no target yet)
    };
    // A relative link counts from the folder the link is in, not from the working directory, and
    // in a chain each step counts from its own link. A link whose target does not exist yet must
    // lead to the target being made, not to the link being replaced.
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
        // Comes before the target's bytes are written, because one case makes the target's folder
        // here.
        const fs::path target = c.link(folder);
        if (c.before) WriteBytes(target, c.before);
        // The garbled case prints a line about its unreadable file. It is swallowed because this
        // test is about links.
        testing::internal::CaptureStderr();
        Preferences prefs(link);
        prefs.SetFloat("Volume", 0.5f);
        // The second save goes through the path as the first one left it, so a link replaced by a
        // plain file would show here too.
        prefs.SetFloat("Volume", 0.25f);
        testing::internal::GetCapturedStderr();
        EXPECT_TRUE(fs::is_symlink(link)) << "the link is still a link";
        // Opened by the target's own path, without the link, which shows that the values landed
        // there.
        EXPECT_EQ(Preferences(target).GetFloat("Volume"), 0.25f);
        EXPECT_EQ(Preferences(link).GetFloat("Volume"), 0.25f);
        if (c.before && std::string(c.before).find("oops") != std::string::npos) {
            // The copy takes its name from the resolved target: real.json.bad next to real.json,
            // not preferences.json.bad next to the link.
            EXPECT_EQ(ReadBytes(target.string() + ".bad"), c.before) << "kept beside the target";
        } else if (c.before) {
            EXPECT_EQ(Preferences(link).GetFloat("BestTime"), 75.5f);
        }
    }
}

TEST_F(PreferencesTest, SavingCreatesMissingFolders) {
    const fs::path nested = folder_ / "a" / "b" / Preferences::kFileName;
    // Neither "a" nor "a/b" exists. Opening treats that like a missing file, and the folders are
    // made by the save.
    Preferences prefs(nested);
    prefs.SetFloat("BestTime", 9.0f);
    EXPECT_EQ(Preferences(nested).GetFloat("BestTime"), 9.0f);
}

// ---- Keeping unreadable files ----

TEST_F(PreferencesTest, UnreadableFileIsKeptAsideBeforeTheFirstSave) {
    // The leading NUL calls for the explicit length: 1 byte for it and 14 for the cut-off object.
    const std::string garbage("\x00{\"BestTime\": 9", 15);
    WriteBytes(file_, garbage);
    testing::internal::CaptureStderr();
    Preferences prefs(file_);
    const std::string errors = testing::internal::GetCapturedStderr();
    // The line is printed on opening, before anything has been moved, so the copy's name is
    // announced ahead of the save that makes it.
    EXPECT_NE(errors.find("preferences.json.bad"), std::string::npos)
        << "says where it goes: " << errors;

    prefs.SetFloat("BestTime", 30.0f);
    prefs.SetFloat("BestTime", 31.0f);
    // The first save moves the damaged file away and the second finds a good one, so the copy must
    // still hold the original bytes.
    EXPECT_EQ(ReadBytes(folder_ / "preferences.json.bad"), garbage);
    EXPECT_EQ(FileNames(folder_),
              (std::vector<std::string>{"preferences.json", "preferences.json.bad"}))
        << "one file kept aside, however many saves follow";
    EXPECT_EQ(Preferences(file_).GetFloat("BestTime"), 31.0f);
}

TEST_F(PreferencesTest, PartlyGoodFileKeepsGoodKeysAndTheOriginal) {
    const std::string original = "{\"BestTime\": \"long\", \"Volume\": 0.5}";
    WriteBytes(file_, original);
    testing::internal::CaptureStderr();
    Preferences prefs(file_);
    testing::internal::GetCapturedStderr();
    // Replaces the very key that could not be read. The file held a usable "Volume" as well, which
    // must go into the new file, while the full original still goes to the .bad copy.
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
    // ".bad" is taken, so the copy gets the next number. Copies start at 1, written without a
    // digit, which makes the second one ".bad.2".
    EXPECT_EQ(ReadBytes(folder_ / "preferences.json.bad.2"), "newer garbage");
}

TEST_F(PreferencesTest, FolderInPlaceOfTheFileIsMovedAsideOnSave) {
    fs::create_directory(file_);
    WriteBytes(file_ / "inside", "keep me");
    testing::internal::CaptureStderr();
    Preferences prefs(file_);
    prefs.SetFloat("BestTime", 2.0f);
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(LineCount(errors), 1u) << "only the read is reported: " << errors;
    // The folder is renamed with everything in it, so a file inside it can be read under the new
    // name.
    EXPECT_EQ(ReadBytes(folder_ / "preferences.json.bad" / "inside"), "keep me");
    EXPECT_EQ(Preferences(file_).GetFloat("BestTime"), 2.0f);
}

// ---- Unwritable places ----

// Whether the save's temporary file can be made. A read-only folder blocks it only for users the
// permissions apply to: not for root.
bool TempFileBlocked(const fs::path& file) {
    // Links are resolved first because the temporary file is made beside the real target; probing
    // beside the link would test the wrong folder.
    const std::string temp = FollowLinks(file).string() + ".probe";
    // O_EXCL makes the probe fail rather than open something already there. Any failure counts as
    // blocked, and a successful probe is removed again.
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd < 0) return true;
    ::close(fd);
    ::unlink(temp.c_str());
    return false;
}

TEST_F(PreferencesTest, DataFolderUnderARegularFileFailsOnceAndKeepsValues) {
    WriteBytes(folder_ / "not-a-folder", "x");
    // A path component that is a regular file stops every user, root included, because folders
    // cannot be made below it.
    const fs::path file = folder_ / "not-a-folder" / "hexkeep" / Preferences::kFileName;

    testing::internal::CaptureStderr();
    Preferences prefs(file);
    // Three failed saves may print one line between them, and none may throw: a game must be able
    // to go on when its store cannot be written.
    for (float value : {1.0f, 2.0f, 3.0f}) EXPECT_NO_THROW(prefs.SetFloat("BestTime", value));
    const std::string errors = testing::internal::GetCapturedStderr();

    EXPECT_EQ(LineCount(errors), 1u) << errors;
    EXPECT_NE(errors.find(file.string()), std::string::npos) << errors;
    EXPECT_EQ(prefs.GetFloat("BestTime"), 3.0f) << "the session goes on with the value";
}

TEST_F(PreferencesTest, BlockedSaveFailsOnceKeepsTheOldFileAndRecovers) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&folder, const fs::path&file)> block, unblock;
    };
    // Each case takes away the means to save and later gives them back. Unblocking must restore
    // both the permissions or path and the old file, because the recovery save and the cleanup
    // depend on it.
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
            // Put back even when the case is skipped, so that TearDown can empty the folder.
            c.unblock(folder, file);
            continue;  // permissions do not bind this user (root)
        }

        // Opened before the capture starts, so the single line counted below comes from the saves
        // and not from the read.
        Preferences prefs(file);
        testing::internal::CaptureStderr();
        for (float value : {80.0f, 90.0f}) prefs.SetFloat("BestTime", value);
        const std::string errors = testing::internal::GetCapturedStderr();
        EXPECT_EQ(LineCount(errors), 1u) << errors;
        EXPECT_EQ(prefs.GetFloat("BestTime"), 90.0f);
        // In the link case the old file was renamed to old.json when the block was set up, so that
        // is where its bytes have to be looked for.
        const fs::path old = fs::is_symlink(file) ? folder / "old.json" : file;
        EXPECT_EQ(ReadBytes(old), "{\"BestTime\": 75.5}") << "the last good file is untouched";

        c.unblock(folder, file);
        // Saves another key on purpose. The file must then also hold 90 for "BestTime", the value
        // whose own save had failed; a store that forgot failed changes would give 75.5.
        prefs.SetFloat("Volume", 1.0f);
        const Preferences reopened(file);
        EXPECT_EQ(reopened.GetFloat("BestTime"), 90.0f)
            << "values kept in memory reach the next save";
        EXPECT_EQ(reopened.GetFloat("Volume"), 1.0f);
    }
}

// ---- Games sharing one store ----

using Values = std::map<std::string, float, std::less<>>;

TEST_F(PreferencesTest, StoreLargerKeepsTheLargerOfItsValueAndTheStoredOne) {
    struct Case {
        const char* name;
        std::optional<float> stored;  // none: no key yet
        float value;
        float kept;
    };
    // The larger value wins whichever side it is on: 61.5 replaces a stored 40, while a stored 90
    // stays and is also what the game then reads back.
    const Case cases[] = {
        {"no key yet", std::nullopt, 61.5f, 61.5f},
        {"beaten", 40.0f, 61.5f, 61.5f},
        {"equal", 61.5f, 61.5f, 61.5f},
        {"not beaten", 90.0f, 61.5f, 90.0f},
        {"zero over nothing", std::nullopt, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = folder_ / (std::string(c.name) + ".json");
        // A temporary store puts the starting value on disk and is gone before the one under test
        // opens the file.
        if (c.stored) Preferences(file).SetFloat("Best", *c.stored);
        Preferences prefs(file);
        prefs.StoreLarger("Best", c.value);
        EXPECT_EQ(prefs.GetFloat("Best"), c.kept);
        EXPECT_EQ(Preferences(file).GetFloat("Best"), c.kept);
    }
    // NaN and infinities are refused as SetFloat refuses them.
    const fs::path file = folder_ / "refused.json";
    Preferences prefs(file);
    prefs.StoreLarger("Best", 10.0f);
    testing::internal::CaptureStderr();
    prefs.StoreLarger("Best", NAN);
    // Infinity would win any comparison with 10 and could never be beaten afterwards, so it has to
    // be refused before the values are compared.
    prefs.StoreLarger("Best", std::numeric_limits<float>::infinity());
    EXPECT_EQ(LineCount(testing::internal::GetCapturedStderr()), 1u);
    EXPECT_EQ(Preferences(file).GetFloat("Best"), 10.0f);
}

TEST_F(PreferencesTest, ASaveWritesItsOwnChangesOverWhatAnotherGameStored) {
    // Both games open the store before either saves.
    Preferences a(file_), b(file_);
    a.SetFloat("Volume", 0.5f);
    b.SetFloat("Music", 0.25f);
    EXPECT_EQ(Preferences(file_).values(), (Values{{"Music", 0.25f}, {"Volume", 0.5f}}))
        << "neither drops the other's key";
    EXPECT_EQ(b.GetFloat("Volume"), 0.5f) << "a save takes in what the other stored";
    // The second game's save found "Volume", which it had not set itself, and counts one change.
    // The first game saved before there was anything to find, so its count stays 0.
    EXPECT_EQ(b.changesFromElsewhere(), 1u);
    EXPECT_EQ(a.changesFromElsewhere(), 0u);

    // The better time first, the worse one last: the better one stays, and both games show it.
    a.StoreLarger("Best", 345.46f);
    // 192.76 loses to the stored 345.46, so this call raises the caller's own value to the better
    // time instead of lowering the file's.
    b.StoreLarger("Best", 192.76f);
    EXPECT_EQ(Preferences(file_).GetFloat("Best"), 345.46f);
    EXPECT_EQ(b.GetFloat("Best"), 345.46f);

    // A plain key follows the last game to save it.
    a.SetFloat("Music", 1.0f);
    // This game had stored "Music" as 0.25 earlier, and the other has since made it 1. The save
    // must write only the change not saved yet; writing all it remembers would bring 0.25 back.
    b.SetFloat("Volume", 0.75f);
    EXPECT_EQ(Preferences(file_).values(),
              (Values{{"Best", 345.46f}, {"Music", 1.0f}, {"Volume", 0.75f}}));

    // A kept-larger value never goes down in the game that kept it, whatever another one saves.
    Preferences c(file_);
    // A plain SetFloat may lower the key, so the file really holds 5 for a moment. The other game
    // kept this key with StoreLarger and therefore compares again on its next save, even though
    // that save is about "Volume".
    c.SetFloat("Best", 5.0f);
    EXPECT_EQ(c.GetFloat("Best"), 5.0f);
    b.SetFloat("Volume", 0.5f);
    EXPECT_EQ(b.GetFloat("Best"), 345.46f);
    EXPECT_EQ(Preferences(file_).GetFloat("Best"), 345.46f) << "and its next save puts it back";
}

TEST_F(PreferencesTest, ASaveThatChangesNothingLeavesTheFileAlone) {
    Preferences(file_).StoreLarger("Best", 90.0f);
    const auto first = WrittenAs(file_);
    // 80 loses to the stored 90, leaving the merged result equal to the file. A write would give a
    // new inode or change time and fail the next check.
    Preferences(file_).StoreLarger("Best", 80.0f);  // no better than the stored one
    EXPECT_EQ(WrittenAs(file_), first);

    Preferences late(file_);                     // reads 90
    Preferences(file_).SetFloat("Best", 95.0f);  // another game stores 95 after that
    const auto stored = WrittenAs(file_);
    // The decision must be made against the file as it is now: 91 beats the 90 read on opening,
    // but 95 is stored. The game takes over 95 and has nothing of its own to write.
    late.StoreLarger("Best", 91.0f);  // beats what it read, but not what is stored now
    EXPECT_EQ(late.GetFloat("Best"), 95.0f);
    EXPECT_EQ(WrittenAs(file_), stored) << "nothing to write";
}

TEST_F(PreferencesTest, ASaveThatFindsTheFileReplacedMidSaveMergesAgain) {
    // Another game writes without waiting for the lock (it gave up on a game held mid-save):
    // this save, held where it has read but not written, finds that and reads again.
    Preferences held(file_);
    int replacements = 0;
    // Called each time the save has read the file and is about to write. Only the first call swaps
    // the file; if each did, the save would find a new one every time.
    held.whileSaving = [&] {
        if (replacements++ > 0) return;
        WriteBytes(folder_ / "other.json", "{\"Best\": 400.0, \"Other\": 1.0}");
        // rename puts the new file in place in one step under another inode, as a real save does,
        // so the held save never sees half-written text.
        fs::rename(folder_ / "other.json", file_);
    };
    held.StoreLarger("Best", 300.0f);
    EXPECT_EQ(replacements, 2) << "read twice";
    // The second merge compares 300 with the 400 now stored and also picks up "Other". Writing the
    // result of the first merge would have lost both.
    EXPECT_EQ(Preferences(file_).values(), (Values{{"Best", 400.0f}, {"Other", 1.0f}}));
    EXPECT_EQ(held.GetFloat("Best"), 400.0f);
}

TEST_F(PreferencesTest, AStoreLockHeldTooLongIsReportedOnceAndTheSaveGoesOn) {
    const auto wait = Preferences::lockWait;
    // Short, because both saves below have to wait it out in full before they go on without the
    // lock.
    Preferences::lockWait = std::chrono::milliseconds(50);
    const std::string lock = file_.string() + ".lock";
    const int fd = ::open(lock.c_str(), O_RDWR | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    // The lock goes with this open file, so the store's own descriptor is shut out although both
    // are in one process. It lasts until the close at the end.
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);  // a game stopped in the middle of its save
    Preferences prefs(file_);
    testing::internal::CaptureStderr();
    prefs.StoreLarger("Best", 10.0f);
    prefs.StoreLarger("Best", 20.0f);
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(LineCount(errors), 1u) << errors;
    EXPECT_NE(errors.find("preferences.json.lock"), std::string::npos) << errors;
    // Both saves went through without the lock: 10 first, then the larger 20.
    EXPECT_EQ(Preferences(file_).GetFloat("Best"), 20.0f);
    ::close(fd);
    // A static setting outlives this test, so the next one in the same process would otherwise run
    // with 50 ms.
    Preferences::lockWait = wait;
}

// One game in a child process. It opens the store at once, so what it holds is what was stored
// before any other game saved; it keeps its best when told to, held mid-save if asked, and its
// exit code says whether the best it holds ever went down.
struct RacingGame {
    // Stays -1 when the pipe or the fork failed. Callers must check for that before waiting or
    // sending signals, since -1 means "any child" to waitpid and "every process" to kill.
    pid_t pid = -1;
    int go = -1;  // a byte here starts its save
};

RacingGame StartRacingGame(const fs::path& file, float best, bool holdMidSave) {
    int pipeEnds[2];
    // A failed pipe gives a game with both fields at -1, which the caller's check on pid catches.
    if (::pipe(pipeEnds) != 0) return {};
    // The child gets a copy of the parent's memory, so lockWait has to be set before this call to
    // apply to its saves.
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(pipeEnds[1]);
        const int quiet = ::open("/dev/null", O_WRONLY);
        ::dup2(quiet, STDERR_FILENO);  // the line about the lock is another test's
        Preferences prefs(file);
        const float before = prefs.GetFloat("Best");
        char byte = 0;
        // Blocks until the parent sends the byte, which keeps opening and saving apart. Exit code
        // 4 means no byte came; it differs from 3, which means the best went down.
        if (::read(pipeEnds[0], &byte, 1) != 1) ::_exit(4);
        if (holdMidSave) {
            prefs.whileSaving = [held = false]() mutable {
                // exchange gives back false on the first call only, so the game stops itself once.
                // If its save has to read again after SIGCONT, the hook runs a second time and
                // must not stop it again.
                if (!std::exchange(held, true)) ::raise(SIGSTOP);
            };
        }
        prefs.StoreLarger("Best", best);
        // Held to two bounds: no lower than what it opened with and no lower than its own result.
        // A game that opened at 50, played 192.76 and found 345.46 stored ends with 345.46 and
        // exits with 0.
        const float after = prefs.GetFloat("Best");
        ::_exit(after >= before && after >= best ? 0 : 3);
    }
    ::close(pipeEnds[0]);
    // The parent keeps the writing end, which Go uses and then closes.
    return {pid, pipeEnds[1]};
}

void Go(const RacingGame& game) {
    // For one use per game: the descriptor is closed right after the byte, so a second call would
    // write to a closed one.
    ASSERT_EQ(::write(game.go, "g", 1), 1);
    ::close(game.go);
}

// Waits for the game to end; its exit code.
int Finished(const RacingGame& game) {
    int status = 0;
    // Waits for an end, not for a stop, so a game held mid-save must be sent SIGCONT first or this
    // never returns. It also collects the child, so a second call for the same game gives -1.
    if (::waitpid(game.pid, &status, 0) != game.pid) return -1;
    // A game killed by a signal has no exit code; it becomes -1, which no check takes for success.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Waits for the game to stop itself in the middle of its save.
bool HeldMidSave(const RacingGame& game) {
    int status = 0;
    // WUNTRACED makes waitpid return for a stopped child as well as an ended one. WIFSTOPPED tells
    // them apart, so a game that finished without stopping gives false.
    return ::waitpid(game.pid, &status, WUNTRACED) == game.pid && WIFSTOPPED(status);
}

TEST_F(PreferencesTest, GamesFinishingInEveryOrderLeaveTheBestOfAllStored) {
    const auto wait = Preferences::lockWait;
    // Set before any game is forked, so the children inherit it.
    Preferences::lockWait = std::chrono::milliseconds(50);
    const std::vector<float> bests = {345.46f, 192.76f, 202.44f, 100.0f};
    constexpr float kStoredBefore = 50.0f;
    enum class Hold { None, UntilTheNextWaits, PastTheLocksWait };
    // next_permutation runs from the current order to the last one, so starting sorted is what
    // makes it visit all 24.
    std::vector<int> order = {0, 1, 2, 3};
    int cases = 0;
    do {
        for (const Hold hold : {Hold::None, Hold::UntilTheNextWaits, Hold::PastTheLocksWait}) {
            const std::string name = "order " + std::to_string(order[0]) +
                                     std::to_string(order[1]) + std::to_string(order[2]) +
                                     std::to_string(order[3]) + ", hold " +
                                     std::to_string(static_cast<int>(hold));
            SCOPED_TRACE(name);
            ++cases;
            const fs::path folder = folder_ / std::to_string(cases);
            fs::create_directory(folder);
            const fs::path file = folder / Preferences::kFileName;
            // Gives the games a stored best that all four results beat.
            Preferences(file).SetFloat("Best", kStoredBefore);
            std::vector<RacingGame> games;
            for (size_t i = 0; i < bests.size(); ++i) {
                // Only the game that goes first is held; order[0] is its index in bests, not its
                // place in the queue.
                const bool held = hold != Hold::None && static_cast<int>(i) == order[0];
                games.push_back(StartRacingGame(file, bests[i], held));
                // Also keeps a pid of -1 away from the kill calls below, where it would address
                // every process the test may signal.
                ASSERT_GT(games.back().pid, 0);
            }
            const RacingGame& first = games[static_cast<size_t>(order[0])];
            Go(first);
            if (hold == Hold::None) {
                EXPECT_EQ(Finished(first), 0);
            } else {
                // The stop must have happened before the others start and before SIGCONT is sent,
                // since a SIGCONT that came early would leave the game stopped for good.
                ASSERT_TRUE(HeldMidSave(first));
            }
            for (size_t k = 1; k < order.size(); ++k) {
                const RacingGame& game = games[static_cast<size_t>(order[k])];
                Go(game);
                // The 10 ms pause gives the next game time to reach the lock and is well under the
                // 50 ms after which it would give up.
                if (hold == Hold::UntilTheNextWaits && k == 1) {
                    // The next one waits for the lock the held one has; then the held one goes
                    // on, and both finish, in that order.
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                    ::kill(first.pid, SIGCONT);
                    EXPECT_EQ(Finished(first), 0);
                }
                // Held past the lock's wait, the others give up on it, save and finish first.
                EXPECT_EQ(Finished(game), 0);
            }
            // The held game goes on last, with the three others already saved over the file it had
            // read. If its own best is 100, it must merge again and leave 345.46 in place.
            if (hold == Hold::PastTheLocksWait) {
                ::kill(first.pid, SIGCONT);
                EXPECT_EQ(Finished(first), 0);
            }
            // The largest of the four results, whichever order they were saved in.
            EXPECT_EQ(Preferences(file).GetFloat("Best"), 345.46f);
            EXPECT_EQ(FileNames(folder), std::vector<std::string>{Preferences::kFileName})
                << "no lock or temporary file left";
        }
    } while (std::next_permutation(order.begin(), order.end()));
    // 4! = 24 orders times 3 ways of holding.
    EXPECT_EQ(cases, 72);
    Preferences::lockWait = wait;
}

// ---- Kept-aside copies' names ----

TEST(PreferencesAside, CopiesAreNumberedAfterTheNewestAndTheOldestGoesPastTheLimit) {
    struct Case {
        const char* name;
        std::vector<uint64_t> taken;
        size_t limit;
        uint64_t next;
        std::optional<uint64_t> removed;
    };
    // The next number is one more than the highest taken, so numbers keep the order in which
    // copies were made. At the limit the lowest goes: with {7, 9, 8} and a limit of 3, the next is
    // 10 and 7 is removed, whatever order the list is in.
    const Case cases[] = {
        {"none yet", {}, 999, 1, std::nullopt},
        {"the first", {1}, 999, 2, std::nullopt},
        {"a gap is not filled", {1, 5}, 999, 6, std::nullopt},
        {"full", {1, 2, 3}, 3, 4, 1},
        {"full after removals", {7, 9, 8}, 3, 10, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const AsidePlan plan = PlanAside(c.taken, c.limit);
        EXPECT_EQ(plan.next, c.next);
        EXPECT_EQ(plan.removeOldest, c.removed);
    }
    // Each number has exactly one spelling: 1 is ".bad" and n above 1 is ".bad.n". So ".bad.1" and
    // ".bad.02" are not copies, and neither are signs, trailing letters or a number too large for
    // 64 bits. An empty optional marks a suffix that must be refused.
    const std::pair<const char*, std::optional<uint64_t>> suffixes[] = {
        {".bad", 1},       {".bad.2", 2},
        {".bad.999", 999}, {".bad.1000", 1000},
        {".bad.1", {}},    {".bad.0", {}},
        {".bad.02", {}},   {".bad.", {}},
        {".bad.2x", {}},   {".bad2", {}},
        {".lock", {}},     {"", {}},
        {".bad.-3", {}},   {".bad.99999999999999999999", {}},
    };
    for (const auto& [suffix, number] : suffixes) {
        EXPECT_EQ(AsideNumber(suffix), number) << suffix;
        if (number) {
            // Writing the number back must give the same suffix, or a copy could be found under
            // one name and removed under another.
            EXPECT_EQ(AsideSuffix(*number), suffix);
        }
    }
}

TEST_F(PreferencesTest, WithEveryNameTakenTheOldestCopyGoesWithOneLine) {
    WriteBytes(folder_ / "preferences.json.bad", "oldest");
    // With ".bad" as number 1, this takes every number up to 999. Each file holds its own number,
    // so an overwritten one would show.
    for (int n = 2; n <= 999; ++n)
        WriteBytes(folder_ / ("preferences.json.bad." + std::to_string(n)), std::to_string(n));
    WriteBytes(file_, "newest garbage");
    testing::internal::CaptureStderr();
    Preferences prefs(file_);
    prefs.SetFloat("Volume", 0.5f);
    const std::string errors = testing::internal::GetCapturedStderr();
    // Dropping a copy loses data, so it earns a line of its own besides the one about the
    // unreadable file.
    EXPECT_EQ(LineCount(errors), 2u) << "the unreadable file, then the removed copy: " << errors;
    EXPECT_NE(errors.find("preferences.json.bad.1000"), std::string::npos) << errors;
    EXPECT_NE(errors.find("removed the oldest kept-aside copy"), std::string::npos) << errors;
    EXPECT_EQ(ReadBytes(folder_ / "preferences.json.bad.1000"), "newest garbage");
    EXPECT_EQ(ReadBytes(folder_ / "preferences.json.bad.999"), "999") << "never overwritten";
    EXPECT_FALSE(fs::exists(folder_ / "preferences.json.bad"));
    // The count stays level: the store, plus 999 copies now numbered 2 to 1000.
    EXPECT_EQ(FileNames(folder_).size(), 1000u) << "the store and 999 copies";
}

TEST_F(PreferencesTest, AFileSpoiltSinceItWasLoadedIsKeptAsideAtTheSave) {
    Preferences prefs(file_);
    prefs.SetFloat("Volume", 0.5f);
    // The store read a good file and has saved once, so only the next save can find out that the
    // text no longer parses.
    WriteBytes(file_, "{\"Volume\": 0.5, spoilt");  // by hand, or by something else
    testing::internal::CaptureStderr();
    prefs.SetFloat("Music", 1.0f);
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(LineCount(errors), 1u) << errors;
    EXPECT_NE(errors.find("preferences.json.bad"), std::string::npos) << errors;
    EXPECT_EQ(ReadBytes(folder_ / "preferences.json.bad"), "{\"Volume\": 0.5, spoilt");
    // "Volume" had been saved already and can no longer be read from the file, so it has to come
    // from memory. Only "Music" was new.
    EXPECT_EQ(Preferences(file_).values(), (Values{{"Music", 1.0f}, {"Volume", 0.5f}}));
}

// ---- Location ----

TEST(PreferencesLocation, FollowsTheDataFolderSettings) {
    struct Case {
        const char* dataDir;
        const char* xdg;
        const char* home;
        const char* expected;
    };
    // HEXKEEP_DATA_DIR is used as it is, while the other two get a "hexkeep" folder added. An
    // empty variable counts as unset, and a relative XDG_DATA_HOME is passed over in favour of
    // HOME.
    const Case cases[] = {
        {"/data/hk", "/xdg", "/home/u", "/data/hk/preferences.json"},
        {nullptr, "/xdg", "/home/u", "/xdg/hexkeep/preferences.json"},
        {"", "/xdg", "/home/u", "/xdg/hexkeep/preferences.json"},
        {nullptr, nullptr, "/home/u", "/home/u/.local/share/hexkeep/preferences.json"},
        {nullptr, "", "/home/u", "/home/u/.local/share/hexkeep/preferences.json"},
        {nullptr, "relative/xdg", "/home/u", "/home/u/.local/share/hexkeep/preferences.json"},
    };
    for (const Case& c : cases) {
        // All three variables are set or removed for every case and put back at the end of each
        // round, so neither the user's own settings nor the previous case can leak in.
        const ScopedEnv dataDir("HEXKEEP_DATA_DIR", c.dataDir);
        const ScopedEnv xdg("XDG_DATA_HOME", c.xdg);
        const ScopedEnv home("HOME", c.home);
        EXPECT_EQ(Preferences::DefaultFile(), fs::path(c.expected))
            << (c.dataDir ? c.dataDir : "-") << " " << (c.xdg ? c.xdg : "-");
    }
}

TEST_F(PreferencesTest, OpenUsesTheDataFolder) {
    const ScopedEnv dataDir("HEXKEEP_DATA_DIR", folder_.c_str());
    // The temporary store is gone at the end of this statement, so the value found next must have
    // been saved by SetFloat itself.
    Preferences::Open().SetFloat("BestTime", 42.0f);
    EXPECT_EQ(Preferences(file_).GetFloat("BestTime"), 42.0f);
    EXPECT_EQ(Preferences::Open().File(), file_);
}

}  // namespace
}  // namespace hk
