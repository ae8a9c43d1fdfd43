#include "files/number.h"

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace foot {

namespace {

// A finite double rounded to 16 significant digits. As an integer,
// d[0] d[1] ... d[16] times 10^(point - 16) is the value: d[1] is the leading
// digit and d[0] a spare place for a carry, so d[0..point] stand before the
// decimal point.
struct Digits16 {
    bool negative;
    char d[17];
    int point;
};

Digits16 round16(double value)
{
    Digits16 r{};
    r.negative = std::signbit(value) && value != 0;
    char text[40];  // d.ddddddddddddddde+xx
    char* end = std::to_chars(text, text + sizeof text, std::fabs(value),
                              std::chars_format::scientific, 15).ptr;
    r.d[0] = '0';
    r.d[1] = text[0];
    std::memcpy(r.d + 2, text + 2, 15);
    int e = 0;
    std::from_chars(text + 19, end, e);
    r.point = (text[18] == '-' ? -e : e) + 1;
    return r;
}

// The digit at place i, zero outside the 16 (and the carry place).
char digit_at(const Digits16& r, int i)
{
    return i < 0 || i > 16 ? '0' : r.d[i];
}

// Keeps d[0..last], rounded half away from zero on d[last + 1], and clears the rest.
void round_at(Digits16& r, int last)
{
    if (last >= 16)
        return;
    if (last < 0) {
        std::memset(r.d, '0', sizeof r.d);
        return;
    }
    if (r.d[last + 1] >= '5') {
        int i = last;
        while (i > 0 && r.d[i] == '9')
            r.d[i--] = '0';
        ++r.d[i];
    }
    std::memset(r.d + last + 1, '0', static_cast<std::size_t>(16 - last));
}

std::size_t put_special(double value, char* out)
{
    const char* s = std::isnan(value) ? "nan" : value < 0 ? "-inf" : "inf";
    std::size_t n = std::strlen(s);
    std::memcpy(out, s, n);
    return n;
}

}  // namespace

std::size_t write_e(double value, char* out)
{
    if (!std::isfinite(value))
        return put_special(value, out);
    Digits16 r = round16(value);
    int exponent = value == 0 ? 0 : r.point - 1;
    round_at(r, 7);
    int first = 1;
    if (r.d[0] != '0') {  // 9.9999996 -> 10.00000 -> 1.000000e+001
        first = 0;
        ++exponent;
    }
    std::size_t n = 0;
    if (r.negative)
        out[n++] = '-';
    out[n++] = r.d[first];
    out[n++] = '.';
    std::memcpy(out + n, r.d + first + 1, 6);
    n += 6;
    out[n++] = 'e';
    out[n++] = exponent < 0 ? '-' : '+';
    int size = exponent < 0 ? -exponent : exponent;
    out[n++] = static_cast<char>('0' + size / 100);
    out[n++] = static_cast<char>('0' + size / 10 % 10);
    out[n++] = static_cast<char>('0' + size % 10);
    return n;
}

namespace {

// 10^0 .. 10^18.
constexpr std::uint64_t powers_of_ten[19] = {
    1u, 10u, 100u, 1000u, 10000u, 100000u, 1000000u, 10000000u, 100000000u, 1000000000u,
    10000000000u, 100000000000u, 1000000000000u, 10000000000000u, 100000000000000u,
    1000000000000000u, 10000000000000000u, 100000000000000000u, 1000000000000000000u};

__extension__ typedef unsigned __int128 uint128;

// "00" "01" ... "99": two digits at a time.
constexpr char digit_pairs[201] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Decimal digits of v >= 1: 1233 / 4096 is log10 2 from below, close enough
// that the estimate from the bit width is at most one too high.
constexpr int decimal_digits(std::uint64_t v)
{
    const int t = (std::bit_width(v) * 1233) >> 12;
    return t + 1 - (v < powers_of_ten[t] ? 1 : 0);
}

// Below this the 16 digits stay below 0.0005, so the thousandths are 0.
constexpr double rounds_to_zero = 4e-4;
// From here to 1e15 the shortcut holds: |value| = m 2^-shift with
// 3 <= shift <= 62, so m 1000 (below 2^63) is the thousandths in fixed point.
constexpr double shortcut_from = 1e-3, shortcut_to = 1e15;

// Words hold text with its first byte in the low byte: one load or store
// where the machine is little-endian, a byte at a time elsewhere.
constexpr bool little_endian = std::endian::native == std::endian::little;

// The n low bytes of word, the lowest first.
template <int n>
void store_bytes(char* out, std::uint64_t word)
{
    if constexpr (little_endian) {
        std::memcpy(out, &word, n);
    } else {
        for (int i = 0; i < n; ++i)
            out[i] = static_cast<char>(word >> (8 * i) & 0xFF);
    }
}

// The shortcut's binary exponents (see shortcut_from): |value| = m / 2^shift.
constexpr int fewest_shift = 3, most_shift = 62;

// By shift: the fewest digits the whole thousandths have, the power of ten
// from which they have one more (m spans a factor of two, so one more at
// most), and for either count the largest cut that leaves the thousandth as
// it is (see write_f53_integers; none where the 16 digits reach no lower).
struct ShiftDigits {
    int fewest;
    std::uint64_t more_from;
    std::uint64_t keep[2];  // [0] fewest digits, [1] one more
};

// With p = 10^(16 - digits) the inverse of the 16 digits' step below the
// thousandths: cut p > (p - 1) 2^(shift - 1) rounds up, so the integer cuts
// up to floor((p - 1) 2^(shift - 1) / p) keep it.
constexpr std::uint64_t keep_below(int digits, int shift)
{
    if (digits > 15)
        return 0;
    const std::uint64_t p = powers_of_ten[16 - digits];
    return static_cast<std::uint64_t>((static_cast<uint128>(p - 1) << (shift - 1)) / p);
}

constexpr std::array<ShiftDigits, most_shift + 1> shift_digits = [] {
    std::array<ShiftDigits, most_shift + 1> table{};
    for (int shift = fewest_shift; shift <= most_shift; ++shift) {
        const int fewest = decimal_digits((std::uint64_t{1} << 52) * 1000u >> shift);
        table[shift] = ShiftDigits{fewest, powers_of_ten[fewest], {keep_below(fewest, shift), keep_below(fewest + 1, shift)}};
    }
    return table;
}();

// The eight digits of v < 10^8 as bytes of 0 to 9, the first in the low
// byte: split into halves of four digits, each into pairs, each into
// digits, all lanes at once; q = (x 5243) >> 19 is x / 100 for x < 43699,
// (x 103) >> 10 is x / 10 for x < 179, and no lane's product reaches the
// next lane.
std::uint64_t eight_digits(std::uint32_t v)
{
    const std::uint64_t halves = v / 10000 | std::uint64_t{v % 10000} << 32;
    const std::uint64_t hundreds = (halves * 5243 >> 19) & 0x0000007F0000007Fu;
    const std::uint64_t pairs = hundreds | (halves - hundreds * 100) << 16;
    const std::uint64_t tens = (pairs * 103 >> 10) & 0x000F000F000F000Fu;
    return tens | (pairs - tens * 10) << 8;
}

// Digits of eight_digits as text.
constexpr std::uint64_t ascii_zeros = 0x3030303030303030u;

// The digits of v >= 1 at out, two at a time from the right.
[[gnu::noinline]] void put_whole(std::uint64_t v, char* out)
{
    char* p = out + decimal_digits(v);
    while (v >= 100) {
        p -= 2;
        std::memcpy(p, digit_pairs + 2 * (v % 100), 2);
        v /= 100;
    }
    if (v >= 10)
        std::memcpy(p - 2, digit_pairs + 2 * v, 2);
    else
        p[-1] = static_cast<char>('0' + v);
}

// The two digits of v < 100.
std::uint64_t pair_bits(unsigned v)
{
    if constexpr (little_endian) {
        std::uint16_t pair;
        std::memcpy(&pair, digit_pairs + 2 * v, 2);
        return pair;
    }
    return static_cast<unsigned char>(digit_pairs[2 * v])
         | static_cast<unsigned>(static_cast<unsigned char>(digit_pairs[2 * v + 1])) << 8;
}

// The point and the three digits of a thousandth part < 1000, as four bytes.
std::uint64_t point_and_part(unsigned part)
{
    return '.' | std::uint64_t{'0' + part / 100} << 8 | pair_bits(part % 100) << 16;
}

// Thousandths t >= 1 as text at out + k, after the minus's byte where
// k is 1 (out has number_text_max bytes): the whole part without leading
// zeros, one digit at least, the point and three decimals; k + the text's
// length returned. Written in words built in registers, each store over
// the zero bytes the one before left past its digits: bytes stored
// piecemeal and read back whole stall the core. digits: t's count of
// digits, known before the digits are, as the length is then: the next
// number's place waits for it. The rare long values go apart, as the
// last thing done, so that the common ones keep to the registers a call
// may take.
std::size_t put_long_thousandths(std::uint64_t t, int digits, char* out, std::size_t k);

[[gnu::always_inline]] inline std::size_t put_thousandths(std::uint64_t t, int digits, char* out, std::size_t k)
{
    char* const at = out + k;
    if (t < 100000000) {
        // |value| < 10^5, as offsets and heights are: one word of five whole
        // digits and three decimals, past its leading zeros but the units'.
        const int whole = std::max(digits - 3, 1);
        const std::uint64_t text = eight_digits(static_cast<std::uint32_t>(t)) + ascii_zeros;
        store_bytes<8>(at, text >> (8 * (5 - whole)));
        store_bytes<4>(at + whole, '.' | (text >> 40) << 8);
        return k + static_cast<std::size_t>(whole) + 4;
    }
    // Coordinates and long stations: the whole part, then the thousandths.
    const std::uint64_t integer = t / 1000;
    if (integer >= 100000000)
        return put_long_thousandths(t, digits, out, k);  // |value| >= 10^8
    const std::size_t whole = static_cast<std::size_t>(digits - 3);
    store_bytes<8>(at, (eight_digits(static_cast<std::uint32_t>(integer)) + ascii_zeros) >> (8 * (8 - whole)));
    store_bytes<4>(at + whole, point_and_part(static_cast<unsigned>(t - integer * 1000)));
    return k + whole + 4;
}

// put_thousandths of a whole part of 10^8 and more.
[[gnu::noinline]] std::size_t put_long_thousandths(std::uint64_t t, int digits, char* out, std::size_t k)
{
    const std::uint64_t integer = t / 1000;
    const std::size_t whole = static_cast<std::size_t>(digits - 3);
    put_whole(integer, out + k);
    store_bytes<4>(out + k + whole, point_and_part(static_cast<unsigned>(t - integer * 1000)));
    return k + whole + 4;
}

// The minus written always and kept by the sign (offsets take either sign
// at random, which a branch would guess wrong half the time), then the
// thousandths t of whole's digits digits: rounding adds one at most, when
// it reaches the next power of ten.
[[gnu::always_inline]] inline std::size_t put_signed_thousandths(std::uint64_t bits, std::uint64_t t, int digits, char* out)
{
    out[0] = '-';
    const std::size_t k = bits >> 63;
    const int rounded_digits = digits + (t >= powers_of_ten[digits] ? 1 : 0);
    return put_thousandths(t, rounded_digits, out, k);
}

// |value| >= 1e12, value = scaled / 2^shift / 1000 with digits digits in
// its thousandths: the 16 digits step by 10^(digits - 16) thousandths, at
// most 100, and are the printed digits; ties to even. Apart, as the last
// thing done, so that the common path keeps to the registers it needs.
[[gnu::noinline]] std::size_t write_f53_large(std::uint64_t bits, std::uint64_t scaled, int shift, int digits, char* out)
{
    const std::uint64_t step = powers_of_ten[digits - 16];
    const std::uint64_t unit = step << shift;  // shift <= 13 here
    std::uint64_t q = scaled / unit;
    const std::uint64_t rest = scaled - q * unit, half = unit / 2;  // shift >= 3: unit is even
    if (rest > half || (rest == half && (q & 1) != 0))
        ++q;
    return put_signed_thousandths(bits, q * step, digits, out);
}

// The two steps of write_f53 in integers, for 1e-3 <= |value| < 1e15: a
// value by its bits.
[[gnu::always_inline]] inline std::size_t write_f53_integers(std::uint64_t bits, char* out)
{
    const int biased = static_cast<int>(bits >> 52 & 0x7FF);  // normal here: 1e-3 is
    const std::uint64_t m = (bits & ((std::uint64_t{1} << 52) - 1)) | std::uint64_t{1} << 52;
    const int shift = 1075 - biased;  // |value| = m / 2^shift
    // |value| in thousandths, exactly: whole + cut / 2^shift.
    const std::uint64_t scaled = m * 1000u;
    const std::uint64_t whole = scaled >> shift;  // at least 1: the double 1e-3 lies above 0.001
    const std::uint64_t cut = scaled - (whole << shift);
    // whole has as many digits as |value| 1000; its 16 significant digits
    // leave 16 - digits of them below the thousandths. Read from the table
    // while whole is being worked out, they cost one comparison after it,
    // and the cut by digits is a load, not a branch.
    const ShiftDigits& by_shift = shift_digits[static_cast<std::size_t>(shift)];
    const bool more = whole >= by_shift.more_from;
    const int digits = by_shift.fewest + (more ? 1 : 0);
    if (digits > 15)
        return write_f53_large(bits, scaled, shift, digits, out);
    // The 16 digits step by g = 10^-(16 - digits) thousandths, a step that
    // divides the half, so they reach whole + 1/2, and the printed
    // thousandth rounds up, when the exact value lies above whole + 1/2 - g/2.
    // It never lies on that point: (10^k - 1) / (2 10^k) is no binary
    // fraction, so the tie rule of the first step never decides it.
    const std::uint64_t thousandths = whole + (cut > by_shift.keep[more ? 1 : 0] ? 1 : 0);
    return put_signed_thousandths(bits, thousandths, digits, out);
}

// Most values by their binary exponent alone: 4 <= shift <= 61 is
// 2^-9 <= |value| < 2^49, inside the shortcut's range.
bool shortcut_by_exponent(std::uint64_t bits)
{
    const unsigned biased = static_cast<unsigned>(bits >> 52 & 0x7FF);
    return biased - (1075u - 61u) <= 61u - 4u;
}

}  // namespace

std::size_t write_f53(double value, char* out)
{
    // The shortcut's values by their exponent, and its ends by the value.
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    const double size = std::fabs(value);
    if (shortcut_by_exponent(bits) || (size >= shortcut_from && size < shortcut_to))
        return write_f53_integers(bits, out);
    if (size < rounds_to_zero) {
        // A negative value keeps its minus, a negative zero has none.
        std::size_t n = 0;
        if (value < 0)
            out[n++] = '-';
        std::memcpy(out + n, "0.000", 5);
        return n + 5;
    }
    return write_f53_the_long_way(value, out);
}

namespace {

// write_f53_row beyond the shortcut's exponents, apart: the common path
// keeps to the registers a call may take.
[[gnu::noinline]] std::size_t write_f53_row_beyond(double value, char* out)
{
    if (!std::isfinite(value))
        return 0;
    const std::size_t n = write_f53(value, out);
    if (n == 6 && std::memcmp(out, "-0.000", 6) == 0) {
        std::memcpy(out, "0.000", 5);
        return 5;
    }
    return n;
}

}  // namespace

std::size_t write_f53_row(double value, char* out)
{
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    if (shortcut_by_exponent(bits))
        return write_f53_integers(bits, out);
    return write_f53_row_beyond(value, out);
}

std::size_t write_shortest(double value, char* out)
{
    if (value == 0) {
        out[0] = '0';
        return 1;
    }
    return static_cast<std::size_t>(std::to_chars(out, out + number_text_max, value).ptr - out);
}

namespace {

// "%.Nf" by the two steps, decimals from 1 to 3.
std::size_t write_fixed(double value, int decimals, char* out)
{
    if (!std::isfinite(value))
        return put_special(value, out);
    Digits16 r = round16(value);
    if (value == 0)
        r.point = 1;
    round_at(r, r.point + decimals);
    std::size_t n = 0;
    if (r.negative)
        out[n++] = '-';
    int start = 0;  // drop leading zeros, keep one digit before the point
    while (start < r.point && digit_at(r, start) == '0')
        ++start;
    for (int i = start; i <= r.point; ++i)
        out[n++] = digit_at(r, i);
    if (start > r.point)
        out[n++] = '0';
    out[n++] = '.';
    for (int i = r.point + 1; i <= r.point + decimals; ++i)
        out[n++] = digit_at(r, i);
    return n;
}

}  // namespace

std::size_t write_f53_the_long_way(double value, char* out)
{
    // "%5.3f" pads to five places, but a finite value never needs it: one
    // digit before the point, the point and three decimals make five.
    return write_fixed(value, 3, out);
}

std::size_t write_f52(double value, char* out)
{
    return write_fixed(value, 2, out);
}

}  // namespace foot
