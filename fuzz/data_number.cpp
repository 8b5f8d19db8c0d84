// ReadDataNumber over arbitrary data texts: each item gives its value or
// "Illegal function call", the items run out with "Out of DATA", and reading
// never stalls.
#include "fuzz_support.h"

#include <optional>

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// One item, without its comma: "&H" or "&h" and one to eight hexadecimal
// digits, blanks around it allowed. nullopt when it has another form.
std::optional<int32_t> ItemValue(const std::string& item) {
    size_t p = 0;
    while (p < item.size() && IsBlank(item[p])) ++p;
    if (item.size() - p < 2 || item[p] != '&' || (item[p + 1] != 'H' && item[p + 1] != 'h')) return std::nullopt;
    p += 2;
    uint32_t value = 0;
    size_t digits = 0;
    for (; p < item.size() && HexValue(item[p]) >= 0; ++p, ++digits)
        value = value << 4 | static_cast<uint32_t>(HexValue(item[p]));
    while (p < item.size() && IsBlank(item[p])) ++p;
    if (digits < 1 || digits > 8 || p != item.size()) return std::nullopt;
    return static_cast<int32_t>(value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::AnswerYes();
    const std::string text(reinterpret_cast<const char*>(data), size);
    // The items: the text split at its commas; a last piece of blanks only is no item.
    std::vector<std::string> items;
    size_t start = 0;
    for (size_t comma; (comma = text.find(',', start)) != std::string::npos; start = comma + 1)
        items.push_back(text.substr(start, comma - start));
    const std::string last = text.substr(start);
    bool lastIsBlank = true;
    for (char c : last) lastIsBlank = lastIsBlank && IsBlank(c);
    if (!lastIsBlank) items.push_back(last);

    screen::SetDataText(text);
    for (const std::string& item : items) {
        const int32_t value = ReadDataNumber();
        const std::optional<int32_t> expected = ItemValue(item);
        if (expected) {
            FUZZ_CHECK(fuzz::TakeErrors().empty(), "a good item");
            FUZZ_CHECK(value == *expected, "the item's value");
        } else {
            FUZZ_CHECK(fuzz::TakeErrors() == std::vector<int32_t>{5}, "a malformed item");
            FUZZ_CHECK(value == 0, "a malformed item yields 0");
        }
    }
    for (int i = 0; i < 2; ++i) {
        FUZZ_CHECK(ReadDataNumber() == 0, "past the last item");
        FUZZ_CHECK(fuzz::TakeErrors() == std::vector<int32_t>{4}, "Out of DATA");
    }
    return 0;
}
