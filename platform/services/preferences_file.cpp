// The preferences store kept in a file of the user's data folder (the desktop's): read without
// trusting it, a bad file kept aside rather than overwritten, every save an atomic replace made
// under a lock that other games saving to the same file wait for.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <thread>

#include "platform/core/log.h"
#include "platform/core/text_format.h"
#include "platform/services/preferences.h"
#include "platform/services/user_files.h"

namespace hk {

namespace fs = std::filesystem;

namespace {

// A store of a few floats is tiny; anything bigger is not ours and not worth reading.
constexpr std::uintmax_t kMaxFileBytes = 1 << 20;
// A save that finds the file replaced between its read and its write reads again, this often
// at most; after that it writes what it has (another game saving in a tight loop).
constexpr int kSaveAttempts = 8;

// One advisory lock (flock) on a file that its holder removes as it lets go, so none is left
// behind; a game that was waiting on the removed file finds, once it has the lock, that the name
// is no longer its file, and tries again on the new one, so two games never both think they
// hold it. The wait is bounded: a game stopped mid-save must not stop the others.
class FileLock {
public:
    enum class State { Held, TimedOut, Unavailable };

    FileLock(fs::path path, std::chrono::steady_clock::time_point deadline)
        : path_(std::move(path)) {
        // Looked at often at first (a save takes a few milliseconds), less as the wait goes on.
        std::chrono::microseconds pause{50};
        while (true) {
            fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
            // No lock file can be made here (a folder that cannot be written, which the save
            // itself then reports): the save goes on without one.
            if (fd_ < 0) {
                state_ = State::Unavailable;
                return;
            }
            while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
                if (errno != EWOULDBLOCK && errno != EINTR) {
                    Drop(State::Unavailable);  // a filesystem without locks
                    return;
                }
                if (std::chrono::steady_clock::now() >= deadline) {
                    Drop(State::TimedOut);
                    return;
                }
                std::this_thread::sleep_for(pause);
                pause = std::min(pause * 2, std::chrono::microseconds{2000});
            }
            struct stat mine {
            }, named{};
            if (::fstat(fd_, &mine) == 0 && ::stat(path_.c_str(), &named) == 0 &&
                mine.st_dev == named.st_dev && mine.st_ino == named.st_ino) {
                state_ = State::Held;
                return;
            }
            ::close(fd_);  // the last holder removed it: take the one there now
        }
    }
    ~FileLock() { Release(); }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    State state() const { return state_; }

    void Release() {
        if (state_ != State::Held) return;
        ::unlink(path_.c_str());
        Drop(State::Unavailable);
    }

private:
    void Drop(State state) {
        ::close(fd_);
        fd_ = -1;
        state_ = state;
    }
    fs::path path_;
    int fd_ = -1;
    State state_ = State::Unavailable;
};

// The store's lock, which every save of every game takes, and a place in line for it: a game
// waits for the lock holding the line file (".queue" after the lock's name) and gives it up once
// it has the lock. A flock is no queue, so without the line a game saving again and again (each
// of its saves a new lock file) would take the lock back each time before a game that had been
// waiting got to it, until that one's wait ran out; with it, the holder's next save stands behind
// the waiting game, which has the lock next.
class StoreLock {
public:
    StoreLock(const fs::path& path, std::chrono::milliseconds wait)
        : deadline_(std::chrono::steady_clock::now() + wait),
          line_(path.string() + ".queue", deadline_),
          lock_(path, deadline_) {
        line_.Release();
    }

    /// The lock, or why there is none (a wait that ran out in line still tries the lock once).
    FileLock::State state() const { return lock_.state(); }

private:
    std::chrono::steady_clock::time_point deadline_;
    FileLock line_;
    FileLock lock_;
};

// Renames without replacing what is at `to`; false with errno EEXIST when something is there.
bool RenameNoReplace(const fs::path& from, const fs::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    // A filesystem that cannot promise it: look first.
    std::error_code ec;
    if (fs::symlink_status(to, ec).type() != fs::file_type::not_found) {
        errno = EEXIST;
        return false;
    }
    return ::rename(from.c_str(), to.c_str()) == 0;
}

}  // namespace

// ---- Location ----

fs::path Preferences::DefaultFile() {
    if (const char* dir = std::getenv("HEXKEEP_DATA_DIR"); dir && *dir)
        return fs::path(dir) / kFileName;
    return XdgFolder("XDG_DATA_HOME", fs::path(".local") / "share") / "hexkeep" / kFileName;
}

Preferences::~Preferences() = default;

// ---- Reading ----

Preferences::Stored Preferences::ReadStored() const {
    Stored stored;
    std::string text;
    FileRead read;
    std::string problem = ReadSmallFile(file_, kMaxFileBytes, "preferences", text, &read);
    // No file yet (or no data folder yet, or a folder in the path is a file, which the first
    // save reports): nothing is stored.
    if (read.outcome == FileRead::Outcome::Missing ||
        (read.outcome == FileRead::Outcome::Failed && read.error == ENOTDIR))
        return stored;
    if (problem.empty()) problem = ParsePreferencesText(text, stored.values);
    stored.state = problem.empty() ? Stored::State::Readable : Stored::State::Unreadable;
    stored.problem = std::move(problem);
    stored.text = std::move(text);
    return stored;
}

void Preferences::Load() {
    Stored stored = ReadStored();
    values_ = std::move(stored.values);
    if (stored.state == Stored::State::Unreadable)
        KeepAsideLater("preferences file " + QuotedPath(file_), stored.problem);
}

// ---- Kept-aside copies ----

std::string Preferences::AsideName(uint64_t number) const {
    // Beside the file itself, which is the link's target when the store's path is a link.
    return FollowLinks(file_).string() + AsideSuffix(number);
}

std::vector<uint64_t> Preferences::AsideNumbers() const {
    const fs::path target = FollowLinks(file_);
    const std::string prefix = target.filename().string();
    std::vector<uint64_t> numbers;
    std::error_code ec;
    for (fs::directory_iterator it(target.parent_path().empty() ? "." : target.parent_path(), ec),
         end;
         !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.rfind(prefix, 0) != 0) continue;
        if (const auto n = AsideNumber(std::string_view(name).substr(prefix.size()))) {
            numbers.push_back(*n);
        }
    }
    return numbers;
}

bool Preferences::KeepUnreadableAside(std::string& problem) {
    const fs::path target = FollowLinks(file_);
    std::error_code ec;
    if (fs::symlink_status(target, ec).type() == fs::file_type::not_found) return true;
    // Never over an older kept-aside file: it may be the only copy of something. Another game
    // may take the same name at the same moment; then the next one.
    for (int attempt = 0; attempt < 10; ++attempt) {
        const AsidePlan plan = PlanAside(AsideNumbers(), kMaxKeptAside);
        if (plan.removeOldest) {
            const fs::path oldest = AsideName(*plan.removeOldest);
            fs::remove_all(oldest, ec);
            LogError("preferences: removed the oldest kept-aside copy " + QuotedPath(oldest) +
                     " to keep at most " + std::to_string(kMaxKeptAside));
        }
        const fs::path aside = AsideName(plan.next);
        // A hard link keeps the file in place until the rename replaces it, so there is no
        // moment without a file; where links are not possible (other filesystems, folders),
        // move it.
        if (::link(target.c_str(), aside.c_str()) == 0 ||
            (errno != EEXIST && RenameNoReplace(target, aside))) {
            asideName_ = aside.string();
            return true;
        }
        if (errno != EEXIST) {
            problem = "cannot keep the unreadable file as " + QuotedPath(aside) + " (" +
                      std::strerror(errno) + ")";
            return false;
        }
    }
    problem = "cannot keep the unreadable file aside (every name tried was taken)";
    return false;
}

// ---- Writing ----

void Preferences::Save() {
    SaveNow();
}

void Preferences::SaveNow() {
    const fs::path target = FollowLinks(file_);
    std::string problem;
    {
        const fs::path lockFile = target.string() + ".lock";
        const StoreLock lock(lockFile, lockWait);
        if (lock.state() == FileLock::State::TimedOut && !lockReported_) {
            LogError("preferences: another game has held " + QuotedPath(lockFile) + " for " +
                     std::to_string(lockWait.count()) + " ms; saving without waiting longer");
            lockReported_ = true;
        }
        for (int attempt = 1;; ++attempt) {
            Stored stored = ReadStored();
            // What must still be there when the new text goes in.
            Stored::State expectedState = stored.state;
            std::string expectedText = stored.text;
            if (stored.state == Stored::State::Unreadable) {
                const bool reported = keepFileAside_;
                if (!KeepUnreadableAside(problem)) break;
                keepFileAside_ = false;
                // Spoilt since it was loaded (by another game, or by hand): said once, here.
                if (!reported) {
                    LogError("preferences file " + QuotedPath(file_) + " " + stored.problem +
                             "; it is kept as " + QuotedPath(fs::path(asideName_).filename()) +
                             " and saved over");
                }
                Stored after = ReadStored();  // the same file, or none when it was moved
                expectedState = after.state;
                expectedText = std::move(after.text);
            }
            std::map<std::string, float, std::less<>> merged = Merged(stored);
            if (whileSaving) whileSaving();
            // Everything this store would write is stored already.
            if (stored.state == Stored::State::Readable && merged == stored.values) {
                Adopt(std::move(merged));
                unsaved_.clear();
                break;
            }
            bool replaced = false;
            std::function<bool()> unchanged;
            if (attempt < kSaveAttempts)
                unchanged = [&] {
                    const Stored now = ReadStored();
                    return now.state == expectedState && now.text == expectedText;
                };
            problem = ReplaceFileAtomically(file_, Serialise(merged), unchanged, &replaced);
            if (replaced) {
                problem.clear();
                continue;  // another game saved in between, without the lock: merge with it
            }
            if (problem.empty()) {
                Adopt(std::move(merged));
                unsaved_.clear();
            }
            break;
        }
    }
    if (!problem.empty()) {
        if (!saveFailureReported_) {
            LogError("cannot save preferences to " + QuotedPath(file_) + ": " + problem +
                     "; the values are kept for this session only");
            saveFailureReported_ = true;
        }
        return;
    }
    saveFailureReported_ = false;
}

}  // namespace hk
