// The text-layer tool end to end: the built executable, copied into a
// temporary folder and run there without a display.
#include "cli_support.h"
#include "tests/case_name.h"

#include "screen/testing.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <fstream>

namespace cli {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// The exact standard output a help switch must produce.
const char* const kUsage =
    "Example: ./brevolandis somepicture.png\n"
    "Note1: It uses 'textlayer.txt' and prints it onto picture at bottom left\n";

// A RuntimeError as the screen layer reports it without a window: title and
// text on standard error, then the end of the program with status 1.
void ExpectRuntimeError(const RunResult& r, int number, const std::string& message) {
    // Checks the report's shape rather than its full text: the error number and program name, a
    // positive number after "Line: ", then " (in main module)", the message and "Continue?" right
    // after the digits. For example, "Line: 42 (in main module)\nInvalid handle\nContinue?" passes
    // for 258 with "Invalid handle".
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_THAT(r.err, HasSubstr("Unhandled Error #" + std::to_string(number) + " - brevolandis"));
    const size_t at = r.err.find("Line: ");
    ASSERT_NE(at, std::string::npos) << r.err;
    // The first non-digit must lie past at + 6, so at least one digit follows "Line: ".
    const size_t digits = r.err.find_first_not_of("0123456789", at + 6);
    ASSERT_GT(digits, at + 6) << r.err;
    EXPECT_GT(std::stoi(r.err.substr(at + 6, digits - at - 6)), 0);
    // rfind with position 0 is a prefix test on the text after the digits.
    EXPECT_EQ(r.err.substr(digits).rfind(" (in main module)\n" + message + "\nContinue?", 0), 0u) << r.err;
}

void ExpectSuccess(const RunResult& r) {
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.status, 0) << r.err;
    // Success also means that nothing at all reaches standard error.
    EXPECT_EQ(r.err, "");
}

// ---- Help switches ----------------------------------------------------------------

struct HelpCase {
    // The arguments exactly as passed, and whether the usage lines must appear.
    std::vector<std::string> args;
    bool help;
};

void PrintTo(const HelpCase& c, std::ostream* os) {
    std::string joined;
    // Joined with blanks and passed through CaseName, so {"/Help", "me"} becomes Slash_Help_me.
    for (const std::string& arg : c.args) joined += (joined.empty() ? "" : " ") + arg;
    *os << CaseName(joined);
}

class HelpSwitches : public ::testing::TestWithParam<HelpCase> {};

// Per the table, the first argument decides: a leading - or / followed by h or H, or a leading /?,
// gives help whatever follows (-hat.png, /?x, "-h pic.png"). A lone -, a bare h or ?, ?/, x-h and
// -x.png are taken as picture names.
TEST_P(HelpSwitches, UsageLinesOrPictureRoad) {
    RunFolder folder;
    const RunResult r = folder.Run(GetParam().args);
    if (GetParam().help) {
        ExpectSuccess(r);
        EXPECT_EQ(r.out, kUsage);
        // The usage road touches no file: not even textlayer.txt is created.
        EXPECT_THAT(folder.Entries(), ElementsAre("brevolandis"));
    } else {
        // Anything else names a picture, here a missing one.
        ExpectRuntimeError(r, 258, "Invalid handle");
        // The picture is loaded before textlayer.txt is opened, so a missing picture leaves no new
        // file behind.
        EXPECT_THAT(folder.Entries(), ElementsAre("brevolandis"));
    }
}

// The name generator goes through the PrintTo overload above, so each case is named by its
// arguments rather than by its index.
INSTANTIATE_TEST_SUITE_P(Table, HelpSwitches,
                         ::testing::Values(HelpCase{{"-h"}, true}, HelpCase{{"-H"}, true}, HelpCase{{"/h"}, true},
                                           HelpCase{{"/H"}, true}, HelpCase{{"/?"}, true},
                                           HelpCase{{"-hat.png"}, true}, HelpCase{{"/?x"}, true},
                                           HelpCase{{"/Help", "me"}, true}, HelpCase{{"-h", "pic.png"}, true},
                                           HelpCase{{"?/"}, false}, HelpCase{{"-x.png"}, false},
                                           HelpCase{{"-"}, false}, HelpCase{{"h"}, false}, HelpCase{{"?"}, false},
                                           HelpCase{{"x-h"}, false}),
                         [](const auto& info) { return ::testing::PrintToString(info.param); });

TEST(HelpSwitches, UsageLinesThatCannotBeWrittenAreAFailure) {
    RunFolder folder;
    RunOptions toFullDevice;
    // /dev/full accepts the open but fails every write with ENOSPC.
    toFullDevice.standardOutput = "/dev/full";
    const RunResult result = folder.Run({"-h"}, toFullDevice);
    EXPECT_TRUE(result.exited);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "brevolandis: standard output could not be written\n");
    EXPECT_THAT(folder.Entries(), ElementsAre("brevolandis"));
}

TEST(HelpSwitches, UsageLinesToAReaderThatWentAwayAreAFailure) {
    // As `brevolandis -h | (exit)`: the report and status 1, not the end by SIGPIPE.
    RunFolder folder;
    RunOptions readerGone;
    readerGone.readerGone = true;
    const RunResult result = folder.Run({"-h"}, readerGone);
    // When the program is not exited, status holds the negated signal number, hence the minus.
    ASSERT_TRUE(result.exited) << "ended by signal " << -result.status;
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "brevolandis: standard output could not be written\n");
}

// ---- Picture and output names -----------------------------------------------------

enum class Kind { Png, Bmp };

struct NameCase {
    // args as passed to the program, input as the file the fixture creates, and output as the BMP
    // name expected beside it.
    std::vector<std::string> args;
    std::string input;
    Kind kind;
    std::string output;
};

// The arguments one by one: "my" "pic.png" is not "my pic.png".
void PrintTo(const NameCase& c, std::ostream* os) {
    // {"my", "pic.png"} gives my_and_pic_Dot_png, while {"my pic.png"} gives my_pic_Dot_png.
    for (size_t i = 0; i < c.args.size(); ++i) *os << (i == 0 ? "" : "_and_") << CaseName(c.args[i]);
}

class OutputNames : public ::testing::TestWithParam<NameCase> {};

// Per the table, the output name is "text_" plus the arguments joined by a blank. ".bmp" is added
// unless the name already ends in .bmp in any letter case, so "pic.Bmp" keeps its own ending.
TEST_P(OutputNames, WritesTextPrefixedBmpBesideTheProgram) {
    const NameCase& c = GetParam();
    RunFolder folder;
    const Pixels picture = Pattern(64, 48, false);
    if (c.kind == Kind::Png) WritePng(folder / c.input, picture, false);
    else WriteBmp24(folder / c.input, picture);
    WriteFile(folder / "textlayer.txt", "Hi\n");

    const RunResult r = folder.Run(c.args);
    ExpectSuccess(r);
    EXPECT_EQ(r.out, "");
    // Exactly these four entries, so no temporary or second file may remain.
    std::vector<std::string> expected = {"brevolandis", c.input, c.output, "textlayer.txt"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(folder.Entries(), expected);
    // The fixture is opaque, so the BMP must match it exactly once the one line is drawn.
    EXPECT_EQ(Differences(WithTextLayer(picture, {"Hi"}), ReadBmp24(folder / c.output)), "");
}

INSTANTIATE_TEST_SUITE_P(
    Table, OutputNames,
    ::testing::Values(NameCase{{"pic.png"}, "pic.png", Kind::Png, "text_pic.png.bmp"},
                      NameCase{{"pic.bmp"}, "pic.bmp", Kind::Bmp, "text_pic.bmp"},
                      NameCase{{"PIC.BMP"}, "PIC.BMP", Kind::Bmp, "text_PIC.BMP"},
                      NameCase{{"pic.Bmp"}, "pic.Bmp", Kind::Bmp, "text_pic.Bmp"},
                      NameCase{{"my", "pic.png"}, "my pic.png", Kind::Png, "text_my pic.png.bmp"},
                      NameCase{{"my pic.png"}, "my pic.png", Kind::Png, "text_my pic.png.bmp"}),
    [](const auto& info) { return ::testing::PrintToString(info.param); });

// ---- Placement of the lines ---------------------------------------------------------

TEST(TextLayerPlacement, HundredByFiftyPicture) {
    // 12 cells across, 3 down: abc at (64, 16), hello at (48, 0), x above the picture.
    RunFolder folder;
    const Pixels picture = Pattern(100, 50, false);
    WritePng(folder / "pic.png", picture, false);
    // The CR of "x\r\n" is dropped, and the third line's row would be -16, above the picture, so
    // nothing of it shows.
    WriteFile(folder / "textlayer.txt", "abc\nhello\nx\r\n");

    ExpectSuccess(folder.Run({"pic.png"}));
    Pixels expected = picture;
    DrawCells(expected, 64, 16, "abc");
    DrawCells(expected, 48, 0, "hello");
    EXPECT_EQ(Differences(expected, ReadBmp24(folder / "text_pic.png.bmp")), "");
}

struct LinesCase {
    const char* name;
    std::string file;
    std::vector<std::string> lines;
};

void PrintTo(const LinesCase& c, std::ostream* os) { *os << c.name; }

class TextLayerFiles : public ::testing::TestWithParam<LinesCase> {};

// 120 x 88 gives 15 columns and 5 rows, so lines end in column 13 and fill rows 3, 2, 1, 0 and
// then fall off the top.
TEST_P(TextLayerFiles, LinesDrawnRightAlignedFromTheSecondLastRow) {
    RunFolder folder;
    const Pixels picture = Pattern(120, 88, false);  // 15 cells across, 5 down, 8 pixels spare
    WritePng(folder / "pic.png", picture, false);
    WriteFile(folder / "textlayer.txt", GetParam().file);

    ExpectSuccess(folder.Run({"pic.png"}));
    EXPECT_EQ(Differences(WithTextLayer(picture, GetParam().lines), ReadBmp24(folder / "text_pic.png.bmp")), "");
    EXPECT_EQ(ReadFile(folder / "textlayer.txt"), GetParam().file) << "the text layer is only read";
}

// Each case gives the file's bytes and the lines that WithTextLayer must draw from it. The 14-byte
// line starts at x = (15 - 14 - 1) * 8 = 0, and the 26-byte one at -96, so its first 12 cells are
// cut.
INSTANTIATE_TEST_SUITE_P(
    Table, TextLayerFiles,
    ::testing::Values(
        LinesCase{"Lf", "abc\nhello\nxyz", {"abc", "hello", "xyz"}},
        LinesCase{"CrLf", "abc\r\nhello\r\nxyz\r\n", {"abc", "hello", "xyz"}},
        LinesCase{"Mixed", "abc\r\nhello\nxyz\r\n", {"abc", "hello", "xyz"}},
        // However short, the user's last line is drawn.
        LinesCase{"ShortLastLineLf", "A\nB\n", {"A", "B"}},
        LinesCase{"ShortLastLineCrLf", "A\r\nB\r\n", {"A", "B"}},
        LinesCase{"ShortLastLineWithoutLf", "A\nB", {"A", "B"}}, LinesCase{"SingleLineOfOneByte", "A\n", {"A"}},
        // Without a line feed after it, a last line keeps its CR, drawn as glyph 13.
        LinesCase{"LastLineEndsInCr", "abc\r\nhello\r", {"abc", "hello\r"}},
        LinesCase{"EmptyLineKeepsItsRow", "abc\n\nxyz\n", {"abc", "", "xyz"}},
        LinesCase{"FullWidthLineStartsAtZero", "12345678901234\n", {"12345678901234"}},
        LinesCase{"LongLineCutOnTheLeft", "abcdefghijklmnopqrstuvwxyz\n", {"abcdefghijklmnopqrstuvwxyz"}},
        LinesCase{"ControlBytesAreGlyphs", std::string("a\tb\x01\x1b\x7f\n", 7), {std::string("a\tb\x01\x1b\x7f")}},
        LinesCase{"HighBytesAreCodePage437", "\xb0\xb1\xb2\xdb\xc9\xcd\n", {"\xb0\xb1\xb2\xdb\xc9\xcd"}},
        LinesCase{"MoreLinesThanRows",
                  "one\ntwo\nthree\nfour\nfive\nsix\n",
                  {"one", "two", "three", "four", "five", "six"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TextLayerPlacement, CarriageReturnGlyphIsVisible) {
    // Guards the case above: glyph 13 must differ from a blank cell.
    const auto& font = screen::BuiltInFont();
    int bits = 0;
    // Counts the rows of glyph 13 that have any bit set; one is enough.
    for (int r = 0; r < 16; ++r) bits += font[13 * 16 + r] != 0;
    EXPECT_GT(bits, 0);
}

TEST(TextLayerPlacement, HundredLinesAreAllDrawn) {
    RunFolder folder;
    const Pixels picture = Pattern(32, 102 * 16, false);  // 4 cells across, 102 down
    WritePng(folder / "pic.png", picture, false);
    std::string file;
    std::vector<std::string> lines;
    for (int i = 1; i <= 100; ++i) {
        lines.push_back(std::to_string(i % 1000));
        file += lines.back() + "\n";
    }
    WriteFile(folder / "textlayer.txt", file);

    ExpectSuccess(folder.Run({"pic.png"}));
    EXPECT_EQ(Differences(WithTextLayer(picture, lines), ReadBmp24(folder / "text_pic.png.bmp")), "");

    // A blank line or an end-of-file mark after the last line is no line of its own.
    for (const std::string end : {"\n", "\r\n", "\x1a"}) {
        // Each variant rewrites the file and runs again in the same folder, replacing the earlier
        // output.
        WriteFile(folder / "textlayer.txt", file + end);
        ExpectSuccess(folder.Run({"pic.png"}));
        EXPECT_EQ(Differences(WithTextLayer(picture, lines), ReadBmp24(folder / "text_pic.png.bmp")), "");
    }
}

TEST(TextLayerPlacement, ALineOfTwoToTheTwentyEighthBytesShowsItsLastCells) {
    // (PictureCols - length - 1) * 8 lies below the 32-bit range here: the
    // line still ends in the second-last cell column.
    RunFolder folder;
    const Pixels picture = Pattern(64, 48, false);  // 8 cells across, 3 down
    WritePng(folder / "pic.png", picture, false);
    // 2^28 + 16 bytes, so (8 - length - 1) * 8 is -(2^31 + 72), outside the range of int.
    const size_t length = (size_t(1) << 28) + 16;
    {
        // Sparse: NUL bytes, then the line's visible end.
        std::ofstream out(folder / "textlayer.txt", std::ios::binary);
        // The bytes before the seek position read back as NUL, so the file is written without
        // sending 256 MiB.
        out.seekp(static_cast<std::streamoff>(length - 5));
        out << "VWXYZ";
    }
    ASSERT_EQ(fs::file_size(folder / "textlayer.txt"), length);
    ExpectSuccess(folder.Run({"pic.png"}));
    Pixels expected = picture;
    // Columns 0 to 6 of 8 hold the last seven bytes, two NULs then VWXYZ, on row 1, the
    // second-last.
    DrawCells(expected, 0, 16, std::string(2, '\0') + "VWXYZ");
    EXPECT_EQ(Differences(expected, ReadBmp24(folder / "text_pic.png.bmp")), "");
}

// ---- Picture formats and sizes --------------------------------------------------------

struct FormatCase {
    // A readable case name, the fixture's file name and the BMP name expected for it.
    const char* name;
    std::string file;
    std::string output;
    Pixels (*write)(const fs::path&);  // writes the fixture, gives the pixels the program loads
};

Pixels PngWithAlpha(const fs::path& path) {
    // The alpha bytes include 0 and 255; the program must drop them, not blend.
    const Pixels p = Pattern(72, 56, true);
    WritePng(path, p, true);
    return p;
}
Pixels Jpeg(const fs::path& path) {
    WriteJpeg(path, Pattern(72, 56, false));
    // Lossy: the decoded pixels are what the program sees, and it reads JPEG with libjpeg-turbo.
    const std::string file = ReadFile(path);
    Pixels p;
    // TurboJPEG writes B, G, R, A bytes per pixel; on a little-endian host each one reads back as
    // 0xAARRGGBB, and Opaque later forces the alpha byte anyway.
    tjhandle handle = tjInitDecompress();
    int subsampling = 0, colorspace = 0;
    EXPECT_EQ(tjDecompressHeader3(handle, reinterpret_cast<const unsigned char*>(file.data()), file.size(),
                                  &p.width, &p.height, &subsampling, &colorspace),
              0);
    p.argb.resize(static_cast<size_t>(p.width) * static_cast<size_t>(p.height));
    EXPECT_EQ(tjDecompress2(handle, reinterpret_cast<const unsigned char*>(file.data()), file.size(),
                            reinterpret_cast<unsigned char*>(p.argb.data()), p.width, p.width * 4, p.height,
                            TJPF_BGRA, 0),
              0);
    tjDestroy(handle);
    return p;
}
Pixels Gif(const fs::path& path) {
    // Eight colours fit a GIF palette exactly, and the decode check keeps a lossy fixture from
    // showing up as a program failure.
    const Pixels p = FewColours(72, 56);
    WriteGif(path, p);
    EXPECT_EQ(Differences(p, Decode(path)), "") << "the GIF fixture must be lossless";
    return p;
}
Pixels Bmp(const fs::path& path) {
    const Pixels p = Pattern(72, 56, false);
    WriteBmp24(path, p);
    return p;
}

void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.name; }

class PictureFormats : public ::testing::TestWithParam<FormatCase> {};

TEST_P(PictureFormats, LoadedAndSavedAs24BitBmp) {
    RunFolder folder;
    const Pixels source = GetParam().write(folder / GetParam().file);
    // CRLF endings here too, so every format case also covers CR stripping.
    WriteFile(folder / "textlayer.txt", "abc\r\nde\r\n");

    ExpectSuccess(folder.Run({GetParam().file}));
    // Only red, green and blue reach the file; alpha is dropped, not blended.
    EXPECT_EQ(Differences(WithTextLayer(Opaque(source), {"abc", "de"}), ReadBmp24(folder / GetParam().output)), "");
}

INSTANTIATE_TEST_SUITE_P(Table, PictureFormats,
                         ::testing::Values(FormatCase{"PngWithAlpha", "alpha.png", "text_alpha.png.bmp",
                                                      PngWithAlpha},
                                           FormatCase{"Jpeg", "photo.jpg", "text_photo.jpg.bmp", Jpeg},
                                           FormatCase{"Gif", "anim.gif", "text_anim.gif.bmp", Gif},
                                           FormatCase{"Bmp", "old.bmp", "text_old.bmp", Bmp}),
                         [](const auto& info) { return std::string(info.param.name); });

// With one cell column, every line ends left of x = 0; with one cell row, the first line lands on
// row -1. Each picture therefore comes back unchanged.
TEST(PictureSizes, TooSmallForOneCellRowGetsNoTextButIsSaved) {
    struct Size {
        int width, height;
    };
    for (const Size s : {Size{15, 40}, Size{40, 31}, Size{15, 31}, Size{1, 1}}) {
        SCOPED_TRACE(std::to_string(s.width) + " x " + std::to_string(s.height));
        RunFolder folder;
        const Pixels picture = Pattern(s.width, s.height, false);
        WritePng(folder / "small.png", picture, false);
        WriteFile(folder / "textlayer.txt", "abc\nd\r\n");
        ExpectSuccess(folder.Run({"small.png"}));
        EXPECT_EQ(Differences(picture, ReadBmp24(folder / "text_small.png.bmp")), "");
    }
}

TEST(OutputFile, ReplacesALongerEarlierFile) {
    RunFolder folder;
    const Pixels picture = Pattern(40, 40, false);
    WritePng(folder / "pic.png", picture, false);
    WriteFile(folder / "textlayer.txt", "ab\n");
    // The earlier file must be replaced whole: a 40 x 40 BMP is 54 + 120 * 40 = 4854 bytes, and
    // ReadBmp24 fails on any trailing bytes.
    WriteFile(folder / "text_pic.png.bmp", std::string(50000, 'Z'));

    ExpectSuccess(folder.Run({"pic.png"}));
    EXPECT_EQ(Differences(WithTextLayer(picture, {"ab"}), ReadBmp24(folder / "text_pic.png.bmp")), "");
    EXPECT_THAT(folder.Entries(), ElementsAre("brevolandis", "pic.png", "text_pic.png.bmp", "textlayer.txt"));
}

TEST(BundledSample, BuildPutsItBesideTheProgramAndTheToolDrawsIt) {
    const fs::path sample = SourceDir() / "app" / "sample";
    // The build must copy the sample picture byte for byte and place a textlayer.txt in the run
    // folder.
    EXPECT_EQ(ReadFile(RunDir() / "sample.png"), ReadFile(sample / "sample.png"));
    EXPECT_TRUE(fs::exists(RunDir() / "textlayer.txt"));

    RunFolder folder;
    fs::copy_file(sample / "sample.png", folder / "sample.png");
    fs::copy_file(sample / "textlayer.txt", folder / "textlayer.txt");
    std::vector<std::string> lines;
    std::string text = ReadFile(sample / "textlayer.txt");
    // Without CR bytes, splitting on LF alone matches what the program draws; bytes after the last
    // LF are not counted as a line.
    ASSERT_EQ(text.find('\r'), std::string::npos);
    for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    ASSERT_GE(lines.size(), 3u);

    ExpectSuccess(folder.Run({"sample.png"}));
    const Pixels source = Decode(sample / "sample.png");
    EXPECT_EQ(source.width, 640);
    EXPECT_EQ(source.height, 400);
    // The sample is decoded, made opaque and drawn over, and must match the output exactly.
    EXPECT_EQ(Differences(WithTextLayer(Opaque(source), lines), ReadBmp24(folder / "text_sample.png.bmp")), "");
}

// ---- Failures -----------------------------------------------------------------------------

TEST(Failures, PictureThatCannotBeLoaded) {
    struct Case {
        const char* name;
        std::string file;  // written into the folder when not empty
        std::string contents;
    };
    // A missing file, a file that is not a picture and an empty file all give error 258.
    for (const Case& c : {Case{"missing.png", "", ""}, Case{"fake.png", "fake.png", "not a picture\n"},
                          Case{"empty.png", "empty.png", ""}}) {
        SCOPED_TRACE(c.name);
        RunFolder folder;
        WriteFile(folder / "textlayer.txt", "abc\n");
        if (!c.file.empty()) WriteFile(folder / c.file, c.contents);
        // Taken after the fixtures are written, so any file the failed run adds shows as a
        // difference.
        const auto before = folder.Entries();
        ExpectRuntimeError(folder.Run({c.name}), 258, "Invalid handle");
        EXPECT_EQ(folder.Entries(), before) << "no output after a failure";
    }
}

TEST(Failures, AbsolutePathStaysInsideTheProgramFolder) {
    // The name is always taken beside the program: an absolute path names a
    // folder under it that does not exist, not the picture elsewhere.
    RunFolder folder;
    // A picture in root_, beside the program's folder, named by its absolute path.
    const fs::path outside = folder.dir().parent_path() / "outside.png";
    WritePng(outside, Pattern(40, 40, false), false);
    WriteFile(folder / "textlayer.txt", "abc\n");
    ExpectRuntimeError(folder.Run({outside.string()}), 258, "Invalid handle");
    EXPECT_THAT(folder.Entries(), ElementsAre("brevolandis", "textlayer.txt"));
    // No output may appear beside the outside picture either.
    EXPECT_FALSE(fs::exists(outside.string() + ".bmp"));
}

TEST(Failures, MissingTextLayerIsCreatedEmptyThenPastEnd) {
    RunFolder folder;
    WritePng(folder / "pic.png", Pattern(40, 40, false), false);
    // The missing textlayer.txt is created with zero length, and reading its first line then fails
    // with error 62.
    ExpectRuntimeError(folder.Run({"pic.png"}), 62, "Input past end of file");
    ASSERT_TRUE(fs::exists(folder / "textlayer.txt"));
    EXPECT_EQ(fs::file_size(folder / "textlayer.txt"), 0u);
    EXPECT_THAT(folder.Entries(), ElementsAre("brevolandis", "pic.png", "textlayer.txt"));
}

TEST(Failures, EmptyTextLayer) {
    RunFolder folder;
    WritePng(folder / "pic.png", Pattern(40, 40, false), false);
    WriteFile(folder / "textlayer.txt", "");
    // An existing empty file fails the same way.
    ExpectRuntimeError(folder.Run({"pic.png"}), 62, "Input past end of file");
    EXPECT_THAT(folder.Entries(), ElementsAre("brevolandis", "pic.png", "textlayer.txt"));
}

TEST(Failures, MoreThanHundredLines) {
    RunFolder folder;
    WritePng(folder / "pic.png", Pattern(40, 40, false), false);
    std::string file;
    for (int i = 1; i <= 101; ++i) file += "line " + std::to_string(i) + "\n";
    WriteFile(folder / "textlayer.txt", file);
    // 101 lines exceed the 100 the tool accepts, giving error 9 and no output.
    ExpectRuntimeError(folder.Run({"pic.png"}), 9, "Subscript out of range");
    EXPECT_THAT(folder.Entries(), ElementsAre("brevolandis", "pic.png", "textlayer.txt"));
}

TEST(Failures, OutputFolderMissing) {
    // "sub/pic.png" is written as "text_sub/pic.png.bmp": no such folder.
    RunFolder folder;
    fs::create_directory(folder / "sub");
    WritePng(folder / "sub" / "pic.png", Pattern(40, 40, false), false);
    WriteFile(folder / "textlayer.txt", "abc\n");
    ExpectRuntimeError(folder.Run({"sub/pic.png"}), 76, "Path not found");
    EXPECT_THAT(folder.Entries(), ElementsAre("brevolandis", "sub", "textlayer.txt"));
    // The text layer stays as written.
    EXPECT_THAT(ReadFile(folder / "textlayer.txt"), "abc\n");
}

// Started with standard descriptors closed, the program never opens
// textlayer.txt as one of them: the report of its 101st line cannot land in it.
TEST(Failures, ClosedStandardDescriptorsNeverTakeTheTextLayer) {
    std::string lines;
    for (int i = 1; i <= 101; ++i) lines += "line " + std::to_string(i) + "\n";
    // Closes standard error, then standard output and error, then all three, then standard output
    // alone. Each time textlayer.txt must keep its 101 lines.
    for (const std::vector<int>& closed : {std::vector<int>{2}, {1, 2}, {0, 1, 2}, {1}}) {
        SCOPED_TRACE("closed: " + ::testing::PrintToString(closed));
        RunFolder folder;
        WritePng(folder / "pic.png", Pattern(40, 40, false), false);
        WriteFile(folder / "textlayer.txt", lines);
        RunOptions options;
        options.closed = closed;
        const RunResult r = folder.Run({"pic.png"}, options);
        EXPECT_TRUE(r.exited);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(ReadFile(folder / "textlayer.txt"), lines);
        EXPECT_THAT(folder.Entries(), ElementsAre("brevolandis", "pic.png", "textlayer.txt"));
        // Standard error, where it is open, still gets the report.
        if (closed == std::vector<int>{1}) {
            EXPECT_THAT(r.err, HasSubstr("Unhandled Error #9 - brevolandis\n"));
        }
    }
}

// The file size limit lets the BMP (15,054 bytes) be written only in part.
RunResult RunWithWriteCutShort(const RunFolder& folder) {
    WritePng(folder / "pic.png", Pattern(100, 50, false), false);
    WriteFile(folder / "textlayer.txt", "abc\n");
    RunOptions limited;
    // 4096 bytes lets only the first part of the 100 x 50 BMP be written.
    limited.fileSizeLimit = 4096;
    return folder.Run({"pic.png"}, limited);
}

TEST(Failures, WriteCutShortIsAnErrorAndLeavesNothingUnderTheName) {
    RunFolder folder;
    const RunResult r = RunWithWriteCutShort(folder);
    EXPECT_TRUE(r.exited);
    // The cut-short write must end with status 1 and a report, and leave no file under the output
    // name.
    EXPECT_EQ(r.status, 1) << "a cut-short write must not count as success";
    EXPECT_EQ(r.out, "");
    EXPECT_THAT(r.err, ::testing::ContainsRegex("Unhandled Error #[0-9]+ - brevolandis"));
    EXPECT_THAT(r.err, HasSubstr("(in main module)"));
    EXPECT_FALSE(fs::exists(folder / "text_pic.png.bmp")) << "no part of a file under the output name";
}

TEST(Failures, WriteCutShortLeavesNoPartialFileElsewhere) {
    // A left-over part of the file under another name is litter the user has to find.
    RunFolder folder;
    RunWithWriteCutShort(folder);
    // Only the three files from before the run may remain.
    EXPECT_THAT(folder.Entries(), ElementsAre("brevolandis", "pic.png", "textlayer.txt"));
}

TEST(Failures, OutputNameTakenByAFolder) {
    RunFolder folder;
    WritePng(folder / "pic.png", Pattern(40, 40, false), false);
    WriteFile(folder / "textlayer.txt", "abc\n");
    fs::create_directory(folder / "text_pic.png.bmp");
    // A folder under the output name makes the save fail with error 70, and the folder stays in
    // place and empty.
    ExpectRuntimeError(folder.Run({"pic.png"}), 70, "Permission denied");
    EXPECT_TRUE(fs::is_directory(folder / "text_pic.png.bmp"));
    EXPECT_TRUE(fs::is_empty(folder / "text_pic.png.bmp"));
    EXPECT_THAT(folder.Entries(), ElementsAre("brevolandis", "pic.png", "text_pic.png.bmp", "textlayer.txt"));
}

}  // namespace
}  // namespace cli
