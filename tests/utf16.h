// Text as Windows' tools write it with a byte-order mark: UTF-16 code units
// in either byte order.
#pragma once

#include <string>

enum class ByteOrder { little, big };

inline std::string utf16(const std::u16string& text, ByteOrder order)
{
    std::string out;
    for (char16_t unit : text) {
        const char low = static_cast<char>(unit & 0xFF), high = static_cast<char>(unit >> 8);
        out += order == ByteOrder::little ? std::string{low, high} : std::string{high, low};
    }
    return out;
}

inline const std::string utf16le_mark = "\xFF\xFE", utf16be_mark = "\xFE\xFF",
                         utf8_mark = "\xEF\xBB\xBF";
