// A byte-order mark at the very start of a text file, as Windows' own tools
// write them:
//
//   first bytes   the bytes that follow are
//   -----------   ----------------------------------------------------------
//   EF BB BF      read as they stand (the mark is dropped)
//   FF FE         UTF-16 little-endian code units
//   FE FF         UTF-16 big-endian code units
//   anything else read as they stand, the first bytes included
//
// By default (Wide::one_byte, the point file's rule) a code unit below 80 hex
// stands for that byte, every other unit for the byte 80 hex (so text stays
// text and nothing else becomes white space or a digit). With Wide::utf8 the
// units are transcoded to UTF-8, every name kept (an unpaired surrogate
// becomes U+FFFD). A last odd byte is dropped. A mark anywhere else is
// ordinary bytes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace foot {

enum class Wide { one_byte, utf8 };

class MarkDecoder {
public:
    explicit MarkDecoder(Wide wide = Wide::one_byte) : wide_(wide) {}

    // The decoded bytes of the next block: in itself where nothing changes,
    // else a view of scratch.
    std::string_view decode(std::string_view in, std::string& scratch);
    // What is left at the end: the first bytes of a file too short to
    // decide on, or nothing.
    std::string_view finish(std::string& scratch);

private:
    enum class Kind { undecided, plain, utf16le, utf16be };
    void decide();
    void put_units(std::string_view in, std::string& out);
    void put_unit(unsigned unit, std::string& out);

    Kind kind_ = Kind::undecided;
    unsigned char held_[3] = {};  // first bytes not yet decided on, or half a unit
    std::size_t count_ = 0;
    Wide wide_;
    unsigned high_ = 0;  // a high surrogate waiting for its low one, or 0
};

}  // namespace foot
