#pragma once
// Files named from outside the game (a flag's value, a data folder): read or written without ever
// hanging on one. Each is opened with O_NONBLOCK, so a FIFO with no other end fails or returns at
// once instead of blocking the open, and then checked with fstat on the open descriptor, so what
// is read or written is a regular file and not whatever the name pointed to a moment before.

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace hk {

/// How reading a whole regular file went.
struct FileRead {
    enum class Outcome { Read, Missing, NotRegular, TooLarge, Failed };
    Outcome outcome = Outcome::Failed;
    uint64_t size = 0;  // TooLarge: the size found
    std::string why;    // NotRegular: the kind of file; Failed: the system's reason
    int error = 0;      // Missing, Failed: the system's error number
};

/// Reads all of a regular file of at most `maxBytes` into `text`. The file may grow while it is
/// read; one byte past the cap is enough to tell, so memory stays bounded either way.
FileRead ReadRegularFile(const std::filesystem::path& file, uint64_t maxBytes, std::string& text);

/// What a file of this mode is, for "is a FIFO, not a regular file".
std::string_view FileKindName(mode_t mode);

/// A run's output file (a recording, a snapshot, a picture, a sound): opened before the run's
/// first frame, so that a name the run cannot write to is refused before anything is played, and
/// written when the output is ready. Only a regular file is written (made when missing; an
/// existing one keeps its bytes until the first write), or standard output for "-" where the
/// caller allows it. A file this opened and never wrote to is removed again when it closes, so a
/// run refused before its first frame leaves nothing behind.
class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile();
    OutputFile(OutputFile&& other) noexcept;
    OutputFile& operator=(OutputFile&& other) noexcept;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    /// Opens `path` for `flag` (named in the refusal, e.g. "--dump"); false with `*error` set to
    /// one line, and the file untouched, when it cannot be written.
    bool Open(const std::string& path, std::string_view flag, bool allowStandardOutput,
              std::string* error);
    bool isOpen() const { return fd_ >= 0; }
    bool isStandardOutput() const { return standardOutput_; }
    const std::string& path() const { return path_; }

    /// The file becomes exactly these bytes (standard output: they are written to it).
    bool Replace(std::string_view bytes);
    /// Empties the file, for an output written piece by piece from here on.
    bool Truncate();
    /// Adds bytes at the end of what was written so far.
    bool Append(const void* bytes, size_t size);
    /// Writes bytes at a byte offset (a header filled in at the end); not on standard output.
    bool WriteAt(uint64_t offset, const void* bytes, size_t size);
    /// Closes the file; false when the last of it could not be written.
    bool Close();
    /// The system's reason for the last failed write, for a message.
    std::string why() const;

private:
    void Reset();
    int fd_ = -1;
    bool standardOutput_ = false;
    bool made_ = false;     // this run made the file
    bool written_ = false;  // anything has been written (or emptied) since
    int error_ = 0;
    std::string path_;
};

}  // namespace hk
