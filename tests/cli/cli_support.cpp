/*
 * Runs the built program as a child process from a fresh temporary folder, and builds, writes,
 * reads and compares the pictures the end-to-end tests use. RunFolder makes the folder and copies
 * the program into its run subfolder. Run builds the arguments and environment, then forks a child
 * that moves to the folder above run, redirects the standard streams, applies the RunOptions
 * limits and executes the copy, while the parent waits and reads back the captured output. The
 * picture helpers keep pixels as 0xAARRGGBB, turn them into byte rows for stb_image_write, and
 * decode them again with stb_image or with a strict parser for the program's BMP output.
 * Differences then compares the result with an expected picture drawn with the built-in font.
 */
#include "cli_support.h"

#include "screen/testing.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "tests/stb_image_static.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>
#pragma GCC diagnostic pop

// The parent's environment, copied and filtered in Run before the fork, so the child only hands
// ready arrays to execve.
extern char** environ;

namespace cli {

fs::path RunDir() {
    const char* copy = std::getenv("BREVOLANDIS_TEST_RUN_DIR");
    // An override counts only when it is set and non-empty; otherwise the folder fixed at build
    // time is used.
    return copy != nullptr && *copy != '\0' ? fs::path(copy) : fs::path(BREVOLANDIS_RUN_DIR);
}

fs::path SourceDir() {
    const char* copy = std::getenv("BREVOLANDIS_TEST_SOURCE_DIR");
    return copy != nullptr && *copy != '\0' ? fs::path(copy) : fs::path(BREVOLANDIS_SOURCE_DIR);
}

fs::path ProgramPath() {
    const char* copy = std::getenv("BREVOLANDIS_TEST_RUN_DIR");
    // The override names a copied run folder, so the executable is taken from inside it by its
    // fixed name.
    return copy != nullptr && *copy != '\0' ? fs::path(copy) / "brevolandis" : fs::path(BREVOLANDIS_EXE);
}

RunFolder::RunFolder() {
    std::string pattern = (fs::path(testing::TempDir()) / "brevolandis-cli-XXXXXX").string();
    // mkdtemp rewrites the trailing XXXXXX in place, so pattern becomes the created folder's path.
    // On failure root_ stays empty, the test is marked failed but goes on, and the destructor
    // removes nothing.
    if (mkdtemp(pattern.data()) == nullptr) {
        ADD_FAILURE() << "mkdtemp failed: " << std::strerror(errno);
        return;
    }
    root_ = pattern;
    // The program sits one level below root_, so stdout.txt and stderr.txt stay out of what
    // Entries lists.
    dir_ = root_ / "run";
    fs::create_directory(dir_);
    // Without an error_code argument, copy_file throws on failure, including when the target
    // exists; the folder is new, so it does not.
    fs::copy_file(ProgramPath(), dir_ / "brevolandis");
}

RunFolder::~RunFolder() {
    // The error_code form keeps remove_all from throwing out of a destructor.
    std::error_code error;
    if (!root_.empty()) fs::remove_all(root_, error);
}

namespace {

// Sends the text in a single write and gives false on an open failure or a short write; the proc
// id-map files take their content in one write.
bool WriteProcFile(const char* path, const std::string& text) {
    const int fd = open(path, O_WRONLY);
    if (fd < 0) return false;
    const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    close(fd);
    return written;
}

// In the child before it runs the program: mounts that only it sees.
bool MountSmallDisk(const fs::path& at) {
    // Read before unshare, because inside a new user namespace the ids read as unmapped until the
    // maps are written.
    const uid_t uid = geteuid();
    const gid_t gid = getegid();
    // Root can make a mount namespace alone; any other user also needs a user namespace, in which
    // it becomes root and may mount.
    if (unshare(CLONE_NEWNS | (uid == 0 ? 0 : CLONE_NEWUSER)) != 0) return false;
    // setgroups must be denied before an unprivileged process may write gid_map. Each map gives id
    // 0 inside to the caller's outside id, for a range of one.
    if (uid != 0 && !(WriteProcFile("/proc/self/setgroups", "deny") &&
                      WriteProcFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") &&
                      WriteProcFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1")))
        return false;
    // Making every mount private first keeps the tmpfs from propagating back to the parent's view.
    return mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
           mount("tmpfs", at.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=16k") == 0;
}

}  // namespace

// Paths, argv and envp are all built before the fork, so the child only makes system calls before
// execve. status is the exit code, or the negated signal number when a signal ended the child
// (SIGALRM gives -14).
RunResult RunFolder::Run(const std::vector<std::string>& args, const RunOptions& options) const {
    const std::string exe = (dir_ / "brevolandis").string();
    // Captured output lives in root_, never in dir_, so it never shows among Entries.
    const std::string outPath = (root_ / "stdout.txt").string();
    const std::string errPath = (root_ / "stderr.txt").string();
    // The child's working directory: the parent of the program's folder.
    const std::string home = root_.string();

    std::vector<char*> argv;
    // execve takes non-const pointers but does not write through them; the owning strings live
    // until the exec.
    argv.push_back(const_cast<char*>(exe.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    // No display: the program must do its work without a window.
    std::vector<std::string> envText;
    for (char** e = environ; *e != nullptr; ++e) {
        std::string entry = *e;
        // rfind at position 0 is a prefix test, so only entries beginning with these names are
        // dropped.
        if (entry.rfind("DISPLAY=", 0) == 0 || entry.rfind("WAYLAND_DISPLAY=", 0) == 0) continue;
        envText.push_back(entry);
    }
    std::vector<char*> envp;
    // envp points into envText, which must not grow after this loop.
    for (std::string& e : envText) envp.push_back(e.data());
    envp.push_back(nullptr);

    RunResult result;
    const pid_t pid = fork();
    // On fork failure the result keeps exited false and status -1.
    if (pid < 0) {
        ADD_FAILURE() << "fork failed";
        return result;
    }
    if (pid == 0) {
        // The child: started from another folder, so only the program's own
        // folder can explain where it reads and writes.
        if (chdir(home.c_str()) != 0) _exit(126);
        const int in = open("/dev/null", O_RDONLY);
        // A given standardOutput is opened without O_CREAT, so it must already exist (for example
        // /dev/full, to make every write fail).
        const int out = options.standardOutput.empty() ? open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644)
                                                       : open(options.standardOutput.c_str(), O_WRONLY);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0 || err < 0) _exit(126);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        // The read end is closed at once, so the program's first write to standard output raises
        // SIGPIPE.
        if (options.readerGone) {
            int ends[2];
            if (pipe(ends) != 0) _exit(126);
            dup2(ends[1], 1);
            close(ends[0]);
            close(ends[1]);
            // A disposition set to ignore survives execve, so the default is restored in case the
            // runner ignores SIGPIPE.
            signal(SIGPIPE, SIG_DFL);
        }
        // Closing comes after the dup2 calls, so closed {1} leaves standard output shut even when
        // another option redirected it.
        for (const int fd : options.closed) close(fd);
        if (!options.smallDisk.empty() && !MountSmallDisk(options.smallDisk)) _exit(SmallDiskUnavailable);
        if (options.fileSizeLimit != 0) {
            // Soft and hard limits are equal, so the program cannot raise its limit again.
            rlimit limit{options.fileSizeLimit, options.fileSizeLimit};
            setrlimit(RLIMIT_FSIZE, &limit);
            // A write past the limit then fails with an error instead of a signal.
            signal(SIGXFSZ, SIG_IGN);
        }
        // Supplementary groups go first, and setgid comes before setuid, because setuid gives up
        // the privilege that setgid needs; status 125 marks any step failing.
        if (options.runAs >= 0 && (setgroups(0, nullptr) != 0 || setgid(static_cast<gid_t>(options.runAs)) != 0 ||
                                   setuid(static_cast<uid_t>(options.runAs)) != 0))
            _exit(125);
        // A pending alarm survives execve, so a hung program ends by SIGALRM and Run reports
        // exited false.
        alarm(120);  // a safety net against a hang, far beyond any normal run
        execve(exe.c_str(), argv.data(), envp.data());
        // Reached only when execve fails.
        _exit(127);
    }
    int status = 0;
    // Waits again whenever a signal interrupts the wait.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    result.exited = WIFEXITED(status);
    result.status = result.exited ? WEXITSTATUS(status) : -WTERMSIG(status);
    // With standardOutput set, this run did not create stdout.txt, and out comes back empty.
    result.out = ReadFile(outPath);
    result.err = ReadFile(errPath);
    return result;
}

std::vector<std::string> RunFolder::Entries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) names.push_back(entry.path().filename().string());
    // directory_iterator gives no fixed order and skips . and .., hence the sort.
    std::sort(names.begin(), names.end());
    return names;
}

void WriteFile(const fs::path& path, const std::string& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // ASSERT in a void helper returns only from the helper; the calling test goes on unless it
    // checks for fatal failures.
    ASSERT_TRUE(file.good()) << path;
}

std::string ReadFile(const fs::path& path) {
    // A file that cannot be opened reads as an empty string.
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

Pixels Pattern(int width, int height, bool alpha) {
    static const uint32_t alphas[] = {0, 255, 127, 128, 1, 254, 64};
    Pixels p{width, height, std::vector<uint32_t>(static_cast<size_t>(width) * height)};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Each channel mixes x and y differently, so neighbouring pixels differ. At (1, 2): r
            // = 13, g = 64, b = 15, and with alpha the index (3 + 2) % 7 = 5 picks 254.
            const uint32_t r = (x * 7 + y * 3) & 255;
            const uint32_t g = (x * 2 + y * 11 + 40) & 255;
            const uint32_t b = ((x ^ y) * 5) & 255;
            const uint32_t a = alpha ? alphas[(x * 3 + y) % 7] : 255;
            p.At(x, y) = a << 24 | r << 16 | g << 8 | b;
        }
    }
    return p;
}

Pixels FewColours(int width, int height) {
    static const uint32_t colours[] = {0xFF102030, 0xFFF0E0D0, 0xFF00FF00, 0xFFFF0000,
                                       0xFF0000FF, 0xFF808080, 0xFFFFFF00, 0xFF20A0C0};
    Pixels p{width, height, std::vector<uint32_t>(static_cast<size_t>(width) * height)};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) p.At(x, y) = colours[(x / 5 + y / 3) % 8];
    return p;
}

namespace {
// Unpacks 0xAARRGGBB into R, G, B (and A for 4 components), rows top-down, the order
// stb_image_write takes.
std::vector<unsigned char> Bytes(const Pixels& p, int components) {
    std::vector<unsigned char> bytes;
    for (uint32_t c : p.argb) {
        bytes.push_back((c >> 16) & 255);
        bytes.push_back((c >> 8) & 255);
        bytes.push_back(c & 255);
        if (components == 4) bytes.push_back(c >> 24);
    }
    return bytes;
}

// Little-endian, as BMP headers store it; the casts through unsigned char keep bytes above 0x7F
// from sign-extending.
uint32_t U32(const std::string& s, size_t at) {
    return static_cast<uint32_t>(static_cast<unsigned char>(s[at])) |
           static_cast<uint32_t>(static_cast<unsigned char>(s[at + 1])) << 8 |
           static_cast<uint32_t>(static_cast<unsigned char>(s[at + 2])) << 16 |
           static_cast<uint32_t>(static_cast<unsigned char>(s[at + 3])) << 24;
}
uint32_t U16(const std::string& s, size_t at) {
    return static_cast<uint32_t>(static_cast<unsigned char>(s[at])) |
           static_cast<uint32_t>(static_cast<unsigned char>(s[at + 1])) << 8;
}
}  // namespace

void WritePng(const fs::path& path, const Pixels& p, bool alpha) {
    const int n = alpha ? 4 : 3;
    const auto bytes = Bytes(p, n);
    // Rows are passed unpadded, with a stride of width * n bytes.
    ASSERT_NE(stbi_write_png(path.c_str(), p.width, p.height, n, bytes.data(), p.width * n), 0) << path;
}

void WriteBmp24(const fs::path& path, const Pixels& p) {
    const auto bytes = Bytes(p, 3);
    ASSERT_NE(stbi_write_bmp(path.c_str(), p.width, p.height, 3, bytes.data()), 0) << path;
}

void WriteJpeg(const fs::path& path, const Pixels& p) {
    const auto bytes = Bytes(p, 3);
    // Quality 90; the result is lossy, so callers decode it again to get the expected pixels.
    ASSERT_NE(stbi_write_jpg(path.c_str(), p.width, p.height, 3, bytes.data(), 90), 0) << path;
}

void WriteGif(const fs::path& path, const Pixels& p) {
    const fs::path png = path.string() + ".source.png";
    WritePng(png, p, false);
    const std::string command = "convert '" + png.string() + "' '" + path.string() + "'";
    // On failure ASSERT returns before the temporary PNG is removed.
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    fs::remove(png);
}

Pixels Decode(const fs::path& path) {
    int w = 0, h = 0, n = 0;
    // Four components are requested whatever the file holds, so each pixel arrives as RGBA bytes
    // and opaque formats get alpha 255.
    unsigned char* data = stbi_load(path.c_str(), &w, &h, &n, 4);
    Pixels p;
    if (data == nullptr) {
        ADD_FAILURE() << "cannot decode " << path;
        return p;
    }
    p.width = w;
    p.height = h;
    p.argb.resize(static_cast<size_t>(w) * h);
    for (size_t i = 0; i < p.argb.size(); ++i) {
        const unsigned char* q = data + i * 4;
        p.argb[i] = uint32_t{q[3]} << 24 | uint32_t{q[0]} << 16 | uint32_t{q[1]} << 8 | q[2];
    }
    stbi_image_free(data);
    return p;
}

Pixels ReadBmp24(const fs::path& path) {
    const std::string s = ReadFile(path);
    Pixels p;
    // 54 bytes is the 14-byte file header plus the 40-byte information header.
    if (s.size() < 54 || s.compare(0, 2, "BM") != 0) {
        ADD_FAILURE() << path << " is not a BMP file (" << s.size() << " bytes)";
        return p;
    }
    const int32_t width = static_cast<int32_t>(U32(s, 18));
    const int32_t height = static_cast<int32_t>(U32(s, 22));
    // Rows are padded to a multiple of 4 bytes: width 15 gives 45 bytes, rounded up to 48.
    const size_t stride = (static_cast<size_t>(width) * 3 + 3) / 4 * 4;
    // EXPECT instead of ASSERT, so every mismatching header field is reported in one run.
    EXPECT_EQ(U32(s, 2), s.size()) << "file size field";
    EXPECT_EQ(s.substr(6, 4), "ZNTA");
    EXPECT_EQ(U32(s, 10), 54u) << "pixel data offset";
    EXPECT_EQ(U32(s, 14), 40u) << "information header size";
    EXPECT_EQ(U16(s, 26), 1u) << "planes";
    EXPECT_EQ(U16(s, 28), 24u) << "bits per pixel";
    EXPECT_EQ(U32(s, 30), 0u) << "compression";
    EXPECT_EQ(U32(s, 34), stride * height) << "pixel data size";
    // Offsets 38 to 53 hold the resolution and colour-count fields, all of which must be zero.
    for (size_t at = 38; at < 54; at += 4) EXPECT_EQ(U32(s, at), 0u) << "field at " << at;
    // The only check that stops the read, and it keeps the pixel loop inside the string: 100 x 50
    // needs 54 + 300 * 50 = 15054 bytes.
    if (width <= 0 || height <= 0 || s.size() != 54 + stride * height) {
        ADD_FAILURE() << path << ": " << width << " x " << height << " in " << s.size() << " bytes";
        return p;
    }
    p.width = width;
    p.height = height;
    p.argb.resize(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        const size_t row = 54 + stride * (height - 1 - y);  // bottom row first
        for (int x = 0; x < width; ++x) {
            const size_t at = row + static_cast<size_t>(x) * 3;
            const auto byte = [&](size_t i) { return uint32_t{static_cast<unsigned char>(s[i])}; };
            // Stored pixels are B, G, R, and alpha is forced to 255.
            p.At(x, y) = 0xFF000000u | byte(at + 2) << 16 | byte(at + 1) << 8 | byte(at);
        }
        // Padding bytes after each row's pixels must be zero.
        for (size_t pad = row + static_cast<size_t>(width) * 3; pad < row + stride; ++pad)
            EXPECT_EQ(s[pad], '\0') << "row padding of row " << y;
    }
    return p;
}

void DrawCells(Pixels& p, int x, int y, const std::string& text) {
    const auto& font = screen::BuiltInFont();
    // Each byte selects a glyph of 16 rows, one byte per row, at code * 16 in the font table, with
    // bit 0x80 as the leftmost pixel. Every cell pixel is written, so background cells turn black
    // instead of keeping the picture.
    for (size_t i = 0; i < text.size(); ++i) {
        const int code = static_cast<unsigned char>(text[i]);
        for (int r = 0; r < 16; ++r) {
            for (int b = 0; b < 8; ++b) {
                const int px = x + static_cast<int>(i) * 8 + b;
                const int py = y + r;
                if (px < 0 || py < 0 || px >= p.width || py >= p.height) continue;
                const bool set = (font[code * 16 + r] & (0x80 >> b)) != 0;
                p.At(px, py) = set ? 0xFFFFFFFFu : 0xFF000000u;
            }
        }
    }
}

Pixels WithTextLayer(Pixels p, const std::vector<std::string>& lines) {
    const int cols = p.width / 8;
    const int rows = p.height / 16;
    for (size_t i = 1; i <= lines.size(); ++i) {
        const std::string& line = lines[i - 1];
        // Line i (counted from 1) ends one cell before the right edge, in cell row rows - i - 1.
        // For 100 x 50 there are 12 columns and 3 rows, so "abc" starts at x = (12 - 3 - 1) * 8 =
        // 64, y = 16, and a third line would get y = -16 and be clipped.
        DrawCells(p, (cols - static_cast<int>(line.size()) - 1) * 8, (rows - static_cast<int>(i) - 1) * 16, line);
    }
    return p;
}

Pixels Opaque(Pixels p) {
    for (uint32_t& c : p.argb) c |= 0xFF000000u;
    return p;
}

std::string Differences(const Pixels& expected, const Pixels& actual) {
    std::ostringstream text;
    // A size mismatch is reported alone; an empty result means the pictures are equal.
    if (expected.width != actual.width || expected.height != actual.height) {
        text << "size " << actual.width << " x " << actual.height << ", expected " << expected.width << " x "
             << expected.height;
        return text.str();
    }
    int count = 0;
    for (int y = 0; y < expected.height; ++y) {
        for (int x = 0; x < expected.width; ++x) {
            if (expected.At(x, y) == actual.At(x, y)) continue;
            // Only the first five differing pixels are described, each as actual then expected in
            // hex ARGB, but every differing pixel is counted.
            if (++count <= 5)
                text << " (" << x << ", " << y << "): " << std::hex << actual.At(x, y) << " expected "
                     << expected.At(x, y) << std::dec << ";";
        }
    }
    if (count == 0) return "";
    return std::to_string(count) + " pixels differ:" + text.str();
}

}  // namespace cli
