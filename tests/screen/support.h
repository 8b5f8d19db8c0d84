// Shared by the screen layer's tests: a fixture that answers every
// RuntimeError with Yes and keeps the reports, and small image helpers.
#pragma once

#include "screen/testing.h"
#include "tests/image_of.h"
#include "tests/random.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

class ScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        screen::SetFastPaths(true);
        screen::SetErrorDecision([this](const screen::ErrorReport& report) {
            reports.push_back(report);
            return true;
        });
    }
    void TearDown() override {
        screen::SetErrorDecision(nullptr);
        screen::SetFastPaths(true);
    }
    // Numbers of the errors raised so far, and forget them.
    std::vector<int32_t> TakeErrors() {
        std::vector<int32_t> numbers;
        for (const auto& report : reports) numbers.push_back(report.number);
        reports.clear();
        return numbers;
    }
    std::vector<screen::ErrorReport> reports;
};

// A ScreenTest with a temporary folder of its own, removed afterwards.
class FolderTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        char pattern[] = "/tmp/screen_test_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override {
        screen::CloseAllFiles();
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
        ScreenTest::TearDown();
    }
    std::string Path(const std::string& name) const { return dir + "/" + name; }
    void Write(const std::string& name, const std::string& bytes) const {
        std::ofstream(Path(name), std::ios::binary) << bytes;
    }
    std::string dir;
};

inline ImageHandle MakeScreen(int32_t width, int32_t height, int32_t mode) {
    const ImageHandle handle = NewImage(width, height, mode);
    SelectScreen(handle);
    return handle;
}

// A 32-bit pixel of image `handle`.
inline uint32_t Argb(ImageHandle handle, int32_t x, int32_t y) {
    const screen::Image& image = ImageOf(handle);
    return image.argb[static_cast<size_t>(y * image.width + x)];
}

inline uint8_t Index(ImageHandle handle, int32_t x, int32_t y) {
    const screen::Image& image = ImageOf(handle);
    return image.indices[static_cast<size_t>(y * image.width + x)];
}
