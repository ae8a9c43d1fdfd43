// The rows of every run, and the one writer of them. A run hands the writer
// a typed record for each row it has to say; the writer owns how the rows
// are written: the header, the delimiter and the decimal mark, the three
// decimals or --exact, quoting, bad-line rows, --no-header, --excel's mark,
// and the users' conventions of stations, offsets and directions. The
// output begins with start() and ends with end(). This is the CSV writer;
// another format would be another writer of the same records.
//
//   record         run                        columns
//   -------------  -------------------------  --------------------------------
//   PointRecord    --stations on a clothoid   name,y,x,station,offset,foot_y,
//                                             foot_x,feet,status[,reached]
//   FootRecord     --stations --alignment     name,y,x,station,offset,foot_y,
//                                             foot_x,feet,status,alignment,
//                                             element[,nearest]
//   StakeRecord    --points                   name,station,offset,y,x,
//                                             direction,radius,status,element
//   ElementRecord  --elements                 alignment,element,kind,station,
//                                             length,radius_start,radius_end,
//                                             start_y,start_x,end_y,end_x,
//                                             misfit,gap,written_station
//   VerticalRecord --elements --heights       alignment,profile,element,kind,
//                                             station,length,z_start,z_end,
//                                             grade_start,grade_end,radius,k,
//                                             misfit
//   CantRecord     --elements --cant          alignment,cant,station,
//                                             applied_cant,curvature,cant,
//                                             transition,gauge,rails,
//                                             rotation_point,unit
//
// With --heights (RowStyle::heights) a FootRecord's row has z,design_z,dz,
// grade after element, and a StakeRecord's design_z,grade; both cant after
// them where an alignment of the run has a cant (RowStyle::cant); --all's
// nearest stays last. Grades are written in percent.
//
//   a value      is written
//   -----------  ---------------------------------------------------------------
//   text         as given, RFC 4180 quoted when it needs it, as UTF-8 (text that
//                isn't UTF-8 is read as Shift_JIS)
//   as read      as the input wrote it (y, x; a stake's station and offset)
//   number       three decimals by the result file's two-step rounding (one
//                that rounds to zero is 0.000, never -0.000); --exact: the
//                shortest decimal that reads back to the same double (-0 as
//                0); a decimal comma stands for the point with --decimal-comma
//   station      a number in --station-format
//   offset       a number, + on the side --offset-sign names
//   direction    a number of degrees, gon or DMS (--angle)
//   none         an empty field; so is a number beyond the double range
#pragma once

#include "files/conventions.h"
#include "files/subjects.h"
#include "alignment/place.h"

#include <optional>
#include <string>
#include <string_view>

namespace foot {

enum class Numbers { three_decimals, exact };
enum class Rows { one_per_point, one_per_foot };
enum class LineEnds { lf, crlf };
enum class Header { written, left_out };
enum class Side { left, right };

struct RowStyle {
    Numbers numbers = Numbers::three_decimals;
    Rows rows = Rows::one_per_point;
    char delimiter = ',';
    DecimalMark decimal = DecimalMark::point;
    LineEnds line_ends = LineEnds::lf;
    Header header = Header::written;
    bool mark = false;  // --excel: a UTF-8 byte-order mark before everything
    StationForm station_form = StationForm::plain;  // --station-format
    AngleUnit angle = AngleUnit::deg;               // --angle
    Side positive = Side::left;                     // --offset-sign: the side of + offsets
    // What a clothoid's numbers mean, for the runs that place on one (not
    // how anything is written): the frame of its offsets, and the station
    // of its start.
    FrameKind frame = FrameKind::math;
    double start_station = 0;
    // --heights: the columns of heights, and of cant where an alignment has one.
    bool heights = false;
    bool cant = false;
};

// A row's heights: the design height, the grade (dz/ds, written in percent)
// and the signed cant (+ the left rail raised, the file's unit), each empty
// where there is none.
struct RowHeights {
    std::optional<double> design_z, grade, cant;
};

// A subject point placed on a clothoid: one row, or one per foot. Stations
// are the feet's arc lengths plus start_station; offsets are + on the left
// of travel in the frame (survey: on the ground).
struct PointRecord {
    std::string_view name, y, x;  // y and x as the input wrote them
    const Placed& placed;
    double start_station;
    FrameKind frame;
};

// One row of a point placed on alignments: a foot, or none.
struct FootRecord {
    std::string_view name, y, x;  // y and x as the input wrote them
    bool has_foot;
    double station, offset, foot_y, foot_x;  // the station as written, the offset + on the left on the ground
    int element;
    long long feet;
    std::string_view status;
    std::string_view alignment;  // as text() writes it; empty: none
    bool nearest;                // --all: the row the plain run gives
    // --heights: the subject's z as written (empty: none) and its value.
    std::string_view z = {};
    std::optional<double> z_value = {};
    RowHeights heights = {};
};

// A stake set out: its station and offset as read (station_text and
// offset_text), or as values when the run made them (--every).
struct StakeRecord {
    std::string_view name;
    std::string_view station_text, offset_text;  // as read; empty: the values below
    double station = 0, offset = 0;              // offset + on the left
    bool placed = false;                         // y .. radius hold values
    double y = 0, x = 0, direction = 0;          // direction in degrees, [0, 360)
    std::optional<double> radius;
    std::string_view status;
    int element = 0;  // 0: none
    RowHeights heights = {};  // --heights
};

struct ElementRecord {
    std::string_view alignment;
    int number;
    std::string_view kind;
    double station, length;
    std::optional<double> radius_start, radius_end;
    double start_y, start_x, end_y, end_x;
    std::optional<double> misfit, gap, written_station;
};

// A vertical element: its station as written, grades as dz/ds (written in
// percent), radius + for a sag, k the length per percent of grade change.
struct VerticalRecord {
    std::string_view alignment, profile;
    int number;
    std::string_view kind;
    double station, length, z_start, z_end, grade_start, grade_end;
    std::optional<double> radius, k, misfit;
};

// A cant station as read: its station as written, the applied cant and
// the signed one in the cant's unit, cw or ccw, the transition's word.
struct CantRecord {
    std::string_view alignment, cant;
    double station, applied;
    std::string_view curvature;
    double signed_cant;
    std::string_view transition;
    double gauge, rails;
    std::string_view rotation, unit;
};

// Which records a stream holds: they fix the header and the bad-line rows.
enum class Table { clothoid_feet, alignment_feet, stakes, elements, vertical_elements, cant_stations };

class RowWriter {
public:
    RowWriter(const RowStyle& style, Table table) : style_(style), table_(table) {}

    const RowStyle& style() const { return style_; }

    // What comes before every row (--excel's mark, the header unless it is
    // left out), and after the last.
    std::string start() const;
    std::string end() const { return {}; }

    // The row of a line that is not a point: its number, "bad-line" as its
    // status, every other field empty.
    void bad_line(std::string& out, long long line) const;

    void add(std::string& out, const PointRecord& r) const;
    void add(std::string& out, const FootRecord& r) const;
    void add(std::string& out, const StakeRecord& r) const;
    void add(std::string& out, const ElementRecord& r) const;
    void add(std::string& out, const VerticalRecord& r) const;
    void add(std::string& out, const CantRecord& r) const;

    // A text field as a row writes it, made once for text that recurs (an
    // alignment's name).
    std::string text(std::string_view raw) const;
    // The name of a stake --every makes: "KIND station@offset", the kind
    // left out when null; three decimals whatever --exact says.
    std::string stake_name(const char* kind, double station, double offset) const;

private:
    RowStyle style_;
    Table table_;
};

// The point's rows written a piece at a time: the reference for the tests.
void add_point_rows_the_long_way(std::string& out, const RowStyle& style, const PointRecord& r);
// A foot's row from its fields, as every style writes it: RowWriter::add
// writes the common style's straight, and the tests hold the two together.
void add_foot_row_by_fields(std::string& out, const RowStyle& style, const FootRecord& r);

}  // namespace foot
