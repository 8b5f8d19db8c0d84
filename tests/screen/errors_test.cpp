// RuntimeError reports, the decision, and what failed operations yield when
// the answer is to go on.
#include "support.h"

#include "fonts/glyph_data.h"

#include <cstdint>
#include <cstdio>

namespace {

// Fixture with no members of its own; everything it uses, such as reports and the helper calls,
// comes from ScreenTest.
class ErrorsTest : public ScreenTest {};

// Every error the layer names, with the number and message it has always had.
TEST(ErrorMessage, NumbersAndMessages) {
    // Expected pairs in the order ErrorTable must hold them, which is ascending by number, because
    // the loop below compares the two index by index.
    const std::pair<int32_t, const char*> table[] = {{4, "Out of DATA"},
                                                     {5, "Illegal function call"},
                                                     {7, "Out of memory"},
                                                     {9, "Subscript out of range"},
                                                     {52, "Bad file name or number"},
                                                     {53, "File not found"},
                                                     {54, "Bad file mode"},
                                                     {55, "File already open"},
                                                     {62, "Input past end of file"},
                                                     {64, "Bad file name"},
                                                     {68, "Device unavailable"},
                                                     {70, "Permission denied"},
                                                     {76, "Path not found"},
                                                     {258, "Invalid handle"}};
    // Each number is cast straight to screen::Error, so ErrorMessage is checked by numeric value,
    // not by position in any table.
    for (auto [number, message] : table) {
        EXPECT_STREQ(screen::ErrorMessage(static_cast<screen::Error>(number)), message) << number;
    }
    // No error beyond these, none twice.
    ASSERT_EQ(std::size(screen::ErrorTable), std::size(table));
    // Comparing entry by entry also checks order: an ErrorTable with the same entries in another
    // order fails here.
    for (size_t i = 0; i < std::size(table); ++i) {
        EXPECT_EQ(static_cast<int32_t>(screen::ErrorTable[i].error), table[i].first);
        EXPECT_STREQ(screen::ErrorTable[i].message, table[i].second);
    }
    // 6 lies between the listed 5 and 7, so this checks that a number not in the table gets the
    // fallback text and not a neighbour's message.
    EXPECT_STREQ(screen::ErrorMessage(static_cast<screen::Error>(6)), "Unprintable error");
}

// The report must carry the source line of the failing call in this test, so the helper has to
// capture its caller's line, not its own.
TEST_F(ErrorsTest, ReportNamesTheCallersLineAndProgram) {
    screen::SetProgramName("brevolandis");
    // __LINE__ + 1 is the line of the SelectScreen call just below; putting anything between the
    // two breaks the expected text.
    const int line = __LINE__ + 1;
    // -1 is no valid screen handle, so exactly one error 258 is raised and reported.
    SelectScreen(-1);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].number, 258);
    EXPECT_EQ(reports[0].title, "Unhandled Error #258 - brevolandis");
    // The text is three LF-separated parts: the line with "(in main module)", the message for the
    // number, and the question.
    EXPECT_EQ(reports[0].text, "Line: " + std::to_string(line) + " (in main module)\nInvalid handle\nContinue?");
}

// Cases cover both inclusive bounds, one past each side, a one-element range, a range whose lowest
// exceeds its highest, and the extremes of int64_t.
TEST_F(ErrorsTest, SubscriptCheckRaisesNineOutsideTheBoundsOnly) {
    const struct {
        int64_t index, lowest, highest;
        bool inRange;
    } cases[] = {
        {1, 1, 100, true},  {100, 1, 100, true}, {0, 1, 100, false},       {101, 1, 100, false},
        {-5, -5, -5, true}, {7, 8, 7, false},    {INT64_MIN, 0, 0, false}, {INT64_MAX, 0, INT64_MAX, true}};
    for (const auto& c : cases) {
        // Taken per pass so each out-of-range report is matched against the line of the
        // CheckSubscript call below.
        const int line = __LINE__ + 1;
        EXPECT_EQ(CheckSubscript(c.index, c.lowest, c.highest), c.inRange) << c.index;
        if (c.inRange) {
            EXPECT_TRUE(reports.empty()) << c.index;
        } else {
            ASSERT_EQ(reports.size(), 1u) << c.index;
            EXPECT_EQ(reports[0].number, 9);
            EXPECT_EQ(reports[0].text,
                      "Line: " + std::to_string(line) + " (in main module)\nSubscript out of range\nContinue?");
        }
        // Cleared each pass; otherwise the second out-of-range case would see two reports and fail
        // the size check.
        reports.clear();
    }
}

// EXPECT_EXIT runs the block in a child process: the decision answers No to the error Chr(-1)
// raises, so the child must end with status 1 there; reaching std::exit(0) would give 0 and fail
// the test.
TEST_F(ErrorsTest, NoEndsTheProgramWithStatusOne) {
    EXPECT_EXIT(
        {
            screen::SetErrorDecision([](const screen::ErrorReport&) { return false; });
            Chr(-1);
            std::exit(0);
        },
        ::testing::ExitedWithCode(1), "");
}

// How a run ends, by whether it went on (Yes) after a RuntimeError: a failure
// that was answered Yes must not end as a success.
struct EndCase {
    // Suffix of the test name, also what PrintTo shows.
    const char* name;
    // Whether Chr(-1) raises an error that is gone on from before the end.
    bool raiseFirst;
    bool forgetAfter;  // as a test process does between two runs
    // Whether EndAfterKeyPress runs before EndProgram.
    bool afterKeyPress;
    // Exit code the child must end with.
    int status;
};

// Printing only the name keeps gtest's failure output to the case's label.
void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

class ProgramEndStatus : public ErrorsTest, public ::testing::WithParamInterface<EndCase> {};

// Exit codes 3 and 4 are apart from 0 and 1, so a failed set-up in the child cannot pass as an
// expected status. ForgetRaisedErrors first clears any raised state the child carries over from
// earlier tests in the parent.
TEST_P(ProgramEndStatus, IsOneOnlyWhenAnErrorWasRaised) {
    const EndCase c = GetParam();
    EXPECT_EXIT(
        {
            screen::ForgetRaisedErrors();
            // Without a window the prompt waits on standard input.
            if (std::freopen("/dev/null", "r", stdin) == nullptr) std::_Exit(3);
            if (c.raiseFirst) Chr(-1);
            if (c.raiseFirst != screen::ErrorRaised()) std::_Exit(4);
            if (c.forgetAfter) screen::ForgetRaisedErrors();
            if (c.afterKeyPress) EndAfterKeyPress();
            EndProgram();
        },
        ::testing::ExitedWithCode(c.status), "");
}

// The cases show that a raise ends the run with 1 whether it ends through EndProgram or
// EndAfterKeyPress, and that ForgetRaisedErrors after the raise brings the status back to 0.
INSTANTIATE_TEST_SUITE_P(Errors, ProgramEndStatus,
                         ::testing::Values(EndCase{"EndProgramWithoutError", false, false, false, 0},
                                           EndCase{"EndProgramAfterYes", true, false, false, 1},
                                           EndCase{"EndAfterKeyPressWithoutError", false, false, true, 0},
                                           EndCase{"EndAfterKeyPressAfterYes", true, false, true, 1},
                                           EndCase{"EndProgramAfterForgetting", true, true, false, 0}),
                         [](const ::testing::TestParamInfo<EndCase>& info) {
                             // The name becomes the test's name suffix, so each must be unique and
                             // made only of letters and digits.
                             return std::string(info.param.name);
                         });

TEST_F(ErrorsTest, DefaultDecisionWithoutAWindowPrintsAndSaysNo) {
    // Built by hand and passed straight to the decision; no error is raised, so nothing ends the
    // process here.
    const screen::ErrorReport report{5, "Unhandled Error #5 - x",
                                     "Line: 1 (in main module)\nIllegal function call\nContinue?"};
    ::testing::internal::CaptureStderr();
    const bool goOn = screen::DefaultErrorDecision(report);
    const std::string printed = ::testing::internal::GetCapturedStderr();
    // With no window the default answers No and puts both title and text on standard error.
    EXPECT_FALSE(goOn);
    EXPECT_NE(printed.find(report.title), std::string::npos);
    EXPECT_NE(printed.find(report.text), std::string::npos);
}

// Each failed operation under a Yes decision: its error and its result.
TEST_F(ErrorsTest, FailedOperationsYieldTheirStatedResults) {
    // A 16 by 16 image at 32 bits, for the operations that must fail on a true-colour image, such
    // as the palette lookup.
    const ImageHandle argb = MakeScreen(16, 16, 32);
    struct Expect {
        const char* what;
        bool ok;
        int32_t error;
    };
    // MidAssign changes this string in place, so it still reading "abc" shows the failed
    // assignment left it as it was.
    std::string text = "abc";
    // Elements of a braced list are evaluated left to right, so the errors are raised in the same
    // order as the cases and line up index by index below.
    const Expect cases[] = {
        {"Chr(256)", Chr(256) == "", 5},
        {"Asc(\"\")", Asc("") == 0, 5},
        {"Mid start 0", Mid("abc", 0, 1) == "", 5},
        {"Mid negative length", Mid("abc", 1, -1) == "", 5},
        {"StringOf code 256", StringOf(3, 256) == "", 5},
        {"MidAssign past the end", (MidAssign(text, 4, "x"), text == "abc"), 5},
        {"NewImage 0 wide", NewImage(0, 5, 32) == -1, 5},
        {"LoadImage mode 256", LoadImage("x.png", 256) == -1, 5},
        {"ImageWidth(-1)", ImageWidth(-1) == 0, 258},
        {"ImageHeight(-1)", ImageHeight(-1) == 0, 258},
        {"PixelSize(-1)", PixelSize(-1) == 0, 258},
        {"PaletteColor on 32-bit", PaletteColor(0, argb) == 0, 5},
        {"SetTextCursor(0, 1)", (SetTextCursor(0, 1), ImageOf(argb).cursorRow == 1), 5},
        {"ReadLine unopened", ReadLine(200) == "", 52},
        {"AtEndOfFile unopened", AtEndOfFile(200) == 0, 52},
    };
    // Returns the numbers raised since the last take; the Data tests call it twice in a row and
    // get only the new ones.
    const std::vector<int32_t> errors = TakeErrors();
    // Checked first so that indexing cases by the errors' count stays in range.
    ASSERT_EQ(errors.size(), std::size(cases));
    for (size_t i = 0; i < errors.size(); ++i) {
        EXPECT_TRUE(cases[i].ok) << cases[i].what;
        EXPECT_EQ(errors[i], cases[i].error) << cases[i].what;
    }
}

// Fixture for reading items from text set by SetDataText.
class DataTest : public ScreenTest {};

TEST_F(DataTest, ReadsHexItemsInOrderThenRaisesOutOfData) {
    // Items are comma-separated, the LF between them is passed over, &h is read like &H, and
    // &HFFFFFFFF reads as -1, the value taken as a signed 32-bit number.
    screen::SetDataText("&H00,&HFF,&h1a,&HFFFFFFFF,\n&H7E,");
    for (int32_t expected : {0, 255, 26, -1, 126}) EXPECT_EQ(ReadDataNumber(), expected);
    EXPECT_TRUE(reports.empty());
    // A sixth read finds no item: it returns 0 and raises error 4 (Out of DATA).
    EXPECT_EQ(ReadDataNumber(), 0);
    EXPECT_EQ(TakeErrors(), (std::vector<int32_t>{4}));
    screen::SetDataText("&H05");  // restarts; the last comma may be missing
    EXPECT_EQ(ReadDataNumber(), 5);
    EXPECT_EQ(ReadDataNumber(), 0);
    EXPECT_EQ(TakeErrors(), (std::vector<int32_t>{4}));
}

TEST_F(DataTest, MalformedItemRaisesIllegalFunctionCallAndIsPassedOver) {
    // Four bad items: non-hex digits, a number without &H, &H with no digits and nine hex digits.
    // Each returns 0 with error 5 and reading goes on, so the fifth read gives &H0A, 10.
    screen::SetDataText("&HZZ,12,&H,&H123456789,&H0A,");
    for (int i = 0; i < 4; ++i) EXPECT_EQ(ReadDataNumber(), 0);
    EXPECT_EQ(ReadDataNumber(), 10);
    EXPECT_EQ(TakeErrors(), (std::vector<int32_t>{5, 5, 5, 5}));
}

TEST_F(DataTest, TheProgramsGlyphDataHasEveryItem) {
    screen::SetDataText(GlyphData());
    int32_t count = 0;
    bool inRange = true;
    // Reads until the first report, which the expectation below requires to be the single Out of
    // DATA at the end.
    while (reports.empty()) {
        const int32_t v = ReadDataNumber();
        // Leaving before counting keeps the 0 that the failing read returns out of both the count
        // and the range check.
        if (!reports.empty()) break;
        inRange = inRange && v >= 0 && v <= 255;
        ++count;
    }
    EXPECT_EQ(count, 77824);
    EXPECT_TRUE(inRange);
    // Only error 4 was raised, so every item parsed and none was malformed.
    EXPECT_EQ(TakeErrors(), (std::vector<int32_t>{4}));
}

}  // namespace
