// The preferences store in the browser's local storage, with the desktop file's guarantees: the
// whole store is one stored text, replaced in one step (a storage write is atomic), so a closed
// tab never leaves half of it; a stored text that cannot be read is reported once, its good
// values used, and kept under a name of its own before the next save replaces it, never lost;
// storage the browser refuses (a private window, blocked site data, a full quota) leaves the
// values for this visit only, with one line. The storage key takes the file's place: "File()"
// is the key, and kept-aside texts are the key with ".bad" (".bad.2", ...) after it.

#include <cstdlib>
#include <string>

#include "platform/core/log.h"
#include "platform/core/text_format.h"
#include "platform/services/preferences.h"
#include "platform/web/web.h"

namespace hk {

namespace fs = std::filesystem;

namespace {

// A store of a few floats is tiny; anything bigger is not ours and not worth reading.
constexpr size_t kMaxStoredBytes = 1 << 20;

enum class Stored { Found = 0, Missing = 1, Refused = 2 };

// The text under the key; for Refused, why the browser would not say.
Stored Read(const std::string& key, std::string& text) {
    int state = 0;
    char* value = hk_page_storage_get(key.c_str(), &state);
    text = value ? value : "";
    std::free(value);
    return static_cast<Stored>(state);
}

// Stores the text under the key; "" when done, else why not.
std::string Write(const std::string& key, const std::string& text) {
    char* problem = hk_page_storage_set(key.c_str(), text.c_str());
    if (!problem) return {};
    std::string why(problem);
    std::free(problem);
    return why;
}

std::string Quoted(const fs::path& key) {
    return QuotedText(key.string());
}

}  // namespace

// ---- Location ----

fs::path Preferences::DefaultFile() {
    // Prefixed: every page of a site shares its storage.
    return "hexkeep.preferences";
}

// ---- Reading ----

void Preferences::Load() {
    values_.clear();
    std::string text;
    const Stored stored = Read(file_.string(), text);
    if (stored == Stored::Missing) return;
    if (stored == Stored::Refused) {
        LogError("the browser's storage cannot be read (" + text +
                 "); preferences are kept for this visit only");
        saveFailureReported_ = true;  // that line covers the saves too
        return;
    }
    std::string problem;
    if (text.size() > kMaxStoredBytes) {
        problem = "is too large to be preferences (" + std::to_string(text.size()) + " bytes)";
    } else {
        problem = ParsePreferencesText(text, values_);
    }
    if (problem.empty()) return;

    KeepAsideLater("stored preferences " + Quoted(file_), problem);
}

// ---- Writing ----

fs::path Preferences::FreeAsideName() const {
    // Never overwrite an older kept-aside text: it may be the only copy of something.
    const std::string base = file_.string() + ".bad";
    std::string candidate = base;
    std::string ignored;
    for (int n = 2; Read(candidate, ignored) == Stored::Found && n < 1000; ++n)
        candidate = base + "." + std::to_string(n);
    return candidate;
}

bool Preferences::MoveUnreadableFileAside(std::string& problem) {
    std::string text;
    const Stored stored = Read(file_.string(), text);
    if (stored == Stored::Missing) return true;
    if (stored == Stored::Refused) {
        problem = "it cannot be read to keep it aside (" + text + ")";
        return false;
    }
    std::string other;
    if (Read(asideFile_.string(), other) == Stored::Found) asideFile_ = FreeAsideName();
    // A copy: the original stays where it is until the save replaces it.
    if (std::string why = Write(asideFile_.string(), text); !why.empty()) {
        problem = "cannot keep the unreadable text as " + Quoted(asideFile_) + " (" + why + ")";
        return false;
    }
    return true;
}

void Preferences::Save() {
    std::string problem;
    if (keepFileAside_ && MoveUnreadableFileAside(problem)) keepFileAside_ = false;
    if (problem.empty()) problem = Write(file_.string(), Serialise());
    if (!problem.empty()) {
        if (!saveFailureReported_) {
            LogError("cannot save preferences in the browser's storage: " + problem +
                     "; the values are kept for this visit only");
            saveFailureReported_ = true;
        }
        return;
    }
    saveFailureReported_ = false;
}

}  // namespace hk
