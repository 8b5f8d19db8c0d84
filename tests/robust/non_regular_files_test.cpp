// Files that are not regular files where the tool reads textlayer.txt: refused
// with a report, never waited on or read without end.
#include "../cli/cli_support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace cli {
namespace {

using ::testing::HasSubstr;

struct OddFileCase {
    const char* name;
    // Creates the odd entry at the textlayer.txt path; an ASSERT failing inside it returns only
    // from make, yet the test still fails.
    void (*make)(const fs::path& textLayer);
};

void PrintTo(const OddFileCase& c, std::ostream* os) { *os << c.name; }

class NonRegularTextLayer : public ::testing::TestWithParam<OddFileCase> {};

// Every kind of entry must be refused with error 68 and no output picture, whatever its contents
// or whether reading it would block.
TEST_P(NonRegularTextLayer, IsRefusedWithDeviceUnavailable) {
    RunFolder folder;
    WritePng(folder / "pic.png", Pattern(40, 40, false), false);
    GetParam().make(folder / "textlayer.txt");
    const RunResult r = folder.Run({"pic.png"});
    // A signal here means the run was killed, either after hanging on the FIFO or after a crash.
    ASSERT_TRUE(r.exited) << "ended by signal: a hang or a crash\n" << r.err;
    EXPECT_EQ(r.status, 1);
    EXPECT_THAT(r.err, HasSubstr("Unhandled Error #68 - brevolandis\n"));
    EXPECT_THAT(r.err, HasSubstr(" (in main module)\nDevice unavailable\nContinue?"));
    // Refusal must come before any output file is created.
    EXPECT_FALSE(fs::exists(folder / "text_pic.png.bmp"));
}

INSTANTIATE_TEST_SUITE_P(
    Table, NonRegularTextLayer,
    ::testing::Values(
        OddFileCase{"Fifo", [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0666), 0); }},
        OddFileCase{"LinkToDevZero", [](const fs::path& p) { ASSERT_EQ(symlink("/dev/zero", p.c_str()), 0); }},
        OddFileCase{"LinkToDevNull", [](const fs::path& p) { ASSERT_EQ(symlink("/dev/null", p.c_str()), 0); }}),
    [](const ::testing::TestParamInfo<OddFileCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace cli
