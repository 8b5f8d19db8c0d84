// The layer called directly, without ScreenMain: there is no window to wait for.
#include "screen/testing.h"

#include <gtest/gtest.h>

namespace {

TEST(WithoutScreenMain, ErrorDialogHasNoWindowToAskIn) {
    const screen::ErrorReport report{5, "Unhandled Error #5 - x",
                                     "Line: 1 (in main module)\nIllegal function call\nContinue?"};
    EXPECT_EQ(screen::ShowErrorDialog(report), -1);
}

TEST(WithoutScreenMain, FramesAndRefreshesReturnAtOnce) {
    screen::PublishScreen();
    screen::MaybeAutoRefresh();
    PresentFrame();
    SetTitle("unused");
    PlaceWindow(1, 2);
    EXPECT_FALSE(screen::WindowClosed());
    EXPECT_FALSE(screen::FramebufferObjectsSupported());
}

TEST(WithoutScreenMainDeathTest, WaitingForTheWindowEndsWithStatusOne) {
    EXPECT_EXIT(WindowExists(), testing::ExitedWithCode(1), "no display");
}

TEST(WithoutScreenMainDeathTest, EndProgramEndsWithStatusZero) {
    // Status 0 holds for a run without errors: forget those of earlier tests.
    screen::ForgetRaisedErrors();
    EXPECT_EXIT(EndProgram(), testing::ExitedWithCode(0), "");
}

}  // namespace
