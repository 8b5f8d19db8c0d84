// Replacing a file by complete new contents: they go into a new file beside
// it (unnamed until complete, or under a fresh unpredictable short name
// created exclusively, never through a link), which gets its permission bits
// (the replaced file's, or the umask's) and is then renamed over the name. A
// symbolic link under the name is replaced, never written through. Only where
// the folder takes no new file is an existing regular file rewritten in
// place; a link there is refused. A signal that ends the process while the
// new file has a name of its own removes that name first.
#include "screen/internal.h"
#include "screen/testing.h"

#include <sys/mman.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <new>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace screen {

ByteBuffer::ByteBuffer(size_t size) {
    // A mapping cannot be empty; one page stands in for no bytes.
    if (!Reserve(size == 0 ? 1 : size)) throw std::bad_alloc();
    size_ = size;
}

ByteBuffer::~ByteBuffer() {
    if (data_ != nullptr) ::munmap(data_, capacity_);
}

ByteBuffer::ByteBuffer(ByteBuffer&& other) noexcept
    : data_(other.data_), size_(other.size_), capacity_(other.capacity_) {
    other.data_ = nullptr;
    other.size_ = 0;
    other.capacity_ = 0;
}

bool ByteBuffer::Reserve(size_t capacity) {
    const size_t page = 4096;
    capacity = (capacity + page - 1) / page * page;
    if (capacity <= capacity_) return true;
    void* p = data_ == nullptr
                  ? ::mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)
                  : ::mremap(data_, capacity_, capacity, MREMAP_MAYMOVE);
    if (p == MAP_FAILED) return false;
    data_ = static_cast<char*>(p);
    capacity_ = capacity;
    AdviseHugePages(data_, capacity_);
    return true;
}

bool namedTemporariesOnly = false;
std::function<void()> beforeReplacingWrite;
std::function<std::string()> temporaryNames;

void UseNamedTemporariesOnly(bool on) { namedTemporariesOnly = on; }
void SetBeforeReplacingWrite(std::function<void()> step) { beforeReplacingWrite = std::move(step); }
void SetTemporaryNames(std::function<std::string()> next) { temporaryNames = std::move(next); }

}  // namespace screen

namespace {

// ---- A named temporary outlives no signal -----------------------------------
// Signals whose default is to end the process, and that can be caught.
constexpr int EndingSignals[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGTERM,   SIGALRM, SIGUSR1,
                                 SIGUSR2, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF};
constexpr size_t EndingSignalCount = sizeof EndingSignals / sizeof EndingSignals[0];

// No temporary name; one being made or removed (by this thread, with the
// ending signals held back); a temporary under `temporaryName`.
enum TemporaryState : int { NoTemporary, NameChanging, Named };
std::atomic<int> temporaryState{NoTemporary};
std::string temporaryName;
struct sigaction earlierActions[EndingSignalCount];
bool caught[EndingSignalCount];

// On any thread: removes the temporary, then ends the process by the signal
// as it would have ended anyway. A name being changed is waited for; it is
// changed only by a system call on a thread that holds these signals back.
void OnEndingSignal(int signal) {
    int state;
    while ((state = temporaryState.load()) == NameChanging) {}
    if (state == Named) ::unlink(temporaryName.c_str());
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

// Catches the ending signals that would end the process unheard (an ignored one stays ignored).
void CatchEndingSignals() {
    for (size_t i = 0; i < EndingSignalCount; ++i) {
        caught[i] = ::sigaction(EndingSignals[i], nullptr, &earlierActions[i]) == 0 &&
                    (earlierActions[i].sa_flags & SA_SIGINFO) == 0 && earlierActions[i].sa_handler == SIG_DFL;
        if (!caught[i]) continue;
        struct sigaction action {};
        action.sa_handler = OnEndingSignal;
        sigfillset(&action.sa_mask);
        ::sigaction(EndingSignals[i], &action, nullptr);
    }
}

void ReleaseEndingSignals() {
    for (size_t i = 0; i < EndingSignalCount; ++i)
        if (caught[i]) ::sigaction(EndingSignals[i], &earlierActions[i], nullptr);
}

// Runs `step`, a system call that gives the temporary a name or takes it away,
// as one step for the handler; the name exists afterwards when `named` says so.
template <class Step>
auto ChangeName(const std::string& name, Step step, bool (*named)(decltype(step()))) {
    sigset_t ending, earlier;
    sigemptyset(&ending);
    for (const int signal : EndingSignals) sigaddset(&ending, signal);
    ::pthread_sigmask(SIG_BLOCK, &ending, &earlier);
    temporaryState.store(NameChanging);
    const auto result = step();
    const int error = errno;
    const bool exists = named(result);
    if (exists) temporaryName = name;
    temporaryState.store(exists ? Named : NoTemporary);
    ::pthread_sigmask(SIG_SETMASK, &earlier, nullptr);
    errno = error;
    return result;
}

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// A name nobody can guess ahead, far shorter than the file-name limit.
std::string FreshName(const std::string& folder) {
    if (screen::temporaryNames) return folder + "/" + screen::temporaryNames();
    static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char random[12] = {};
    if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
        // Never seen on Linux; O_EXCL still keeps any clash harmless.
        for (unsigned char& r : random) r = static_cast<unsigned char>(std::rand());
    }
    std::string name = folder + "/.";
    for (const unsigned char r : random) name += letters[r % 36];
    return name + ".tmp";
}

// The process's umask, read without changing it.
mode_t CurrentUmask() {
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "Umask:") {
            unsigned mask = 0;
            if (status >> std::oct >> mask) return static_cast<mode_t>(mask & 0777);
            break;
        }
        status.ignore(4096, '\n');
    }
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

bool Fail(screen::Error error, const SrcLoc& loc) {
    screen::RaiseError(error, loc);
    return false;
}

// Rewrites an existing regular file where nothing can be made beside it.
bool WriteInPlace(const std::string& name, std::string_view bytes, int folderError, const SrcLoc& loc) {
    const int fd = ::open(name.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // Missing: the folder's refusal stands. A link: it cannot be replaced here.
        if (errno == ENOENT) return Fail(screen::OpenError(folderError), loc);
        if (errno == ELOOP) return Fail(screen::Error::PermissionDenied, loc);
        return Fail(screen::OpenError(errno), loc);
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return Fail(screen::Error::DeviceUnavailable, loc);
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    int error = ::ftruncate(fd, 0) == 0 ? screen::WriteAll(fd, bytes) : errno;
    // A write cut short leaves the file empty, not half a picture; the error
    // is reported either way.
    [[maybe_unused]] const int emptied = error != 0 ? ::ftruncate(fd, 0) : 0;
    if (::close(fd) != 0 && error == 0) error = errno;
    return error == 0 || Fail(screen::WriteError(error), loc);
}

// Puts `bytes` under `name` in the way told at the top of this file.
bool PutUnder(const std::string& name, std::string_view bytes, const SrcLoc& loc) {
    if (name.empty() || name.find('\0') != std::string::npos) return Fail(screen::Error::BadFileName, loc);
    struct stat old {};
    const bool exists = ::lstat(name.c_str(), &old) == 0;
    if (!exists && errno != ENOENT) return Fail(screen::OpenError(errno), loc);
    // A folder is never replaced, and a file that refuses writing refuses
    // the new contents too: one without any write permission refuses every
    // user, root included.
    if (exists && S_ISDIR(old.st_mode)) return Fail(screen::Error::PermissionDenied, loc);
    if (exists && S_ISREG(old.st_mode) && (old.st_mode & 0222) == 0)
        return Fail(screen::Error::PermissionDenied, loc);
    if (exists && S_ISREG(old.st_mode) && ::faccessat(AT_FDCWD, name.c_str(), W_OK, AT_EACCESS) != 0)
        return Fail(screen::OpenError(errno), loc);
    const mode_t mode = exists && S_ISREG(old.st_mode) ? old.st_mode & 0777 : 0666 & ~CurrentUmask();

    // Unnamed where the file system can; linked in through /proc once whole.
    const std::string folder = FolderOf(name);
    std::string temporary;
    int fd = screen::namedTemporariesOnly ? (errno = EOPNOTSUPP, -1)
                                          : ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    std::string self = fd >= 0 ? "/proc/self/fd/" + std::to_string(fd) : std::string();
    if (fd >= 0 && ::access(self.c_str(), F_OK) != 0) {
        ::close(fd);
        fd = -1;
        errno = EOPNOTSUPP;
    }
    const int unnamedError = errno;
    CatchEndingSignals();
    errno = unnamedError;
    if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
        for (int attempt = 0; attempt < 100; ++attempt) {
            temporary = FreshName(folder);
            fd = ChangeName(
                temporary,
                [&] {
                    return ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
                },
                +[](int opened) { return opened >= 0; });
            if (fd >= 0 || errno != EEXIST) break;
        }
        if (fd < 0) temporary.clear();
    }
    if (fd < 0) {
        const int error = errno;
        ReleaseEndingSignals();
        if (error == EACCES || error == EPERM || error == EROFS) return WriteInPlace(name, bytes, error, loc);
        return Fail(screen::OpenError(error), loc);
    }
    auto removeTemporary = [&] {
        ChangeName(
            temporary, [&] { return ::unlink(temporary.c_str()); }, +[](int) { return false; });
    };

    // The permission bits are in place before the file has a name or a byte.
    int error = ::fchmod(fd, mode) == 0 ? 0 : errno;
    if (error == 0 && screen::beforeReplacingWrite) screen::beforeReplacingWrite();
    if (error == 0) error = screen::WriteAll(fd, bytes);
    if (error == 0 && temporary.empty()) {
        for (int attempt = 0; attempt < 100; ++attempt) {
            temporary = FreshName(folder);
            const int linked = ChangeName(
                temporary,
                [&] { return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temporary.c_str(), AT_SYMLINK_FOLLOW); },
                +[](int result) { return result == 0; });
            if (linked == 0) break;
            error = errno;
            temporary.clear();
            if (error != EEXIST) break;
        }
        if (!temporary.empty()) error = 0;
    }
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error != 0) {
        if (!temporary.empty()) removeTemporary();
        ReleaseEndingSignals();
        return Fail(screen::WriteError(error), loc);
    }
    const int renamed = ChangeName(
        temporary, [&] { return ::rename(temporary.c_str(), name.c_str()); },
        +[](int result) { return result != 0; });
    if (renamed != 0) {
        error = errno;
        removeTemporary();
        ReleaseEndingSignals();
        return Fail(screen::OpenError(error), loc);
    }
    ReleaseEndingSignals();
    return true;
}

}  // namespace

bool ReplaceFile(const std::string& name, size_t size, const std::function<void(char*)>& fill, SrcLoc loc) {
    try {
        // The whole file is made in memory first: a failure to have it leaves every file as it was.
        screen::ByteBuffer bytes(size);
        fill(bytes.data());
        return PutUnder(name, bytes.view(), loc);
    } catch (const std::bad_alloc&) {
        return Fail(screen::Error::OutOfMemory, loc);
    }
}
