// Numbered files on plain POSIX descriptors, unbuffered, so that ending the
// process at any point loses nothing that was written.
#include "screen/internal.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace screen {
namespace {

// File numbers 1 to 32767.
constexpr int32_t MaxFileNumber = 32767;

struct OpenedFile {
    int fd;
    FileMode mode;
    bool atEnd = false;  // ReadLine has reached the end of the file
    std::string ahead;   // bytes read past the last line: those from `start` are not given out yet
    size_t start = 0;
};

std::map<int32_t, OpenedFile> files;
size_t lineLimit = DefaultLineLimit;

OpenedFile* FindFile(int32_t number, const SrcLoc& loc) {
    auto it = files.find(number);
    if (it == files.end()) {
        RaiseError(Error::BadFileNameOrNumber, loc);
        return nullptr;
    }
    return &it->second;
}

OpenedFile* FindBinaryFile(int32_t number, const SrcLoc& loc) {
    OpenedFile* file = FindFile(number, loc);
    if (file != nullptr && file->mode != FileMode::Binary) {
        RaiseError(Error::BadFileMode, loc);
        return nullptr;
    }
    return file;
}

// Nothing more can be read from the file: it is at its end, so a caller that
// goes on stops, and what was read ahead is let go.
void EndFileWithError(OpenedFile& file, Error error, const SrcLoc& loc) {
    file.atEnd = true;
    std::string().swap(file.ahead);
    file.start = 0;
    RaiseError(error, loc);
}

}  // namespace

ssize_t ReadSome(int fd, char* buffer, size_t size) {
    for (;;) {
        const ssize_t n = ::read(fd, buffer, size);
        if (n >= 0 || errno != EINTR) return n;
    }
}

int WriteAll(int fd, std::string_view bytes) {
    const char* p = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) return ENOSPC;
        p += n;
        left -= static_cast<size_t>(n);
    }
    return 0;
}

// The RuntimeError for a failed open: a missing or wrong folder is "Path
// not found"; a refused access, a directory or a read-only place "Permission
// denied"; a name the system cannot take "Bad file name"; a device that is
// not there, or full, "Device unavailable"; anything else "File not found".
Error OpenError(int error) {
    switch (error) {
    case ENOENT:
    case ENOTDIR:
    case ELOOP: return Error::PathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY: return Error::PermissionDenied;
    case ENAMETOOLONG:
    case EINVAL:
    case EILSEQ: return Error::BadFileName;
    case ENXIO:
    case ENODEV:
    case EIO:
    case ENOSPC:
    case EDQUOT: return Error::DeviceUnavailable;
    default: return Error::FileNotFound;
    }
}

// The RuntimeError for a failed write: writing refused "Permission
// denied"; a full disk or a failing device "Device unavailable" (there is no
// "Disk full" among the layer's errors); anything else "File not found".
Error WriteError(int error) {
    switch (error) {
    case EBADF:
    case EACCES:
    case EPERM:
    case EROFS: return Error::PermissionDenied;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
    case EIO: return Error::DeviceUnavailable;
    default: return Error::FileNotFound;
    }
}

void SetLineLimit(size_t bytes) { lineLimit = bytes; }

size_t BytesLeft(int fd) {
    struct stat info {};
    const off_t at = ::lseek(fd, 0, SEEK_CUR);
    if (::fstat(fd, &info) != 0 || at < 0 || info.st_size <= at) return 0;
    return static_cast<size_t>(info.st_size - at);
}

void CloseAllFiles() {
    for (auto& [number, file] : files) ::close(file.fd);
    files.clear();
}

}  // namespace screen

int32_t UnusedFileNumber() {
    int32_t number = 1;
    for (const auto& entry : screen::files) {
        if (entry.first != number) break;
        ++number;
    }
    return number;
}

void OpenFile(const std::string& name, FileMode mode, int32_t number, SrcLoc loc) {
    if (number < 1 || number > screen::MaxFileNumber) {
        screen::RaiseError(screen::Error::BadFileNameOrNumber, loc);
        return;
    }
    if (screen::files.count(number) != 0) {
        screen::RaiseError(screen::Error::FileAlreadyOpen, loc);
        return;
    }
    // An embedded NUL would silently name another file.
    if (name.empty() || name.find('\0') != std::string::npos) {
        screen::RaiseError(screen::Error::BadFileName, loc);
        return;
    }
    // Opened without blocking, so that a FIFO without a writer cannot hang the
    // open; only regular files are kept (a FIFO or a device never ends, or
    // blocks the first read).
    int fd;
    if (mode == FileMode::Output) {
        fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NONBLOCK, 0666);
    } else {
        fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666);
        if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS || errno == ETXTBSY)) {
            const int refused = errno;
            fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
            if (fd < 0) errno = refused;
        }
    }
    if (fd < 0) {
        screen::RaiseError(screen::OpenError(errno), loc);
        return;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        screen::RaiseError(screen::Error::DeviceUnavailable, loc);
        return;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    screen::files[number] = screen::OpenedFile{fd, mode, false, {}, 0};
}

void CloseFile(int32_t number) {
    auto it = screen::files.find(number);
    if (it == screen::files.end()) return;
    ::close(it->second.fd);
    screen::files.erase(it);
}

void WriteBytes(int32_t number, const std::string& bytes, SrcLoc loc) {
    screen::OpenedFile* file = screen::FindBinaryFile(number, loc);
    if (file == nullptr) return;
    // Bytes that ReadLine read ahead are still unread: write where reading stands.
    if (file->ahead.size() > file->start) {
        ::lseek(file->fd, -static_cast<off_t>(file->ahead.size() - file->start), SEEK_CUR);
    }
    file->ahead.clear();
    file->start = 0;
    const int error = screen::WriteAll(file->fd, bytes);
    if (error != 0) screen::RaiseError(screen::WriteError(error), loc);
}

// A line runs up to the next LF, which is dropped with one CR before it; the
// bytes after the last LF are a line of their own, a final CR included. The
// end of the file is reached with the last line, so a file that ends in LF has
// no empty line after it, and at most two control bytes after the last LF (a
// blank line, an end-of-file mark) are skipped with it. The limit counts the
// line's own bytes, without its LF or CR LF.
std::string ReadLine(int32_t number, SrcLoc loc) {
    screen::OpenedFile* file = screen::FindBinaryFile(number, loc);
    if (file == nullptr) return "";
    if (file->atEnd) {
        screen::RaiseError(screen::Error::InputPastEndOfFile, loc);
        return "";
    }
    std::string& ahead = file->ahead;
    size_t& start = file->start;
    const size_t limit = screen::lineLimit;
    std::string line;
    std::optional<screen::Error> error;
    try {
        bool ended = false;
        // Appends up to `want` bytes (the given-out ones dropped first); the error if one stops it.
        auto readMore = [&](size_t want) -> std::optional<screen::Error> {
            if (start > 0) {
                ahead.erase(0, start);
                start = 0;
            }
            // A small file is read whole without a block's worth of memory.
            want = std::min(want, std::max(screen::BytesLeft(file->fd) + 1, size_t{4096}));
            // Through a buffer that stays in the cache: the line's memory is written once.
            static const std::unique_ptr<char[]> block(new char[screen::ReadBlock]);
            const ssize_t n = screen::ReadSome(file->fd, block.get(), want);
            if (n < 0) return screen::OpenError(errno);
            ahead.append(block.get(), static_cast<size_t>(n));
            if (n == 0) ended = true;
            return std::nullopt;
        };
        size_t lf;
        size_t searched = start;
        bool reserved = false;
        while ((lf = ahead.find('\n', searched)) == std::string::npos) {
            // A CR at the end is not the line's own when an LF follows it.
            const size_t unread = ahead.size() - start;
            if (unread - (unread > 0 && ahead.back() == '\r' ? 1 : 0) > limit || ended) break;
            size_t want = screen::ReadBlock;
            if (unread >= screen::ReadBlock) {
                // A long line gets room for the rest of the file at once (at most
                // the limit): it is read into place, never copied to grow.
                if (!reserved) {
                    ahead.reserve(start + std::min(unread + screen::BytesLeft(file->fd) + 1, limit + 2));
                    screen::AdviseHugePages(ahead.data(), ahead.capacity());
                }
                reserved = true;
                const size_t room = ahead.capacity() - ahead.size();
                if (room > 0) want = std::min(want, room);
            }
            error = readMore(want);
            searched = unread;  // where the old bytes end, now that they start at 0
            if (error) break;
        }
        if (!error) {
            size_t length = (lf == std::string::npos ? ahead.size() : lf) - start;
            if (lf != std::string::npos && length > 0 && ahead[start + length - 1] == '\r') --length;
            if (length > limit) error = screen::Error::IllegalFunctionCall;
        }
        if (!error && lf == std::string::npos) {
            // No LF follows: the rest of the file is the line.
            if (ahead.size() == start) {
                screen::EndFileWithError(*file, screen::Error::InputPastEndOfFile, loc);
                return "";
            }
            file->atEnd = true;
            if (start > 0) ahead.erase(0, start);
            start = 0;
            line.swap(ahead);
            return line;
        }
        if (!error) {
            const size_t length = lf - start - (lf > start && ahead[lf - 1] == '\r' ? 1 : 0);
            if (start == 0 && ahead.size() - lf - 1 < length) {
                // The line keeps the memory it was read into; only the bytes after it move.
                std::string after(ahead, lf + 1);
                ahead.resize(length);
                line.swap(ahead);
                ahead.swap(after);
            } else {
                line.assign(ahead, start, length);
                start = lf + 1;
            }
            // Whether anything but two control bytes follows the LF decides
            // whether this was the last line.
            while (!error && !ended && ahead.size() - start < 3) error = readMore(screen::ReadBlock);
            if (!error && ahead.size() - start <= 2 &&
                std::all_of(ahead.begin() + static_cast<std::ptrdiff_t>(start), ahead.end(),
                            [](char c) { return static_cast<unsigned char>(c) < 32; })) {
                file->atEnd = true;
                std::string().swap(ahead);
                start = 0;
            }
            if (!error) return line;
            // The line is whole; the error after it ends the file.
            screen::EndFileWithError(*file, *error, loc);
            return line;
        }
    } catch (const std::bad_alloc&) {
        error = screen::Error::OutOfMemory;
    }
    screen::EndFileWithError(*file, *error, loc);
    return "";
}

int32_t AtEndOfFile(int32_t number, SrcLoc loc) {
    const screen::OpenedFile* file = screen::FindBinaryFile(number, loc);
    if (file == nullptr) return 0;
    return file->atEnd ? True : False;
}
