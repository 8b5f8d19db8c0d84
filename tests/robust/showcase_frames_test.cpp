// The showcase with frame files missing, empty or corrupt, in-process: every
// RuntimeError is answered Yes, a few frames are composed, and the errors are
// the ones the failed frames call for (258 "Invalid handle" at the size
// queries and the copies), never a crash.
#include "../showcase/showcase_fixture.h"
#include "tests/cli/cli_support.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

namespace {

namespace fs = std::filesystem;
using namespace showcase_test;

constexpr int32_t InvalidHandle = 258;

struct Sequence {
    const char* prefix;
    int32_t count;
    const char* extension;
    const FrameSequence* frames;
};

const Sequence kSequences[] = {
    {"warwalk_30hue_x3_NearestNeighbor", 19, ".gif", &WalkerFramesA},
    {"warwalk_152hue-52sat_x3_NearestNeighbor", 19, ".gif", &WalkerFramesB},
    {"robot_searching_", 31, ".png", &RobotSearchingFrames},
    {"robot_pointing_", 21, ".png", &RobotPointingFrames},
    {"robot_typing_", 26, ".png", &RobotTypingFrames},
};

std::string FrameName(const Sequence& s, int32_t i) {
    return s.prefix + std::string(i < 10 ? "0" : "") + std::to_string(i) + s.extension;
}

// What becomes of one frame file.
enum class Damage { Missing, Empty, Text, Truncated };

void Spoil(const fs::path& file, Damage damage) {
    std::string bytes;
    if (damage == Damage::Truncated) {
        std::ifstream in(file, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        bytes.resize(bytes.size() / 2);
    } else if (damage == Damage::Text) {
        bytes = "GIF89a? no, just a note\n";
    }
    fs::remove(file);
    if (damage != Damage::Missing) std::ofstream(file, std::ios::binary) << bytes;
}

struct FrameCase {
    const char* name;
    // Sequence index, frame number (0: every frame of the sequence), damage.
    std::vector<std::tuple<int, int32_t, Damage>> spoiled;
    std::vector<int32_t> canvasErrors;  // raised while the canvas is made
    int32_t frames;                     // composed after that
    // Errors of the frames: exactly these, or (when empty) 258 and 5 only.
    std::vector<int32_t> frameErrors;
    int32_t least258;  // at least this many 258 in the frames
};

void PrintTo(const FrameCase& c, std::ostream* os) { *os << c.name; }

const FrameCase kCases[] = {
    {"AllFrameFilesMissing",
     {{0, 0, Damage::Missing},
      {1, 0, Damage::Missing},
      {2, 0, Damage::Missing},
      {3, 0, Damage::Missing},
      {4, 0, Damage::Missing}},
     {InvalidHandle, InvalidHandle},
     3,
     {},
     3 * 15},
    {"FirstWalkerFrameEmpty", {{0, 1, Damage::Empty}}, {InvalidHandle, InvalidHandle}, 2, {}, 2 * 3},
    {"FirstWalkerFrameNotAPicture", {{0, 1, Damage::Text}}, {InvalidHandle, InvalidHandle}, 2, {}, 2 * 3},
    // Frame 5 of the typing robot is first copied in the fifth frame; nothing else fails.
    {"RobotFrameTruncated", {{4, 5, Damage::Truncated}}, {}, 6, {InvalidHandle}, 1},
    // Each frame copies three of them.
    {"LowerWalkersAllEmpty", {{1, 0, Damage::Empty}}, {}, 2, std::vector<int32_t>(6, InvalidHandle), 6},
    // Its size is asked twice in every frame, and the first frame copies it too.
    {"FirstRobotFrameCorrupt", {{2, 1, Damage::Truncated}}, {}, 2, std::vector<int32_t>(5, InvalidHandle), 5},
};

class BrokenFrameFiles : public ::testing::TestWithParam<FrameCase> {
protected:
    void SetUp() override {
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        saved_ = cwd;
        std::string pattern = (fs::path(testing::TempDir()) / "brevolandis-frames-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        for (const Sequence& s : kSequences)
            for (int32_t i = 1; i <= s.count; ++i)
                fs::copy_file(cli::RunDir() / FrameName(s, i), dir_ / FrameName(s, i));
        BuildFontsOnce();
        SetClock(1000);
        AnswerYesToErrors();
    }
    void TearDown() override {
        screen::SetErrorDecision(nullptr);
        screen::SetTimeSource(nullptr);
        if (!saved_.empty()) {
            EXPECT_EQ(chdir(saved_.c_str()), 0);
        }
        std::error_code ignored;
        if (!dir_.empty()) fs::remove_all(dir_, ignored);
    }
    std::string saved_;
    fs::path dir_;
};

TEST_P(BrokenFrameFiles, RaiseInvalidHandleWhereUsedAndNeverCrash) {
    const FrameCase& c = GetParam();
    std::map<std::pair<int, int32_t>, bool> failed;
    for (const auto& [sequence, frame, damage] : c.spoiled) {
        const Sequence& s = kSequences[sequence];
        for (int32_t i = frame == 0 ? 1 : frame; i <= (frame == 0 ? s.count : frame); ++i) {
            Spoil(dir_ / FrameName(s, i), damage);
            // A note declares a picture too large, and that line gives the size instead.
            failed[{sequence, i}] = damage != Damage::Text;
        }
    }
    ASSERT_EQ(chdir(dir_.c_str()), 0);

    testing::internal::CaptureStderr();
    LoadAnimations();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(ReportedErrors, std::vector<int32_t>{}) << "loading reports nothing";
    // Each failed frame file is named in a line of its own (or said to be too large).
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), static_cast<long>(failed.size())) << said;
    for (int k = 0; k < 5; ++k) {
        const Sequence& s = kSequences[k];
        ASSERT_EQ(s.frames->size(), static_cast<size_t>(s.count) + 1);
        for (int32_t i = 1; i <= s.count; ++i) {
            EXPECT_EQ((*s.frames)[static_cast<size_t>(i)] == -1, failed.count({k, i}) == 1) << FrameName(s, i);
            EXPECT_EQ(said.find(FrameName(s, i) + "\": ") != std::string::npos,
                      failed.count({k, i}) == 1 && failed.at({k, i}))
                << said;
        }
    }

    CreateCanvas();
    EXPECT_EQ(ReportedErrors, c.canvasErrors) << "at the canvas's size queries";
    ASSERT_LT(Canvas, -1) << "the canvas is made all the same";
    SelectScreen(Canvas);
    SetStartingValues();
    ReportedErrors.clear();

    for (int32_t frame = 0; frame < c.frames; ++frame) DrawFrame();
    if (!c.frameErrors.empty()) {
        EXPECT_EQ(ReportedErrors, c.frameErrors);
    } else {
        for (int32_t number : ReportedErrors) EXPECT_TRUE(number == InvalidHandle || number == 5) << number;
    }
    EXPECT_GE(std::count(ReportedErrors.begin(), ReportedErrors.end(), InvalidHandle), c.least258);
}

INSTANTIATE_TEST_SUITE_P(Table, BrokenFrameFiles, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<FrameCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
