// The preferences store kept in a file of the user's data folder (the desktop's): read without
// trusting it, a bad file kept aside rather than overwritten, every save an atomic replace.

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "platform/core/log.h"
#include "platform/core/text_format.h"
#include "platform/services/preferences.h"
#include "platform/services/user_files.h"

namespace hk {

namespace fs = std::filesystem;

namespace {
// A store of a few floats is tiny; anything bigger is not ours and not worth reading.
constexpr std::uintmax_t kMaxFileBytes = 1 << 20;
}  // namespace

// ---- Location ----

fs::path Preferences::DefaultFile() {
    if (const char* dir = std::getenv("HEXKEEP_DATA_DIR"); dir && *dir)
        return fs::path(dir) / kFileName;
    return XdgFolder("XDG_DATA_HOME", fs::path(".local") / "share") / "hexkeep" / kFileName;
}

// ---- Reading ----

void Preferences::Load() {
    values_.clear();
    std::error_code ec;
    // No file yet (or no data folder yet, or a folder in the path is a file, which the first
    // save reports): the store starts empty without a word.
    if (fs::status(file_, ec).type() == fs::file_type::not_found ||
        ec == std::errc::not_a_directory)
        return;

    std::string text;
    std::string problem = ReadSmallFile(file_, kMaxFileBytes, "preferences", text);
    if (problem.empty()) problem = ParsePreferencesText(text, values_);
    if (problem.empty()) return;

    KeepAsideLater("preferences file " + QuotedPath(file_), problem);
}

// ---- Writing ----

fs::path Preferences::FreeAsideName() const {
    // Never overwrite an older kept-aside file: it may be the only copy of something. It goes
    // beside the file itself, which is the link's target when the store's path is a link.
    const std::string base = FollowLinks(file_).string() + ".bad";
    fs::path candidate = base;
    std::error_code ec;
    for (int n = 2;
         fs::symlink_status(candidate, ec).type() != fs::file_type::not_found && n < 1000; ++n)
        candidate = base + "." + std::to_string(n);
    return candidate;
}

bool Preferences::MoveUnreadableFileAside(std::string& problem) {
    const fs::path target = FollowLinks(file_);
    std::error_code ec;
    if (fs::symlink_status(target, ec).type() == fs::file_type::not_found) return true;
    if (fs::symlink_status(asideFile_, ec).type() != fs::file_type::not_found)
        asideFile_ = FreeAsideName();
    // A hard link keeps the file in place until the rename replaces it, so there is no moment
    // without a file; where links are not possible (other filesystems, folders), move it.
    if (::link(target.c_str(), asideFile_.c_str()) == 0) return true;
    if (::rename(target.c_str(), asideFile_.c_str()) == 0) return true;
    problem = "cannot keep the unreadable file as " + QuotedPath(asideFile_) + " (" +
              std::strerror(errno) + ")";
    return false;
}

void Preferences::Save() {
    std::string problem;
    if (keepFileAside_ && MoveUnreadableFileAside(problem)) keepFileAside_ = false;
    if (problem.empty()) problem = ReplaceFileAtomically(file_, Serialise());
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
