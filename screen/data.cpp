// The program's data items, read in order by ReadDataNumber.
#include "screen/internal.h"

#include <algorithm>

namespace screen {
namespace {

std::string dataText;
size_t dataPosition = 0;

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

void SetDataText(std::string_view text) {
    dataText.assign(text);
    dataPosition = 0;
}

}  // namespace screen

// Items are "&H" (or "&h") and up to eight hexadecimal digits, each ended by a
// comma or by the end of the text; blanks around an item are ignored. An item
// of another form raises RuntimeError 5 and is passed over.
int32_t ReadDataNumber(SrcLoc loc) {
    const std::string& text = screen::dataText;
    size_t& at = screen::dataPosition;
    while (at < text.size() && screen::IsBlank(text[at])) ++at;
    if (at >= text.size()) {
        screen::RaiseError(screen::Error::OutOfData, loc);
        return 0;
    }
    const size_t itemEnd = std::min(text.find(',', at), text.size());
    size_t p = at;
    at = itemEnd < text.size() ? itemEnd + 1 : itemEnd;
    uint32_t value = 0;
    int digits = 0;
    bool ok = p + 2 <= itemEnd && text[p] == '&' && (text[p + 1] == 'H' || text[p + 1] == 'h');
    if (ok) {
        for (p += 2; p < itemEnd && screen::HexDigit(text[p]) >= 0; ++p, ++digits)
            value = value << 4 | static_cast<uint32_t>(screen::HexDigit(text[p]));
        while (p < itemEnd && screen::IsBlank(text[p])) ++p;
        ok = digits >= 1 && digits <= 8 && p == itemEnd;
    }
    if (!ok) {
        screen::RaiseError(screen::Error::IllegalFunctionCall, loc);
        return 0;
    }
    return static_cast<int32_t>(value);
}
