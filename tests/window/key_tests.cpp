/*
 * Checks the keyboard side of the screen layer without a window. KeyBytes turns GLUT key callbacks
 * into the texts ReadKey gives. The key queue is filled by PushKey and drained by ReadKey,
 * DiscardKeys and WaitForKey. Most queue tests discard first, so keys pushed earlier cannot reach
 * their reads.
 */
#include "screen/testing.h"

#include <GL/freeglut.h>
#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::string_literals;

// One table row: `special` selects the special-key codes (GLUT_KEY_*) instead of character codes,
// and `bytes` is the exact text expected, built with the s suffix wherever it holds a zero byte.
struct KeyCase {
    bool special;
    int code;
    std::string bytes;
};

TEST(KeyBytes, MapsGlutKeysToReadKeyTexts) {
    // Character codes 1 to 255 give the single byte of that code, except 127, which gives the same
    // two bytes as Delete; special keys give a zero byte then one code byte; modifiers and the
    // codes -1 and 256 give empty text.
    const KeyCase cases[] = {
        {false, 'a', "a"},
        {false, 'B', "B"},
        {false, 27, "\x1b"},
        {false, 13, "\r"},
        {false, 8, "\b"},
        {false, 9, "\t"},
        {false, ' ', " "},
        {false, 1, "\x01"},
        {false, 255, "\xff"},
        {false, 127, "\0\x53"s},
        {true, GLUT_KEY_UP, "\0\x48"s},
        {true, GLUT_KEY_DOWN, "\0\x50"s},
        {true, GLUT_KEY_LEFT, "\0\x4b"s},
        {true, GLUT_KEY_RIGHT, "\0\x4d"s},
        {true, GLUT_KEY_F1, "\0\x3b"s},
        {true, GLUT_KEY_F5, "\0\x3f"s},
        {true, GLUT_KEY_F10, "\0\x44"s},
        {true, GLUT_KEY_F11, "\0\x85"s},
        {true, GLUT_KEY_F12, "\0\x86"s},
        {true, GLUT_KEY_HOME, "\0\x47"s},
        {true, GLUT_KEY_END, "\0\x4f"s},
        {true, GLUT_KEY_PAGE_UP, "\0\x49"s},
        {true, GLUT_KEY_PAGE_DOWN, "\0\x51"s},
        {true, GLUT_KEY_INSERT, "\0\x52"s},
        {true, GLUT_KEY_DELETE, "\0\x53"s},
        // Keys that give nothing to read.
        {true, GLUT_KEY_SHIFT_L, ""},
        {true, GLUT_KEY_CTRL_R, ""},
        {true, GLUT_KEY_ALT_L, ""},
        {true, GLUT_KEY_NUM_LOCK, ""},
        {false, -1, ""},
        {false, 256, ""},
    };
    for (const auto& c : cases) {
        // The streamed kind and code name the failing row, since all rows share one assertion.
        EXPECT_EQ(screen::KeyBytes(c.special, c.code), c.bytes) << (c.special ? "special " : "key ") << c.code;
    }
}

TEST(KeyQueue, ReadsKeysInOrderThenEmpty) {
    screen::DiscardKeys();
    screen::PushKey("a");
    screen::PushKey(""s);  // nothing to queue
    screen::PushKey("\0\x48"s);
    screen::PushKey("\x1b");
    EXPECT_EQ(ReadKey(), "a");
    EXPECT_EQ(ReadKey(), "\0\x48"s);
    EXPECT_EQ(ReadKey(), "\x1b");
    // An empty queue reads as empty text every time, rather than blocking.
    EXPECT_EQ(ReadKey(), "");
    EXPECT_EQ(ReadKey(), "");
}

TEST(KeyQueue, DiscardEmptiesTheQueue) {
    screen::PushKey("x");
    screen::PushKey("y");
    screen::DiscardKeys();
    EXPECT_EQ(ReadKey(), "");
}

TEST(KeyQueue, WaitForKeyTakesAWaitingKey) {
    screen::DiscardKeys();
    screen::PushKey("z");
    // A waiting key makes WaitForKey return true, and the empty read after it shows the key was
    // taken from the queue.
    EXPECT_TRUE(screen::WaitForKey());
    EXPECT_EQ(ReadKey(), "");
}

}  // namespace
