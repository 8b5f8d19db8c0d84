// Numbered files on plain POSIX descriptors, unbuffered, so that ending the
// process at any point loses nothing that was written.
#include "screen/internal.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <map>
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
    std::string ahead;   // bytes read past the last line, not yet given out
};

std::map<int32_t, OpenedFile> files;

// RuntimeError number for a failed open: a missing or wrong folder is "Path
// not found"; a refused access, a directory or a read-only place "Permission
// denied"; a name the system cannot take "Bad file name"; a device that is
// not there, or full, "Device unavailable"; anything else "File not found".
int32_t OpenErrorNumber(int error) {
    switch (error) {
    case ENOENT:
    case ENOTDIR:
    case ELOOP: return 76;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY: return 70;
    case ENAMETOOLONG:
    case EINVAL:
    case EILSEQ: return 64;
    case ENXIO:
    case ENODEV:
    case EIO:
    case ENOSPC:
    case EDQUOT: return 68;
    default: return 53;
    }
}

// RuntimeError number for a failed write: writing refused "Permission
// denied"; a full disk or a failing device "Device unavailable" (there is no
// "Disk full" among the layer's errors); anything else "File not found".
int32_t WriteErrorNumber(int error) {
    switch (error) {
    case EBADF:
    case EACCES:
    case EPERM:
    case EROFS: return 70;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
    case EIO: return 68;
    default: return 53;
    }
}

// Reads what it can up to `size` bytes; -1 on an error (errno set).
ssize_t ReadSome(int fd, char* buffer, size_t size) {
    for (;;) {
        const ssize_t n = ::read(fd, buffer, size);
        if (n >= 0 || errno != EINTR) return n;
    }
}

OpenedFile* FindFile(int32_t number, const SrcLoc& loc) {
    auto it = files.find(number);
    if (it == files.end()) {
        RaiseError(52, loc);
        return nullptr;
    }
    return &it->second;
}

OpenedFile* FindBinaryFile(int32_t number, const SrcLoc& loc) {
    OpenedFile* file = FindFile(number, loc);
    if (file != nullptr && file->mode != FileMode::Binary) {
        RaiseError(54, loc);
        return nullptr;
    }
    return file;
}

}  // namespace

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
        screen::RaiseError(52, loc);
        return;
    }
    if (screen::files.count(number) != 0) {
        screen::RaiseError(55, loc);
        return;
    }
    // An embedded NUL would silently name another file.
    if (name.empty() || name.find('\0') != std::string::npos) {
        screen::RaiseError(64, loc);
        return;
    }
    int fd;
    if (mode == FileMode::Output) {
        fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    } else {
        fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS || errno == ETXTBSY)) {
            const int refused = errno;
            fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0) errno = refused;
        }
    }
    if (fd < 0) {
        screen::RaiseError(screen::OpenErrorNumber(errno), loc);
        return;
    }
    screen::files[number] = screen::OpenedFile{fd, mode, false, {}};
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
    if (!file->ahead.empty()) {
        ::lseek(file->fd, -static_cast<off_t>(file->ahead.size()), SEEK_CUR);
        file->ahead.clear();
    }
    const char* p = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(file->fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            screen::RaiseError(screen::WriteErrorNumber(n < 0 ? errno : ENOSPC), loc);
            return;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
}

// A line runs up to the next LF, which is dropped with one CR before it; the
// bytes after the last LF are a line of their own, a final CR included. The
// end of the file is reached with the last line, so a file that ends in LF has
// no empty line after it.
std::string ReadLine(int32_t number, SrcLoc loc) {
    screen::OpenedFile* file = screen::FindBinaryFile(number, loc);
    if (file == nullptr) return "";
    if (file->atEnd) {
        screen::RaiseError(62, loc);
        return "";
    }
    std::string& ahead = file->ahead;
    size_t searched = 0;
    bool endOfFile = false;
    char buffer[4096];
    size_t lf;
    while ((lf = ahead.find('\n', searched)) == std::string::npos && !endOfFile) {
        searched = ahead.size();
        const ssize_t n = screen::ReadSome(file->fd, buffer, sizeof buffer);
        if (n < 0) {
            // Nothing more can be read: the end, so a caller that goes on stops.
            const int error = errno;
            file->atEnd = true;
            ahead.clear();
            screen::RaiseError(screen::OpenErrorNumber(error), loc);
            return "";
        }
        if (n == 0) endOfFile = true;
        ahead.append(buffer, static_cast<size_t>(n));
    }
    std::string line;
    if (lf == std::string::npos) {
        // No LF follows: the rest of the file is the line.
        file->atEnd = true;
        if (ahead.empty()) {
            screen::RaiseError(62, loc);
            return "";
        }
        line.swap(ahead);
        return line;
    }
    line.assign(ahead, 0, lf);
    ahead.erase(0, lf + 1);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (ahead.empty()) {
        // Whether anything follows the LF decides whether this was the last line.
        const ssize_t n = screen::ReadSome(file->fd, buffer, sizeof buffer);
        if (n > 0) ahead.assign(buffer, static_cast<size_t>(n));
        else file->atEnd = true;
    }
    return line;
}

int32_t AtEndOfFile(int32_t number, SrcLoc loc) {
    const screen::OpenedFile* file = screen::FindBinaryFile(number, loc);
    if (file == nullptr) return 0;
    return file->atEnd ? True : False;
}
