// The real program handed pictures that cannot be loaded: a FIFO (read by
// no one, it would block forever) and a picture over the pixel cap.
#include "cli_support.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

using cli::RunFolder;

std::string TooLargeGif() {
    // A GIF header declaring 16384 x 16385 pixels; no pixel data is needed to refuse it.
    std::string gif = "GIF89a";
    gif += std::string("\x00\x40\x01\x40", 4);
    gif += std::string("\x00\x00\x00", 3);
    gif += std::string("\x2c\x00\x00\x00\x00\x00\x40\x01\x40\x00\x02\x02\x44\x01\x00\x3b", 16);
    return gif;
}

TEST(PictureInput, FifoOrTooLargeGivesInvalidHandleAndTheTooLargeOneSaysWhy) {
    struct Case {
        const char* name;
        bool tooLarge;
    };
    for (const Case& c : {Case{"fifo.png", false}, Case{"huge.gif", true}}) {
        SCOPED_TRACE(c.name);
        RunFolder folder;
        if (c.tooLarge) {
            cli::WriteFile(folder / c.name, TooLargeGif());
        } else {
            ASSERT_EQ(mkfifo((folder / c.name).c_str(), 0644), 0);
        }
        cli::WriteFile(folder / "textlayer.txt", "abc\n");
        const cli::RunResult r = folder.Run({c.name});
        ASSERT_TRUE(r.exited);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("Unhandled Error #258"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("Invalid handle"), std::string::npos) << r.err;
        const std::string line =
            "brevolandis: the picture is too large: 16384 x 16385 pixels, more than the limit of 134217728 "
            "pixels\n";
        EXPECT_EQ(r.err.find(line) == 0, c.tooLarge) << r.err;
    }
}

// A picture that cannot be loaded is named, with the cause, in one line
// before the report, which stays as it was.
TEST(PictureInput, TheFailedPictureIsNamedWithItsCause) {
    struct Case {
        const char* name;
        std::string bytes;  // empty: no file
        const char* why;
    };
    for (const Case& c : {Case{"missing.png", "", "no such file"},
                          Case{"note.png", "not a picture\n", "not a picture this program reads"},
                          Case{"cut.ppm", "P6\n64 64\n255\n", "its data ends early"}}) {
        SCOPED_TRACE(c.name);
        RunFolder folder;
        if (!c.bytes.empty()) cli::WriteFile(folder / c.name, c.bytes);
        cli::WriteFile(folder / "textlayer.txt", "abc\n");
        const cli::RunResult r = folder.Run({c.name});
        ASSERT_TRUE(r.exited);
        EXPECT_EQ(r.status, 1);
        const std::string line =
            "brevolandis: cannot load picture \"" + (folder / c.name).string() + "\": " + c.why + "\n";
        ASSERT_EQ(r.err.find(line), 0u) << r.err;
        const size_t report = r.err.find("Unhandled Error #258");
        EXPECT_EQ(report, line.size()) << r.err;
        EXPECT_NE(r.err.find("Invalid handle", report), std::string::npos) << r.err;
    }
}

}  // namespace
