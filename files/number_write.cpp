#include "files/number.h"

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

// The two steps of write_f53 in integers, for 1e-3 <= |value| < 1e15, where
// they fit: value = m 2^k exactly (m < 2^53, -63 <= k <= -3), so
// N = round(|value| 10^(15-e)) with 1 <= 15 - e <= 18 is below 2^113.
std::size_t write_f53_integers(double value, char* out)
{
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    const int biased = static_cast<int>(bits >> 52 & 0x7FF);  // normal here: 1e-3 is
    const std::uint64_t m = (bits & ((std::uint64_t{1} << 52) - 1)) | std::uint64_t{1} << 52;
    const int shift = 1075 - biased;  // |value| = m / 2^shift
    // Step 1: the 16 significant digits N, with |value| = N 10^(e-15),
    // rounded to nearest, ties to even (as to_chars rounds). e is settled on
    // the exact product, so that a rounding up can't hide a wrong e.
    // floor(log10 2^(biased - 1023)), off by one at most: 78913 / 2^18 is log10 2
    // to seven digits.
    int e = ((biased - 1023) * 78913) >> 18;
    if (e < -3)
        e = -3;
    if (e > 14)
        e = 14;
    uint128 scaled = static_cast<uint128>(m) * powers_of_ten[15 - e];
    for (int tries = 0; tries < 4; ++tries) {
        if (scaled < static_cast<uint128>(powers_of_ten[15]) << shift && e > -3)
            --e;
        else if (scaled >= static_cast<uint128>(powers_of_ten[16]) << shift && e < 14)
            ++e;
        else
            break;
        scaled = static_cast<uint128>(m) * powers_of_ten[15 - e];
    }
    std::uint64_t n = static_cast<std::uint64_t>(scaled >> shift);
    const uint128 rest = scaled - (static_cast<uint128>(n) << shift);
    const uint128 half = static_cast<uint128>(1) << (shift - 1);
    if (rest > half || (rest == half && (n & 1) != 0))
        ++n;
    if (n == powers_of_ten[16]) {  // 9.9999999999999999e14 -> 1.000000000000000e15
        n = powers_of_ten[15];
        ++e;
    }
    // Step 2: thousandths, the last one rounded up when the next of the 16
    // digits is 5 or more.
    std::uint64_t thousandths;
    if (e >= 12) {
        thousandths = n * powers_of_ten[e - 12];
    } else {
        // n / 10^(d-1) with a constant divisor for each d, then the next digit.
        std::uint64_t tenths;
        switch (12 - e) {
        case 1: tenths = n; break;
        case 2: tenths = n / 10u; break;
        case 3: tenths = n / 100u; break;
        case 4: tenths = n / 1000u; break;
        case 5: tenths = n / 10000u; break;
        case 6: tenths = n / 100000u; break;
        case 7: tenths = n / 1000000u; break;
        case 8: tenths = n / 10000000u; break;
        case 9: tenths = n / 100000000u; break;
        case 10: tenths = n / 1000000000u; break;
        case 11: tenths = n / 10000000000u; break;
        case 12: tenths = n / 100000000000u; break;
        case 13: tenths = n / 1000000000000u; break;
        case 14: tenths = n / 10000000000000u; break;
        default: tenths = n / 100000000000000u; break;  // 15: e = -3
        }
        thousandths = tenths / 10 + (tenths % 10 >= 5 ? 1 : 0);
    }
    std::size_t k = 0;
    if (value < 0)
        out[k++] = '-';
    // The integer digits, two at a time from the right.
    char digits[24];
    int start = sizeof digits;
    std::uint64_t whole = thousandths / 1000;
    while (whole >= 100) {
        const unsigned pair = static_cast<unsigned>(whole % 100);
        whole /= 100;
        digits[--start] = static_cast<char>('0' + pair % 10);
        digits[--start] = static_cast<char>('0' + pair / 10);
    }
    if (whole >= 10)
        digits[--start] = static_cast<char>('0' + whole % 10);
    digits[--start] = static_cast<char>('0' + (whole >= 10 ? whole / 10 : whole));
    std::memcpy(out + k, digits + start, sizeof digits - static_cast<std::size_t>(start));
    k += sizeof digits - static_cast<std::size_t>(start);
    const unsigned part = static_cast<unsigned>(thousandths % 1000);
    out[k++] = '.';
    out[k++] = static_cast<char>('0' + part / 100);
    out[k++] = static_cast<char>('0' + part / 10 % 10);
    out[k++] = static_cast<char>('0' + part % 10);
    return k;
}

}  // namespace

std::size_t write_f53(double value, char* out)
{
    const double size = std::fabs(value);
    if (size >= 1e-3 && size < 1e15)
        return write_f53_integers(value, out);
    return write_f53_the_long_way(value, out);
}

std::size_t write_shortest(double value, char* out)
{
    if (value == 0) {
        out[0] = '0';
        return 1;
    }
    return static_cast<std::size_t>(std::to_chars(out, out + number_text_max, value).ptr - out);
}

std::size_t write_f53_the_long_way(double value, char* out)
{
    if (!std::isfinite(value))
        return put_special(value, out);
    Digits16 r = round16(value);
    if (value == 0)
        r.point = 1;
    round_at(r, r.point + 3);  // keep up to the third decimal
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
    for (int i = r.point + 1; i <= r.point + 3; ++i)
        out[n++] = digit_at(r, i);
    // "%5.3f" pads to five places, but a finite value never needs it: one
    // digit before the point, the point and three decimals make five.
    return n;
}

}  // namespace foot
