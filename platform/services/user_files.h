#pragma once
// The user's own folders and the small files the game keeps or reads there: where they are, how
// one is read without trusting it, and how a path or a value is quoted in a one-line message.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "platform/core/outside_files.h"
#include "platform/core/text_format.h"  // QuotedText for outside text in messages

namespace hk {

/// The user's home folder: $HOME, else the password database's entry, else empty (which leaves
/// the working folder as the only place).
std::filesystem::path HomeFolder();

/// An XDG base folder: $`variable` when it is an absolute path (the XDG rules say a relative one
/// is to be ignored), else the home folder joined with `underHome` (".config", ".local/share").
std::filesystem::path XdgFolder(const char* variable, const std::filesystem::path& underHome);

/// Reads a whole regular file of at most `maxBytes` into `text` (never hanging on a FIFO);
/// returns "" when it did, else what went wrong, to follow the file's name in a message ("is not
/// a regular file", "is too large to be <what> (N bytes)", "cannot be read (reason)"). How it went
/// (a missing file, the file read) is in `*read` when given.
std::string ReadSmallFile(const std::filesystem::path& file, std::uintmax_t maxBytes,
                          std::string_view what, std::string& text, FileRead* read = nullptr);

/// Parses a JSON object into `doc`; returns "" when it did, else what was wrong with the text
/// ("is empty", "is not valid JSON (...)", "holds a JSON array, not an object").
std::string ParseJsonObject(const std::string& text, nlohmann::json& doc);

/// The file a path stands for: a symbolic link (or a chain of them) followed to its end, which
/// may not exist yet; any other path as it is. Saving through a link must replace what it points
/// to, or the first save would turn the link into a file and leave the target behind.
std::filesystem::path FollowLinks(const std::filesystem::path& file);

/// Replaces `file` (after FollowLinks) with `bytes` atomically: written to a temporary file of a
/// name no other process or store uses, synced, then renamed over it, so readers only ever see
/// the old bytes or the new ones, and two games saving at once never write into each other's
/// temporary file. Temporary files of processes that died mid-save are removed. Returns "" when
/// done, else what went wrong, to follow the file's name in a message. With `unchanged`, it is
/// asked just before the rename whether the file is still the one the bytes were made from; when
/// it is not, nothing is replaced and `*changed` is set (the caller reads again and retries).
std::string ReplaceFileAtomically(const std::filesystem::path& file, const std::string& bytes,
                                  const std::function<bool()>& unchanged = nullptr,
                                  bool* changed = nullptr);

/// A path in double quotes, as a message shows it: escaped, and cut only when very long.
std::string QuotedPath(const std::filesystem::path& path);

}  // namespace hk
