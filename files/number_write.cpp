#include "files/number.h"

#include <charconv>
#include <cmath>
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

std::size_t write_f53(double value, char* out)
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
