// Stable, readable names for value-parameterised tests, built from a case's
// own text: letters and digits stay, a blank or comma becomes "_", any other
// byte a word of its own ("-h" gives Dash_h). Without them GoogleTest names a
// case by its index and shows its bytes, pointers included, which CTest takes
// into the test's name.
#pragma once

#include <cctype>
#include <cstdio>
#include <string>
#include <string_view>

inline std::string CaseName(std::string_view text) {
    std::string name;
    auto word = [&name](std::string_view w) {
        if (!name.empty() && name.back() != '_') name += '_';
        name += w;
        name += '_';
    };
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (std::isalnum(byte)) name += c;
        else if (c == ' ' || c == ',' || c == '_') word("");
        else if (c == '-') word("Dash");
        else if (c == '/') word("Slash");
        else if (c == '?') word("Query");
        else if (c == '.') word("Dot");
        else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "x%02X", byte);
            word(hex);
        }
    }
    std::string collapsed;
    for (const char c : name)
        if (c != '_' || (!collapsed.empty() && collapsed.back() != '_')) collapsed += c;
    while (!collapsed.empty() && collapsed.back() == '_') collapsed.pop_back();
    return collapsed.empty() ? "Empty" : collapsed;
}
