/*
 * Reads whole regular files into memory under a byte cap, and writes output files through an
 * object that owns one descriptor. Both sides open first and then judge the open descriptor with
 * fstat, so the checked file is the one used. An output goes through Open, then Truncate, Replace,
 * Append or WriteAt, then Close, which the destructor also calls. The write calls share the
 * descriptor, a flag saying that writing was attempted, and the last error, and Close uses these
 * to decide whether to remove the file and what to return.
 */
#include "platform/core/outside_files.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/core/text_format.h"

namespace hk {

namespace fs = std::filesystem;

namespace {

// Closes a descriptor when the scope ends, whichever way it ends.
struct FdCloser {
    int fd;
    ~FdCloser() {
        if (fd >= 0) ::close(fd);
    }
};

}  // namespace

// The phrases are literals, so the returned view stays valid, and they are worded to follow "is "
// in a message.
std::string_view FileKindName(mode_t mode) {
    if (S_ISREG(mode)) return "a regular file";
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a file";
}

// ---- Reading ----

FileRead ReadRegularFile(const fs::path& file, uint64_t maxBytes, std::string& text) {
    FileRead result;
    text.clear();
    // O_NOCTTY keeps a terminal opened by name from becoming the process's controlling terminal;
    // O_CLOEXEC keeps the descriptor out of programs started later.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        result.error = errno;
        result.outcome = errno == ENOENT ? FileRead::Outcome::Missing : FileRead::Outcome::Failed;
        result.why = std::strerror(errno);
        return result;
    }
    const FdCloser closer{fd};
    struct stat info {};
    // On failure the outcome stays Failed, its default, so only the reason is filled in here and
    // after a failed read.
    if (::fstat(fd, &info) != 0) {
        result.error = errno;
        result.why = std::strerror(errno);
        return result;
    }
    if (!S_ISREG(info.st_mode)) {
        result.outcome = FileRead::Outcome::NotRegular;
        result.why = FileKindName(info.st_mode);
        return result;
    }
    auto tooLarge = [&](uint64_t size) {
        text.clear();
        result.outcome = FileRead::Outcome::TooLarge;
        result.size = size;
        return result;
    };
    // This size is only a first guess that sets the buffer; the loop below reads until end of
    // file.
    const auto size = static_cast<uint64_t>(info.st_size);
    if (size > maxBytes) return tooLarge(size);
    text.resize(static_cast<size_t>(size));
    size_t done = 0;
    while (true) {
        // The buffer must have room before each read, or a zero return could not be told from end
        // of file. With a cap of 100 and a 100-byte file, the full buffer grows to 101 and the
        // next read returns 0, so the file is accepted. If a byte was added meanwhile, done
        // reaches 101 and the file is TooLarge.
        if (done == text.size()) {
            if (text.size() > maxBytes) return tooLarge(text.size());
            text.resize(static_cast<size_t>(std::min<uint64_t>(maxBytes + 1, text.size() + 65536)));
        }
        const ssize_t n = ::read(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            text.clear();
            result.error = errno;
            result.why = std::strerror(errno);
            return result;
        }
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    // Cuts off the spare room added to detect the end; an empty file ends up as Read with size 0.
    text.resize(done);
    result.outcome = FileRead::Outcome::Read;
    result.size = done;
    return result;
}

// ---- Writing ----

OutputFile::~OutputFile() {
    Close();
}

// The members' defaults leave this object closed, so the Close inside the assignment has nothing
// to do.
OutputFile::OutputFile(OutputFile&& other) noexcept {
    *this = std::move(other);
}

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
    if (this != &other) {
        Close();
        // The source is left with -1, so its destructor cannot close the descriptor that now
        // belongs here.
        fd_ = std::exchange(other.fd_, -1);
        standardOutput_ = std::exchange(other.standardOutput_, false);
        made_ = std::exchange(other.made_, false);
        written_ = std::exchange(other.written_, false);
        error_ = std::exchange(other.error_, 0);
        path_ = std::move(other.path_);
    }
    return *this;
}

// Forgets the descriptor without closing it, so Close must deal with it first; path_ is kept.
void OutputFile::Reset() {
    fd_ = -1;
    standardOutput_ = false;
    made_ = false;
    written_ = false;
    error_ = 0;
}

bool OutputFile::Open(const std::string& path, std::string_view flag, bool allowStandardOutput,
                      std::string* error) {
    Close();
    path_ = path;
    // Where standard output is not allowed, "-" goes on as an ordinary file name.
    if (path == "-" && allowStandardOutput) {
        fd_ = STDOUT_FILENO;
        standardOutput_ = true;
        return true;
    }
    const std::string name = EscapedText(path, kQuotedPathLimit);
    auto refuse = [&](const std::string& problem) {
        if (error) *error = std::string(flag) + " " + name + ": " + problem;
        return false;
    };
    if (path.empty()) return refuse("an empty name is no file");
    // Not blocking: a FIFO with no reader fails here (ENXIO) instead of waiting for one.
    constexpr int kFlags = O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    // O_EXCL makes success proof that this call created the file, which Close relies on before
    // removing it. Without O_TRUNC, an existing file keeps its bytes.
    int fd = ::open(path.c_str(), kFlags | O_CREAT | O_EXCL, 0644);
    bool made = fd >= 0;
    if (fd < 0 && errno == EEXIST) {
        fd = ::open(path.c_str(), kFlags);
        // A link to a file not made yet: made through the link, which then stays.
        if (fd < 0 && errno == ENOENT) fd = ::open(path.c_str(), kFlags | O_CREAT, 0644);
    }
    if (fd < 0) {
        // Saved because the stat below may overwrite errno.
        const int why = errno;
        struct stat info {};
        if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
            return refuse("is " + std::string(FileKindName(info.st_mode)) + ", not a regular file");
        }
        return refuse(std::string("cannot be written (") + std::strerror(why) + ")");
    }
    struct stat info {};
    // A device can open without error and is turned away here. The zeroed info lets a failed
    // fstat, mode 0, be told from a wrong kind of file.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        const int why = errno;
        ::close(fd);
        if (!S_ISREG(info.st_mode) && info.st_mode != 0) {
            return refuse("is " + std::string(FileKindName(info.st_mode)) + ", not a regular file");
        }
        return refuse(std::string("cannot be written (") + std::strerror(why) + ")");
    }
    // A regular file never blocks; the output's writes wait for the disk as usual.
    if (const int flags = ::fcntl(fd, F_GETFL); flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    // Set only after every check, so a refused Open leaves the object closed.
    fd_ = fd;
    made_ = made;
    return true;
}

namespace {

// Writes all bytes, retrying short writes, interruptions and a full pipe.
bool WriteAllTo(int fd, const char* bytes, size_t size, int* error) {
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, bytes + done, size - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                // Sleeps until the descriptor can take more, with no time limit, instead of
                // spinning on write.
                pollfd wait{fd, POLLOUT, 0};
                ::poll(&wait, 1, -1);
                continue;
            }
            *error = errno;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

bool OutputFile::Truncate() {
    if (fd_ < 0) return false;
    // Set before the attempt, so even an empty Replace or a failed truncation makes Close keep the
    // file.
    written_ = true;
    if (standardOutput_) return true;
    // Emptying a file does not move its offset; without the seek, the next Append would leave a
    // gap of zeros before its bytes.
    if (::ftruncate(fd_, 0) != 0 || ::lseek(fd_, 0, SEEK_SET) != 0) {
        error_ = errno;
        return false;
    }
    return true;
}

bool OutputFile::Replace(std::string_view bytes) {
    return Truncate() && Append(bytes.data(), bytes.size());
}

// Writes at the current offset, which is 0 after Open, so an existing file needs Truncate first or
// its old bytes are overwritten in place.
bool OutputFile::Append(const void* bytes, size_t size) {
    if (fd_ < 0) return false;
    written_ = true;
    return WriteAllTo(fd_, static_cast<const char*>(bytes), size, &error_);
}

bool OutputFile::WriteAt(uint64_t offset, const void* bytes, size_t size) {
    if (fd_ < 0 || standardOutput_) return false;
    written_ = true;
    const char* at = static_cast<const char*>(bytes);
    size_t done = 0;
    while (done < size) {
        // pwrite leaves the file offset alone, so a later Append carries on where the previous one
        // stopped.
        const ssize_t n = ::pwrite(fd_, at + done, size - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error_ = errno;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

bool OutputFile::Close() {
    if (fd_ < 0) return error_ == 0;
    // Standard output belongs to the whole process, so it is let go but not closed.
    if (standardOutput_) {
        Reset();
        return true;
    }
    // Nothing was ever written to the file this made: the run ended before its output, and
    // leaves no empty file behind. Only the file it made goes, not one put there since.
    if (made_ && !written_) {
        struct stat open {
        }, named{};
        // Compared while the descriptor is still open, so the inode number cannot have been
        // reused. lstat does not follow a link, so one put at this name does not match.
        if (::fstat(fd_, &open) == 0 && ::lstat(path_.c_str(), &named) == 0 &&
            open.st_dev == named.st_dev && open.st_ino == named.st_ino) {
            ::unlink(path_.c_str());
        }
    }
    const bool closed = ::close(fd_) == 0;
    // A failed close replaces an earlier write error as the reason; either one makes the result
    // false.
    const int why = closed ? error_ : errno;
    const bool ok = closed && error_ == 0;
    Reset();
    // Put back after Reset cleared it, so why() and a repeated Close still report the failure.
    error_ = ok ? 0 : why;
    return ok;
}

std::string OutputFile::why() const {
    // With no error recorded, it falls back to the text for EIO, a general input/output error.
    return std::strerror(error_ != 0 ? error_ : EIO);
}

}  // namespace hk
