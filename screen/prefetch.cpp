// Decoding ahead for LoadImage. The showcase loads its animation frames one
// numbered file after another, and decoding them is most of its start-up; once
// it has asked for two numbers in a row, a few workers decode the next numbers
// meanwhile. Only small PNG and GIF files are decoded ahead (the frames'
// formats, with the picture's size in their first bytes), at most Ahead files
// past the one asked for and at most BudgetBytes of file bytes and pixels at a
// time. A result is handed over only
// when the file is still the same regular file (device, inode, size, mode,
// modification and change times); anything else, and every failure, is left
// to the plain load, so its result and its reports stay exactly as they were.
#include "screen/prefetch.h"

#include "screen/decode.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <fcntl.h>
#include <mutex>
#include <pthread.h>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

namespace screen {
namespace {

constexpr uint64_t Ahead = 8;
constexpr size_t MaxWorkers = 4;
constexpr off_t MaxFileBytes = 4 << 20;
constexpr int64_t MaxPixels = int64_t(1) << 21;  // 8 MiB of 32-bit pixels
constexpr size_t BudgetBytes = 32 << 20;

// A file name with a number in its last component: stem, digits, rest.
struct Numbered {
    std::string stem;
    uint64_t number = 0;
    size_t width = 0;  // digits written, leading zeros included
    std::string rest;
    bool SameSequence(const Numbered& other) const {
        return stem == other.stem && width == other.width && rest == other.rest;
    }
    std::string Name(uint64_t n) const {
        std::string digits = std::to_string(n);
        if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
        return stem + digits + rest;
    }
};

bool ParseNumbered(const std::string& name, Numbered& out) {
    const size_t base = name.rfind('/') == std::string::npos ? 0 : name.rfind('/') + 1;
    size_t end = name.size();
    while (end > base && !(name[end - 1] >= '0' && name[end - 1] <= '9')) --end;
    size_t begin = end;
    while (begin > base && name[begin - 1] >= '0' && name[begin - 1] <= '9') --begin;
    if (begin == end || end - begin > 9) return false;
    out.stem = name.substr(0, begin);
    out.number = std::stoull(name.substr(begin, end - begin));
    out.width = end - begin;
    out.rest = name.substr(end);
    return true;
}

bool SameFile(const struct stat& a, const struct stat& b) {
    return S_ISREG(a.st_mode) && a.st_mode == b.st_mode && a.st_dev == b.st_dev && a.st_ino == b.st_ino &&
           a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec &&
           a.st_mtim.tv_nsec == b.st_mtim.tv_nsec && a.st_ctim.tv_sec == b.st_ctim.tv_sec &&
           a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

// The picture size a PNG or GIF declares; 0 for anything else.
int64_t DeclaredPixels(const std::vector<unsigned char>& bytes) {
    const unsigned char* p = bytes.data();
    if (IsPng(p, bytes.size()) && bytes.size() >= 24) {
        const auto be32 = [](const unsigned char* q) {
            return int64_t(q[0]) << 24 | int64_t(q[1]) << 16 | int64_t(q[2]) << 8 | int64_t(q[3]);
        };
        return be32(p + 16) * be32(p + 20);
    }
    if (bytes.size() >= 10 && std::equal(p, p + 4, "GIF8") && (p[4] == '7' || p[4] == '9') && p[5] == 'a')
        return int64_t(p[6] | p[7] << 8) * int64_t(p[8] | p[9] << 8);
    return 0;
}

enum class State { Queued, Decoding, Ready, Missing, NotDecoded, Taken };

struct Entry {
    uint64_t number = 0;
    std::string name;
    State state = State::Queued;
    bool dropped = false;  // no longer in the table; its result is thrown away
    std::unique_ptr<Image> image;
    struct stat st {};
    size_t reserved = 0;  // bytes counted against the budget
};

struct Prefetcher {
    std::mutex mutex;
    std::condition_variable work;  // workers: an entry queued, or stop
    std::condition_variable done;  // LoadImage: an entry decoded
    bool on = true;
    bool stop = false;
    Numbered sequence;
    std::vector<std::shared_ptr<Entry>> table;  // the current sequence's entries
    std::deque<std::shared_ptr<Entry>> queue;
    std::vector<std::thread> workers;
    size_t idle = 0;
    size_t decoding = 0;
    size_t reserved = 0;
    size_t handOvers = 0;
    bool joinAtExit = false;
    // Set once the program has asked for two numbers in a row: from then on it
    // is taken to load numbered files in order, and a new name's first file
    // starts decoding ahead at once. A single picture never does.
    bool inOrder = false;
    uint64_t last = 0;  // the number asked for last in `sequence`
};

// Never destroyed: workers may still look at it while the process ends.
Prefetcher& P() {
    static Prefetcher* const p = new Prefetcher;
    return *p;
}

bool Reserve(Entry& e, size_t bytes) {
    std::lock_guard<std::mutex> lock(P().mutex);
    if (P().reserved + bytes > BudgetBytes) return false;
    P().reserved += bytes;
    e.reserved += bytes;
    return true;
}

void Release(Entry& e, size_t bytes) {
    std::lock_guard<std::mutex> lock(P().mutex);
    P().reserved -= bytes;
    e.reserved -= bytes;
}

// Reads and decodes e's file on a worker; sets e.st and e.image, and returns
// the state it ends in. Nothing is reported: failures are the plain load's.
State Decode(Entry& e) {
    const int fd = ::open(e.name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return errno == ENOENT ? State::Missing : State::NotDecoded;
    State result = State::NotDecoded;
    struct stat after {};
    // The size from the first bytes, before the file is read or memory taken.
    std::vector<unsigned char> bytes(32);
    const ssize_t head = ::pread(fd, bytes.data(), bytes.size(), 0);
    bytes.resize(head > 0 ? static_cast<size_t>(head) : 0);
    const int64_t pixels = DeclaredPixels(bytes);
    if (::fstat(fd, &e.st) == 0 && S_ISREG(e.st.st_mode) && e.st.st_size > 0 && e.st.st_size <= MaxFileBytes &&
        pixels > 0 && pixels <= MaxPixels && Reserve(e, static_cast<size_t>(e.st.st_size + pixels * 4))) {
        // One byte more than the size, to see a file that grew.
        bytes.resize(static_cast<size_t>(e.st.st_size) + 1);
        size_t got = 0;
        for (ssize_t n = 1; n > 0 && got < bytes.size(); got += static_cast<size_t>(n))
            if ((n = ReadSome(fd, reinterpret_cast<char*>(bytes.data()) + got, bytes.size() - got)) < 0) n = 0;
        bytes.resize(got);
        if (got == static_cast<size_t>(e.st.st_size) && ::fstat(fd, &after) == 0 && SameFile(e.st, after) &&
            DeclaredPixels(bytes) == pixels) {
            Decoded decoded = IsPng(bytes.data(), bytes.size()) ? DecodePng(bytes.data(), bytes.size())
                                                                : DecodeGeneral(bytes.data(), bytes.size());
            if (decoded.status == DecodeStatus::Decoded &&
                decoded.image->argb.size() <= static_cast<size_t>(pixels)) {
                e.image = std::move(decoded.image);
                result = State::Ready;
            }
        }
        // The file's bytes are gone; the picture's stay counted while it waits.
        Release(e, result == State::Ready ? static_cast<size_t>(e.st.st_size) : e.reserved);
    }
    ::close(fd);
    return result;
}

void Work() {
    Prefetcher& p = P();
    std::unique_lock<std::mutex> lock(p.mutex);
    for (;;) {
        p.work.wait(lock, [&] { return p.stop || !p.queue.empty(); });
        if (p.stop) return;
        const std::shared_ptr<Entry> e = p.queue.front();
        p.queue.pop_front();
        if (e->state != State::Queued) continue;  // taken by LoadImage itself
        e->state = State::Decoding;
        --p.idle;
        ++p.decoding;
        lock.unlock();
        const State state = Decode(*e);
        lock.lock();
        --p.decoding;
        ++p.idle;
        e->state = state;
        if (e->dropped) {
            e->image.reset();
            p.reserved -= e->reserved;
            e->reserved = 0;
        }
        p.done.notify_all();
    }
}

void StopWorkers() {
    Prefetcher& p = P();
    {
        std::lock_guard<std::mutex> lock(p.mutex);
        p.stop = true;
    }
    p.work.notify_all();
    for (std::thread& t : p.workers) t.join();
    p.workers.clear();
}

// Removes an entry from the table (the caller holds the lock); a result being
// decoded is thrown away when it is done.
void Drop(const std::shared_ptr<Entry>& e) {
    Prefetcher& p = P();
    e->dropped = true;
    if (e->state == State::Queued) e->state = State::Taken;
    if (e->state != State::Decoding) {
        e->image.reset();
        p.reserved -= e->reserved;
        e->reserved = 0;
    }
}

void DropAll() {
    for (const std::shared_ptr<Entry>& e : P().table) Drop(e);
    P().table.clear();
}

// Queues the numbers after `number` up to Ahead past it, stopping at a file
// found missing, and starts workers for them (the caller holds the lock).
void QueueAfter(uint64_t number) {
    Prefetcher& p = P();
    for (uint64_t n = number + 1; n <= number + Ahead; ++n) {
        const auto found =
            std::find_if(p.table.begin(), p.table.end(), [&](const auto& e) { return e->number == n; });
        if (found != p.table.end()) {
            if ((*found)->state == State::Missing) break;
            continue;
        }
        const std::string name = p.sequence.Name(n);
        if (name.size() > 4096) break;
        auto e = std::make_shared<Entry>();
        e->number = n;
        e->name = name;
        p.table.push_back(e);
        p.queue.push_back(e);
    }
    if (p.queue.empty()) return;
    // One core is the program's own.
    const unsigned cores = std::thread::hardware_concurrency();
    const size_t wanted = std::min<size_t>(MaxWorkers, cores > 1 ? cores - 1 : 1);
    while (p.workers.size() < wanted && p.idle < p.queue.size()) {
        if (!p.joinAtExit && std::atexit(StopWorkers) != 0) break;
        p.joinAtExit = true;
        try {
            p.workers.emplace_back(Work);
        } catch (const std::system_error&) {
            break;
        }
        pthread_setname_np(p.workers.back().native_handle(), "prefetch");
        ++p.idle;
    }
    if (p.workers.empty()) {
        // No thread to decode them: LoadImage loads every file itself.
        for (const std::shared_ptr<Entry>& e : p.queue) e->state = State::Taken;
        p.queue.clear();
    }
    p.work.notify_all();
}

}  // namespace

std::unique_ptr<Image> TakePrefetched(const std::string& fileName) try {
    Prefetcher& p = P();
    Numbered asked;
    const bool numbered = ParseNumbered(fileName, asked);
    std::unique_lock<std::mutex> lock(p.mutex);
    if (!numbered || !p.on) {
        DropAll();
        return nullptr;
    }
    if (!asked.SameSequence(p.sequence)) {
        DropAll();
        p.sequence = asked;
    } else if (asked.number == p.last + 1) {
        p.inOrder = true;
    }
    p.last = asked.number;
    std::unique_ptr<Image> image;
    struct stat decoded {};
    // Entries up to this number are done with, whether used or skipped.
    for (auto it = p.table.begin(); it != p.table.end();) {
        const std::shared_ptr<Entry> e = *it;
        if (e->number > asked.number) {
            ++it;
            continue;
        }
        if (e->number == asked.number && e->name == fileName) {
            p.done.wait(lock, [&] { return e->state != State::Decoding; });
            if (e->state == State::Ready) {
                image = std::move(e->image);
                decoded = e->st;
                p.reserved -= e->reserved;
                e->reserved = 0;
            }
        }
        Drop(e);
        it = p.table.erase(it);
    }
    if (p.inOrder) QueueAfter(asked.number);
    lock.unlock();
    struct stat now {};
    if (image == nullptr || ::stat(fileName.c_str(), &now) != 0 || !SameFile(decoded, now)) return nullptr;
    // Images made since the decode may have used up the budget: then the plain
    // load refuses it, as it would have without decoding ahead.
    if (!FitsImageBudget(static_cast<int64_t>(image->argb.size() * sizeof(uint32_t) + image->indices.size())))
        return nullptr;
    lock.lock();
    ++p.handOvers;
    return image;
} catch (const std::exception&) {
    // Out of memory or threads here must not change what LoadImage gives.
    return nullptr;
}

void SetPrefetch(bool on) {
    std::lock_guard<std::mutex> lock(P().mutex);
    P().on = on;
    DropAll();
    P().sequence = Numbered{};
    P().inOrder = false;
}

void WaitForPrefetchIdle() {
    Prefetcher& p = P();
    std::unique_lock<std::mutex> lock(p.mutex);
    p.done.wait(lock, [&] {
        return p.decoding == 0 && std::none_of(p.queue.begin(), p.queue.end(),
                                               [](const auto& e) { return e->state == State::Queued; });
    });
}

size_t PrefetchHandOvers() {
    std::lock_guard<std::mutex> lock(P().mutex);
    return P().handOvers;
}

}  // namespace screen
