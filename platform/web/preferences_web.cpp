// The preferences store in the browser's local storage, with the desktop file's guarantees: the
// whole store is one stored text, replaced in one step (a storage write is atomic), so a closed
// tab never leaves half of it; a stored text that cannot be read is reported once, its good
// values used, and copied under a name of its own before the next save replaces it, never lost
// (the copy is made in the page, unit for unit, whatever the text holds); storage the browser
// refuses (a private window, blocked site data, a full quota) leaves the values for this visit
// only, with one line. The storage key takes the file's place: "File()" is the key, and
// kept-aside texts are the key with ".bad" (".bad.2", ...) after it.
//
// Tabs of one site share the storage, as games share a desktop file. A save runs under the
// browser's lock of that name (Web Locks) where the page has one, else at once, reading what is
// stored and writing over it in one task; either way it merges as the desktop does. Another
// tab's save reaches this one as a storage event, and its values come in at once.
//
// The lock orders the saves, but a tab's copy of the storage hears of another tab's write a
// moment later than the lock lets it go, so a save may read the store from before the last
// one. The events still come in the browser's order: one that arrives after this tab's write
// and replaced another text than this tab's is a save that this one wrote over without having
// read it, and its changes are made again over what this one wrote.

#include <emscripten.h>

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

enum class Stored { Found = 0, Missing = 1, Refused = 2, NotText = 3 };

// The text under the key as UTF-8, NULs and all; for Refused and NotText, why not.
Stored Read(const std::string& key, std::string& text) {
    int state = 0, length = 0;
    char* value = hk_page_storage_get(key.c_str(), &state, &length);
    const auto found = static_cast<Stored>(state);
    if (!value) {
        text.clear();
    } else if (found == Stored::Found) {
        text.assign(value, static_cast<size_t>(length));
    } else {
        text = value;  // the reason
    }
    std::free(value);
    return found;
}

// "" when the page did it, else its reason (the browser's own words, made safe for a line).
std::string Reason(char* why) {
    if (!why) return {};
    std::string reason = EscapedText(why);
    std::free(why);
    return reason.empty() ? "refused" : reason;
}

std::string Quoted(const fs::path& key) {
    return QuotedText(key.string());
}

using Values = std::map<std::string, float, std::less<>>;

std::optional<float> Find(const Values& values, std::string_view key) {
    const auto it = values.find(key);
    return it == values.end() ? std::nullopt : std::optional<float>(it->second);
}

}  // namespace

// The page's side calls these; they reach into the store through its friend.
struct PreferencesKeeping {
    // Missed changes of other tabs go over what this store wrote, key by key, where nothing has
    // changed the key since.
    static void PutMissedBack(const Preferences& p, const Preferences::Stored& stored,
                              Values& merged) {
        for (const auto& [key, change] : p.missed_) {
            if (p.unsaved_.count(key) || Find(stored.values, key) != change.written) continue;
            if (change.value) {
                merged[key] = *change.value;
            } else {
                merged.erase(key);
            }
        }
    }

    static void Locked(Preferences& p) {
        p.saveQueued_ = false;
        p.SaveNow();
    }
    // `missed`: a save that this store's last write went over without having read it, from
    // `before` to `after` (null: no text).
    static void Changed(Preferences& p, bool missed, const char* before, const char* after) {
        if (missed) {
            Values was, now;
            if (ParsePreferencesText(before ? before : "{}", was).empty() &&
                ParsePreferencesText(after ? after : "{}", now).empty()) {
                for (const Values* side : {&was, &now}) {
                    for (const auto& [key, value] : *side) {
                        const std::optional<float> then = Find(was, key), changed = Find(now, key);
                        // The larger of two stays whatever the order, and this store's own
                        // changes came last.
                        if (then == changed || p.lastOwn_.count(key) || p.larger_.count(key))
                            continue;
                        p.missed_[key] = {Find(p.lastWritten_, key), changed};
                    }
                }
            }
        }
        Preferences::Stored stored = p.ReadStored();
        // A text this tab cannot read is kept aside by its next save; until then its own values
        // stay.
        if (stored.state == Preferences::Stored::State::Unreadable ||
            stored.state == Preferences::Stored::State::Refused)
            return;
        std::map<std::string, float, std::less<>> merged = p.Merged(stored);
        PutMissedBack(p, stored, merged);
        const bool behind = merged != stored.values;
        if (!behind) p.missed_.clear();
        p.Adopt(std::move(merged));
        // The other tab stored less than this one keeps (a save of its that raced this one's,
        // or its own older value): this one saves its own again.
        if (behind) p.Save();
    }
};

// ---- Location ----

fs::path Preferences::DefaultFile() {
    // Prefixed: every page of a site shares its storage.
    return "hexkeep.preferences";
}

Preferences::~Preferences() {
    hk_page_storage_forget(this);
}

// ---- Reading ----

Preferences::Stored Preferences::ReadStored() const {
    Stored stored;
    std::string text;
    switch (Read(file_.string(), text)) {
        case hk::Stored::Missing:
            return stored;
        case hk::Stored::Refused:
            stored.state = Stored::State::Refused;
            stored.problem = EscapedText(text);
            return stored;
        case hk::Stored::NotText:
            stored.state = Stored::State::Unreadable;
            stored.problem = EscapedText(text);
            return stored;
        case hk::Stored::Found:
            break;
    }
    std::string problem;
    if (text.size() > kMaxStoredBytes) {
        problem = "is too large to be preferences (" + std::to_string(text.size()) + " bytes)";
    } else {
        problem = ParsePreferencesText(text, stored.values);
    }
    stored.state = problem.empty() ? Stored::State::Readable : Stored::State::Unreadable;
    stored.problem = std::move(problem);
    return stored;
}

void Preferences::Load() {
    Stored stored = ReadStored();
    values_ = std::move(stored.values);
    hk_page_storage_watch(this, file_.c_str());
    if (stored.state == Stored::State::Refused) {
        LogError("the browser's storage cannot be read (" + stored.problem +
                 "); preferences are kept for this visit only");
        saveFailureReported_ = true;  // that line covers the saves too
        return;
    }
    if (stored.state == Stored::State::Unreadable)
        KeepAsideLater("stored preferences " + Quoted(file_), stored.problem);
}

// ---- Kept-aside copies ----

std::string Preferences::AsideName(uint64_t number) const {
    return file_.string() + AsideSuffix(number);
}

std::vector<uint64_t> Preferences::AsideNumbers() const {
    std::vector<uint64_t> numbers;
    char* listed = hk_page_storage_aside_suffixes(file_.c_str());
    if (!listed) return numbers;
    const std::string suffixes(listed);
    std::free(listed);
    for (size_t at = 0; at < suffixes.size();) {
        const size_t end = std::min(suffixes.find(' ', at), suffixes.size());
        if (const auto n = AsideNumber(std::string_view(suffixes).substr(at, end - at)))
            numbers.push_back(*n);
        at = end + 1;
    }
    return numbers;
}

bool Preferences::KeepUnreadableAside(std::string& problem) {
    // Never over an older kept-aside text: it may be the only copy of something. The page
    // refuses a name that is taken (another tab's copy of the same moment); then the next one.
    for (int attempt = 0; attempt < 10; ++attempt) {
        const AsidePlan plan = PlanAside(AsideNumbers(), kMaxKeptAside);
        if (plan.removeOldest) {
            const std::string oldest = AsideName(*plan.removeOldest);
            if (const std::string why = Reason(hk_page_storage_remove(oldest.c_str()));
                why.empty()) {
                LogError("preferences: removed the oldest kept-aside copy " + Quoted(oldest) +
                         " to keep at most " + std::to_string(kMaxKeptAside));
            }
        }
        const std::string aside = AsideName(plan.next);
        int taken = 0;
        const std::string why = Reason(hk_page_storage_copy(file_.c_str(), aside.c_str(), &taken));
        if (why.empty()) {
            asideName_ = aside;
            return true;
        }
        if (!taken) {
            problem = "cannot keep the unreadable text as " + Quoted(aside) + " (" + why + ")";
            return false;
        }
    }
    problem = "cannot keep the unreadable text aside (every name tried was taken)";
    return false;
}

// ---- Writing ----

void Preferences::Save() {
    if (saveQueued_) return;  // the save waiting for the lock takes this change too
    if (hk_page_storage_lock(this, file_.c_str())) {
        saveQueued_ = true;
        return;
    }
    SaveNow();
}

void Preferences::SaveNow() {
    std::string problem;
    Stored stored = ReadStored();
    if (stored.state == Stored::State::Unreadable) {
        const bool reported = keepFileAside_;
        if (KeepUnreadableAside(problem)) {
            keepFileAside_ = false;
            // Spoilt since it was loaded (by another tab, or by hand): said once, here.
            if (!reported) {
                LogError("stored preferences " + Quoted(file_) + " " + stored.problem +
                         "; they are kept as " + Quoted(asideName_) + " and saved over");
            }
        }
    }
    std::map<std::string, float, std::less<>> merged = Merged(stored);
    PreferencesKeeping::PutMissedBack(*this, stored, merged);
    if (whileSaving) whileSaving();
    const bool writes =
        problem.empty() && !(stored.state == Stored::State::Readable && merged == stored.values);
    if (writes) problem = Reason(hk_page_storage_set(file_.c_str(), Serialise(merged).c_str()));
    if (!problem.empty()) {
        if (!saveFailureReported_) {
            LogError("cannot save preferences in the browser's storage: " + problem +
                     "; the values are kept for this visit only");
            saveFailureReported_ = true;
        }
        return;
    }
    if (writes) {
        lastWritten_ = merged;
        lastOwn_ = unsaved_;
    }
    missed_.clear();
    Adopt(std::move(merged));
    unsaved_.clear();
    saveFailureReported_ = false;
}

}  // namespace hk

// ---- What the page calls ----

/// The store's save, under the browser's lock (or without it, as the page closes).
extern "C" EMSCRIPTEN_KEEPALIVE void hk_preferences_locked(hk::Preferences* store) {
    hk::PreferencesKeeping::Locked(*store);
}

/// Another tab saved to the store's key; `missed` when this page's last write went over that save
/// without having read it, from the text `before` to `after` (null: none).
extern "C" EMSCRIPTEN_KEEPALIVE void hk_preferences_changed(hk::Preferences* store,
                                                            const char* before, const char* after,
                                                            int missed) {
    hk::PreferencesKeeping::Changed(*store, missed != 0, before, after);
}

/// Sets a value as the game would (tests: Module.setPreference and Module.storeLarger).
extern "C" EMSCRIPTEN_KEEPALIVE void hk_preferences_set(hk::Preferences* store, const char* key,
                                                        float value, int larger) {
    if (larger) {
        store->StoreLarger(key, value);
    } else {
        store->SetFloat(key, value);
    }
}
