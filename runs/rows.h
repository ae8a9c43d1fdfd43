// The stations run's CSV rows (RFC 4180 quoting, LF or CR LF line ends, a
// comma or another delimiter).
//
//   name,y,x,station,offset,foot_y,foot_x,feet,status[,reached]
//
// y and x as the input wrote them; foot_y and foot_x in file units, station
// and offset in the unit of A, with three decimals by the result file's
// two-step rounding (a value that rounds to zero is 0.000, never -0.000), or
// with Numbers::exact as the shortest decimal that reads back to the same
// double; with a decimal comma, a comma stands for the point.
#pragma once

#include "files/subjects.h"
#include "solver/place.h"

#include <initializer_list>
#include <string>
#include <string_view>

namespace foot {

enum class Numbers { three_decimals, exact };
enum class Rows { one_per_point, one_per_foot };
enum class LineEnds { lf, crlf };
enum class Header { written, left_out };

struct RowStyle {
    Numbers numbers = Numbers::three_decimals;
    Rows rows = Rows::one_per_point;
    char delimiter = ',';
    DecimalMark decimal = DecimalMark::point;
    LineEnds line_ends = LineEnds::lf;
    Header header = Header::written;
    FrameKind frame = FrameKind::math;
    double start_station = 0;  // added to every station written
};

// The header row, unless style leaves it out.
void add_header(std::string& out, const RowStyle& style);

// The row (or, one per foot, the rows) of a subject point; y and x as the
// input wrote them.
void add_point_rows(std::string& out, const RowStyle& style, std::string_view name,
                    std::string_view y, std::string_view x, const Placed& placed);
// The same, a piece at a time: the reference for the tests.
void add_point_rows_the_long_way(std::string& out, const RowStyle& style, std::string_view name,
                                 std::string_view y, std::string_view x, const Placed& placed);

// The row of a line that is not a subject point; its number stands in name.
void add_bad_line_row(std::string& out, const RowStyle& style, long long line_number);

// Pieces of a row, for the other runs' rows.
void add_number(std::string& out, const RowStyle& style, double v);
void add_integer(std::string& out, long long v);
// A field of text, quoted by RFC 4180 when it needs it; written as UTF-8
// (text that isn't UTF-8 is read as Shift_JIS).
void add_text(std::string& out, const RowStyle& style, std::string_view text);
void end_row(std::string& out, const RowStyle& style);

// A header row of these words, then last when it isn't null; nothing when
// the style leaves the header out.
void add_header_words(std::string& out, const RowStyle& style, std::initializer_list<const char*> words,
                      const char* last = nullptr);

// The row of a bad line: its number, empty fields before the status and after it.
void add_bad_row(std::string& out, const RowStyle& style, long long line_number, int before, int after);

}  // namespace foot
