// The stations run's CSV rows (RFC 4180 quoting, LF line ends).
//
//   name,y,x,station,offset,foot_y,foot_x,feet,status[,reached]
//
// y, x, foot_y and foot_x in file units, station and offset in the unit of A,
// all with three decimals by the result file's two-step rounding, or with
// Numbers::exact as the shortest decimal that reads back to the same double.
#pragma once

#include "solver/place.h"

#include <string>
#include <string_view>

namespace foot {

enum class Numbers { three_decimals, exact };
enum class Rows { one_per_point, one_per_foot };

struct RowStyle {
    Numbers numbers = Numbers::three_decimals;
    Rows rows = Rows::one_per_point;
};

void add_header(std::string& out, const RowStyle& style);

// The row (or, one per foot, the rows) of a subject point.
void add_point_rows(std::string& out, const RowStyle& style, std::string_view name, double y,
                    double x, const Placed& placed);

// The row of a line that is not a subject point; its number stands in name.
void add_bad_line_row(std::string& out, const RowStyle& style, long long line_number);

}  // namespace foot
