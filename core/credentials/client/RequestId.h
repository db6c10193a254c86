#pragma once

#include "core/base/UuidSyntax.h"

#include <string_view>

// An askpass request identifier: "askpass-" followed by a canonical UUID in upper or
// lower case, nothing else. For any character type: the store checks QString text,
// the askpass helper the bytes of its environment.
template <typename Char> constexpr bool isRequestId(std::basic_string_view<Char> text) {
    constexpr std::string_view prefix = "askpass-";
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (text[i] != Char(prefix[i]))
            return false;
    }
    return isCanonicalUuidText(text.substr(prefix.size()));
}
