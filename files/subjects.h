// One line of a subjects file: a subject point, a line to skip, or a bad line
// with the reason it is bad.
//
// Fields are separated, with Delimiter::any, by white space or by a comma
// (with or without white space around it); with a delimiter given, by that
// character alone, white space around a field trimmed. A field may be
// double-quoted, with "" for a quote inside. Ctrl-Z counts as white space
// (but fields on both sides of one make the line bad: two files joined
// without a line end between them would run together). By
// default a line with two fields is "y x" and one with three or more is
// "name y x ..." (further fields ignored); --columns names another layout.
//
//   line                                        kind   why
//   ------------------------------------------  -----  -----------------
//   empty or white space, or "#" first          skip
//   y and x numbers as a whole, in range        point
//   fewer fields than the layout needs          bad    few_fields
//   a used field empty                          bad    empty_field
//   y or x not a number                         bad    not_a_number
//   y or x beyond the double range              bad    out_of_range
//   a quote not closed on its line              bad    open_quote
//   text after a closing quote                  bad    text_after_quote
//   a NUL byte                                  bad    nul
//   a Ctrl-Z with fields before and after it    bad    ctrl_z_inside
//
// Lines end in CR LF, LF or CR alone: next_line finds them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace foot {

// Where name, y and x stand among the fields (name -1: none); the generic
// names of the two other inputs' layouts (station, offset) map onto y and x.
struct Layout {
    bool by_count = true;  // the default: two fields y x, three or more name y x
    int name = -1, y = 0, x = 1;
};

// The words a layout's two numbers go by: "y", "x" for subjects,
// "station", "offset" for set-out points.
struct ColumnWords {
    std::string_view first = "y", second = "x";
};

// Parses a --columns list such as "name,y,x,z,desc": name and the two
// numbers at most once, both numbers required, any other word an ignored
// column; words are read without regard to case, white space around them
// ignored. Empty on success, else what is wrong.
std::string parse_columns(std::string_view list, Layout& layout, const ColumnWords& words = {});

enum class Delimiter { any, comma, semicolon, tab };
enum class DecimalMark { point, comma };

struct Reading {
    Layout layout;
    Delimiter delimiter = Delimiter::any;
    DecimalMark decimal = DecimalMark::point;
};

// The character a delimiter stands for (',' for any, as rows are written).
char delimiter_char(Delimiter d);

enum class LineKind { point, skip, bad };

enum class Why {
    none,
    few_fields,
    empty_field,
    not_a_number,
    out_of_range,
    open_quote,
    text_after_quote,
    nul,
    ctrl_z_inside,  // a Ctrl-Z with fields on both sides of it
    overlong,       // set by the caller, which alone sees a line's length
};

struct SubjectLine {
    LineKind kind;
    std::string_view name;            // the name's bytes, unquoted; empty when none
    double y, x;
    std::string_view y_text, x_text;  // the two numbers as written, trimmed
    Why why = Why::none;
    int fields = 0, needed = 0;       // few_fields: how many, and how many the layout needs
    std::string_view field;           // not_a_number, out_of_range: the field
};

// Line without its line end. scratch holds an unquoted name when it needs one.
SubjectLine read_subject_line(std::string_view line, const Reading& reading, std::string& scratch);
// The same without the one-pass splitter of the common lines: the reference
// for the tests.
SubjectLine read_subject_line_the_long_way(std::string_view line, const Reading& reading, std::string& scratch);

// Why a bad line is bad, for a line on standard error: "\"lost\" is not a
// number", "2 fields where the layout needs 3", "longer than 1 MiB", ...
std::string describe_bad_line(const SubjectLine& line);

// The first line that is neither blank nor a comment is a header when none of
// its fields reads as a number.
bool is_header(std::string_view line, const Reading& reading);
// Blank (white space at most) or a comment (a "#" as its first byte).
bool is_skipped(std::string_view line);

// The line that starts at pos of text: its bytes without the line end, and
// where the next begins. A CR at the very end of text may still be followed
// by an LF: the caller holds such a CR back until it knows.
struct NextLine {
    std::string_view line;
    std::size_t next;
    bool ended;  // the line had a line end
};
NextLine next_line(std::string_view text, std::size_t pos);

// Line ends in text (CR LF counting once).
long long count_line_ends(std::string_view text);

}  // namespace foot
