#pragma once

#include <string_view>

// 36 characters in groups 8-4-4-4-12 of hexadecimal digits in upper or lower case,
// nothing else. For any character type, so that programs without Qt check the same.
template <typename Char> constexpr bool isCanonicalUuidText(std::basic_string_view<Char> text) {
    if (text.size() != 36)
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const Char c = text[i];
        const bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
        const bool hex = (c >= Char('0') && c <= Char('9')) || (c >= Char('a') && c <= Char('f')) ||
                         (c >= Char('A') && c <= Char('F'));
        if (hyphen ? c != Char('-') : !hex)
            return false;
    }
    return true;
}
