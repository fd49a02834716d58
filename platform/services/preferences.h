#pragma once
// The device's preferences store: named floats kept in one small JSON file in the user's data
// folder (in a browser, one text in its local storage: platform/web/preferences_web.cpp).
// Reading never fails (a bad file reads as empty and is reported once on stderr), and every write
// replaces the file atomically, so a crash mid-save can never leave half a file.

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace hk {

/// Takes every finite float of a preferences file's text into `values`; returns what was wrong
/// with the text, or "" when all of it was good. The store's reader, apart for tests and fuzzing.
std::string ParsePreferencesText(const std::string& text,
                                 std::map<std::string, float, std::less<>>& values);

class Preferences {
public:
    /// Name of the store's file inside the data folder.
    static constexpr const char* kFileName = "preferences.json";

    /// The file in the user's data folder: $HEXKEEP_DATA_DIR, else $XDG_DATA_HOME/hexkeep,
    /// else ~/.local/share/hexkeep.
    static std::filesystem::path DefaultFile();

    /// The store of the user's data folder, loaded.
    static Preferences Open() { return Preferences(DefaultFile()); }

    /// Loads the store kept in this file; a missing file is an empty store.
    explicit Preferences(std::filesystem::path file);

    Preferences(Preferences&&) = default;
    Preferences& operator=(Preferences&&) = default;
    // Two live copies of one store would overwrite each other's saves.
    Preferences(const Preferences&) = delete;
    Preferences& operator=(const Preferences&) = delete;

    /// True when a value is stored under the key.
    bool HasKey(std::string_view key) const;

    /// The value stored under the key, or fallback when there is none.
    float GetFloat(std::string_view key, float fallback = 0.0f) const;

    /// Stores the value and saves at once; a failed save keeps the value for this session.
    /// NaN and infinities cannot be saved, so they are refused and the old value stays.
    void SetFloat(std::string_view key, float value);

    /// Every stored key and value, in key order (snapshots list them).
    const std::map<std::string, float, std::less<>>& values() const { return values_; }

    /// The file this store loads from and saves to.
    const std::filesystem::path& File() const { return file_; }

private:
    void Load();
    void Save();
    bool MoveUnreadableFileAside(std::string& problem);
    std::filesystem::path FreeAsideName() const;
    /// After a load that found `problem` with `what` (the good values taken): says so in one line
    /// and marks the text to be kept aside, under a free name, before the next save.
    void KeepAsideLater(const std::string& what, const std::string& problem);
    std::string Serialise() const;

    std::filesystem::path file_;
    std::map<std::string, float, std::less<>> values_;
    // The file on disk holds something that was not loaded: move it aside before replacing it.
    bool keepFileAside_ = false;
    std::filesystem::path asideFile_;
    bool saveFailureReported_ = false;
    bool nonFiniteReported_ = false;
};

}  // namespace hk
