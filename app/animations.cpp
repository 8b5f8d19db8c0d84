// The showcase's animation frames, loaded once from numbered files.
#include "app/frame_sets.h"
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
    // The tables in the order of FrameSets.
    FrameSequence* const tables[] = {&WalkerFramesA, &WalkerFramesB, &RobotSearchingFrames, &RobotPointingFrames,
                                     &RobotTypingFrames};
    static_assert(std::size(tables) == FrameSets.size());
    for (size_t n = 0; n < FrameSets.size(); n++) {
        const FrameSet& set = FrameSets[n];
        LoadSequence(*tables[n], set.count, set.prefix, set.extension);
    }
}
