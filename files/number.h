// Numbers of the point file and the result file, as pure functions over bytes.
//
//   read_number  decimal text -> double (point-file values and the parameter)
//   write_e      double -> "%e" text: d.dddddde+ddd
//   write_f53    double -> "%5.3f" text
//   write_f53_row  the same as a row writes it: none for no number, no
//                minus on a zero
//   write_f52    double -> "%.2f" text
//
// Both writers round in two steps: to 16 significant digits first, then the
// printed digits half away from zero. A negative zero prints without a minus;
// a negative value that rounds to zero keeps it.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace foot {

// Reads [ws][sign]digits[.digits][(E|e|D|d)[sign]digits] from the start of
// text and ignores what follows. No number, or an exponent letter without a
// digit, reads 0. Overflow reads the largest double with its sign; anything
// that rounds below the smallest normal double, and -0, read 0.
double read_number(std::string_view text);

// A field that is a number as a whole, by the same grammar and rounding; none
// when anything else stands in it (a bare exponent letter included).
std::optional<double> read_whole_number(std::string_view text);

// read_number without its shortcut for the common form: the reference the
// tests hold the shortcut to.
double read_number_the_long_way(std::string_view text);

// Longest text either writer produces (a %5.3f of the largest double).
inline constexpr std::size_t number_text_max = 320;

// Write into out (number_text_max bytes at least), return the length.
std::size_t write_e(double value, char* out);
std::size_t write_f53(double value, char* out);

// write_f53 as a row writes a number: nothing (0) for a value that is no
// number or beyond the double range, and "0.000" without a minus for a
// negative value that rounds to zero. Its common values go without a test
// of either: their binary exponent alone takes them to the shortcut.
std::size_t write_f53_row(double value, char* out);

// write_f53 without its shortcut in integers: the reference for the tests.
std::size_t write_f53_the_long_way(double value, char* out);
// Two decimals ("%.2f") by the same two steps.
std::size_t write_f52(double value, char* out);

// The shortest decimal that reads back to the same double; 0 for -0.
std::size_t write_shortest(double value, char* out);

// The six white-space characters of both file formats.
constexpr bool is_space(unsigned char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

}  // namespace foot
