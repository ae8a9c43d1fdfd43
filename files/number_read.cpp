#include "files/number.h"

#include <cfloat>
#include <charconv>
#include <cstdint>

namespace foot {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Significant digits kept. A point halfway between two adjacent doubles has
// at most 767 significant decimal digits (the longest lie among the
// subnormals, as odd multiples of 2^-1075), so the first 768 digits and
// whether anything non-zero follows them decide every rounding; 800 leaves a
// margin. The digits cut off stand as one sticky digit after the 800.
constexpr std::size_t kept_digits = 800;
// A value whose decimal order lies beyond this is certain overflow or
// underflow (doubles span orders -323 to 309).
constexpr std::int64_t exponent_cap = 100000;
// The written exponent stops counting here (10^17, so that one more digit
// can't overflow 64 bits). No text in memory has 10^17 digits, so the shift that the digits' places make (at most one per byte)
// can't bring an exponent this large back into range: the sign of the order
// stays right, and nothing overflows.
constexpr std::int64_t written_exponent_cap = 100000000000000000;

struct Decimal {
    bool negative = false;
    char digits[kept_digits + 1];  // significant digits, no leading zeros
    std::size_t count = 0;
    bool inexact = false;           // a non-zero digit was cut off
    std::int64_t exponent = 0;      // value = digits * 10^exponent
};

void add_digit(Decimal& d, char c, bool fraction)
{
    if (d.count == 0 && c == '0') {
        if (fraction)
            --d.exponent;
        return;
    }
    if (d.count < kept_digits) {
        d.digits[d.count++] = c;
        if (fraction)
            --d.exponent;
    } else {
        d.inexact = d.inexact || c != '0';
        if (!fraction)
            ++d.exponent;
    }
}

// Parses the grammar; false when text holds no number or a bare exponent
// letter. end: where the number stops.
bool parse(std::string_view s, Decimal& d, std::size_t& end)
{
    std::size_t i = 0;
    while (i < s.size() && is_space(static_cast<unsigned char>(s[i])))
        ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        d.negative = s[i++] == '-';
    bool any = false, point = false;
    for (; i < s.size(); ++i) {
        if (is_digit(s[i])) {
            add_digit(d, s[i], point);
            any = true;
        } else if (s[i] == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (!any)
        return false;
    if (i < s.size() && (s[i] == 'E' || s[i] == 'e' || s[i] == 'D' || s[i] == 'd')) {
        ++i;
        bool minus = false;
        if (i < s.size() && (s[i] == '+' || s[i] == '-'))
            minus = s[i++] == '-';
        if (i == s.size() || !is_digit(s[i]))
            return false;
        std::int64_t e = 0;
        for (; i < s.size() && is_digit(s[i]); ++i)
            if (e < written_exponent_cap)
                e = e * 10 + (s[i] - '0');
        d.exponent += minus ? -e : e;
    }
    end = i;
    return true;
}

// The correctly rounded magnitude; 0 when it lies below the normal range.
double magnitude(Decimal& d)
{
    if (d.count == 0)
        return 0;
    std::int64_t order = d.exponent + static_cast<std::int64_t>(d.count);
    if (order > exponent_cap)
        return DBL_MAX;
    if (order < -exponent_cap)
        return 0;
    char text[kept_digits + 32];
    std::size_t n = 0;
    for (std::size_t k = 0; k < d.count; ++k)
        text[n++] = d.digits[k];
    std::int64_t e = d.exponent;
    if (d.inexact) {
        text[n++] = '1';
        --e;
    }
    text[n++] = 'e';
    auto written = std::to_chars(text + n, text + sizeof text, e);
    double v = 0;
    // Out of range leaves v alone: the order says which way it went.
    if (std::from_chars(text, written.ptr, v, std::chars_format::general).ec
        == std::errc::result_out_of_range)
        return order > 0 ? DBL_MAX : 0;
    return v < DBL_MIN ? 0 : v;
}

}  // namespace

namespace {

// Up to 19 digits fit 64 bits (10^19 - 1 < 2^64).
constexpr int short_digits = 19;
// Integers up to 2^53 and powers of ten up to 10^22 (5^22 < 2^53) are exact
// doubles.
constexpr std::uint64_t exact_integer = std::uint64_t{1} << 53;
constexpr int exact_power = 22;
constexpr double exact_powers_of_ten[exact_power + 1] = {
    1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
    1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
static_assert(short_digits <= exact_power, "decimals, being among the digits, are an exact power");

// The commonest case, [-]digits[.digits] with no exponent, where the digits
// as an integer are an exact double and so is 10^decimals: one division then
// rounds correctly, as from_chars does, and the value is 0 or normal. false
// for anything else, which read_plain or the long way read. end: where the
// number stops.
bool read_short(std::string_view s, double& value, std::size_t& end)
{
    std::size_t i = 0;
    const bool minus = !s.empty() && s[0] == '-';
    if (minus)
        ++i;
    std::uint64_t digits = 0;
    int count = 0, decimals = 0;
    bool point = false;
    for (; i < s.size(); ++i) {
        const char c = s[i];
        if (is_digit(c)) {
            if (++count > short_digits)
                return false;
            digits = digits * 10 + static_cast<std::uint64_t>(c - '0');
            decimals += point ? 1 : 0;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (count == 0 || digits > exact_integer)
        return false;
    // An exponent, or a D or a plus that the long way reads or refuses.
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E' || s[i] == 'd' || s[i] == 'D' || s[i] == '+'))
        return false;
    const double v = static_cast<double>(digits) / exact_powers_of_ten[decimals];
    value = minus && digits != 0 ? -v : v;  // -0 reads 0
    end = i;
    return true;
}

// The common case: [-]digits[.digits][(e|E)[sign]digits], which from_chars
// reads with the same correct rounding. Anything else (a plus sign, white
// space, a D exponent, a bare exponent letter, a value out of the normal
// range) goes the long way. end: where the number stops.
bool read_plain(std::string_view s, double& value, std::size_t& end)
{
    if (read_short(s, value, end))
        return true;
    std::size_t i = 0;
    if (i < s.size() && s[i] == '-')
        ++i;
    bool any = false, point = false;
    for (; i < s.size(); ++i) {
        if (is_digit(s[i]))
            any = true;
        else if (s[i] == '.' && !point)
            point = true;
        else
            break;
    }
    if (!any)
        return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < s.size() && (s[j] == '+' || s[j] == '-'))
            ++j;
        if (j == s.size() || !is_digit(s[j]))
            return false;
        while (j < s.size() && is_digit(s[j]))
            ++j;
        i = j;
    } else if (i < s.size() && (s[i] == 'd' || s[i] == 'D' || s[i] == '+')) {
        return false;
    }
    double v = 0;
    const auto [ptr, ec] = std::from_chars(s.data(), s.data() + i, v, std::chars_format::general);
    if (ec != std::errc() || ptr != s.data() + i)
        return false;
    const double size = v < 0 ? -v : v;
    if (size != 0 && (size < DBL_MIN || size > DBL_MAX))
        return false;
    value = size == 0 ? 0 : v;
    end = i;
    return true;
}

// The whole grammar; false when text holds no number.
bool read_long(std::string_view text, double& value, std::size_t& end)
{
    Decimal d;
    if (!parse(text, d, end))
        return false;
    const double v = magnitude(d);
    value = v == 0 ? 0 : d.negative ? -v : v;
    return true;
}

}  // namespace

double read_number(std::string_view text)
{
    double v;
    std::size_t end;
    if (read_plain(text, v, end) || read_long(text, v, end))
        return v;
    return 0;
}

std::optional<double> read_whole_number(std::string_view text)
{
    double v;
    std::size_t end;
    if ((read_plain(text, v, end) || read_long(text, v, end)) && end == text.size())
        return v;
    return std::nullopt;
}

double read_number_the_long_way(std::string_view text)
{
    double v;
    std::size_t end;
    return read_long(text, v, end) ? v : 0;
}

}  // namespace foot
