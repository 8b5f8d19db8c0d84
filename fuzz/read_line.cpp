// ReadLine and AtEndOfFile in binary mode over arbitrary files: every line as
// the rule says, the end of the file reached with the last line, and then
// "Input past end of file".
#include "fuzz_support.h"

#include <algorithm>

namespace {

// The rule: a line runs up to the next LF, which is dropped with one CR before
// it; the bytes after the last LF are a line of their own, a CR at their end
// kept, unless they are at most two control bytes, which are skipped.
std::vector<std::string> ExpectedLines(const std::string& bytes) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < bytes.size()) {
        const size_t lf = bytes.find('\n', start);
        if (lf == std::string::npos) {
            lines.push_back(bytes.substr(start));
            break;
        }
        std::string line = bytes.substr(start, lf - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        start = lf + 1;
        if (bytes.size() - start <= 2 &&
            std::all_of(bytes.begin() + static_cast<std::ptrdiff_t>(start), bytes.end(),
                        [](char c) { return static_cast<unsigned char>(c) < 32; }))
            break;
    }
    return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::AnswerYes();
    const std::string path = fuzz::WriteInput("textlayer.txt", data, size);
    const std::vector<std::string> expected = ExpectedLines(std::string(reinterpret_cast<const char*>(data), size));

    OpenFile(path, FileMode::Binary, 1);
    FUZZ_CHECK(fuzz::TakeErrors().empty(), "open");
    size_t read = 0;
    while (!AtEndOfFile(1)) {
        const std::string line = ReadLine(1);
        if (expected.empty()) {
            // An empty file: the first read is past the end.
            FUZZ_CHECK(fuzz::TakeErrors() == std::vector<int32_t>{62}, "empty file");
            FUZZ_CHECK(line.empty(), "empty file");
            break;
        }
        FUZZ_CHECK(fuzz::TakeErrors().empty(), "a line");
        FUZZ_CHECK(read < expected.size(), "more lines than the file holds");
        FUZZ_CHECK(line == expected[read], "line contents");
        ++read;
    }
    FUZZ_CHECK(read == expected.size(), "every line is read, the last one included");
    FUZZ_CHECK(AtEndOfFile(1) == True, "at the end");
    FUZZ_CHECK(ReadLine(1).empty(), "past the end");
    FUZZ_CHECK(fuzz::TakeErrors() == std::vector<int32_t>{62}, "past the end");
    CloseFile(1);
    return 0;
}
