#pragma once
// The device's preferences store: named floats kept in one small JSON file in the user's data
// folder (in a browser, one text in its local storage: platform/web/preferences_web.cpp).
// Reading never fails (a bad file reads as empty and is reported once on stderr), and every write
// replaces the file atomically, so a crash mid-save can never leave half a file.
//
// Several games may share one store (two windows, two browser tabs). A save therefore reads what
// is stored at that moment, under the store's lock, and writes only what this game changed over
// it: keys this game did not set keep what the other game saved, key by key, and a key kept with
// StoreLarger keeps the larger of the two games' values, whichever saves last.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace hk {

/// Takes every finite float of a preferences file's text into `values`; returns what was wrong
/// with the text, or "" when all of it was good. The store's reader, apart for tests and fuzzing.
std::string ParsePreferencesText(const std::string& text,
                                 std::map<std::string, float, std::less<>>& values);

/// Where the next copy of an unreadable store goes among the copies kept so far, numbered as
/// their names are (".bad" is 1, ".bad.N" is N): after the highest, so that it never replaces an
/// older one, and with the lowest (the oldest) to be removed first when `limit` are kept already.
struct AsidePlan {
    uint64_t next = 1;
    std::optional<uint64_t> removeOldest;
};
AsidePlan PlanAside(const std::vector<uint64_t>& taken, size_t limit);
/// ".bad" for 1, ".bad.N" for N.
std::string AsideSuffix(uint64_t number);
/// The number of a kept-aside copy's suffix (".bad", ".bad.7"), or none for any other text.
std::optional<uint64_t> AsideNumber(std::string_view suffix);

class Preferences {
public:
    /// Name of the store's file inside the data folder.
    static constexpr const char* kFileName = "preferences.json";
    /// Copies of unreadable stores kept beside the store at most; past that the oldest goes.
    static constexpr size_t kMaxKeptAside = 999;
    /// How long a save waits for another game's save to the same store before it goes ahead
    /// without the lock (and says so): a save takes milliseconds, so only a game that hangs
    /// mid-save holds it longer.
    static inline std::chrono::milliseconds lockWait{2000};

    /// The file in the user's data folder: $HEXKEEP_DATA_DIR, else $XDG_DATA_HOME/hexkeep,
    /// else ~/.local/share/hexkeep.
    static std::filesystem::path DefaultFile();

    /// The store of the user's data folder, loaded.
    static Preferences Open() { return Preferences(DefaultFile()); }

    /// Loads the store kept in this file; a missing file is an empty store.
    explicit Preferences(std::filesystem::path file);
    ~Preferences();

    // The store is known by its address to what tells it of other games' saves (a browser's
    // storage events), so it stays where it was made.
    Preferences(const Preferences&) = delete;
    Preferences& operator=(const Preferences&) = delete;

    /// True when a value is stored under the key.
    bool HasKey(std::string_view key) const;

    /// The value stored under the key, or fallback when there is none.
    float GetFloat(std::string_view key, float fallback = 0.0f) const;

    /// Stores the value and saves at once; a failed save keeps the value for this session.
    /// NaN and infinities cannot be saved, so they are refused and the old value stays.
    void SetFloat(std::string_view key, float value);

    /// Stores the larger of `value` and the value under the key, and saves: a missing key takes
    /// the value, an equal or smaller one changes nothing. The save compares again with what is
    /// stored by then, so of two games finishing at once the larger value stays whichever saves
    /// last; and this store's value never goes down from here on, whatever other games save.
    /// NaN and infinities are refused as by SetFloat.
    void StoreLarger(std::string_view key, float value);

    /// Every stored key and value, in key order (snapshots list them).
    const std::map<std::string, float, std::less<>>& values() const { return values_; }

    /// The file this store loads from and saves to.
    const std::filesystem::path& File() const { return file_; }

    /// How many times values saved by another game have come into this store (found by a save,
    /// or told by the browser): what shows a stored value reads it again when this moves.
    uint64_t changesFromElsewhere() const { return changesFromElsewhere_; }

    /// Called in every save while it holds the store: after it has read what is stored, before
    /// it writes (tests hold a save there).
    std::function<void()> whileSaving;

private:
    // What is stored now, read afresh.
    struct Stored {
        enum class State { Missing, Readable, Unreadable, Refused };
        State state = State::Missing;
        std::map<std::string, float, std::less<>> values;  // the good ones
        std::string problem;  // Unreadable: what is wrong with it; Refused: why it cannot be read
        std::string text;     // as it was read: a save writes only while it is still there
    };
    friend struct PreferencesKeeping;  // the platform's side, in its own file

    Stored ReadStored() const;
    void Load();
    void Save();
    /// Saves now: reads what is stored, keeps an unreadable text aside, merges, writes.
    void SaveNow();
    /// Keeps the unreadable stored text aside under the next free name; false with `problem`.
    bool KeepUnreadableAside(std::string& problem);
    /// What this store's values become over what is stored now: what it is told of the others,
    /// with its own changes on top.
    std::map<std::string, float, std::less<>> Merged(const Stored& stored) const;
    /// Takes the merged values as this store's own, counting what came from elsewhere (its own
    /// changes stay unsaved until a save has written them).
    void Adopt(std::map<std::string, float, std::less<>> merged);
    /// After a load that found `problem` with `what` (the good values taken): says so in one line
    /// and marks the text to be kept aside, under a free name, before the next save.
    void KeepAsideLater(const std::string& what, const std::string& problem);
    /// The kept-aside copies' numbers now.
    std::vector<uint64_t> AsideNumbers() const;
    std::string AsideName(uint64_t number) const;
    bool RefuseNonFinite(std::string_view key, float value);
    std::string Serialise(const std::map<std::string, float, std::less<>>& values) const;

    std::filesystem::path file_;
    std::map<std::string, float, std::less<>> values_;
    // Keys set with SetFloat and not saved yet: they go over what another game stored.
    std::set<std::string, std::less<>> unsaved_;
    // Keys kept with StoreLarger: every merge keeps the larger of this store's and the stored.
    std::set<std::string, std::less<>> larger_;
    // The text loaded was unreadable and has been reported: it goes aside without another word.
    bool keepFileAside_ = false;
    std::string asideName_;  // where the load said it would go
    bool saveFailureReported_ = false;
    bool nonFiniteReported_ = false;
    bool lockReported_ = false;
    bool saveQueued_ = false;  // a save waits for the browser's lock
    // The browser's: this store's last write (its values, and the keys it set itself), and the
    // changes of other tabs' saves it missed (each with the value this store wrote over it).
    struct MissedChange {
        std::optional<float> written, value;
    };
    std::map<std::string, float, std::less<>> lastWritten_;
    std::set<std::string, std::less<>> lastOwn_;
    std::map<std::string, MissedChange, std::less<>> missed_;
    uint64_t changesFromElsewhere_ = 0;
};

}  // namespace hk
