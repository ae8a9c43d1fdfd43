// The number reader and writers, and the point-file reader, over bytes.
#include "files/number.h"
#include "files/pointfile.h"
#include "geometry/geometry.h"
#include "alignment/place.h"
#include "solver/question.h"

#include "utf16.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>
#include <filesystem>
#include <ostream>
#include <string>

namespace {

using namespace std::string_literals;
using namespace foot;

// One text for read_number and the double it must give. The value is compared exactly, so a result
// one step away from it fails.
struct ReadCase {
    std::string text;
    double value;
};

// Text as a reader sees it: printable bytes as they are, others in hex, and
// a long text cut short.
std::string shown(const std::string& text)
{
    // Used only for messages: some cases hold control bytes, NULs or more than a million
    // characters, which printed raw would garble or flood a failure report.
    std::string out;
    for (std::size_t i = 0; i < text.size() && i < 60; ++i) {
        // Through unsigned char, so that byte 83 hex prints as \x83. A negative char would be
        // widened with its sign, and its eight hex digits would not fit the buffer.
        const unsigned char c = static_cast<unsigned char>(text[i]);
        char hex[8];
        std::snprintf(hex, sizeof hex, "\\x%02X", c);
        // Both arms are made strings because the conditional needs one type. The hex form is ready
        // for every byte but used only outside 20 to 7E hex.
        out += c >= 0x20 && c < 0x7F ? std::string(1, static_cast<char>(c)) : std::string(hex);
    }
    // The count is that of the whole text, so two long cases with the same first 60 bytes can
    // still be told apart.
    if (text.size() > 60)
        out += "... (" + std::to_string(text.size()) + " bytes)";
    return out;
}

// GoogleTest finds this overload by the argument's type and uses it to name the parameter in its
// messages; without it the struct would be shown as raw memory.
void PrintTo(const ReadCase& c, std::ostream* os)
{
    *os << '"' << shown(c.text) << "\" -> " << c.value;
}

class ReadNumber : public testing::TestWithParam<ReadCase> {};

// Each case goes through two checks, for the value and for the sign of a zero, because the first
// alone can't see the second.
TEST_P(ReadNumber, ReadsTheGrammarExactly)
{
    const ReadCase& c = GetParam();
    double v = read_number(c.text);
    // The comparison takes -0.0 and 0.0 as equal, so the sign needs the check that follows.
    EXPECT_EQ(v, c.value) << '"' << c.text << '"';
    EXPECT_FALSE(std::signbit(v) && v == 0) << "negative zero from \"" << c.text << '"';
}

// A number ends at the first byte that can't continue it, and what was read so far stands: "1.2.3"
// gives 1.2, "1e5.3" gives 1e5. With no digit to start from the result is 0, as for "--1". D
// serves as an exponent letter like E. The six ASCII white-space bytes are skipped in front, but
// A0 hex is not. Its literal is split so that the digits 42 don't become part of the hex escape.
INSTANTIATE_TEST_SUITE_P(Grammar, ReadNumber, testing::Values(
    ReadCase{"12.5abc", 12.5}, ReadCase{"abc", 0}, ReadCase{"1e3", 1000},
    ReadCase{"1E3", 1000}, ReadCase{"1D3", 1000}, ReadCase{"1d-3", 0.001},
    ReadCase{"2.5e+2", 250}, ReadCase{"-.5", -0.5}, ReadCase{"5.", 5},
    ReadCase{"+7", 7}, ReadCase{"", 0}, ReadCase{".", 0}, ReadCase{"-", 0},
    ReadCase{"--1", 0}, ReadCase{"1.2.3", 1.2}, ReadCase{"1e5.3", 1e5},
    ReadCase{" \t\v\f\r\n42", 42}, ReadCase{"\xA0" "42", 0},
    ReadCase{"0012.50", 12.5}, ReadCase{"000.000001e6", 1}));

// An exponent letter without a digit voids the whole number.
INSTANTIATE_TEST_SUITE_P(BareExponent, ReadNumber, testing::Values(
    ReadCase{"1e", 0}, ReadCase{"1e+", 0}, ReadCase{"1ex", 0}, ReadCase{"1.5D", 0},
    ReadCase{"1e--5", 0}, ReadCase{"-3d+x", 0}));

// Forms that the C library's strtod takes but this grammar doesn't: "0x10" is the digit 0 ended by
// the x, and the words have no digit at all. A zero comes out without its minus, and stays zero
// under any exponent, however large.
INSTANTIATE_TEST_SUITE_P(NotNumbersHere, ReadNumber, testing::Values(
    ReadCase{"0x10", 0}, ReadCase{"inf", 0}, ReadCase{"-INF", 0}, ReadCase{"nan", 0},
    ReadCase{"infinity", 0}, ReadCase{"-0", 0}, ReadCase{"-0.0e5", 0},
    ReadCase{"0e999999", 0}));

// Results are confined to zero and the normal doubles: too large a number becomes DBL_MAX with its
// sign, not infinity, and one that rounds below DBL_MIN becomes 0. An exponent of 23 digits must
// lead to the same ends, so it can't be allowed to overflow an integer on the way.
INSTANTIATE_TEST_SUITE_P(Extremes, ReadNumber, testing::Values(
    ReadCase{"1e400", DBL_MAX}, ReadCase{"-1e400", -DBL_MAX},
    ReadCase{"1.7976931348623158e308", DBL_MAX},
    ReadCase{"1e99999999999999999999999", DBL_MAX},
    ReadCase{"1e-99999999999999999999999", 0},
    ReadCase{"1e-310", 0}, ReadCase{"-1e-310", 0}, ReadCase{"4e-324", 0},
    // Rounds to a subnormal, so below the normal range.
    ReadCase{"2.2250738585072011e-308", 0},
    // Rounds up to the smallest normal double, so kept.
    ReadCase{"2.2250738585072013e-308", DBL_MIN},
    ReadCase{"2.2250738585072014e-308", DBL_MIN}));

// Correct rounding: halfway cases go to even, one more digit breaks the tie.
INSTANTIATE_TEST_SUITE_P(Rounding, ReadNumber, testing::Values(
    ReadCase{"9007199254740993", 9007199254740992.0},
    ReadCase{"9007199254740993.000000000000000000000000001", 9007199254740994.0},
    ReadCase{"9007199254740993" + std::string(900, '0') + "1e-901", 9007199254740994.0},
    ReadCase{"9007199254740993" + std::string(900, '0') + "e-900", 9007199254740992.0},
    ReadCase{"0.1000000000000000055511151231257827021181583404541015625", 0.1},
    ReadCase{"0." + std::string(400, '0') + "1e401", 1},
    // Texts of any length: the places of the digits and the exponent both count.
    ReadCase{"0." + std::string(1000000, '0') + "1e1000000", 0.1},
    ReadCase{"1" + std::string(1000000, '0') + "e-1000000", 1},
    ReadCase{"0." + std::string(1000000, '0') + "1", 0},
    ReadCase{"1e1000000", DBL_MAX},
    ReadCase{"-1e" + std::string(1000, '9'), -DBL_MAX},
    ReadCase{"1e-" + std::string(1000, '9'), 0},
    ReadCase{"1234567890123456789012345", 1234567890123456789012345.0}));

// A double and the exact text a writer must give for it. Both writers' suites use it, each with
// its own values.
struct WriteCase {
    double value;
    const char* text;
};

void PrintTo(const WriteCase& c, std::ostream* os)
{
    // In hexadecimal floating point the double is shown exactly; a short decimal would hide on
    // which side of a halfway point it lies.
    char hex[40];
    std::snprintf(hex, sizeof hex, "%a", c.value);
    *os << hex << " -> \"" << c.text << '"';
}

class WriteE : public testing::TestWithParam<WriteCase> {};
class WriteF53 : public testing::TestWithParam<WriteCase> {};

// The value is rounded to 16 significant digits and that result to the seven written, so it can
// differ from printf's single rounding. 1.0000014999 stays 1.0000014999 in the first step, is
// below the half in the second, and gives 1.000001.
TEST_P(WriteE, RoundsInTwoSteps)
{
    char out[number_text_max];
    // The writer returns the length, and the string is built from exactly that many characters, so
    // nothing here depends on a closing NUL.
    std::size_t n = write_e(GetParam().value, out);
    EXPECT_EQ(std::string(out, n), GetParam().text);
}

// Here the second rounding is to three decimals. The first one doesn't always reach the half: the
// double nearest 9.9995 lies about 6e-16 below it, so its 16 digits are 9.999499999999999 and the
// text is 9.999. For 99.9995 the 16th digit is coarser than the double's error, the half is
// restored, and the text is 100.000.
TEST_P(WriteF53, RoundsInTwoSteps)
{
    char out[number_text_max];
    std::size_t n = write_f53(GetParam().value, out);
    EXPECT_EQ(std::string(out, n), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Values, WriteE, testing::Values(
    WriteCase{12345.678, "1.234568e+004"}, WriteCase{-0.5, "-5.000000e-001"},
    WriteCase{0.0, "0.000000e+000"}, WriteCase{-0.0, "0.000000e+000"},
    WriteCase{1371.6666, "1.371667e+003"}, WriteCase{0.1, "1.000000e-001"},
    WriteCase{-123, "-1.230000e+002"}, WriteCase{1e100, "1.000000e+100"},
    WriteCase{3.2155490000000004e-13, "3.215549e-013"}));

// The nearest doubles lie just below these halfway points; rounding to 16
// digits first lifts them onto the half, which then rounds up.
INSTANTIATE_TEST_SUITE_P(Halfway, WriteE, testing::Values(
    WriteCase{1.0000015, "1.000002e+000"}, WriteCase{-1.0000015, "-1.000002e+000"},
    WriteCase{1.2345665, "1.234567e+000"}, WriteCase{1.0000014999, "1.000001e+000"},
    WriteCase{9.9999996, "1.000000e+001"}, WriteCase{999999.95, "1.000000e+006"},
    WriteCase{-9.99999951e-5, "-1.000000e-004"}, WriteCase{9.9999994999e8, "9.999999e+008"}));

// The writer takes subnormals, which read_number would turn into 0. In the last case the digits
// carry, 9.9999999 becoming 10.000000, and the exponent has to move with them, from -100 to -099.
INSTANTIATE_TEST_SUITE_P(Extremes, WriteE, testing::Values(
    WriteCase{DBL_MAX, "1.797693e+308"}, WriteCase{-DBL_MAX, "-1.797693e+308"},
    WriteCase{DBL_MIN, "2.225074e-308"}, WriteCase{5e-324, "4.940656e-324"},
    WriteCase{1e-300, "1.000000e-300"}, WriteCase{9.9999999e-100, "1.000000e-099"}));

// A true minus zero loses its sign here, unlike a small negative value that merely rounds to zero,
// which keeps it.
INSTANTIATE_TEST_SUITE_P(Values, WriteF53, testing::Values(
    WriteCase{28.148, "28.148"}, WriteCase{12.3456, "12.346"}, WriteCase{0.0, "0.000"},
    WriteCase{-0.0, "0.000"}, WriteCase{133.6274, "133.627"}, WriteCase{7, "7.000"},
    WriteCase{-2.5, "-2.500"}, WriteCase{0.0123, "0.012"}));

// To 16 digits 12.3455 is 12.34550000000000, and the half goes away from zero: 12.346, and for
// -0.0005 likewise -0.001. 0.00049999 is below the half already in its 16 digits, so nothing lifts
// it.
INSTANTIATE_TEST_SUITE_P(Halfway, WriteF53, testing::Values(
    WriteCase{12.3455, "12.346"}, WriteCase{1.0005, "1.001"}, WriteCase{0.0005, "0.001"},
    WriteCase{-0.0005, "-0.001"}, WriteCase{0.00049999, "0.000"}, WriteCase{2.0004999, "2.000"}));

// Carries into a new leading digit, and small values with their sign.
INSTANTIATE_TEST_SUITE_P(Carries, WriteF53, testing::Values(
    WriteCase{99.9995, "100.000"}, WriteCase{9.9995, "9.999"}, WriteCase{999.9999, "1000.000"},
    WriteCase{0.0999, "0.100"}, WriteCase{0.0009999, "0.001"},
    WriteCase{-0.0004, "-0.000"}, WriteCase{-1e-20, "-0.000"}, WriteCase{1e-300, "0.000"}));

// Every integer digit is written, however large; beyond 16 digits they are zeros.
INSTANTIATE_TEST_SUITE_P(Magnitudes, WriteF53, testing::Values(
    WriteCase{1e20, "100000000000000000000.000"},
    WriteCase{123456789012.3456, "123456789012.346"},
    WriteCase{1234567890123456.5, "1234567890123456.000"},
    WriteCase{-98765432109876543.0, "-98765432109876540.000"}));

// The longest case: 16 digits and 293 zeros are the 309 integer digits, and the point and three
// decimals make 313 characters, or 314 with a minus. number_text_max must cover that. The digits
// end in 2316 since the first rounding takes 23157 up.
TEST(WriteF53, WritesEveryDigitOfTheLargestDouble)
{
    char out[number_text_max];
    // The call in the argument fills the buffer and gives the length before the constructor reads
    // the buffer. The tests below build their strings in the same way.
    std::string text(out, write_f53(DBL_MAX, out));
    EXPECT_EQ(text, "1797693134862316" + std::string(293, '0') + ".000");
}

// Point files.

struct PointCase {
    // Appears only in the printed parameter: the instantiations below give no name generator, so
    // the tests themselves are numbered.
    const char* name;
    // A std::string rather than a C string, as some files hold NUL bytes. Such literals need the s
    // suffix, or they would end at the first NUL.
    std::string bytes;
    PointFile expected;
};

// The arguments follow the order of a file's lines, y before x: "hp1 7 8" is points(7, 8, ...),
// with bpy 7 and bpx 8. All three points are marked as present.
PointFile points(double bpy, double bpx, double hpy, double hpx, double sy, double sx)
{
    PointFile p;
    p.bpx = bpx, p.bpy = bpy, p.hpx = hpx, p.hpy = hpy, p.sx = sx, p.sy = sy;
    p.have_hp1 = p.have_hp2 = p.have_hp3 = true;
    return p;
}

// Works on a copy, so `worked` stays as it is. The coordinates are set to 0 along with the flag
// because the test compares them for absent points too: a point that isn't there must leave no
// value behind. Any number but 1 or 2 stands for hp3.
PointFile without(PointFile p, int which)
{
    (which == 1 ? p.have_hp1 : which == 2 ? p.have_hp2 : p.have_hp3) = false;
    (which == 1 ? p.bpx : which == 2 ? p.hpx : p.sx) = 0;
    (which == 1 ? p.bpy : which == 2 ? p.hpy : p.sy) = 0;
    return p;
}

// The points that `body` spells out, so a case expecting this says that whatever was put around
// the body had no effect.
const PointFile worked = points(1000, 2000, 1000, 12000, 5000, 30000);

void PrintTo(const PointCase& c, std::ostream* os)
{
    *os << c.name << ": \"" << shown(c.bytes) << '"';
}

class ReadPoints : public testing::TestWithParam<PointCase> {};

// All nine fields are compared, the coordinates even where a flag is false, so a value left over
// from an earlier line is noticed.
TEST_P(ReadPoints, TakesEachPointFromItsLastLine)
{
    const PointCase& c = GetParam();
    PointFile p = read_points(c.bytes);
    const PointFile& e = c.expected;
    EXPECT_EQ(p.have_hp1, e.have_hp1);
    EXPECT_EQ(p.have_hp2, e.have_hp2);
    EXPECT_EQ(p.have_hp3, e.have_hp3);
    EXPECT_EQ(p.bpx, e.bpx);
    EXPECT_EQ(p.bpy, e.bpy);
    EXPECT_EQ(p.hpx, e.hpx);
    EXPECT_EQ(p.hpy, e.hpy);
    EXPECT_EQ(p.sx, e.sx);
    EXPECT_EQ(p.sy, e.sy);
}

// Ends with a line end, so that a case can put lines after it to override a point, or before it to
// be overridden.
const std::string body = "hp1 1000.0 2000.0\r\nhp2 1000.0 12000.0\r\nhp3 5000.0 30000.0\r\n";

// A line counts when its first token is exactly hp1, hp2 or hp3 and two more tokens follow. White
// space may precede the keyword, so " hp1 7 8" counts while "hp1x 1 1" doesn't. The values needn't
// be readable: "hp3 1e -0" gives the point 0, 0 and it is present. A CR without an LF is white
// space and ends no line.
INSTANTIATE_TEST_SUITE_P(Lines, ReadPoints, testing::Values(
    PointCase{"dos", body, worked},
    PointCase{"unix", "hp1 1000 2000\nhp2 1000 12000\nhp3 5000 30000\n", worked},
    PointCase{"any_order", "hp3 5000 30000\r\nhp1 1000 2000\r\nhp2 1000 12000\r\n", worked},
    PointCase{"title_and_blank_lines", "CLOTHOID-DATA\r\n\r\n  \r\n" + body, worked},
    PointCase{"last_line_wins", body + "hp1 7 8\r\n", points(7, 8, 1000, 12000, 5000, 30000)},
    PointCase{"no_final_line_end", "hp1 1000 2000\nhp2 1000 12000\nhp3 5000 30000", worked},
    PointCase{"extra_tokens_ignored", "hp1 1000 2000 3 4\nhp2 1000 12000 x\nhp3 5000 30000", worked},
    PointCase{"keywords_are_whole_and_case_sensitive",
              body + "HP1 1 1\nhp10 1 1\nhp1x 1 1\nhp 1 1\n hp1 7 8\n",
              points(7, 8, 1000, 12000, 5000, 30000)},
    PointCase{"values_read_by_the_grammar", "hp1 12.5abc abc\nhp2 1e3 1D3\nhp3 1e -0\n",
              points(12.5, 0, 1000, 1000, 0, 0)},
    PointCase{"long_values_read_whole",
              "hp1 000000000000000000000012.5 3.000000000000000000000000001\nhp2 0 1\nhp3 0 2\n",
              points(12.5, 3, 0, 1, 0, 2)},
    PointCase{"any_white_space", "hp1\t1000\v2000\f\nhp2\r1000 \r 12000\nhp3 5000\r30000\r\r\n",
              worked}));

// The last line of a keyword decides even when it is short: after the whole body, "hp2 5" takes
// hp2 away instead of leaving the earlier one. A missing value is not fetched from a following
// line, and a later full line restores the point.
INSTANTIATE_TEST_SUITE_P(Incomplete, ReadPoints, testing::Values(
    PointCase{"empty", "", PointFile{}},
    PointCase{"missing_hp3", "hp1 1000 2000\nhp2 1000 12000\n", without(worked, 3)},
    PointCase{"last_hp2_short", body + "hp2 5\r\n", without(worked, 2)},
    PointCase{"short_line_takes_nothing_from_others", "hp2 1000 12000\nhp3 5000 30000\nhp1 77\n",
              without(worked, 1)},
    PointCase{"full_line_after_short_one", "hp1 5\n" + body, worked}));

// Ctrl-Z, NUL and bytes from 80 hex.
INSTANTIATE_TEST_SUITE_P(Bytes, ReadPoints, testing::Values(
    PointCase{"ctrl_z_ends_the_file", body + "\x1A" "hp1 7 8\r\n", worked},
    PointCase{"ctrl_z_mid_line", "hp1 1000 2000\nhp2 1000 12000\nhp3 5000 30000\x1A" "1\n", worked},
    PointCase{"ctrl_z_cuts_a_value", "hp1 1000 2000\nhp2 1000 12000\nhp3 5000\x1A 30000\n",
              without(worked, 3)},
    PointCase{"nul_ends_the_line", body + "hp1 7\0 8\r\n"s, without(worked, 1)},
    PointCase{"nul_line_then_next", "hp1 7 8\0hp1 9 9\nhp2 1000 12000\nhp3 5000 30000\n"s
                                    "hp2 1000 12000\n",
              points(7, 8, 1000, 12000, 5000, 30000)},
    PointCase{"shift_jis_stays_in_tokens", body + "\x83\x4E hp1 7 8\nhp1\x81\x40" "7 8\n",
              worked},
    PointCase{"bytes_above_7f_are_not_space", body + "hp1\xA0" "7 8\nhp1 \x85" "7 8\n",
              points(0, 8, 1000, 12000, 5000, 30000)}));

// Lines are read in pieces of 255 bytes, the LF included; the rest of a
// longer line is a line of its own.
INSTANTIATE_TEST_SUITE_P(Pieces, ReadPoints, testing::Values(
    PointCase{"line_of_255_bytes",
              body + "hp1 7" + std::string(248, ' ') + "8\n", points(7, 8, 1000, 12000, 5000, 30000)},
    PointCase{"cr_lf_folded_before_counting",
              body + "hp1 7" + std::string(248, ' ') + "8\r\n", points(7, 8, 1000, 12000, 5000, 30000)},
    PointCase{"line_of_256_bytes_is_split",
              body + "hp1 7" + std::string(250, ' ') + "8\n", without(worked, 1)},
    PointCase{"second_piece_is_a_line",
              std::string(255, 'x') + "hp1 7 8\n" + "hp2 1000 12000\nhp3 5000 30000\n",
              points(7, 8, 1000, 12000, 5000, 30000)},
    PointCase{"nul_ends_only_its_piece",
              "\0"s + std::string(254, 'x') + "hp1 7 8\nhp2 1000 12000\nhp3 5000 30000\n",
              points(7, 8, 1000, 12000, 5000, 30000)},
    PointCase{"lone_cr_counts",
              std::string(254, 'x') + "\r" + "hp1 7 8\nhp2 1000 12000\nhp3 5000 30000\n",
              points(7, 8, 1000, 12000, 5000, 30000)}));

// A byte-order mark at the start: UTF-8's is dropped, UTF-16's makes code units.
const std::u16string body16 = u"hp1 1000.0 2000.0\r\nhp2 1000.0 12000.0\r\nhp3 5000.0 30000.0\r\n";

INSTANTIATE_TEST_SUITE_P(Marks, ReadPoints, testing::Values(
    PointCase{"utf8_mark", utf8_mark + body, worked},
    PointCase{"utf16le_mark", utf16le_mark + utf16(body16, ByteOrder::little), worked},
    PointCase{"utf16be_mark", utf16be_mark + utf16(body16, ByteOrder::big), worked},
    PointCase{"utf16_japanese_title", utf16le_mark + utf16(u"\u30af\u30ed\u30bd\u30a4\u30c9 hp1 7 8\r\n" + body16, ByteOrder::little), worked},
    // Units from 80 hex stand for the byte 80 hex: no digit, no space.
    PointCase{"utf16_unit_ends_a_value", utf16le_mark + utf16(body16 + u"hp1 7\u00e98 9\u3000 1\r\n", ByteOrder::little),
              points(7, 9, 1000, 12000, 5000, 30000)},
    PointCase{"utf16_ctrl_z_ends_the_file", utf16le_mark + utf16(body16 + u"\x1a" u"hp1 7 8\r\n", ByteOrder::little), worked},
    PointCase{"utf16_odd_last_byte_dropped", utf16le_mark + utf16(body16, ByteOrder::little) + "7", worked},
    PointCase{"utf16_odd_byte_after_a_short_line", utf16be_mark + utf16(u"hp1 1000 2000\nhp2 1000 12000\nhp3 5000 3", ByteOrder::big) + "\x30",
              points(1000, 2000, 1000, 12000, 5000, 3)},
    PointCase{"mark_mid_file_is_ordinary", body + utf8_mark + "hp1 7 8\r\n", worked},
    PointCase{"utf16_mark_mid_file_is_ordinary", body + utf16le_mark + "hp1 7 8\r\n", worked},
    PointCase{"utf8_mark_alone", utf8_mark, PointFile{}},
    PointCase{"utf16_mark_alone", utf16le_mark, PointFile{}},
    PointCase{"half_a_mark_is_ordinary", "\xEF\xBB hp1 7 8\r\n" + body, worked},
    PointCase{"half_a_mark_alone", "\xFF", PointFile{}},
    PointCase{"swapped_mark_is_ordinary", "\xFE\xFE\r\n" + body, worked}));

// A cut at 1 parts the mark itself, and an odd cut parts a UTF-16 unit, so the reader has to carry
// the half over from one feed to the next.
TEST(ReadPoints, MarksSplitAnywhereGiveTheSame)
{
    for (const std::string& bytes :
         {utf8_mark + body, utf16le_mark + utf16(body16, ByteOrder::little) + "7",
          utf16be_mark + utf16(body16, ByteOrder::big)}) {
        const PointFile whole = read_points(bytes);
        // Ensures that the comparison isn't between two equally empty results.
        EXPECT_TRUE(whole.complete());
        // Both ends are included: at 0 the first piece is empty, at the full size the second one,
        // and neither may change the result.
        for (std::size_t cut = 0; cut <= bytes.size(); ++cut) {
            PointReader reader;
            reader.feed(std::string_view(bytes).substr(0, cut));
            reader.feed(std::string_view(bytes).substr(cut));
            // Only this tells the reader that no more bytes follow, so the points are looked at
            // after it.
            reader.finish();
            // One value from the last line and, next, one from the first: together they show a
            // fault at either end of the file.
            EXPECT_EQ(reader.points().sx, whole.sx) << cut;
            EXPECT_EQ(reader.points().bpy, whole.bpy) << cut;
            EXPECT_EQ(reader.points().complete(), whole.complete()) << cut;
        }
    }
}

// With a size of 1 every CR and its LF arrive in separate calls. The first line has two CRs before
// its LF, so a CR held back may turn out to be followed by another CR.
TEST(ReadPoints, FeedingInAnyChunksGivesTheSame)
{
    std::string bytes = "x\r\r\nhp1 1000 2000\r\nhp2 1000 12000\r" "\nhp3 5000 30000\r\n";
    for (std::size_t size = 1; size <= 4; ++size) {
        PointReader reader;
        // substr shortens the last piece to what is left, so the size needn't divide the length.
        for (std::size_t i = 0; i < bytes.size(); i += size)
            reader.feed(std::string_view(bytes).substr(i, size));
        reader.finish();
        EXPECT_TRUE(reader.points().complete()) << size;
        EXPECT_EQ(reader.points().sx, 30000) << size;
        EXPECT_EQ(reader.points().hpx, 12000) << size;
    }
}

// On POSIX systems a directory can typically be opened for reading and fails only at the first
// read, which reaches the read-error path without a damaged disk. Where the open already fails
// there is nothing to test.
TEST(ReadPointFile, ADirectoryIsAReadError)
{
    std::FILE* fp1 = std::fopen(std::filesystem::temp_directory_path().c_str(), "rb");
    if (fp1 == nullptr)
        GTEST_SKIP() << "directories don't open as files here";
    PointFile p;
    // An expectation rather than an assertion, so that the test goes on to close the file, which
    // stays its own to close.
    EXPECT_FALSE(read_point_file(fp1, p));
    std::fclose(fp1);
}

}  // namespace

namespace {

// A linear congruential step. Unsigned arithmetic wraps at 2^64 by definition, so a seed gives the
// same sequence on every platform and a failing value comes up again in the next run. The state is
// the caller's, and each test starts its own.
std::uint64_t next_random(std::uint64_t& state)
{
    state = state * 6364136223846793005u + 1442695040888963407u;
    return state;
}

// The shortcut of write_f53 against its long way: random doubles of every
// size it takes, their neighbours, and values at the rounding points.
TEST(WriteF53, ShortcutAgreesWithTheLongWay)
{
    // Picked by hand: the neighbourhood of a thousandth and of 1e15, halves of a thousandth, and
    // numbers whose 17th digit matters.
    std::vector<double> values = {1e-3, 0.0009999999999999998, 0.0005, 0.0015, 12.3455, 99.9995,
                                  999999999999999.9, 1e15, 9999999999999998.0, 0.0125,
                                  28.148, 133.6274, 1234567890123.4565, 4503599627370495.5};
    std::uint64_t state = 4242;
    for (int i = 0; i < 200000; ++i) {
        // The top 53 bits over 2^53: a fraction from 0 to just below 1 that a double holds
        // exactly.
        const double mantissa = static_cast<double>(next_random(state) >> 11) / 9007199254740992.0;
        // The top five bits are 0 to 31, so the power of ten runs from -4 to 27.
        const int exponent = static_cast<int>(next_random(state) >> 59) - 4;  // 1e-4 .. 1e15
        values.push_back((i % 2 ? -1 : 1) * mantissa * std::pow(10.0, exponent));
        // Values with a 5 in the fourth decimal or in the 17th digit.
        values.push_back(std::round(mantissa * 1e7) / 1e4 + 0.0005);
    }
    // Goes over a copy, since the pushes in the body may move the vector's storage and leave its
    // iterators dangling.
    for (double v : std::vector<double>(values)) {
        values.push_back(std::nextafter(v, HUGE_VAL));
        values.push_back(std::nextafter(v, -HUGE_VAL));
    }
    char fast[number_text_max], slow[number_text_max];
    for (double v : values) {
        const std::string a(fast, write_f53(v, fast)), b(slow, write_f53_the_long_way(v, slow));
        // Stops at the first difference: with over a million values, going on could bury it. The
        // value is shown in hexadecimal, which identifies the double exactly.
        ASSERT_EQ(a, b) << std::hexfloat << v;
    }
}

// A coordinate as the stations benchmark's files write it.
std::string benchmark_text(double v)
{
    // snprintf returns the length without the closing NUL, which is just what the string takes.
    char text[number_text_max];
    return std::string(text, static_cast<std::size_t>(std::snprintf(text, sizeof text, "%.3f", v)));
}

// The numbers of the stations benchmark, as bench/stations_bench.cpp makes
// them: its subject points near the curve and spread over the domain, and
// the station, offset and foot of every foot of the first of them.
const std::vector<double>& benchmark_numbers()
{
    // Made at the first call and kept, since the writer's and the reader's test both use it and it
    // holds over four million numbers. Callers get a const reference and copy it if they want to
    // add to it.
    static const std::vector<double> numbers = [] {
        constexpr double a = 100;
        // Only the first 50,000 points are placed; the others give just their coordinates, which
        // keeps the time down.
        constexpr int points = 1000000, placed = 50000;
        std::vector<double> out;
        std::uint64_t state = 12;
        // The same step as next_random, scaled to the range. Each call moves the shared state on,
        // so the order of the calls below decides the numbers: reordering them gives another set.
        const auto uniform = [&state](double lo, double hi) {
            state = state * 6364136223846793005u + 1442695040888963407u;
            return lo + (hi - lo) * static_cast<double>(state >> 11) / 9007199254740992.0;
        };
        // Two points are enough for the pose: hp1 at the origin and hp2 straight along x make the
        // curve's main tangent the x axis.
        const Clothoid curve = make_clothoid(pose(read_points("hp1 0 0\r\nhp2 0 1000\r\n"), a).q);
        for (int i = 0; i < points; ++i) {
            // Up to 170, which is short of the right angle: for a of 100 that comes at 100 times
            // the root of pi, about 177.2.
            const Cloth p = clothoid(a, uniform(1, 170), Cloth{});
            // At most half the radius to either side, so the point stays clear of the centre of
            // curvature. The radius is capped because it grows without limit towards the start: at
            // length 1 it is 10000, and the cap keeps d within 100; at 170 it is about 58.8, and d
            // stays within 29.4.
            const double d = uniform(-0.5, 0.5) * std::fmin(p.r, 200);
            // A step of d along the normal, which is (-sin t, cos t) in x and y. The factor 1000
            // takes the curve's unit to that of the files: with a of 100, hp2 at 1000 is one unit
            // away.
            const double near_y = (p.y + d * std::cos(p.t)) * 1000, near_x = (p.x - d * std::sin(p.t)) * 1000;
            const double spread_y = uniform(-100000, 400000), spread_x = uniform(-50000, 250000);
            // The coordinates come before the feet of the same point, so a reader of only the
            // first part of the list still gets both kinds.
            out.insert(out.end(), {near_y, near_x, spread_y, spread_x});
            if (i >= placed)
                continue;
            // The run reads the points as the benchmark's file holds them.
            for (const auto& [y, x] : {std::pair{near_y, near_x}, std::pair{spread_y, spread_x}}) {
                // Written to three decimals and read back before placing, so the feet are those of
                // the rounded point, not of the exact one.
                const double sy = read_number(benchmark_text(y)), sx = read_number(benchmark_text(x));
                // x comes first here, while the texts and the pairs above have y first.
                const Placed found = place(curve, sx, sy);
                // The offset goes in with both signs, so each size of it tests the writer with and
                // without a minus. A point without a foot adds nothing.
                for (int f = 0; f < found.count; ++f)
                    out.insert(out.end(), {found.feet[f].l, found.feet[f].offset, -found.feet[f].offset,
                                           found.feet[f].y, found.feet[f].x});
            }
        }
        return out;
    }();
    return numbers;
}

// Doubles at the points where the two roundings decide: a 5 in the 17th
// significant digit, the half of a thousandth, carries into a new digit, the
// shortcut's ends; each with its neighbours a few steps either side, both signs.
std::vector<double> rounding_points()
{
    // Zero, the halves of a thousandth and doubles just under them, and round sizes from a
    // thousandth to 1e15.
    std::vector<double> seeds = {0, 4e-4, 5e-4, 1e-3, 1e12, 1e15, 0.0004999999999999999, 0.00049999999999999995};
    double power = 1;
    // Powers of ten up to 1e15 are exact in a double, so the repeated multiplication adds no error
    // of its own.
    for (int digits = 0; digits <= 15; ++digits, power *= 10) {
        // 9.9995, 99.9995, ...: a carry through every digit.
        seeds.insert(seeds.end(), {power - 0.0005, power - 0.0000005, power});
    }
    // A fixed seed, as in the other tests, so the list is the same in each run of one build.
    std::uint64_t state = 777;
    const auto sixteen_digits = [&state]() {
        // From 10^15 to 10^16 - 1, so there are exactly 16 digits and the first is never 0.
        return static_cast<unsigned long long>(1000000000000000u + next_random(state) % 9000000000000000u);
    };
    char text[64];
    for (int i = 0; i < 20000; ++i) {
        // 16 significant digits and a 5 after them (or 4999), at every order from 1e-5 to 1e14.
        const int order = static_cast<int>(next_random(state) % 20) - 5;
        // The 17 digits times 10^(order - 16) lie between 10^order and ten times that. With order
        // 0, 1234567890123456 becomes 12345678901234565e-16, about 1.23, with the 5 as its 17th
        // digit.
        std::snprintf(text, sizeof text, "%llu5e%d", sixteen_digits(), order - 16);
        // Reading the text gives the double nearest to it; working it out by multiplication would
        // add roundings and could miss the point aimed at.
        seeds.push_back(read_number(text));
        // Twenty digits this time, so the exponent is three less for the same size. The tail 4999
        // lies just below the half that the 5 stands for.
        std::snprintf(text, sizeof text, "%llu4999e%d", sixteen_digits(), order - 19);
        seeds.push_back(read_number(text));
        // A thousandth and a half, with a whole part of 0 to 15 digits.
        std::snprintf(text, sizeof text, "%llu.%03u5", sixteen_digits() / (1ull << (next_random(state) % 54)),
                      static_cast<unsigned>(next_random(state) % 1000));
        seeds.push_back(read_number(text));
    }
    std::vector<double> values;
    // Sixteen values come from each seed: itself and three neighbours on either side, with both
    // signs, the seed standing twice.
    for (double seed : seeds) {
        double up = seed, down = seed;
        for (int step = 0; step < 4; ++step) {
            values.insert(values.end(), {up, -up, down, -down});
            // One representable double at a time, not a fixed amount: a rounding that goes wrong
            // for a single double next to the half is caught at every size.
            up = std::nextafter(up, HUGE_VAL);
            down = std::nextafter(down, -HUGE_VAL);
        }
    }
    return values;
}

// 300,000 doubles of random bits: every exponent from the subnormals to
// the largest comes up, and some that are no number.
void add_random_bits(std::vector<double>& values, std::uint64_t seed)
{
    std::uint64_t state = seed;
    for (int i = 0; i < 300000; ++i) {
        // All 64 bits are used, so sign, exponent and digits vary alike. About one in 2048 has the
        // exponent of infinities and NaNs.
        const std::uint64_t bits = next_random(state);
        double v;
        // Copying the bytes is the defined way to see an integer's bits as a double; a pointer
        // cast would break the aliasing rules.
        std::memcpy(&v, &bits, sizeof v);
        values.push_back(v);
    }
}

// write_f53 against its long way on every number of the stations benchmark,
// on the rounding points, and on doubles of every size: random bits, so that
// every exponent from the subnormals to the largest comes up.
TEST(WriteF53, ShortcutAgreesWithTheLongWayEverywhere)
{
    // A copy, as the values added below must not get into the list that the reader's test shares.
    std::vector<double> values = benchmark_numbers();
    const std::vector<double> points = rounding_points();
    values.insert(values.end(), points.begin(), points.end());
    add_random_bits(values, 31);
    // The infinities and the NaN have no expected text here; it is only required that both ways
    // write the same.
    values.insert(values.end(), {HUGE_VAL, -HUGE_VAL, NAN, DBL_MAX, -DBL_MAX, DBL_MIN, -DBL_MIN, 5e-324, -0.0});
    char fast[number_text_max], slow[number_text_max];
    for (double v : values) {
        const std::string a(fast, write_f53(v, fast)), b(slow, write_f53_the_long_way(v, slow));
        // Texts are compared, not numbers, so a NaN needs no special treatment though it equals
        // nothing, itself included.
        ASSERT_EQ(a, b) << std::hexfloat << v;
    }
}

// write_f53_row is write_f53 but for no number, which it writes as nothing,
// and a minus zero, which loses its minus: held to that on the rounding
// points, random bits of every exponent and the specials.
TEST(WriteF53, RowFormIsTheNumberWithoutNoneOrAMinusZero)
{
    // The expected text is derived from write_f53 instead of being written out, so this holds only
    // as far as write_f53 itself does, which the tests above check.
    std::vector<double> values = rounding_points();
    add_random_bits(values, 57);
    values.insert(values.end(), {HUGE_VAL, -HUGE_VAL, NAN, -NAN, DBL_MAX, -DBL_MAX, 5e-324, -5e-324, 0.0, -0.0,
                                 -0.0004999, -0.0005, -1e-300});
    char row[number_text_max], plain[number_text_max];
    for (double v : values) {
        const std::string a(row, write_f53_row(v, row));
        // Only finite values go to write_f53; for the rest the expected text is empty.
        std::string b = std::isfinite(v) ? std::string(plain, write_f53(v, plain)) : std::string();
        // Meets more than -0.0 itself: write_f53 gives "-0.000" for -0.0004999 and -1e-300 as
        // well, and the row form must drop the minus of these too.
        if (b == "-0.000")
            b = "0.000";
        ASSERT_EQ(a, b) << std::hexfloat << v;
    }
    // Fixed texts on either side of the half, independent of write_f53: -0.0004 rounds to zero and
    // loses its minus, -0.0005 rounds to a thousandth and keeps it.
    char out[number_text_max];
    EXPECT_EQ(std::string(out, write_f53_row(-0.0004, out)), "0.000");
    EXPECT_EQ(std::string(out, write_f53_row(-0.0005, out)), "-0.001");
    // Length 0 is how a caller sees that nothing was written.
    EXPECT_EQ(write_f53_row(NAN, out), 0u);
}

// The shortcut of the reader against its long way, on texts of its form.
TEST(ReadNumber, ShortcutAgreesWithTheLongWay)
{
    std::uint64_t state = 99;
    for (int i = 0; i < 200000; ++i) {
        std::string text = next_random(state) % 2 ? "-" : "";
        // From 1 to 25 digits, so there are numbers that fit a 64-bit integer and others that
        // don't.
        const int digits = 1 + static_cast<int>(next_random(state) % 25);
        // 0 puts the point before the first digit. The two highest values, digits and digits + 1,
        // are never met in the loop, so those texts have no point.
        const int point = static_cast<int>(next_random(state) % (digits + 2));
        for (int d = 0; d < digits; ++d) {
            if (d == point)
                text += '.';
            text += static_cast<char>('0' + next_random(state) % 10);
        }
        if (next_random(state) % 3 == 0) {
            text += 'e';
            // From -350 to 349, past the range of a double at both ends, so the largest double and
            // the zero are reached as well.
            text += std::to_string(static_cast<int>(next_random(state) % 700) - 350);
        }
        ASSERT_EQ(read_number(text), read_number_the_long_way(text)) << text;
        const std::optional<double> whole = read_whole_number(text);
        // Each text has a digit and nothing after the number, so read_whole_number has to accept
        // it. It is asserted because reading an empty optional is undefined.
        ASSERT_TRUE(whole.has_value()) << text;
        ASSERT_EQ(*whole, read_number_the_long_way(text)) << text;
    }
}

// The reader's shortcuts against its long way at the edges of the short
// form: 2^53 and 19 digits, 22 decimals, the point at every place, a sign,
// and what may follow a number; and on the stations benchmark's texts.
TEST(ReadNumber, ShortFormAgreesWithTheLongWay)
{
    // Enough for every size of coordinate and foot the benchmark writes.
    constexpr std::size_t benchmark_texts_read = 500000;
    // Around 2^53, where whole numbers stop being exact in a double: 9007199254740993 has none.
    // Then 19 and 20 digits, the largest 64-bit unsigned integer, and zeros in front, which count
    // as characters but not towards the value.
    const std::vector<std::string> digit_strings = {
        "9007199254740991", "9007199254740992", "9007199254740993", "9007199254740994",
        "9999999999999999999", "10000000000000000000", "1000000000000000000", "0000000000000000001",
        "18446744073709551615", "1", "0", "00", "1234567890123456789012", "5"};
    // Some tails end the number, some continue it and some void it. ".5" continues "1" but ends
    // "1."; "e5" is an exponent; a bare "D" makes the whole number 0.
    const std::vector<std::string> after = {"", "abc", ".5", ",1", "e5", "E-3", "d2", "D", "+1", " ", "-"};
    std::vector<std::string> texts;
    for (const std::string& digits : digit_strings)
        for (std::size_t point = 0; point <= digits.size() + 1; ++point)
            for (const char* sign : {"", "-", "+"})
                for (const std::string& tail : after) {
                    // Places run from before the first digit to after the last, as in ".5" and
                    // "5."; the one beyond stands for no point at all.
                    std::string text = sign + (point > digits.size() ? digits
                                                                     : digits.substr(0, point) + "." + digits.substr(point));
                    texts.push_back(text + tail);
                }
    // 22 and 23 decimals, and the same with leading zeros.
    for (int decimals : {21, 22, 23})
        for (const std::string lead : {"0.", "12.", "-0.000"})
            texts.push_back(lead + std::string(static_cast<std::size_t>(decimals - 1), '0') + "7");
    // The texts of the benchmark's first points, and of their feet.
    const std::vector<double>& numbers = benchmark_numbers();
    // Limited because the list has millions of numbers and each is read twice, once by the slow
    // way.
    for (std::size_t i = 0; i < numbers.size() && i < benchmark_texts_read; ++i)
        texts.push_back(benchmark_text(numbers[i]));
    for (const std::string& text : texts) {
        const double fast = read_number(text), slow = read_number_the_long_way(text);
        // The bytes are compared, not the values, so a shortcut that returned -0.0 for "-0" would
        // fail, which == would let pass.
        ASSERT_EQ(std::memcmp(&fast, &slow, sizeof fast), 0) << text << ": " << fast << " against " << slow;
    }
    for (const std::string& digits : digit_strings) {
        // A point after the first digit, also where that is the only one: "5" becomes "-5.", which
        // must still pass as a whole number.
        const std::optional<double> whole = read_whole_number("-" + digits.substr(0, 1) + "." + digits.substr(1));
        ASSERT_TRUE(whole.has_value()) << digits;
        ASSERT_EQ(*whole, read_number_the_long_way("-" + digits.substr(0, 1) + "." + digits.substr(1))) << digits;
    }
}

// The value is empty where the text must be refused. That differs from 0, which read_number gives
// both for "0" and for text that is no number.
struct WholeCase {
    std::string text;
    std::optional<double> value;
};

void PrintTo(const WholeCase& c, std::ostream* os)
{
    *os << '"' << shown(c.text) << '"';
}

class ReadWholeNumber : public testing::TestWithParam<WholeCase> {};

TEST_P(ReadWholeNumber, TakesOnlyANumberAsAWhole)
{
    // An empty optional equals only an empty one, so a 0 returned for "abc" would not pass for a
    // refusal.
    EXPECT_EQ(read_whole_number(GetParam().text), GetParam().value);
}

// White space is allowed in front but not behind: " 7" is 7 and "7 " is refused. What read_number
// ignores after a number is refused too, such as "12.5abc", and so is a bare exponent letter. A
// number too large is still accepted, as DBL_MAX.
INSTANTIATE_TEST_SUITE_P(Fields, ReadWholeNumber, testing::Values(
    WholeCase{"12.5", 12.5}, WholeCase{"+1D3", 1000}, WholeCase{"-0", 0}, WholeCase{".5", 0.5},
    WholeCase{"5.", 5}, WholeCase{"1e400", DBL_MAX}, WholeCase{" 7", 7},
    WholeCase{"12.5abc", std::nullopt}, WholeCase{"1e", std::nullopt}, WholeCase{"", std::nullopt},
    WholeCase{"7 ", std::nullopt}, WholeCase{"inf", std::nullopt}, WholeCase{"nan", std::nullopt},
    WholeCase{"0x10", std::nullopt}, WholeCase{"1,5", std::nullopt}, WholeCase{".", std::nullopt},
    WholeCase{"--1", std::nullopt}));

// Held to two things: a few exact texts, which show that no needless digits are written, and the
// way back through read_whole_number for random doubles.
TEST(WriteShortest, ReadsBackToTheSameDouble)
{
    char out[number_text_max];
    EXPECT_EQ(std::string(out, write_shortest(-0.0, out)), "0");
    EXPECT_EQ(std::string(out, write_shortest(28.148233226, out)), "28.148233226");
    EXPECT_EQ(std::string(out, write_shortest(0.1, out)), "0.1");
    std::uint64_t state = 5;
    for (int i = 0; i < 100000; ++i) {
        std::uint64_t bits = next_random(state);
        double v;
        std::memcpy(&v, &bits, sizeof v);
        // Infinities and NaNs are no numbers to the reader, and subnormals are read as 0, so
        // neither could come back. Zero is smaller than DBL_MIN too but does come back, so it is
        // kept by the extra test.
        if (!std::isfinite(v) || (v != 0 && std::fabs(v) < DBL_MIN))
            continue;
        const std::string text(out, write_shortest(v, out));
        ASSERT_EQ(read_whole_number(text), v == 0 ? 0 : v) << text;
    }
}

}  // namespace
