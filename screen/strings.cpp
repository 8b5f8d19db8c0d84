// Byte strings and number texts.
#include "screen/internal.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace {

// Gives at most n bytes from the 0-based start, since substr clamps the count to what remains; a
// count of n <= 0 or a start at or past the end gives "". Example: Clip("abc", 1, 5) gives "bc".
std::string Clip(const std::string& text, size_t start, int64_t n) {
    if (n <= 0 || start >= text.size()) return "";
    return text.substr(start, static_cast<size_t>(n));
}

}  // namespace

std::string Chr(int32_t code, SrcLoc loc) {
    // A code outside 0 to 255 raises IllegalFunctionCall and gives "".
    if (code < 0 || code > 255) {
        screen::RaiseError(screen::Error::IllegalFunctionCall, loc);
        return "";
    }
    return std::string(1, static_cast<char>(code));
}

int32_t Asc(const std::string& text, SrcLoc loc) {
    if (text.empty()) {
        screen::RaiseError(screen::Error::IllegalFunctionCall, loc);
        return 0;
    }
    // Casting through uint8_t makes bytes above 127 give 128 to 255 instead of a negative value.
    return static_cast<uint8_t>(text[0]);
}

std::string Left(const std::string& text, int32_t n) { return Clip(text, 0, n); }

std::string Right(const std::string& text, int32_t n) {
    if (n <= 0) return "";
    // n is clamped to the text's length, so Right("abc", 5) gives "abc".
    const size_t count = std::min(text.size(), static_cast<size_t>(n));
    return text.substr(text.size() - count);
}

std::string Mid(const std::string& text, int32_t start, int32_t n, SrcLoc loc) {
    if (start < 1 || n < 0) {
        screen::RaiseError(screen::Error::IllegalFunctionCall, loc);
        return "";
    }
    // The start counts from 1, and one past the end gives "" through Clip. Example: Mid("hello",
    // 2, 3) gives "ell".
    return Clip(text, static_cast<size_t>(start) - 1, n);
}

void MidAssign(std::string& text, int32_t start, const std::string& replacement, SrcLoc loc) {
    // The start must name an existing byte, so an empty text always raises.
    if (start < 1 || static_cast<size_t>(start) > text.size()) {
        screen::RaiseError(screen::Error::IllegalFunctionCall, loc);
        return;
    }
    const size_t at = static_cast<size_t>(start) - 1;
    // The replacement is cut to the bytes left from `at`, so the length never changes. Example:
    // "abcd", start 3, "XYZ" gives at 2 and count 2, so "abXY".
    const size_t count = std::min(replacement.size(), text.size() - at);
    text.replace(at, count, replacement, 0, count);
}

std::string LTrim(const std::string& text) {
    // Only the space byte counts as a blank; a text of only blanks gives "".
    const size_t first = text.find_first_not_of(' ');
    return first == std::string::npos ? "" : text.substr(first);
}

std::string UCase(const std::string& text) {
    std::string out = text;
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

std::string LCase(const std::string& text) {
    std::string out = text;
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string StringOf(int32_t n, int32_t code, SrcLoc loc) {
    // The code is checked before n, so a bad code raises even when n <= 0.
    if (code < 0 || code > 255) {
        screen::RaiseError(screen::Error::IllegalFunctionCall, loc);
        return "";
    }
    if (n <= 0) return "";
    return std::string(static_cast<size_t>(n), static_cast<char>(code));
}

// Appended rather than put before a temporary string: GCC 12 warns wrongly
// (-Wrestrict) about that at -O3.
std::string Str(int32_t n) {
    // Str(5) gives " 5" and Str(-5) gives "-5".
    std::string out = n >= 0 ? " " : "";
    out += std::to_string(n);
    return out;
}

// Shortest digits that read back as the same double; plain decimal for
// magnitudes from 1e-7 to below 1e16, else d.dddE+XX. A leading blank stands
// for the sign of a value that is not negative; no "0" before the point.
std::string StrFloat(double x) {
    if (std::isnan(x)) return "NaN";
    if (std::isinf(x)) return x > 0 ? " Inf" : "-Inf";
    // Negative zero gets the blank, like zero, because x != 0 is false for it.
    const std::string sign = std::signbit(x) && x != 0 ? "-" : " ";
    if (x == 0) return " 0";
    char buffer[64];
    // Scientific format without a precision gives the shortest digits that read back exactly.
    // Example: 0.015625 gives "1.5625e-02", so digits "15625" and exponent -2.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(x), std::chars_format::scientific);
    const std::string text(buffer, result.ptr);
    const size_t e = text.find('e');
    std::string digits;
    for (size_t i = 0; i < e; ++i)
        if (text[i] != '.') digits += text[i];
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    const int exponent = std::atoi(text.c_str() + e + 1);
    std::string out;
    // Example: 1.5e20 gives "1.5E+20"; an exponent below 10 is padded to two digits, as in "E-08".
    if (exponent >= 16 || exponent < -7) {
        out = digits.substr(0, 1);
        if (digits.size() > 1) out.append(".").append(digits, 1);
        const int magnitude = std::abs(exponent);
        out += exponent < 0 ? "E-" : "E+";
        if (magnitude < 10) out += '0';
        out += std::to_string(magnitude);
    } else if (exponent >= 0) {
        // whole is the count of digits before the point. Example: 1234.5 has digits "12345" and
        // exponent 3, so "1234.5"; 1000 has digits "1", padded to "1000".
        const size_t whole = static_cast<size_t>(exponent) + 1;
        if (digits.size() <= whole) {
            out = digits + std::string(whole - digits.size(), '0');
        } else {
            out = digits.substr(0, whole) + "." + digits.substr(whole);
        }
    } else {
        // Example: 0.015625 with exponent -2 gives "." plus one zero plus "15625", so ".015625".
        out.assign(".").append(static_cast<size_t>(-exponent - 1), '0').append(digits);
    }
    return sign + out;
}

std::string Int16Bytes(int32_t n) {
    // Only the low 16 bits of the two's-complement value are kept, so -1 gives bytes 255, 255.
    const uint32_t v = static_cast<uint32_t>(n);
    return std::string{static_cast<char>(v & 255), static_cast<char>((v >> 8) & 255)};
}

std::string Int32Bytes(uint32_t n) {
    return std::string{static_cast<char>(n & 255), static_cast<char>((n >> 8) & 255),
                       static_cast<char>((n >> 16) & 255), static_cast<char>((n >> 24) & 255)};
}

// Independent of the floating-point rounding mode: x - floor(x) is exact.
int64_t RoundHalfEven(double x) {
    if (std::isnan(x)) return 0;
    // Values at or beyond 2^63 saturate, because casting them to int64_t would be undefined; NaN
    // gives 0.
    if (x >= 9.2233720368547758e18) return INT64_MAX;
    if (x <= -9.2233720368547758e18) return INT64_MIN;
    const double f = std::floor(x);
    const double diff = x - f;
    auto whole = static_cast<int64_t>(f);
    // Only an exact half goes to the even neighbour: 2.5 gives 2 and 3.5 gives 4. For -2.5 the
    // floor is -3, which is odd, so the result is -2.
    if (diff > 0.5 || (diff == 0.5 && (whole & 1) != 0)) ++whole;
    return whole;
}
