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
// A code unit below 80 hex stands for that byte, every other unit for the
// byte 80 hex (so text stays text and nothing else becomes white space or a
// digit); a last odd byte is dropped. A mark anywhere else is ordinary bytes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace foot {

class MarkDecoder {
public:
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

    Kind kind_ = Kind::undecided;
    unsigned char held_[3] = {};  // first bytes not yet decided on, or half a unit
    std::size_t count_ = 0;
};

}  // namespace foot
