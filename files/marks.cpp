/*
 * Decodes a file block by block, wherever the blocks are cut. decode hands the first bytes one at
 * a time to decide until the kind is settled; after that plain blocks pass through uncopied and
 * UTF-16 goes through put_units to put_unit. held_, count_ and high_ carry unfinished pieces
 * between calls, so finish must follow the last block.
 */
#include "files/marks.h"

#include "files/sjis.h"

namespace foot {

void MarkDecoder::decide()
{
    const unsigned char c0 = held_[0];
    if (c0 != 0xEF && c0 != 0xFF && c0 != 0xFE) {
        kind_ = Kind::plain;
        return;
    }
    if (count_ < 2)
        return;
    const unsigned char c1 = held_[1];
    if (c0 == 0xFF || c0 == 0xFE) {
        const bool le = c0 == 0xFF && c1 == 0xFE, be = c0 == 0xFE && c1 == 0xFF;
        kind_ = le ? Kind::utf16le : be ? Kind::utf16be : Kind::plain;
        // Zero drops the mark and lets put_units start on a whole unit; a count left standing
        // tells decode to give the bytes back.
        if (le || be)
            count_ = 0;
        return;
    }
    if (c1 != 0xBB) {
        kind_ = Kind::plain;
        return;
    }
    if (count_ < 3)
        return;
    kind_ = Kind::plain;
    if (held_[2] == 0xBF)
        count_ = 0;
}

namespace {

constexpr unsigned replacement = 0xFFFD;

}  // namespace

void MarkDecoder::put_unit(unsigned unit, std::string& out)
{
    if (wide_ == Wide::one_byte) {
        out.push_back(static_cast<char>(unit < 0x80 ? unit : 0x80));
        return;
    }
    const bool high = unit >= 0xD800 && unit <= 0xDBFF, low = unit >= 0xDC00 && unit <= 0xDFFF;
    if (high_ != 0 && low) {
        // D83D DE00 gives 10000 + (3D << 10) + 200 = 1F600 hex.
        put_utf8(out, 0x10000 + ((high_ - 0xD800) << 10) + (unit - 0xDC00));
        high_ = 0;
        return;
    }
    if (high_ != 0)
        put_utf8(out, replacement);  // a high surrogate without its low one
    high_ = high ? unit : 0;
    if (!high)
        put_utf8(out, low ? replacement : unit);
}

void MarkDecoder::put_units(std::string_view in, std::string& out)
{
    for (char c : in) {
        // count_ outlives the call, so a unit split between two blocks is still joined.
        held_[count_++] = static_cast<unsigned char>(c);
        if (count_ < 2)
            continue;
        count_ = 0;
        const unsigned unit = kind_ == Kind::utf16le ? held_[0] | held_[1] << 8u
                                                     : held_[0] << 8u | held_[1];
        put_unit(unit, out);
    }
}

std::string_view MarkDecoder::decode(std::string_view in, std::string& scratch)
{
    if (kind_ == Kind::plain)
        return in;
    scratch.clear();
    std::size_t i = 0;
    while (kind_ == Kind::undecided && i < in.size()) {
        held_[count_++] = static_cast<unsigned char>(in[i++]);
        decide();
    }
    in.remove_prefix(i);
    if (kind_ == Kind::undecided)
        return {};
    if (kind_ == Kind::plain) {
        if (count_ == 0)
            return in;
        // The held bytes may come from an earlier block, so no view of in can cover them.
        scratch.append(reinterpret_cast<const char*>(held_), count_);
        count_ = 0;
        scratch.append(in);
        return scratch;
    }
    put_units(in, scratch);
    return scratch;
}

std::string_view MarkDecoder::finish(std::string& scratch)
{
    scratch.clear();
    if (kind_ == Kind::undecided)
        scratch.append(reinterpret_cast<const char*>(held_), count_);
    // Only Wide::utf8 sets high_, so one_byte adds nothing here.
    if (high_ != 0)
        put_utf8(scratch, replacement);
    high_ = 0;
    count_ = 0;  // a last odd byte of UTF-16 is dropped
    kind_ = Kind::plain;
    return scratch;
}

}  // namespace foot
