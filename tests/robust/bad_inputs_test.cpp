// Bad inputs on the command-line road, end to end: the built executable in a
// temporary folder without a display. Each case either reports its
// RuntimeError and ends with status 1, or works; none crashes or hangs, and
// nothing but the output file is ever added or changed.
#include "tests/cli/cli_support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <map>
#include <optional>

namespace cli {
namespace {

using ::testing::HasSubstr;

// Every entry under a folder: a file's bytes, or a mark for a folder.
std::map<std::string, std::string> Snapshot(const fs::path& dir) {
    // Keys are paths relative to the folder, so two snapshots of the same run folder line up by
    // name; the walk is recursive, so files in sub and text_sub are covered too.
    std::map<std::string, std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        const std::string name = fs::relative(entry.path(), dir).string();
        entries[name] = entry.is_directory() ? std::string("<folder>") : ReadFile(entry.path());
    }
    return entries;
}

// Names of the entries added, removed or changed between two snapshots.
std::string Changes(const std::map<std::string, std::string>& before,
                    const std::map<std::string, std::string>& after) {
    // The first loop finds entries that were added or whose bytes differ, and the second finds the
    // ones that disappeared; an empty result means the two snapshots are identical.
    std::string changes;
    for (const auto& [name, bytes] : after) {
        const auto was = before.find(name);
        if (was == before.end()) changes += " added " + name + ";";
        else if (was->second != bytes) changes += " changed " + name + ";";
    }
    for (const auto& entry : before)
        if (!after.count(entry.first)) changes += " removed " + entry.first + ";";
    return changes;
}

// The unprivileged user that permission cases run as when we are root, whom
// file modes bind; otherwise we are bound ourselves.
int Unprivileged() { return geteuid() == 0 ? 65534 : -1; }

// Lets the unprivileged user reach the run folder (mkdtemp made its parent private).
void OpenToEveryone(const RunFolder& folder) {
    // The parent gets only search permission for group and others, so the unprivileged user can
    // pass through it to the run folder without listing it, while the run folder itself is opened
    // fully.
    fs::permissions(folder.dir().parent_path(),
                    fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    fs::permissions(folder.dir(), fs::perms::all);
}

const Pixels& Picture() {
    // Built once and shared, so the pixels written to pic.png are the very ones the success check
    // at the end draws the expected text on.
    static const Pixels picture = Pattern(120, 88, false);  // 15 cells across, 5 down
    return picture;
}

// The default name matches the {"pic.png"} argument that most cases pass.
void WritePicture(const RunFolder& folder, const std::string& name = "pic.png") {
    WritePng(folder / name, Picture(), false);
}

// What a case prepares; a text that is not empty skips the case with that reason.
using Setup = std::function<std::string(const RunFolder&, RunOptions&)>;

struct BadInput {
    const char* name;
    Setup setup;
    // Arguments given to the executable, relative to the run folder.
    std::vector<std::string> args;
    // Otherwise the number that must appear in "Unhandled Error #" on stderr, with exit status 1.
    int error;                       // 0: the run works
    const char* message;             // of the error
    std::vector<std::string> lines;  // drawn when it works
    // Relative to the run folder; the default is what the tool writes for pic.png, and FullDisk
    // names its own.
    std::string output = "text_pic.png.bmp";
};

// Makes gtest print the case name instead of the struct's bytes.
void PrintTo(const BadInput& c, std::ostream* os) { *os << c.name; }

// 100003 bytes; built the same way for the file and for the expected lines.
std::string LongLine() { return std::string(100000, 'L') + "xyz"; }

// Every byte value but LF in one line, then a line of NUL and CR LF.
std::string BinaryBytes() {
    std::string line;
    // 255 bytes: every value from 0 to 255 except 10.
    for (int b = 0; b < 256; ++b)
        if (b != '\n') line += static_cast<char>(b);
    return line;
}

// A PNG signature and header chunk that declare 100000 x 100000 pixels, and no data.
std::string HugePngHeader() {
    // The explicit lengths keep the embedded NUL bytes, which would otherwise end the literals
    // early.
    const std::string ihdr = std::string("IHDR\x00\x01\x86\xa0\x00\x01\x86\xa0\x08\x06\x00\x00\x00", 17);
    // The four zero bytes stand in the header chunk's checksum field.
    return std::string("\x89PNG\r\n\x1a\n\x00\x00\x00\x0d", 12) + ihdr + std::string(4, '\0') +
           std::string("\x00\x00\x00\x00IEND\xae\x42\x60\x82", 12);
}

std::string TruncatedPng(const RunFolder& folder) {
    WritePicture(folder, "whole.png");
    const std::string whole = ReadFile(folder / "whole.png");
    // Removed so the folder holds only the case's inputs when the first snapshot is taken.
    fs::remove(folder / "whole.png");
    return whole.substr(0, whole.size() / 2);
}

// Each setup returns an empty string, so no case here skips itself; the error cases expect the
// named message after the error line.
const BadInput kCases[] = {
    {"MissingPicture",
     [](const RunFolder& f, RunOptions&) { return WriteFile(f / "textlayer.txt", "abc\n"), std::string(); },
     {"pic.png"},
     258,
     "Invalid handle",
     {}},
    {"EmptyPicture",
     [](const RunFolder& f, RunOptions&) {
         // A picture file of zero bytes, read as the same failure as a missing one.
         WriteFile(f / "pic.png", "");
         WriteFile(f / "textlayer.txt", "abc\n");
         return std::string();
     },
     {"pic.png"},
     258,
     "Invalid handle",
     {}},
    {"TruncatedPng",
     [](const RunFolder& f, RunOptions&) {
         WriteFile(f / "pic.png", TruncatedPng(f));
         WriteFile(f / "textlayer.txt", "abc\n");
         return std::string();
     },
     {"pic.png"},
     258,
     "Invalid handle",
     {}},
    {"TextFileRenamedPng",
     [](const RunFolder& f, RunOptions&) {
         WriteFile(f / "pic.png", "Dear user,\nthis is a letter, not a picture.\n");
         WriteFile(f / "textlayer.txt", "abc\n");
         return std::string();
     },
     {"pic.png"},
     258,
     "Invalid handle",
     {}},
    {"HugeDeclaredSize",
     [](const RunFolder& f, RunOptions&) {
         WriteFile(f / "pic.png", HugePngHeader());
         WriteFile(f / "textlayer.txt", "abc\n");
         return std::string();
     },
     {"pic.png"},
     258,
     "Invalid handle",
     {}},
    {"FolderAsPicture",
     [](const RunFolder& f, RunOptions&) {
         // A folder in the picture's place gives the same error as a missing or broken file.
         fs::create_directory(f / "pic.png");
         WriteFile(f / "textlayer.txt", "abc\n");
         return std::string();
     },
     {"pic.png"},
     258,
     "Invalid handle",
     {}},
    {"EmptyTextLayer",
     [](const RunFolder& f, RunOptions&) {
         WritePicture(f);
         WriteFile(f / "textlayer.txt", "");
         return std::string();
     },
     {"pic.png"},
     62,
     "Input past end of file",
     {}},
    {"TextLayerIsAFolder",
     [](const RunFolder& f, RunOptions&) {
         WritePicture(f);
         fs::create_directory(f / "textlayer.txt");
         return std::string();
     },
     {"pic.png"},
     70,
     "Permission denied",
     {}},
    {"TextLayerUnreadable",
     [](const RunFolder& f, RunOptions& o) {
         WritePicture(f);
         WriteFile(f / "textlayer.txt", "secret\n");
         // The mode alone stops only a non-root reader, so as root the run switches to the
         // unprivileged user.
         fs::permissions(f / "textlayer.txt", fs::perms::none);
         OpenToEveryone(f);
         // When we are not root this is -1, and the run keeps our own identity.
         o.runAs = Unprivileged();
         return std::string();
     },
     {"pic.png"},
     70,
     "Permission denied",
     {}},
    {"HundredAndOneLines",
     [](const RunFolder& f, RunOptions&) {
         WritePicture(f);
         std::string text;
         // Lines "1" to "101", one more line than the tool accepts before reporting error 9.
         for (int i = 1; i <= 101; ++i) text += std::to_string(i) + "\n";
         WriteFile(f / "textlayer.txt", text);
         return std::string();
     },
     {"pic.png"},
     9,
     "Subscript out of range",
     {}},
    {"LineOf100000Bytes",
     [](const RunFolder& f, RunOptions&) {
         WritePicture(f);
         // Both the short line and the long one must appear in the output picture.
         WriteFile(f / "textlayer.txt", "short\n" + LongLine() + "\n");
         return std::string();
     },
     {"pic.png"},
     0,
     "",
     {"short", LongLine()}},
    {"BinaryBytes",
     [](const RunFolder& f, RunOptions&) {
         WritePicture(f);
         // A second line of NUL, CR and LF is expected back as a single NUL, so the CR before LF
         // counts as part of the line ending.
         WriteFile(f / "textlayer.txt", BinaryBytes() + "\n" + std::string("\0\r\n", 3));
         return std::string();
     },
     {"pic.png"},
     0,
     "",
     {BinaryBytes(), std::string(1, '\0')}},
    {"OutputFolderNotWritable",
     [](const RunFolder& f, RunOptions& o) {
         WritePicture(f);
         WriteFile(f / "textlayer.txt", "abc\n");
         OpenToEveryone(f);
         // This must follow OpenToEveryone, which gives the folder every permission; afterwards
         // nobody but root can create a file in it.
         fs::permissions(f.dir(), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                      fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
         o.runAs = Unprivileged();
         return std::string();
     },
     {"pic.png"},
     70,
     "Permission denied",
     {}},
    {"ReadOnlyOutputFile",
     [](const RunFolder& f, RunOptions& o) {
         WritePicture(f);
         WriteFile(f / "textlayer.txt", "abc\n");
         // An existing output: because the error branch allows no changes, it must survive byte
         // for byte.
         WriteFile(f / "text_pic.png.bmp", "an earlier file that must stay");
         fs::permissions(f / "text_pic.png.bmp",
                         fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
         OpenToEveryone(f);
         o.runAs = Unprivileged();
         return std::string();
     },
     {"pic.png"},
     70,
     "Permission denied",
     {}},
    {"ReadOnlyOutputFileAsOurselves",
     [](const RunFolder& f, RunOptions&) {
         // The same read-only output, but run as ourselves even when we are root.
         WritePicture(f);
         WriteFile(f / "textlayer.txt", "abc\n");
         WriteFile(f / "text_pic.png.bmp", "an earlier file that must stay");
         fs::permissions(f / "text_pic.png.bmp",
                         fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
         return std::string();
     },
     {"pic.png"},
     70,
     "Permission denied",
     {}},
    {"WritableOutputFileInReadOnlyFolder",
     [](const RunFolder& f, RunOptions& o) {
         WritePicture(f);
         WriteFile(f / "textlayer.txt", "abc\n");
         // Writable by all in a folder that takes no new files: the tool can only overwrite it in
         // place, and the case expects that to work.
         WriteFile(f / "text_pic.png.bmp", "an earlier file, replaced in place");
         fs::permissions(f / "text_pic.png.bmp", fs::perms::all);
         OpenToEveryone(f);
         fs::permissions(f.dir(), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                      fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
         o.runAs = Unprivileged();
         return std::string();
     },
     {"pic.png"},
     0,
     "",
     {"abc"}},
    {"FullDisk",
     [](const RunFolder& f, RunOptions& o) {
         // The picture sits in sub, so the output goes to text_sub, and that folder is the one
         // given a small disk.
         fs::create_directory(f / "sub");
         WritePng(f / "sub" / "pic.png", Pattern(200, 100, false), false);  // a BMP of 60,054 bytes
         WriteFile(f / "textlayer.txt", "abc\n");
         fs::create_directory(f / "text_sub");
         o.smallDisk = f / "text_sub";
         return std::string();
     },
     {"sub/pic.png"},
     68,
     "Device unavailable",
     {},
     "text_sub/pic.png.bmp"},
};

class BadInputs : public ::testing::TestWithParam<BadInput> {};

TEST_P(BadInputs, ReportedOrWorkingAndNothingElseTouched) {
    const BadInput& c = GetParam();
    RunFolder folder;
    RunOptions options;
    // Setup may set runAs or smallDisk in options before the run.
    const std::string skip = c.setup(folder, options);
    if (!skip.empty()) GTEST_SKIP() << skip;
    // Taken after setup, so the prepared inputs are the baseline and only what the run does
    // counts.
    auto before = Snapshot(folder.dir());

    const RunResult r = folder.Run(c.args, options);
    // A folder that takes no new files is one for its owner too: made writable again to be removed.
    fs::permissions(folder.dir(), fs::perms::owner_all, fs::perm_options::add);
    // Skipped only for a case that asked for a small disk, and only after the folder has been made
    // removable again.
    if (r.exited && r.status == SmallDiskUnavailable && !options.smallDisk.empty())
        GTEST_SKIP() << "cannot mount a small tmpfs here";
    // A run that did not exit ended by a signal; the status then holds the signal number negated.
    ASSERT_TRUE(r.exited) << "ended by signal " << -r.status << "\n" << r.err;
    ASSERT_NE(r.status, 125) << "could not run as the unprivileged user";
    auto after = Snapshot(folder.dir());
    if (c.error == 0) {
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        ASSERT_TRUE(after.count(c.output)) << "no output file";
        EXPECT_EQ(Differences(WithTextLayer(Picture(), c.lines), ReadBmp24(folder / c.output)), "");
        // The output is taken out of both snapshots, since it may be added or replaced, and every
        // other difference still fails.
        after.erase(c.output);
        auto was = before.find(c.output);  // an earlier output is replaced
        if (was != before.end()) before.erase(was);
    } else {
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        // Every failing case must show the error number, a line number of at least 1 and the
        // message followed by "Continue?", with nothing on stdout.
        EXPECT_THAT(r.err, HasSubstr("Unhandled Error #" + std::to_string(c.error) + " - brevolandis\n"));
        EXPECT_THAT(r.err, ::testing::ContainsRegex("Line: [1-9][0-9]* \\(in main module\\)\n"));
        EXPECT_THAT(r.err, HasSubstr(std::string(" (in main module)\n") + c.message + "\nContinue?")) << r.err;
    }
    EXPECT_EQ(Changes(before, after), "") << "only the output may be added or changed";
}

// Each test is named after its case, so case names must be valid test names.
INSTANTIATE_TEST_SUITE_P(Table, BadInputs, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<BadInput>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace cli
