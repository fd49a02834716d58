/*
 * Locates the user's folders, reads small files and JSON objects from them, and saves a file by
 * renaming a finished temporary one over it. Reading, parsing and saving return an empty string on
 * success, otherwise the reason as text. A save first follows links, so the temporary file lies
 * beside the real target, where a rename stays within one folder. Leftovers are cleared next, then
 * the new bytes are written and synced, and only then does the rename make them visible.
 */
#include "platform/services/user_files.h"

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <system_error>

namespace hk {

namespace fs = std::filesystem;

fs::path HomeFolder() {
    if (const char* env = std::getenv("HOME"); env && *env) return env;
    if (const passwd* user = ::getpwuid(::getuid()); user && user->pw_dir) return user->pw_dir;
    return {};
}

fs::path XdgFolder(const char* variable, const fs::path& underHome) {
    if (const char* dir = std::getenv(variable); dir && *dir && fs::path(dir).is_absolute())
        return dir;
    // Also reached for a relative value: "conf" is passed over. With no home folder known, the
    // result is `underHome` alone, relative to the working folder.
    return HomeFolder() / underHome;
}

std::string ReadSmallFile(const fs::path& file, std::uintmax_t maxBytes, std::string_view what,
                          std::string& text, FileRead* outcome) {
    const FileRead read = ReadRegularFile(file, maxBytes, text);
    // Copied before the switch, so the caller can tell Missing from Failed even though both give
    // the same wording.
    if (outcome) *outcome = read;
    switch (read.outcome) {
        case FileRead::Outcome::Read:
            return {};
        case FileRead::Outcome::NotRegular:
            return "is not a regular file";
        case FileRead::Outcome::TooLarge:
            return "is too large to be " + std::string(what) + " (" + std::to_string(read.size) +
                   " bytes)";
        case FileRead::Outcome::Missing:
        case FileRead::Outcome::Failed:
            break;
    }
    return "cannot be read (" + read.why + ")";
}

std::string ParseJsonObject(const std::string& text, nlohmann::json& doc) {
    using Json = nlohmann::json;
    if (text.find_first_not_of(" \t\r\n") == std::string::npos) return "is empty";
    // The JSON library takes a NUL byte for the end of the text, and would read what comes before
    // it as the whole: a text with one is broken, not short.
    if (const size_t nul = text.find('\0'); nul != std::string::npos)
        return "is not valid JSON (a NUL byte at byte " + std::to_string(nul + 1) + ")";
    try {
        // A throwing parse never reaches the assignment, so `doc` then keeps its earlier value.
        doc = Json::parse(text);
    } catch (const Json::parse_error& error) {
        return "is not valid JSON (error at byte " + std::to_string(error.byte) + ")";
    } catch (const Json::out_of_range&) {
        return "is not valid JSON (a number is out of range)";
    } catch (const std::exception&) {
        return "is not valid JSON";
    }
    // By now `doc` has been overwritten: the text "[1]" returns an error and still leaves the
    // array in it.
    if (!doc.is_object()) return std::string("holds a JSON ") + doc.type_name() + ", not an object";
    return {};
}

// ---- Saving ----

fs::path FollowLinks(const fs::path& file) {
    fs::path at = file;
    std::error_code ec;
    // A loop of links is left for the save to report (the rename then fails on it).
    for (int hops = 0; hops < 40 && fs::is_symlink(fs::symlink_status(at, ec)); ++hops) {
        const fs::path to = fs::read_symlink(at, ec);
        if (ec) break;
        // A relative link counts from the link's own folder: /a/b pointing to c/d becomes /a/c/d.
        at = to.is_absolute() ? to : at.parent_path() / to;
    }
    return at;
}

namespace {

// "<name>.tmp.<pid>.<random>": the process id tells a dead process's leftover from a live one.
constexpr std::string_view kTempMark = ".tmp.";

std::string ErrnoLine(const char* what, const fs::path& path, int error) {
    return std::string(what) + " " + QuotedPath(path) + " (" + std::strerror(error) + ")";
}

// Writes all bytes, retrying short writes and interruptions.
bool WriteAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            // Interrupted before any byte was taken, so `done` still holds and the same range is
            // tried again.
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// Makes a finished rename survive a power loss; failure only weakens durability, not safety.
void SyncFolder(const fs::path& folder) {
    // A bare file name has an empty parent path, which stands for the working folder.
    const int fd =
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// Removes temporary files that processes which no longer run left beside `target`.
void RemoveDeadTemporaries(const fs::path& target) {
    const std::string prefix = target.filename().string() + std::string(kTempMark);
    std::error_code ec;
    for (fs::directory_iterator it(target.parent_path().empty() ? "." : target.parent_path(), ec),
         end;
         !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.rfind(prefix, 0) != 0) continue;
        // Parsing stops at the dot after the process id: "save.json.tmp.123.ab" gives 123. A name
        // without digits there gives 0 and is kept.
        const long pid = std::strtol(name.c_str() + prefix.size(), nullptr, 10);
        // Signal 0 delivers nothing and only tests whether the process exists. Only ESRCH proves
        // it gone; EPERM means it runs under another user, so its file stays. Ids of 0 or below
        // would address process groups.
        if (pid > 0 && pid != ::getpid() && ::kill(static_cast<pid_t>(pid), 0) != 0 &&
            errno == ESRCH) {
            ::unlink(it->path().c_str());
        }
    }
}

}  // namespace

std::string ReplaceFileAtomically(const fs::path& file, const std::string& bytes,
                                  const std::function<bool()>& unchanged, bool* changed) {
    const fs::path target = FollowLinks(file);
    const fs::path folder = target.parent_path();
    std::error_code ec;
    if (!folder.empty()) fs::create_directories(folder, ec);
    if (ec) return "cannot create the folder " + QuotedPath(folder) + " (" + ec.message() + ")";
    RemoveDeadTemporaries(target);

    // A name of this process and a random part: unique across processes, stores and retries.
    thread_local std::mt19937_64 random{std::random_device{}()};
    fs::path temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        char suffix[32];
        std::snprintf(suffix, sizeof suffix, "%ld.%016llx", static_cast<long>(::getpid()),
                      static_cast<unsigned long long>(random()));
        temp = target.string() + std::string(kTempMark) + suffix;
        // O_EXCL refuses a name that already exists, so another save's file is never opened. Only
        // that refusal leads to another attempt with a new random part.
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0 && errno != EEXIST) return ErrnoLine("cannot create", temp, errno);
    }
    if (fd < 0) return ErrnoLine("cannot create", temp, EEXIST);

    // Synced before the rename, so that after a power loss the target's name does not lead to
    // bytes that never reached the disk.
    const bool written = WriteAll(fd, bytes) && ::fsync(fd) == 0;
    // Kept now because the close below may overwrite errno.
    const int writeError = errno;
    const bool closed = ::close(fd) == 0;
    std::string problem;
    if (!written || !closed) {
        problem = ErrnoLine("cannot write", temp, written ? errno : writeError);
    } else if (unchanged && !unchanged()) {
        problem = "the file was replaced while it was being saved";
        // Set only here and never cleared, so the caller must start it at false.
        if (changed) *changed = true;
    } else if (::rename(temp.c_str(), target.c_str()) != 0) {
        problem = std::string("cannot replace the file (") + std::strerror(errno) + ")";
    }
    // Each failure above leaves the target as it was, so only the temporary file needs removing.
    if (!problem.empty()) {
        ::unlink(temp.c_str());
        return problem;
    }
    SyncFolder(folder);
    return {};
}

std::string QuotedPath(const fs::path& path) {
    return QuotedText(path.native(), kQuotedPathLimit);
}

}  // namespace hk
