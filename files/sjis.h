// Names as UTF-8 for the picture: a name that is valid UTF-8 stays as it is;
// any other is read as Windows' Shift_JIS (code page 932), the calling
// program's own, with U+FFFD for a byte that stands for nothing there.
#pragma once

#include <string>
#include <string_view>

namespace foot {

std::string name_as_utf8(std::string_view name);

// The UTF-8 bytes of a code point (up to U+10FFFF).
void put_utf8(std::string& out, unsigned code);

// The double-byte table: lead bytes 81-9F and E0-FC, trail bytes 40-7E and
// 80-FC.
inline constexpr int sjis_leads = 31 + 29;
inline constexpr int sjis_trails = 63 + 125;
extern const unsigned short sjis_double_byte[sjis_leads * sjis_trails];

}  // namespace foot
