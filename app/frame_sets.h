// The showcase's animation frame sets in loading order: file-name prefix, frame
// count and extension. Frame i of a set is prefix + two-digit i + extension.
// The program loads these files and tools/make_frames draws them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

struct FrameSet {
    const char* prefix;
    int32_t count;
    const char* extension;
};

inline constexpr std::array<FrameSet, 5> FrameSets = {{
    {"warwalk_30hue_x3_NearestNeighbor", 19, ".gif"},
    {"warwalk_152hue-52sat_x3_NearestNeighbor", 19, ".gif"},
    {"robot_searching_", 31, ".png"},
    {"robot_pointing_", 21, ".png"},
    {"robot_typing_", 26, ".png"},
}};

// Where each animation's set stands in FrameSets.
enum FrameSetIndex : size_t { WalkerSetA, WalkerSetB, RobotSearchingSet, RobotPointingSet, RobotTypingSet };
