// Numbered files: opening, writing, ReadLine and AtEndOfFile in binary mode,
// the error numbers; the command line and the current directory.
#include "support.h"
#include "tests/case_name.h"
#include "tests/address_space.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <cstring>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Fixture over FolderTest, whose Path and Write the helpers below use to name and fill files in
// the test folder.
class FilesTest : public FolderTest {
protected:
    // Reads the whole file in binary, so CR and NUL bytes are compared as written.
    std::string Contents(const std::string& name) const {
        std::ifstream in(Path(name), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // All lines ReadLine gives until AtEndOfFile.
    std::vector<std::string> Lines(const std::string& bytes) {
        // Always uses lines.txt and file number 1, so a call must not come while number 1 is open
        // elsewhere.
        Write("lines.txt", bytes);
        OpenFile(Path("lines.txt"), FileMode::Binary, 1);
        // The loop stops at 20 lines, so a ReadLine that never reaches the end of the file cannot
        // hang the test.
        std::vector<std::string> lines;
        while (!AtEndOfFile(1) && lines.size() < 20) lines.push_back(ReadLine(1));
        // Closing frees number 1 for the next call.
        CloseFile(1);
        return lines;
    }
};

// One file's bytes and the lines ReadLine must give for them.
struct LinesCase {
    const char* what;
    std::string bytes;
    std::vector<std::string> lines;
};

// The name generator of the instantiation below uses PrintToString, so what this prints becomes
// the test's name.
void PrintTo(const LinesCase& c, std::ostream* os) { *os << CaseName(c.what); }

class ReadLineRules : public FilesTest, public ::testing::WithParamInterface<LinesCase> {};

TEST_P(ReadLineRules, SplitsAsDescribed) {
    // No split may raise an error; a line only ends or not.
    EXPECT_EQ(Lines(GetParam().bytes), GetParam().lines) << GetParam().what;
    EXPECT_TRUE(reports.empty());
}

// The cases show the rules: LF or CR LF ends a line, and only one CR before the LF is dropped. A
// final LF adds no empty line. A rest after the last LF of at most two bytes, none of them
// printable, is dropped, while three such bytes or one printable byte make a line. All byte
// values, NUL included, pass through. The last cases put a line end at, or across, the edge of the
// 4096-byte read that their names speak of.
INSTANTIATE_TEST_SUITE_P(
    Files, ReadLineRules,
    ::testing::Values(
        LinesCase{"LF endings", "A\nB\n", {"A", "B"}}, LinesCase{"CR LF endings", "A\r\nB\r\n", {"A", "B"}},
        LinesCase{"no final LF", "A\nB", {"A", "B"}}, LinesCase{"no final LF, longer", "one\ntwo", {"one", "two"}},
        LinesCase{"two bytes after the last LF", "A\nBC", {"A", "BC"}},
        LinesCase{"three bytes after the last LF", "A\nBC\n", {"A", "BC"}},
        LinesCase{"a final LF adds no empty line", "A\n", {"A"}},
        LinesCase{"a final CR LF adds no empty line", "x\r\n", {"x"}},
        LinesCase{"a lone LF is one empty line", "\n", {""}},
        LinesCase{"four LFs are two empty lines", "\n\n\n\n", {"", ""}},
        LinesCase{"a blank line after the last line is skipped", "A\nB\n\n", {"A", "B"}},
        LinesCase{"a CR LF after the last line is skipped", "A\r\nB\r\n\r\n", {"A", "B"}},
        LinesCase{"an end-of-file mark is skipped", "A\nB\n\x1a", {"A", "B"}},
        LinesCase{"two control bytes after the last LF are skipped", "A\n\t\x01", {"A"}},
        LinesCase{"two LFs after a lone LF are skipped", "\n\n\n", {""}},
        LinesCase{"a short last line is kept", "A\nB\n", {"A", "B"}},
        LinesCase{"one byte after the last LF is kept", "A\nx", {"A", "x"}},
        LinesCase{"a control byte beside a glyph is kept", "A\n\x01x", {"A", "\x01x"}},
        LinesCase{"three control bytes after the last LF are a line", "A\n\t\t\t", {"A", "\t\t\t"}},
        LinesCase{"final CR without LF stays", "ab\ncd\r", {"ab", "cd\r"}},
        LinesCase{"a lone CR is a line", "\r", {"\r"}}, LinesCase{"empty lines", "\n\n\nxyz", {"", "", "", "xyz"}},
        LinesCase{"only one CR before the LF is dropped", "a\r\r\nbcd", {"a\r", "bcd"}},
        LinesCase{"bytes are kept",
                  std::string("\t\0\x01\n\xff\xfe\xfd", 7),
                  {std::string("\t\0\x01", 3), "\xff\xfe\xfd"}},
        LinesCase{"a line longer than a read buffer",
                  std::string(10000, 'q') + "\nrest",
                  {std::string(10000, 'q'), "rest"}},
        LinesCase{"the last LF ends a read buffer", std::string(4095, 'q') + "\n", {std::string(4095, 'q')}},
        LinesCase{"a line after an LF that ends a read buffer",
                  std::string(4095, 'q') + "\nB",
                  {std::string(4095, 'q'), "B"}},
        LinesCase{
            "a CR LF split by a read buffer", std::string(4095, 'q') + "\r\nB\r\n", {std::string(4095, 'q'), "B"}}),
    [](const auto& info) { return ::testing::PrintToString(info.param); });

// Opening a file that is not there in Binary creates it empty. AtEndOfFile stays False until a
// read has failed with 62, and only then turns True.
TEST_F(FilesTest, EmptyFileIsNotAtEndUntilReadThenRaisesInputPastEnd) {
    OpenFile(Path("new.txt"), FileMode::Binary, 1);  // created empty
    EXPECT_EQ(AtEndOfFile(1), False);
    EXPECT_EQ(ReadLine(1), "");
    EXPECT_EQ(TakeErrors(), (std::vector<int32_t>{62}));
    EXPECT_EQ(AtEndOfFile(1), True);
    EXPECT_EQ(ReadLine(1), "");
    EXPECT_EQ(TakeErrors(), (std::vector<int32_t>{62}));
    // stat succeeding shows the open created the file.
    struct stat st {};
    EXPECT_EQ(stat(Path("new.txt").c_str(), &st), 0);
}

// AtEndOfFile looks ahead: it is True as soon as the last line has been given out, however that
// line ended.
TEST_F(FilesTest, AtEndOfFileTurnsTrueWithTheLastLine) {
    for (const std::string bytes : {"A\nB\n", "A\nB", "A\r\nB\r\n"}) {
        SCOPED_TRACE(bytes);
        Write("t.txt", bytes);
        OpenFile(Path("t.txt"), FileMode::Binary, 1);
        EXPECT_EQ(AtEndOfFile(1), False);
        EXPECT_EQ(ReadLine(1), "A");
        EXPECT_EQ(AtEndOfFile(1), False);
        EXPECT_EQ(ReadLine(1), "B");
        EXPECT_EQ(AtEndOfFile(1), True);
        // Closed each pass so number 1 can be opened again on the next text.
        CloseFile(1);
    }
    EXPECT_TRUE(reports.empty());
}

TEST_F(FilesTest, WritingAfterReadingWritesWhereReadingStands) {
    // ReadLine reads ahead; a write must not land past what was given out.
    Write("rw.txt", "one\ntwo\nthree\n");
    OpenFile(Path("rw.txt"), FileMode::Binary, 1);
    EXPECT_EQ(ReadLine(1), "one");
    // Written right after "one\n", so "TWO" overwrites "two" and nothing goes past it.
    WriteBytes(1, "TWO");
    // The next read starts after the written bytes and finds only the LF that ended "two", so it
    // gives an empty line.
    EXPECT_EQ(ReadLine(1), "");
    EXPECT_EQ(ReadLine(1), "three");
    CloseFile(1);
    EXPECT_EQ(Contents("rw.txt"), "one\nTWO\nthree\n");
    EXPECT_TRUE(reports.empty());
}

TEST_F(FilesTest, AFailedReadRaisesAndEndsTheFile) {
    // Our own memory at address 0 cannot be read (EIO). A caller that goes on
    // after the error finds the end of the file, not the same error forever.
    OpenFile("/proc/self/mem", FileMode::Binary, 1);
    ASSERT_TRUE(reports.empty());
    // Nothing is read at open, so the end is not known before the first read.
    EXPECT_EQ(AtEndOfFile(1), False);
    EXPECT_EQ(ReadLine(1), "");
    // A failed read is 68 (Device unavailable); the next read finds the end and raises 62.
    EXPECT_EQ(TakeErrors(), (std::vector<int32_t>{68}));
    EXPECT_EQ(AtEndOfFile(1), True);
    EXPECT_EQ(ReadLine(1), "");
    EXPECT_EQ(TakeErrors(), (std::vector<int32_t>{62}));
}

TEST_F(FilesTest, ReadingPastTheLastLineRaisesInputPastEnd) {
    Write("t.txt", "A\r\nB\r\n");
    // Number 3 shows that ReadLine and AtEndOfFile work the same on a number other than 1.
    OpenFile(Path("t.txt"), FileMode::Binary, 3);
    EXPECT_EQ(ReadLine(3), "A");
    EXPECT_EQ(AtEndOfFile(3), False);
    EXPECT_EQ(ReadLine(3), "B");
    EXPECT_EQ(AtEndOfFile(3), True);
    EXPECT_EQ(ReadLine(3), "");
    EXPECT_EQ(TakeErrors(), (std::vector<int32_t>{62}));
}

// Output truncates to zero bytes. Binary writes from position 0 over the old bytes without
// truncating, so "ab" on "0123456789" leaves "ab23456789".
TEST_F(FilesTest, OutputTruncatesAndBinaryWritesFromPositionZero) {
    Write("out.bin", "a much longer earlier file");
    OpenFile(Path("out.bin"), FileMode::Output, 1);
    CloseFile(1);
    EXPECT_EQ(Contents("out.bin"), "");
    OpenFile(Path("out.bin"), FileMode::Binary, 1);
    // Built with an explicit length so the NUL is written.
    WriteBytes(1, std::string("BM\0\x01", 4));
    WriteBytes(1, "xy");
    CloseFile(1);
    EXPECT_EQ(Contents("out.bin"), std::string("BM\0\x01xy", 6));
    Write("keep.bin", "0123456789");
    OpenFile(Path("keep.bin"), FileMode::Binary, 2);
    WriteBytes(2, "ab");
    CloseFile(2);
    EXPECT_EQ(Contents("keep.bin"), "ab23456789");
    EXPECT_TRUE(reports.empty());
}

TEST_F(FilesTest, FileNumbers) {
    // UnusedFileNumber gives the lowest free number: 2 while 1 and 3 are open, 4 once 1 to 3 are.
    EXPECT_EQ(UnusedFileNumber(), 1);
    OpenFile(Path("a"), FileMode::Binary, 1);
    OpenFile(Path("b"), FileMode::Binary, 3);
    EXPECT_EQ(UnusedFileNumber(), 2);
    OpenFile(Path("c"), FileMode::Binary, 2);
    EXPECT_EQ(UnusedFileNumber(), 4);
    OpenFile(Path("d"), FileMode::Output, 3);
    // Opening a number that is already open raises 55.
    EXPECT_EQ(TakeErrors(), (std::vector<int32_t>{55}));
    CloseFile(2);
    CloseFile(2);  // not open: nothing
    // 77 was never opened; like the second close of 2 it does nothing and raises nothing.
    CloseFile(77);
    EXPECT_EQ(UnusedFileNumber(), 2);
    // 0 and 32768 are both refused with 52 and leave nothing open.
    OpenFile(Path("e"), FileMode::Binary, 0);
    OpenFile(Path("e"), FileMode::Binary, 32768);
    EXPECT_EQ(TakeErrors(), (std::vector<int32_t>{52, 52}));
    screen::CloseAllFiles();
    EXPECT_EQ(UnusedFileNumber(), 1);
}

TEST_F(FilesTest, WrongNumbersAndModes) {
    // An unopened number gives 52 for read, end test and write alike; a number opened for Output
    // gives 54 for all three, and the refused write never reaches the file.
    EXPECT_EQ(ReadLine(9), "");
    EXPECT_EQ(AtEndOfFile(9), 0);
    WriteBytes(9, "x");
    EXPECT_EQ(TakeErrors(), (std::vector<int32_t>{52, 52, 52}));
    OpenFile(Path("o"), FileMode::Output, 1);
    EXPECT_EQ(ReadLine(1), "");
    EXPECT_EQ(AtEndOfFile(1), 0);
    WriteBytes(1, "x");
    EXPECT_EQ(TakeErrors(), (std::vector<int32_t>{54, 54, 54}));
    EXPECT_EQ(Contents("o"), "");
}

struct OpenErrorCase {
    const char* what;
    std::string name;  // relative to the test folder unless empty
    // Mode the open is tried in.
    FileMode mode;
    // Error number the open must raise.
    int32_t error;
};

void PrintTo(const OpenErrorCase& c, std::ostream* os) { *os << CaseName(c.what); }

class OpenErrors : public FilesTest, public ::testing::WithParamInterface<OpenErrorCase> {};

TEST_P(OpenErrors, MapToTheListedNumbers) {
    const OpenErrorCase& c = GetParam();
    // A folder and a plain file the cases can name, made afresh for each case.
    mkdir(Path("folder").c_str(), 0777);
    Write("plain", "x");
    // An empty name is passed as it is; Path("") would name the test folder itself.
    OpenFile(c.name.empty() ? "" : Path(c.name), c.mode, 4);
    EXPECT_EQ(TakeErrors(), (std::vector<int32_t>{c.error})) << c.what;
    EXPECT_EQ(UnusedFileNumber(), 1) << c.what;  // nothing stays open
}

// A folder that is not there, or a plain file used as a folder, is 76; a folder is 70 in either
// mode; a name part of 300 bytes, above the 255 that Linux allows, an empty name or one holding a
// NUL is 64.
INSTANTIATE_TEST_SUITE_P(
    Files, OpenErrors,
    ::testing::Values(OpenErrorCase{"missing folder", "no/such/x.bmp", FileMode::Output, 76},
                      OpenErrorCase{"missing folder, binary", "no/x.txt", FileMode::Binary, 76},
                      OpenErrorCase{"a file used as folder", "plain/x", FileMode::Output, 76},
                      OpenErrorCase{"a folder", "folder", FileMode::Output, 70},
                      OpenErrorCase{"a folder, binary", "folder", FileMode::Binary, 70},
                      OpenErrorCase{"name too long", std::string(300, 'n'), FileMode::Output, 64},
                      OpenErrorCase{"empty name", "", FileMode::Binary, 64},
                      OpenErrorCase{"embedded NUL", std::string("a\0b", 3), FileMode::Output, 64}),
    [](const auto& info) { return ::testing::PrintToString(info.param); });

// A bound Unix socket is an entry in the file system without being a regular file, so opening it
// gives 68.
TEST_F(FilesTest, SocketIsADeviceThatIsNotAvailable) {
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = Path("sock");
    // sun_path must fit the path and its terminating NUL; the address was zero-filled, so copying
    // without the NUL still leaves one.
    ASSERT_LT(path.size(), sizeof address.sun_path);
    path.copy(address.sun_path, path.size());
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    OpenFile(path, FileMode::Binary, 1);
    // The socket is closed only after OpenFile, since the entry must exist while the open is
    // tried.
    close(fd);
    EXPECT_EQ(TakeErrors(), (std::vector<int32_t>{68}));
}

// A file whose writing is refused: read-only by mode, and immutable when we
// run as root (root may write read-only files).
bool MakeUnwritable(const std::string& path) {
    // Return values are checked through access and open below instead.
    chmod(path.c_str(), 0444);
    // After chmod an ordinary user is refused writing, which is enough.
    if (access(path.c_str(), W_OK) != 0) return true;
    // As root the immutable flag is set instead; if chattr fails the caller skips the test.
    if (std::system(("chattr +i '" + path + "' 2>/dev/null").c_str()) != 0) return false;
    // True only when even root cannot open the file for writing.
    return open(path.c_str(), O_RDWR) < 0;
}

// Clears both so the file can be read and the folder removed; failures are not checked.
void MakeWritable(const std::string& path) {
    std::system(("chattr -i '" + path + "' 2>/dev/null").c_str());
    chmod(path.c_str(), 0644);
}

// Binary on a file that cannot be written opens it for reading with no error. The write and the
// Output open each raise 70, reading goes on from where it stood, and the file is unchanged.
TEST_F(FilesTest, BinaryFallsBackToReadingWhenWritingIsRefused) {
    Write("ro.txt", "line one\r\nline two\r\n");
    if (!MakeUnwritable(Path("ro.txt"))) GTEST_SKIP() << "cannot make a file unwritable here";
    OpenFile(Path("ro.txt"), FileMode::Binary, 1);
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(ReadLine(1), "line one");
    WriteBytes(1, "xx");
    OpenFile(Path("ro.txt"), FileMode::Output, 2);
    EXPECT_EQ(TakeErrors(), (std::vector<int32_t>{70, 70}));
    EXPECT_EQ(ReadLine(1), "line two");
    CloseFile(1);
    MakeWritable(Path("ro.txt"));
    EXPECT_EQ(Contents("ro.txt"), "line one\r\nline two\r\n");
}

TEST_F(FilesTest, FailedWriteIsReportedNeverSilent) {
    // A file that may grow no further (the process's file size limit).
    OpenFile(Path("limited"), FileMode::Binary, 1);
    ASSERT_TRUE(reports.empty());
    // Saved so the limit and the signal handler can be restored before any expectation can stop
    // the test.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Ignoring SIGXFSZ makes a write past the limit fail with an error instead of killing the
    // process.
    auto* previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved;
    // A 50-byte limit, so the 100-byte write cannot be completed.
    limit.rlim_cur = 50;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    WriteBytes(1, std::string(100, 'x'));
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    // The failed write is reported as 68.
    EXPECT_EQ(TakeErrors(), (std::vector<int32_t>{68}));
}

// A FIFO has no end and a device never ends or never answers: neither is
// opened, in either mode, and nothing blocks.
TEST_F(FilesTest, OnlyRegularFilesAreOpened) {
    // Made in the test folder so the name is always free.
    ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0666), 0);
    // A link to /dev/zero shows that the open follows links and judges the target, not the link.
    ASSERT_EQ(symlink("/dev/zero", Path("zero").c_str()), 0);
    for (const std::string& name : {Path("fifo"), Path("zero"), std::string("/dev/full"), std::string("/dev/null")})
        for (const FileMode mode : {FileMode::Binary, FileMode::Output}) {
            OpenFile(name, mode, 1);
            EXPECT_EQ(TakeErrors(), (std::vector<int32_t>{68})) << name;
            // After each refusal number 1 is still free.
            EXPECT_EQ(UnusedFileNumber(), 1) << name;
        }
    // A FIFO with a writer waiting is refused the same way.
    const int writer = open(Path("fifo").c_str(), O_RDWR | O_NONBLOCK);
    // The writer opened O_RDWR with O_NONBLOCK keeps the FIFO open from the other side without
    // blocking here.
    ASSERT_GE(writer, 0);
    // Even with a writer present the open is refused with 68 rather than left waiting.
    OpenFile(Path("fifo"), FileMode::Binary, 1);
    close(writer);
    EXPECT_EQ(TakeErrors(), (std::vector<int32_t>{68}));
}

// A line is read up to the limit and no further: a file that never has an LF
// cannot take all memory.
TEST_F(FilesTest, ALineLongerThanTheLimitRaisesAndEndsTheFile) {
    screen::SetLineLimit(5000);
    // The first line is exactly the limit and is given whole. The second is 9000 bytes, so that
    // read gives "" with 5 and ends the file, and "last" is never read.
    Write("long.txt", std::string(5000, 'a') + "\n" + std::string(9000, 'b') + "\nlast\n");
    OpenFile(Path("long.txt"), FileMode::Binary, 1);
    EXPECT_EQ(ReadLine(1), std::string(5000, 'a'));
    EXPECT_EQ(ReadLine(1), "");
    EXPECT_EQ(TakeErrors(), (std::vector<int32_t>{5}));
    EXPECT_EQ(AtEndOfFile(1), True);
    // Puts the default back so the lowered limit does not reach later tests.
    screen::SetLineLimit(screen::DefaultLineLimit);
}

// The limit counts the line's own bytes wherever the line starts (after a
// first line of any length, so at any place in a read) and however it ends.
TEST_F(FilesTest, TheLineLimitIsTheSameAtEveryOffset) {
    constexpr size_t limit = 5000;
    screen::SetLineLimit(limit);
    // 3190: the CR of the second line is the last byte of a 4 KiB read.
    for (const size_t first :
         {size_t{0}, size_t{1}, size_t{3189}, size_t{3190}, size_t{3191}, size_t{4094}, size_t{4095}})
        for (const char* end : {"\n", "\r\n", ""})
            for (const size_t extra : {size_t{0}, size_t{1}, size_t{2}}) {
                SCOPED_TRACE("first line " + std::to_string(first) + ", end " + std::to_string(std::strlen(end)) +
                             ", " + std::to_string(limit + extra) + " bytes");
                // extra 0 is exactly the limit and must pass; 1 and 2 are over it and must fail.
                const std::string second(limit + extra, 'b');
                // With no end after it, the second line is the file's last and has no terminator.
                const bool last = *end == '\0';
                const std::vector<std::string> lines =
                    Lines(std::string(first, 'a') + "\n" + second + end + (last ? "" : "end\n"));
                if (extra == 0) {
                    const std::vector<std::string> expected =
                        last ? std::vector<std::string>{std::string(first, 'a'), second}
                             : std::vector<std::string>{std::string(first, 'a'), second, "end"};
                    EXPECT_EQ(lines, expected);
                    EXPECT_TRUE(TakeErrors().empty());
                } else {
                    // An over-long line gives "" and ends the file, so "end" is never read.
                    EXPECT_EQ(lines, (std::vector<std::string>{std::string(first, 'a'), ""}));
                    EXPECT_EQ(TakeErrors(), (std::vector<int32_t>{5}));
                }
            }
    // A final CR without an LF is the line's own.
    EXPECT_EQ(Lines(std::string(limit, 'c') + "\r"), (std::vector<std::string>{""}));
    // The error from the call above: the trailing CR counts, making limit + 1 bytes.
    EXPECT_EQ(TakeErrors(), (std::vector<int32_t>{5}));
    screen::SetLineLimit(screen::DefaultLineLimit);
}

// A whole line is given out even when the read after it fails; the error
// comes with it and ends the file.
TEST_F(FilesTest, AReadErrorAfterAWholeLineGivesTheLineAndEndsTheFile) {
    // Our own memory, read from the end of a readable page up to one that is not there (EIO).
    const long page = sysconf(_SC_PAGESIZE);
    // Two pages mapped so that the second can be taken away, leaving an address just past the
    // first that cannot be read.
    char* pages =
        static_cast<char*>(mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(pages, MAP_FAILED);
    ASSERT_EQ(munmap(pages + page, page), 0);
    // "whole\n" fills the last six readable bytes, so the read after that line runs into the
    // unmapped page.
    std::memcpy(pages + page - 6, "whole\n", 6);
    // dup then close yields the lowest free descriptor; with no other open in between, OpenFile's
    // open takes the same number.
    const int next = dup(0);  // the descriptor OpenFile gets
    ASSERT_GE(next, 0);
    close(next);
    OpenFile("/proc/self/mem", FileMode::Binary, 1);
    ASSERT_TRUE(reports.empty());
    // Offsets in /proc/self/mem are addresses, so this seeks the file to the copied bytes.
    ASSERT_EQ(lseek(next, reinterpret_cast<off_t>(pages + page - 6), SEEK_SET),
              reinterpret_cast<off_t>(pages + page - 6));
    // The whole line is given with 68 from the failed read after it, and the file is then at its
    // end.
    EXPECT_EQ(ReadLine(1), "whole");
    EXPECT_EQ(TakeErrors(), (std::vector<int32_t>{68}));
    EXPECT_EQ(AtEndOfFile(1), True);
    CloseFile(1);
    // Frees the page that is still mapped.
    munmap(pages, page);
}

TEST_F(FilesTest, ALineThatMemoryCannotHoldIsReportedAndEndsWithStatusOne) {
    if (AddressSanitizer) GTEST_SKIP() << "the sanitizer reserves the address space itself";
    // 256 MiB without an LF (sparse), far more than the limit below leaves.
    {
        // Seeking to 2^28 - 1 and writing one byte makes a 256 MiB sparse file with no LF.
        std::ofstream out(Path("huge.txt"), std::ios::binary);
        out.seekp((std::streamoff(1) << 28) - 1);
        out << 'x';
    }
    OpenFile(Path("huge.txt"), FileMode::Binary, 1);
    ASSERT_TRUE(reports.empty());
    // The child's decision prints the number and answers No. With 32 MiB of address space (32 <<
    // 20) ReadLine cannot hold the line, so it must raise 7 and end with status 1; exit 3 means
    // the limit could not be set.
    EXPECT_EXIT(
        {
            screen::SetErrorDecision([](const screen::ErrorReport& report) {
                std::fprintf(stderr, "error %d\n", report.number);
                return false;
            });
            if (!LimitAddressSpace(rlim_t{32} << 20)) std::_Exit(3);
            ReadLine(1);
            std::_Exit(4);  // not reached
        },
        ::testing::ExitedWithCode(1), "error 7");
}

TEST(Environment, CommandLineJoinsArgumentsWithSingleBlanks) {
    // a3 is past the count passed, so it is never joined; the blank inside "pic one.png" stays
    // unquoted.
    char a0[] = "prog", a1[] = "pic one.png", a2[] = "-x", a3[] = "";
    char* argv[] = {a0, a1, a2, a3};
    screen::SetCommandLine(3, argv);
    EXPECT_EQ(CommandLine(), "pic one.png -x");
    // With only the program's own name the command line is empty.
    screen::SetCommandLine(1, argv);
    EXPECT_EQ(CommandLine(), "");
}

TEST(Environment, CurrentDirectoryHasNoTrailingSlashExceptTheRoot) {
    // Saved so the test can return to the directory it started in.
    char saved[4096];
    ASSERT_NE(getcwd(saved, sizeof saved), nullptr);
    ASSERT_EQ(chdir("/"), 0);
    EXPECT_EQ(CurrentDirectory(), "/");
    // Asked with a trailing slash; the answer must have none and is compared with realpath because
    // /tmp may be a link.
    ASSERT_EQ(chdir("/tmp/"), 0);
    char real[4096];
    ASSERT_NE(realpath("/tmp", real), nullptr);
    EXPECT_EQ(CurrentDirectory(), real);
    // Also checks that the saved directory reads back exactly as getcwd gave it.
    ASSERT_EQ(chdir(saved), 0);
    EXPECT_EQ(CurrentDirectory(), saved);
}

}  // namespace
