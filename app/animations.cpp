// The showcase's animation frames, loaded once from numbered files.
#include "app/showcase.h"

FrameSequence WalkerFramesA, WalkerFramesB;
FrameSequence RobotSearchingFrames, RobotPointingFrames, RobotTypingFrames;

namespace {

// Tries every file, whatever became of the ones before; a failed load leaves -1.
void LoadSequence(FrameSequence& frames, int32_t frameCount, const std::string& prefix,
                  const std::string& extension) {
    frames.assign(static_cast<size_t>(frameCount) + 1, 0);
    for (int32_t i = 1; i <= frameCount; i++) {
        std::string number = LTrim(Str(i));
        if (i <= 9) number = "0" + number;
        frames[static_cast<size_t>(i)] = LoadImage(prefix + number + extension, 32);
    }
}

}  // namespace

void LoadAnimations() {
    LoadSequence(WalkerFramesA, 19, "warwalk_30hue_x3_NearestNeighbor", ".gif");
    LoadSequence(WalkerFramesB, 19, "warwalk_152hue-52sat_x3_NearestNeighbor", ".gif");
    LoadSequence(RobotSearchingFrames, 31, "robot_searching_", ".png");
    LoadSequence(RobotPointingFrames, 21, "robot_pointing_", ".png");
    LoadSequence(RobotTypingFrames, 26, "robot_typing_", ".png");
}
