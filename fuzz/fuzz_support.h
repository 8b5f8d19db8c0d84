// What the fuzz targets share: every RuntimeError is answered Yes (go on) and
// noted, inputs become files in a folder of their own, and a broken promise
// aborts with a message, which libFuzzer reports as a crash.
#pragma once

#include "screen/testing.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace fuzz {

inline std::vector<int32_t>& Errors() {
    static std::vector<int32_t> errors;
    return errors;
}

// Numbers of the errors raised since the last call.
inline std::vector<int32_t> TakeErrors() {
    std::vector<int32_t> taken;
    taken.swap(Errors());
    return taken;
}

inline void AnswerYes() {
    static bool set = false;
    if (set) return;
    set = true;
    screen::SetErrorDecision([](const screen::ErrorReport& report) {
        Errors().push_back(report.number);
        return true;
    });
}

#define FUZZ_CHECK(condition, what)                                                                 \
    do {                                                                                            \
        if (!(condition)) {                                                                         \
            std::fprintf(stderr, "%s:%d: broken: %s (%s)\n", __FILE__, __LINE__, #condition, what); \
            std::abort();                                                                           \
        }                                                                                           \
    } while (0)

// A folder for this process's files, made once.
inline const std::string& Folder() {
    static std::string folder = [] {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/brevolandis-fuzz-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        return pattern;
    }();
    static const bool removedAtExit = [] {
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(folder, ignored);
        });
        return true;
    }();
    (void)removedAtExit;
    return folder;
}

inline std::string WriteInput(const std::string& name, const uint8_t* data, size_t size) {
    const std::string path = Folder() + "/" + name;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) std::abort();
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n <= 0) std::abort();
        done += static_cast<size_t>(n);
    }
    ::close(fd);
    return path;
}

// Takes bytes from the front of an input; zeros once it is used up.
struct Bytes {
    const uint8_t* data;
    size_t size;
    uint8_t U8() {
        if (size == 0) return 0;
        --size;
        return *data++;
    }
    uint16_t U16() { return static_cast<uint16_t>(U8() | U8() << 8); }
    uint32_t U32() { return static_cast<uint32_t>(U16()) | static_cast<uint32_t>(U16()) << 16; }
};

}  // namespace fuzz
