// The users' conventions of stations and directions, as pure functions over
// bytes.
//
//   station form   written (1063.248)   read
//   -------------  -------------------  --------------------------------------
//   plain          1063.248             a number of the point file's grammar
//   km             1+063.248            digits, "+", three digits, decimals:
//                                       kilometres and metres
//   ft100          10+63.25             digits, "+", two digits, decimals:
//                                       stations of 100 units (two decimals)
//
// Every form is read whatever the form written; a "+" with anything else
// around it is no station, and read_station says why. A station has no
// sign but a minus: +12 is none (the "+" of an exponent, 1e+3, stands). The value of a "+"
// form is its digits without the "+": 1+063.248 is 1063.248, -0+153.100 is
// -153.1. Written, the value is rounded first (three decimals, or two for
// ft100, by the result file's two-step rule; exact: the shortest decimal
// that reads back to the same double, in full), then the "+" set before the
// last three (two) digits of the whole part: 999.9995 is 1+000.000. A value
// that rounds to zero has no minus, as plain numbers have none: 0+000.000.
//
//   angle   written (90.5 degrees)
//   ------  ---------------------------------------------------------------
//   deg     90.500          degrees
//   gon     100.556         400 to the circle
//   dms     090-30-00.000   degrees, minutes and seconds; the seconds'
//                           rounding carried into the minutes and degrees
//
// A direction just below the full circle is written as it rounds: 360.000,
// 400.000, 360-00-00.000.
#pragma once

#include "files/subjects.h"

#include <cstddef>
#include <optional>
#include <string_view>

namespace foot {

enum class StationForm { plain, km, ft100 };
enum class AngleUnit { deg, gon, dms };
enum class Decimals { three, exact };

// Longest text of a station or a direction in any form (an exact station
// of a subnormal, written in full, with its "+").
inline constexpr std::size_t form_text_max = 400;

struct StationRead {
    std::optional<double> value;  // none: no station
    const char* why = nullptr;    // when none, and the text holds a "+": why not
};

// A station in any of the forms, as a whole; with a decimal comma, a comma
// stands for the point (in every form).
StationRead read_station(std::string_view text, DecimalMark mark = DecimalMark::point);

// Write into out (form_text_max bytes at least), return the length. A value
// beyond the double range writes nothing.
std::size_t write_station(double value, StationForm form, Decimals decimals, DecimalMark mark, char* out);
// degrees in [0, 360).
std::size_t write_direction(double degrees, AngleUnit unit, Decimals decimals, DecimalMark mark, char* out);

}  // namespace foot
