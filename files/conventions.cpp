#include "files/conventions.h"

#include "files/number.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

namespace foot {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

char point_of(DecimalMark mark) { return mark == DecimalMark::comma ? ',' : '.'; }

// A plain number, with a decimal comma standing for the point (and a point
// then no part of it).
std::optional<double> read_plain(std::string_view text, DecimalMark mark)
{
    if (mark == DecimalMark::point)
        return read_whole_number(text);
    if (text.find('.') != std::string_view::npos)
        return std::nullopt;
    std::string copy(text);
    for (char& c : copy)
        if (c == ',')
            c = '.';
    return read_whole_number(copy);
}

// The shortest decimal that reads back to the same double, never with an
// exponent; -0 as 0.
std::size_t write_fixed_shortest(double value, char* out)
{
    if (value == 0) {
        out[0] = '0';
        return 1;
    }
    return static_cast<std::size_t>(
        std::to_chars(out, out + form_text_max, value, std::chars_format::fixed).ptr - out);
}

// A minus before nothing but zeros (a value that rounds to zero) goes.
std::size_t drop_minus_of_zero(char* out, std::size_t n)
{
    if (n == 0 || out[0] != '-')
        return n;
    for (std::size_t i = 1; i < n; ++i)
        if (is_digit(out[i]) && out[i] != '0')
            return n;
    std::memmove(out, out + 1, n - 1);
    return n - 1;
}

void put_mark(char* out, std::size_t n, DecimalMark mark)
{
    if (mark == DecimalMark::comma)
        for (std::size_t i = 0; i < n; ++i)
            if (out[i] == '.')
                out[i] = ',';
}

// A number as the rows write one: three decimals (no -0.000) or exact.
std::size_t write_plain(double value, Decimals decimals, char* out)
{
    return decimals == Decimals::exact ? write_shortest(value, out) : drop_minus_of_zero(out, write_f53(value, out));
}

// Digits of v (0 to 99999999), at least width of them.
std::size_t put_padded(char* out, long long v, int width)
{
    char digits[24];
    const std::size_t n = static_cast<std::size_t>(std::to_chars(digits, digits + sizeof digits, v).ptr - digits);
    std::size_t k = 0;
    for (std::size_t i = n; i < static_cast<std::size_t>(width); ++i)
        out[k++] = '0';
    std::memcpy(out + k, digits, n);
    return k + n;
}

}  // namespace

StationRead read_station(std::string_view text, DecimalMark mark)
{
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n && is_space(static_cast<unsigned char>(text[i])))
        ++i;
    // A "+" first is neither a sign (a station has none) nor a station's.
    if (i < n && text[i] == '+')
        return StationRead{std::nullopt, "nothing before the +"};
    const std::size_t plus = text.find('+');
    if (plus == std::string_view::npos)
        return StationRead{read_plain(text, mark), nullptr};
    if (const std::optional<double> v = read_plain(text, mark))
        return StationRead{v, nullptr};  // an exponent's sign: 1e+3
    const char point = point_of(mark);
    const bool minus = i < n && text[i] == '-';
    if (minus)
        ++i;
    const std::size_t lead = i;
    while (i < n && is_digit(text[i]))
        ++i;
    if (i == lead && i < n && text[i] == '+')
        return StationRead{std::nullopt, "nothing before the +"};
    if (i == lead || i == n || text[i] != '+')
        return StationRead{std::nullopt, "not digits before the +"};
    const std::size_t after = ++i;
    while (i < n && is_digit(text[i]))
        ++i;
    if (i < n && text[i] == '+')
        return StationRead{std::nullopt, "a second +"};
    if (i - after != 3 && i - after != 2)
        return StationRead{std::nullopt,
                           "3 digits after the + for kilometres and metres (5+430.000), 2 for stations of 100 (54+30.00)"};
    if (i < n && text[i] == point) {
        ++i;
        while (i < n && is_digit(text[i]))
            ++i;
    }
    if (i < n)
        return StationRead{std::nullopt, text[i] == point ? "a second decimal point"
                                         : text[i] == '+' ? "a second +"
                                                          : "text after the decimals"};
    // The value: the digits without the "+".
    std::string digits = minus ? "-" : "";
    digits.append(text.substr(lead, plus - lead));
    for (char c : text.substr(plus + 1))
        digits.push_back(c == point ? '.' : c);
    const std::optional<double> v = read_whole_number(digits);
    if (!v || std::fabs(*v) == DBL_MAX)
        return StationRead{std::nullopt, "beyond the double range"};
    return StationRead{v, nullptr};
}

std::size_t write_station(double value, StationForm form, Decimals decimals, DecimalMark mark, char* out)
{
    if (!std::isfinite(value))
        return 0;
    char text[form_text_max];
    std::size_t n = 0;
    if (form == StationForm::plain)
        n = write_plain(value, decimals, text);
    else if (decimals == Decimals::exact)
        n = write_fixed_shortest(value, text);
    else
        n = drop_minus_of_zero(text, form == StationForm::km ? write_f53(value, text) : write_f52(value, text));
    if (form != StationForm::plain) {
        // The "+" before the last three (two) digits of the whole part, which
        // has as many and one more at least.
        const int after = form == StationForm::km ? 3 : 2;
        const std::size_t sign = text[0] == '-' ? 1 : 0;
        std::size_t whole = sign;
        while (whole < n && is_digit(text[whole]))
            ++whole;
        char digits[form_text_max];
        std::size_t length = 0;
        for (std::size_t d = whole - sign; d < static_cast<std::size_t>(after) + 1; ++d)
            digits[length++] = '0';
        std::memcpy(digits + length, text + sign, whole - sign);
        length += whole - sign;
        std::size_t k = 0;
        if (sign != 0)
            out[k++] = '-';
        std::memcpy(out + k, digits, length - after);
        k += length - after;
        out[k++] = '+';
        std::memcpy(out + k, digits + length - after, after);
        k += after;
        std::memcpy(out + k, text + whole, n - whole);
        n = k + n - whole;
    } else {
        std::memcpy(out, text, n);
    }
    put_mark(out, n, mark);
    return n;
}

std::size_t write_direction(double degrees, AngleUnit unit, Decimals decimals, DecimalMark mark, char* out)
{
    if (!std::isfinite(degrees))
        return 0;
    std::size_t n = 0;
    if (unit == AngleUnit::deg || !(std::fabs(degrees) < 1e9)) {
        n = write_plain(degrees, decimals, out);
    } else if (unit == AngleUnit::gon) {
        n = write_plain(degrees * 400 / 360, decimals, out);
    } else {
        // In seconds: their rounding carries into the minutes and the degrees.
        const double seconds = degrees * 3600;
        const bool minus = seconds < 0;
        const double size = std::fabs(seconds);
        long long whole = 0;
        char fraction[form_text_max];
        std::size_t fraction_length = 0;
        if (decimals == Decimals::three) {
            char text[form_text_max];
            const std::size_t t = write_f53(size, text);
            const char* point = static_cast<const char*>(std::memchr(text, '.', t));
            std::from_chars(text, point, whole);
            fraction_length = t - static_cast<std::size_t>(point - text);
            std::memcpy(fraction, point, fraction_length);
        } else {
            whole = static_cast<long long>(std::floor(size));
            // Exact: what lies past the whole minutes, a difference of doubles this near.
            const double in_minute = size - static_cast<double>(whole - whole % 60);
            char text[form_text_max];
            const std::size_t t = write_fixed_shortest(in_minute, text);
            const char* point = static_cast<const char*>(std::memchr(text, '.', t));
            if (point != nullptr) {
                fraction_length = t - static_cast<std::size_t>(point - text);
                std::memcpy(fraction, point, fraction_length);
            }
        }
        bool zero = whole == 0;
        for (std::size_t i = 0; i < fraction_length; ++i)
            zero = zero && (fraction[i] == '.' || fraction[i] == '0');
        if (minus && !zero)
            out[n++] = '-';
        n += put_padded(out + n, whole / 3600, 3);
        out[n++] = '-';
        n += put_padded(out + n, whole % 3600 / 60, 2);
        out[n++] = '-';
        n += put_padded(out + n, whole % 60, 2);
        std::memcpy(out + n, fraction, fraction_length);
        n += fraction_length;
    }
    put_mark(out, n, mark);
    return n;
}

}  // namespace foot
